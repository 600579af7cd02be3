// The demonstration instrument's 10BASE-T1S words: the scenario's Ethernet
// frames through the module's decoder, the FCS against zlib, receive and
// delimiter errors on request, the reference PCAP read by tshark, and the
// replay of a PCAP file.

#include "ethernet/media/MediaAudio.h"
#include "ethernet/media/MediaStreamScan.h"
#include "ethernet/media/MediaSync.h"
#include "ethernet/report/EthRptAnalysisJob.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/t1s/T1SModule.h"
#include "sim/core/EthernetScenario.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/T1SWordSource.h"
#include "sim/pa/T1SWords.h"
#include "support/PcapReader.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace pa::modules::t1s;

namespace {

// One millisecond in picoseconds, the unit of the scenario's and the source's times.
constexpr uint64_t kMs = 1000000000ull;

// Runs one whole acquisition in its constructor: the word source produces, the decoder is fed, and
// the finished rows are sorted into frames and beacons. The tests then just read rows. The
// configuration, the decoder and the stores are tied together by pointers to members, so an object
// has to stay where it was built.
struct Capture {
    // How the queue was read before the stop closed the stream.
    enum Reads {
        Between,      // every 3 ms, the last read before the stop
        AtStop,       // ... and up to the stop itself (the driver's order at a stop)
        EarlyOnly,    // only in the first 2 ms (a queue full until the stop)
    };
    explicit Capture(sim::PaStreamConfig c, uint64_t untilPs, Reads reads = Between) : scenario(c.seed)
    {
        // The configuration is a private copy, so pointing it at the member scenario leaves the
        // caller's untouched. The sample rate is fixed here too, and a value set by a test is
        // replaced.
        c.scenario = &scenario;
        c.sampleRate = 200000000;
        auto source = simpa::makeT1SWordSource(c);
        std::vector<uint32_t> words;
        // Produced in pieces as the driver's queue asks, then finished at the stop.
        for (uint64_t t = kMs; t < untilPs && (reads != EarlyOnly || t < 2 * kMs); t += 3 * kMs)
            source->produce(t, words);
        if (reads == AtStop)
            source->produce(untilPs, words);
        // Finishing appends what is needed to close the stream at the stop, to the same word list.
        // It must come before feeding, since the decoder gets the words in one piece.
        source->finish(untilPs, words);
        // The protocol is selected first because that gives the context its decoder, which the
        // store is attached to two lines below.
        EXPECT_EQ(SelectProtocol(&ctx, XBaseT1SProtocolId), 1);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        // The length is in bytes, so 10 words are passed as 40. The empty feed that follows comes
        // before the rows are counted.
        PAFeed(&ctx, reinterpret_cast<const quint32 *>(words.data()), qint32(words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
        // A row goes to the beacons when its information text is exactly the BEACON one, and to
        // the frames otherwise, rows with errors included. Both lists keep row order, so the n-th
        // frame row can be paired with the n-th frame sent.
        for (qint64 r = 0; r < store.Count(); ++r)
            (store.At(quint64(r))->cells[T1SCell::Information].toString() == "BEACON (0x08)" ? beacons : frames)
                .push_back(r);
    }
    // The module is closed in the destructor's body, while the store and the lock it was given
    // still exist; members are destroyed after it.
    ~Capture() { CloseModule(&ctx); }
    // The row number is not checked, so it should come from `frames` or `beacons`.
    const PAReportRecord &row(qint64 r) const { return *store.At(quint64(r)); }
    QString cell(qint64 r, int c) const { return row(r).cells[c].toString(); }
    sim::TrafficScenario scenario;
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
    std::vector<qint64> frames, beacons;
};

// Formats six bytes from offset `at` the way the address cells do, such as 01-00-5E-00-00-FB. The
// vector must hold at least at + 6 bytes.
QString address(const std::vector<uint8_t> &b, int at)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << QStringLiteral("%1").arg(b[size_t(at + i)], 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char('-'));
}

// Runs a tool and returns its standard output. A tool that does not start, runs longer than two
// minutes, crashes or exits with an error gives a text beginning with "FAILED: " and its error
// output, so callers can tell it from a result and print the reason.
QString runTool(const QString &program, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(program, args);
    if (!input.isEmpty()) {
        p.write(input);
        // Closing the channel gives the tool its end of input; a script that reads standard input
        // to the end would otherwise wait until the timeout.
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool haveTool(const char *name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

} // namespace

TEST(T1SWords, ScenarioFramesBecomeTheirRows)
{
    sim::PaStreamConfig c;
    c.seed = 3;
    Capture cap(c, 40 * kMs);
    const std::vector<sim::EthernetFrame> sent = cap.scenario.ethernetFrames(0, 40 * kMs);
    ASSERT_GE(sent.size(), 20u);
    // The counts must agree before rows and frames are paired by index; one lost or extra row
    // would shift every later comparison.
    ASSERT_EQ(cap.frames.size(), sent.size());
    std::set<std::string> kinds;
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(sent[i].kind);
        kinds.insert(sent[i].kind);
        const qint64 r = cap.frames[i];
        const std::vector<uint8_t> &b = sent[i].bytes;
        EXPECT_EQ(cap.row(r).time, qint64(sent[i].startPs));
        EXPECT_EQ(cap.cell(r, T1SCell::Destination), address(b, 0));
        EXPECT_EQ(cap.cell(r, T1SCell::Source), address(b, 6));
        // The data cell has six bytes ahead of the payload, and the sent frame has a 14-byte
        // header. A 60-byte frame thus gives a cell of 52 bytes, of which the last 46 are
        // compared.
        const QByteArray data = cap.row(r).cells[T1SCell::Data].toByteArray();
        EXPECT_EQ(data.mid(6), QByteArray(reinterpret_cast<const char *>(b.data()) + 14, int(b.size()) - 14));
        // The scenario's bytes carry no FCS, so the CRC runs over the whole vector. It is padded
        // to eight digits, because a value with leading zeros would otherwise differ from the
        // cell.
        const quint32 crc = sim::ethernetCrc32(b.data(), b.size());
        EXPECT_EQ(cap.cell(r, T1SCell::Fcs), QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper());
        // The trailing blank in "BRS " belongs to the cell's text, here and in the count below.
        EXPECT_TRUE(cap.cell(r, T1SCell::Esd) == "HB OK" || cap.cell(r, T1SCell::Esd) == "BRS ");
        EXPECT_FALSE(cap.cell(r, T1SCell::Information).contains("Error"));
    }
    // Each kind of traffic has to appear within the 40 ms, so a change to the scenario's timing
    // that pushes one out fails here.
    for (const char *k : {"ARP request", "ARP reply", "ICMP echo request", "DNS query", "DNS response", "DHCP discover",
                          "DHCP offer", "DHCP request", "DHCP ack", "STP", "SOME/IP request", "SOME/IP-SD offer",
                          "VLAN UDP", "VLAN ARP", "VLAN ARP reply", "AVTP audio", "AVTP video", "RCP read request", "RCP read response"})
        EXPECT_TRUE(kinds.count(k)) << k;
    // One BEACON row in each gap: before the first frame and after each one.
    ASSERT_EQ(cap.beacons.size(), cap.frames.size() + 1);
    // With a beacon in each gap, the rows alternate: beacons at 0, 2, 4 and frames at 1, 3, 5.
    for (size_t i = 0; i < cap.beacons.size(); ++i)
        EXPECT_EQ(cap.beacons[i], qint64(2 * i));
    EXPECT_EQ(cap.row(cap.beacons[0]).time, 0);
    // ESDBRS now and then.
    int brs = 0;
    for (qint64 r : cap.frames)
        brs += cap.cell(r, T1SCell::Esd) == "BRS ";
    // The bounds check that BRS is present but rare: with 20 frames, 20 / 3 is 6, so at most 5 may
    // have it.
    EXPECT_GT(brs, 0);
    EXPECT_LT(brs, int(cap.frames.size()) / 3);
}

TEST(T1SWords, TheFcsIsZlibCrc32)
{
    // CBF43926h is the published check value of CRC-32 for the text "123456789", so this part
    // needs no tool and runs before the possible skip.
    EXPECT_EQ(sim::ethernetCrc32(reinterpret_cast<const uint8_t *>("123456789"), 9), 0xCBF43926u);
    if (!haveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    // Each frame becomes one line of hex digits, and the script prints one number a line, which
    // keeps the two lists in step.
    QByteArray hexLines;
    std::vector<uint32_t> ours;
    for (const sim::EthernetFrame &f : sim::ethernetFramesIn(9, 0, 40 * kMs)) {
        hexLines += QByteArray(reinterpret_cast<const char *>(f.bytes.data()), int(f.bytes.size())).toHex() + '\n';
        std::vector<uint8_t> withFcs = f.bytes;
        sim::appendEthernetFcs(withFcs);
        // The four appended bytes are put together lowest first, so the test covers their order as
        // well as the value: 26 39 F4 CB reads as CBF43926h.
        const uint8_t *p = withFcs.data() + withFcs.size() - 4;
        ours.push_back(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    }
    const QStringList theirs =
        runTool(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, zlib\nfor l in sys.stdin:\n    print(zlib.crc32(bytes.fromhex(l.strip())))")},
                hexLines)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // If the script failed, its error text is what was split into lines, and the message shows it.
    ASSERT_EQ(size_t(theirs.size()), ours.size()) << theirs.join(' ').toStdString();
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(theirs[int(i)].toULongLong(), ours[i]) << i;
}

TEST(T1SWords, ReceiveErrorsOnlyOnRequest)
{
    struct Case {
        uint32_t every;
        // The keys are what the test compares; the number of times each text occurred is collected
        // separately in `seen`.
        std::map<QString, int> texts;   // Information texts of frames with errors, and how often
    };
    // Without a request no error text may appear. With every second frame damaged, all five texts
    // must occur and no sixth one.
    const Case cases[] = {
        {0, {}},
        {2, {{"FCS Error", 0}, {"Preamble Error FCS Error", 0}, {"Not In Table ", 0}, {"Format Error ", 0},
             {"Preamble Error ", 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.every);
        sim::PaStreamConfig config;
        config.seed = 5;
        config.t1sReceiveErrorEvery = c.every;
        Capture cap(config, 50 * kMs);
        const std::vector<sim::EthernetFrame> sent = cap.scenario.ethernetFrames(0, 50 * kMs);
        ASSERT_EQ(cap.frames.size(), sent.size());
        std::map<QString, int> seen;
        for (size_t i = 0; i < sent.size(); ++i) {
            const qint64 r = cap.frames[i];
            const QString info = cap.cell(r, T1SCell::Information);
            // Frames are counted from 1, so with 2 the damaged ones are at index 1, 3, 5. Testing
            // c.every first avoids a division by zero in the case without errors.
            const bool error = c.every && (i + 1) % c.every == 0;
            // This also holds for "Preamble Error FCS Error", where the preamble and the FCS are
            // both damaged.
            const bool fcsError = info.contains("FCS Error");
            if (!error) {
                EXPECT_FALSE(info.contains("Error") || info.contains("Not In Table")) << i << info.toStdString();
                continue;
            }
            ++seen[info];
            // A frame with an FCS error carries FCS bytes that really are wrong.
            const quint32 crc = sim::ethernetCrc32(sent[i].bytes.data(), sent[i].bytes.size());
            const QString right = QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
            // The cell starts with the right CRC exactly when no FCS error is reported. That rules
            // out both a wrong value without a report and a report on a good value.
            EXPECT_EQ(cap.cell(r, T1SCell::Fcs).startsWith(right), !fcsError) << i;
            EXPECT_EQ(cap.cell(r, T1SCell::Fcs).endsWith("(FCS Error)"), fcsError) << i;
        }
        // The size is compared before the loop below, because seen[...] inserts a missing text
        // with count 0 and would change it.
        EXPECT_EQ(seen.size(), c.texts.size());
        for (const auto &t : c.texts)
            EXPECT_GT(seen[t.first], 0) << t.first.toStdString();
    }
}

TEST(T1SWords, DelimiterErrorsOnRequest)
{
    sim::PaStreamConfig config;
    config.t1sDelimiterErrorEvery = 4;
    Capture cap(config, 30 * kMs);
    std::map<QString, int> esd;
    for (size_t i = 0; i < cap.frames.size(); ++i) {
        const qint64 r = cap.frames[i];
        const QString text = cap.cell(r, T1SCell::Esd);
        ++esd[text];
        // Counted from 1, every fourth frame (index 3, 7, 11) ends in a delimiter error, of either
        // kind; the totals after the loop require both kinds to have occurred.
        if ((i + 1) % 4 == 0) {
            EXPECT_TRUE(text == "HB ERR" || text == "HB JAB") << i;
            EXPECT_EQ(cap.row(r).flags, 6);
        }
    }
    EXPECT_GT(esd["HB ERR"], 0);
    EXPECT_GT(esd["HB JAB"], 0);
    // Good endings must be present too, which shows that the request leaves other frames alone.
    EXPECT_GT(esd["HB OK"], 0);
}

TEST(T1SWords, AStopClosesTheFrameOnTheWire)
{
    // The stop falls inside the first frame of the second episode.
    const uint64_t stop = sim::kEpisodePs + sim::kEthernetFirstFramePs + 20 * sim::kEthernetBytePs;
    // Also when the frame's first bytes were already read before the stop, or
    // nothing was read for long: the frame then is in the reference PCAP, and
    // its end must come too.
    for (const Capture::Reads reads : {Capture::Between, Capture::AtStop, Capture::EarlyOnly}) {
        SCOPED_TRACE(reads == Capture::AtStop      ? "read up to the stop first"
                     : reads == Capture::EarlyOnly ? "not read since the start"
                                                   : "stopped between reads");
        // The folder is declared before the capture and so outlives it, and the reference file can
        // still be read after the run.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        sim::PaStreamConfig config;
        config.t1sReferencePcap = dir.filePath(QStringLiteral("reference.pcap")).toStdString();
        Capture cap(config, stop, reads);
        // The scenario lists a frame by its start, so the one cut by the stop is expected among
        // the rows as well.
        const std::vector<sim::EthernetFrame> sent = cap.scenario.ethernetFrames(0, stop);
        ASSERT_EQ(cap.frames.size(), sent.size());
        EXPECT_EQ(cap.row(cap.frames.back()).time, qint64(sent.back().startPs));
        const QString esd = cap.cell(cap.frames.back(), T1SCell::Esd);
        EXPECT_TRUE(esd == "HB OK" || esd == "BRS ") << esd.toStdString();
        const QByteArray data = cap.row(cap.frames.back()).cells[T1SCell::Data].toByteArray();
        // The last row must hold the whole frame, not just what had passed at the stop: six
        // leading bytes plus the frame without its 14-byte header.
        EXPECT_EQ(data.size(), 6 + int(sent.back().bytes.size()) - 14);
        testenv::PcapFile ref;
        ASSERT_TRUE(testenv::readPcapRecords(QString::fromStdString(config.t1sReferencePcap), ref));
        // The reference file and the decoded rows must agree on the count in all three read
        // orders, with the cut frame in both.
        EXPECT_EQ(ref.records.size(), cap.frames.size());
    }
}

TEST(T1SWords, TheReferencePcapHoldsTheFramesSentWithTheirFcs)
{
    if (!haveTool("tshark"))
        GTEST_SKIP() << "tshark is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sim::PaStreamConfig config;
    config.seed = 11;
    // Every third frame gets a receive error, so the file holds good and bad FCS values to
    // compare.
    config.t1sReceiveErrorEvery = 3;
    config.t1sReferencePcap = dir.filePath(QStringLiteral("reference.pcap")).toStdString();
    Capture cap(config, 45 * kMs);
    testenv::PcapFile ref;
    ASSERT_TRUE(testenv::readPcapRecords(QString::fromStdString(config.t1sReferencePcap), ref));
    ASSERT_EQ(ref.records.size(), cap.frames.size());
    // The preferences tell tshark that each frame ends with an FCS and that it should check it; it
    // then prints the status and the value, separated by a tab.
    const QStringList lines =
        runTool(QStringLiteral("tshark"),
                {QStringLiteral("-r"), QString::fromStdString(config.t1sReferencePcap), QStringLiteral("-o"),
                 QStringLiteral("eth.fcs:always"), QStringLiteral("-o"), QStringLiteral("eth.check_fcs:TRUE"),
                 QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"), QStringLiteral("eth.fcs.status"),
                 QStringLiteral("-e"), QStringLiteral("eth.fcs")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(size_t(lines.size()), cap.frames.size()) << lines.join('\n').toStdString();
    int bad = 0;
    for (size_t i = 0; i < cap.frames.size(); ++i) {
        const QStringList f = lines[int(i)].split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 2);
        const QString fcsCell = cap.cell(cap.frames[i], T1SCell::Fcs);
        const bool rowSaysBad = fcsCell.endsWith("(FCS Error)");
        // A status of 1 means a good FCS to tshark, so its verdict must be the opposite of the
        // row's error mark, frame by frame.
        EXPECT_EQ(f[0] == "1", !rowSaysBad) << i << " " << lines[int(i)].toStdString();
        bad += rowSaysBad;
        // tshark shows the FCS as the bytes arrived; the cell holds the CRC value.
        const QString value = fcsCell.left(8);
        QString reversed;
        // Takes the digit pairs from the last to the first: "CBF43926" becomes "2639F4CB", the
        // order in which the bytes were sent.
        for (int k = 6; k >= 0; k -= 2)
            reversed += value.mid(k, 2);
        EXPECT_EQ(f[1].toUpper(), QStringLiteral("0X") + reversed) << i;
    }
    // Without at least one bad FCS, the comparison above would say nothing about damaged frames.
    EXPECT_GT(bad, 0);
    // Nothing in the frames is malformed.
    const QString detail = runTool(QStringLiteral("tshark"),
                                   {QStringLiteral("-r"), QString::fromStdString(config.t1sReferencePcap),
                                    QStringLiteral("-o"), QStringLiteral("eth.fcs:always"), QStringLiteral("-d"),
                                    QStringLiteral("udp.port==30490,someip"), QStringLiteral("-d"),
                                    QStringLiteral("udp.port==30501,someip"), QStringLiteral("-o"),
                                    QStringLiteral("ip.check_checksum:TRUE"), QStringLiteral("-o"),
                                    QStringLiteral("udp.check_checksum:TRUE"), QStringLiteral("-V")});
    // This has to be checked as well, since the text of a failed run would not contain "Malformed"
    // and would pass the next checks.
    EXPECT_FALSE(detail.startsWith("FAILED")) << detail.left(500).toStdString();
    EXPECT_FALSE(detail.contains(QStringLiteral("Malformed"))) << detail.mid(qMax(0, detail.indexOf("Malformed") - 3000), 3200).toStdString();
    EXPECT_FALSE(detail.contains(QRegularExpression(QStringLiteral("\\[Expert Info \\(Error/Malformed"))));
    // The IP, UDP and ICMP checksums the board sends are right.
    EXPECT_TRUE(detail.contains(QStringLiteral("[Header checksum status: Good]")));
    // Both spellings are covered because tshark's protocols differ in the case of "checksum
    // status".
    EXPECT_FALSE(detail.contains(QRegularExpression(QStringLiteral("[Cc]hecksum [Ss]tatus: Bad"))));
}

// The fields tshark reads from the frames the board sent (its reference
// capture, seed 5) during `untilPs`, of the frames `filter` keeps; one
// tab-separated line a frame.
QStringList sentFields(uint64_t untilPs, const QString &filter, const QStringList &fields)
{
    QTemporaryDir dir;
    sim::PaStreamConfig config;
    config.seed = 5;
    config.t1sReferencePcap = dir.filePath(QStringLiteral("reference.pcap")).toStdString();
    // The capture is made for the reference file it leaves behind. The word source is local to the
    // constructor, so it is already gone when tshark reads the file.
    Capture cap(config, untilPs);
    QStringList args{QStringLiteral("-r"), QString::fromStdString(config.t1sReferencePcap), QStringLiteral("-Y"), filter,
                     QStringLiteral("-T"), QStringLiteral("fields")};
    for (const QString &f : fields)
        args << QStringLiteral("-e") << f;
    // If tshark fails, the returned lines are its error text. The callers notice by the number of
    // tab-separated fields.
    return runTool(QStringLiteral("tshark"), args).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Frames to an IPv4 multicast group go to the group's MAC address (RFC 1112,
// 6.4: 01-00-5E and the low 23 bits of the group), as tshark reads them.
TEST(T1SWords, MulticastFramesGoToTheGroupsMacAddress)
{
    if (!haveTool("tshark"))
        GTEST_SKIP() << "tshark is not installed";
    const QStringList lines =
        sentFields(45 * kMs, QStringLiteral("ip.dst == 224.0.0.0/4"), {QStringLiteral("ip.dst"), QStringLiteral("eth.dst")});
    ASSERT_FALSE(lines.isEmpty()) << "the traffic holds multicast frames";
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 2) << line.toStdString();
        const QStringList group = f[0].split(QLatin1Char('.'));
        ASSERT_EQ(group.size(), 4);
        const QString expected = QStringLiteral("01:00:5e:%1:%2:%3")
                                     .arg(group[1].toInt() & 0x7F, 2, 16, QLatin1Char('0'))
                                     .arg(group[2].toInt(), 2, 16, QLatin1Char('0'))
                                     .arg(group[3].toInt(), 2, 16, QLatin1Char('0'));
        EXPECT_EQ(f[1].toStdString(), expected.toStdString()) << line.toStdString();
    }
}

// The AVTP audio and video streams number their packets without gaps, as
// tshark reads them: the demonstration traffic loses none.
TEST(T1SWords, AvtpStreamsOfTheTrafficLoseNoPacket)
{
    if (!haveTool("tshark"))
        GTEST_SKIP() << "tshark is not installed";
    const QStringList lines = sentFields(90 * kMs, QStringLiteral("aaf or cvf"),
                                         {QStringLiteral("aaf.stream_id"), QStringLiteral("aaf.seqnum"),
                                          QStringLiteral("cvf.stream_id"), QStringLiteral("cvf.seqnum")});
    std::map<QString, std::vector<int>> sequences;   // by stream id
    for (const QString &line : lines) {
        // Empty fields are kept here: an audio packet leaves the two video columns empty and the
        // other way round, yet each line still splits into four.
        const QStringList f = line.split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        const bool audio = !f[0].isEmpty();
        // Numbers are collected by stream, since the two streams count independently and their
        // packets are mixed in the capture.
        sequences[audio ? f[0] : f[2]].push_back((audio ? f[1] : f[3]).toInt());
    }
    ASSERT_EQ(sequences.size(), 2u) << "an audio and a video stream";
    for (const auto &s : sequences) {
        ASSERT_GE(s.second.size(), 4u) << s.first.toStdString();
        // The sequence number is one byte wide, so 255 is followed by 0; the modulo accepts that
        // wrap and nothing else.
        for (size_t i = 1; i < s.second.size(); ++i)
            EXPECT_EQ(s.second[i], (s.second[i - 1] + 1) % 256) << s.first.toStdString() << " packet " << i;
    }
}

// The Ethernet report's analysis of the demonstration traffic raises no
// warning and no error: the traffic injects none unless asked to.
TEST(T1SWords, TheTrafficsAnalysisRaisesNoWarnings)
{
    EthRptAnalysisJob job;
    int row = 1;
    for (const sim::EthernetFrame &f : sim::ethernetFramesIn(5, 0, 400 * kMs)) {
        EthernetReportPacket p;
        p.destination = address(f.bytes, 0);
        p.source = address(f.bytes, 6);
        // The type is stored high byte first: 08 and 00 give 0800h. A VLAN frame yields the tag's
        // type here, and the rest of the tag stays at the start of the payload.
        p.etherType = quint16(f.bytes[12] << 8 | f.bytes[13]);
        p.payload = QByteArray(reinterpret_cast<const char *>(f.bytes.data()) + 14, int(f.bytes.size()) - 14);
        p.time = qint64(f.startPs);
        p.row = row++;
        job.packets.append(p);
    }
    ASSERT_GT(job.packets.size(), 200);
    EthAnalysisResult r;
    job.analyze(nullptr, r, nullptr);
    // Items of lower severity are allowed; a warning or an error fails with its group and summary.
    for (const EthExpertItemRow &e : r.expertItems)
        EXPECT_TRUE(e.severity != QLatin1String("Warning") && e.severity != QLatin1String("Error"))
            << e.group.toStdString() << ": " << e.summary.toStdString();
    // The media export finds the audio and the video stream, every video
    // picture whole (none dropped).
    QVector<EthernetMediaPacket> media;
    // The export scans the same packets the analysis has read, so both judge one and the same
    // traffic.
    for (const EthernetReportPacket &p : job.packets)
        media.append(EthernetMediaPacket{p.destination, p.source, p.etherType, p.payload, p.time});
    MediaStreamList streams;
    ASSERT_TRUE(scanMediaStreams(media, streams));
    ASSERT_EQ(streams.size(), 2u);
    for (const auto &s : streams) {
        // No picture may be dropped for either stream, and the video must hold more than five
        // pictures, so that an almost empty stream does not pass.
        EXPECT_EQ(s->droppedFrames, 0) << (s->isAudio ? "audio" : "video");
        if (!s->isAudio)
            EXPECT_GT(s->frameOffsets.size(), 5u);
    }
    // The audio plays as long as the traffic lasts, without a gap, in step
    // with the video: the export's time line finds nothing to warn about.
    const MediaStreamRecord &audio = *streams[streams[0]->isAudio ? 0 : 1];
    const MediaStreamRecord &video = *streams[streams[0]->isAudio ? 1 : 0];
    const MediaAudioParams params = autoAudioParams(audio);
    EXPECT_EQ(params.rate, 8000);
    EXPECT_EQ(params.channels, 2);
    const MediaSyncTimeline t = computeMediaSyncTimeline(&audio, params, &video);
    // The traffic lasts 400 ms, and the audio may differ from that by 20 ms at most.
    EXPECT_NEAR(double(t.audioLengthMs), 400.0, 20.0);
    EXPECT_TRUE(t.warning.isEmpty()) << t.warning.toStdString();
}

TEST(T1SWords, AReplayedPcapGivesTheFileFramesInOrder)
{
    const QString file = QStringLiteral(PC_TEST_SOURCE_DIR) + QStringLiteral("/tests/ethernet/fixtures/mixed.pcap");
    testenv::PcapFile pcap;
    ASSERT_TRUE(testenv::readPcapRecords(file, pcap));
    sim::PaStreamConfig config;
    config.t1sReplayPcap = file.toStdString();
    // 200 ms must be long enough to send the whole file, since the number of rows is compared with
    // the number of usable records.
    Capture cap(config, 200 * kMs);
    std::vector<QByteArray> frames;
    // Builds what the source should send: records too short for a 14-byte header are left out, and
    // those below 60 bytes are filled with zeros. A 42-byte ARP frame gets 18 of them.
    for (const testenv::PcapRecord &r : pcap.records)
        if (r.bytes.size() >= 14)
            frames.push_back(r.bytes.size() < 60 ? r.bytes + QByteArray(60 - r.bytes.size(), '\0') : r.bytes);
    ASSERT_GT(frames.size(), 50u);
    ASSERT_EQ(cap.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const qint64 r = cap.frames[i];
        const QByteArray data = cap.row(r).cells[T1SCell::Data].toByteArray();
        EXPECT_EQ(data.mid(6), frames[i].mid(14)) << i;
        EXPECT_EQ(cap.cell(r, T1SCell::Destination), QString::fromLatin1(frames[i].left(6).toHex('-').toUpper())) << i;
        // The FCS the source appended is the frame's CRC.
        const quint32 crc = sim::ethernetCrc32(reinterpret_cast<const uint8_t *>(frames[i].constData()),
                                               size_t(frames[i].size()));
        EXPECT_EQ(cap.cell(r, T1SCell::Fcs), QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper()) << i;
    }
    // Start times must rise strictly, so two replayed frames can neither overlap at one time nor
    // change places.
    for (size_t i = 1; i < cap.frames.size(); ++i)
        EXPECT_GT(cap.row(cap.frames[i]).time, cap.row(cap.frames[i - 1]).time);
}

TEST(T1SWords, DamagedPcapFilesEndTheirFrameList)
{
    // The same list is passed to each call. It still has one entry after the file is parsed twice,
    // so the parser starts it afresh.
    std::vector<simpa::T1SPcapRecord> out;
    std::string error;
    EXPECT_FALSE(simpa::parseT1SPcap(nullptr, 0, out, &error));
    // The size is that of a full file header, so the refusal comes from the wrong first bytes, and
    // it must leave a message.
    const uint8_t notPcap[24] = {1, 2, 3};
    EXPECT_FALSE(simpa::parseT1SPcap(notPcap, sizeof notPcap, out, &error));
    EXPECT_FALSE(error.empty());
    // A header of link type 1, a record of 60 bytes, then one claiming more than the file holds.
    std::vector<uint8_t> file = {0xD4, 0xC3, 0xB2, 0xA1, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0};
    // Appends a record header (1 s, 500 us, captured and original length) and `present` bytes of
    // data. Keeping the claimed and the real length apart is what allows a damaged record to be
    // made.
    auto record = [&](uint32_t captured, size_t present) {
        const uint32_t h[4] = {1, 500, captured, captured};
        file.insert(file.end(), reinterpret_cast<const uint8_t *>(h), reinterpret_cast<const uint8_t *>(h) + 16);
        file.insert(file.end(), present, 0x11);
    };
    record(60, 60);
    // This record claims 1000 bytes but just 10 follow, so reading it would run past the end of
    // the file.
    record(1000, 10);
    EXPECT_FALSE(simpa::parseT1SPcap(file.data(), file.size(), out, &error));
    ASSERT_EQ(out.size(), 1u);   // the frames before the damaged record stay
    // The cut falls at 24 + 16 + 60 = 100 bytes, exactly after the first record, so what remains
    // is a complete file.
    file.resize(24 + 16 + 60);
    EXPECT_TRUE(simpa::parseT1SPcap(file.data(), file.size(), out, &error));
    ASSERT_EQ(out.size(), 1u);
    // Seconds and microseconds are joined: 1 * 1000000 + 500.
    EXPECT_EQ(out[0].timeUs, 1000500u);
}
