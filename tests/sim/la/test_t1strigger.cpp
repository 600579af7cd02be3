// 10BASE-T1S triggers on the demonstration instrument: the 536-byte buffer
// the trigger layer packs is evaluated on the capture's frames of the
// board's 10BASE-T1S line (ARP and IPv4/UDP frames with their FCS, BEACONs,
// one code-group not in the table), and the trigger lands where the line's
// own record (its bursts and code-groups) says the condition first holds
// after the pre-trigger part. An independent decoder (t1s_line_decoder.py:
// DME by the time between transitions, 4B/5B, the FCS with crcmod) reads
// the captured line back into the record's frames, and tshark reads them
// from a packet capture.

#include "la/capture/LaFrameLayout.h"
#include "la/trigger/protocols/t1s/T1sClause.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/la/T1sTraffic.h"
#include "support/TestEnv.h"
#include "DemoTriggerRun.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

using namespace T1sTrig;

namespace {

constexpr uint64_t kRate = 200000000;
// 5,000 ps for one sample at 200 MHz.
constexpr uint64_t kPeriodPs = 1000000000000ull / kRate;
constexpr uint64_t kNone = ~0ull;
// Used for the captured line and for the clause's signal channel alike; the trigger sees the
// traffic only if the two agree.
constexpr int kChannel = 5;
constexpr int32_t kMode = 0x1100514;

using Capture = trigsim::DemoCapture;

// kChannel is the only channel in the mask, and its level changes come back in Capture::levels,
// from which the tests take the end of the capture and the input of the outside decoder.
Capture capture(sim::TrafficScenario& scenario, const std::vector<uint8_t>& trigger, size_t bytes = 1 << 20)
{
    trigsim::DemoCaptureSpec spec;
    spec.workMode = kMode;
    spec.rate = kRate;
    spec.channelMask = 1u << kChannel;
    spec.levelChannel = kChannel;
    spec.bytes = bytes;
    return trigsim::runDemoCapture(scenario, spec, trigger);
}

using trigsim::putState;

// Event 0 in state 0; it fires at once or, with passes > 1, through a
// counter state that returns to state 0. passes 0: no program.
void programOf(TRIG_RECORD& rec, int passes)
{
    // Cleared before the early return, so that with passes 0 no state from the defaults is left
    // beside a simple condition.
    std::memset(rec.programBytes(), 0, kTrigProgramSize);
    if (passes == 0)
        return;
    quint8* P = rec.programBytes();
    P[TrigProg::StartByte] = 1;
    if (passes == 1) {
        putState(rec, 0, 0x01, -1);
        return;
    }
    // For more than one pass state 0 is given 8 in place of -1, which leads to the counter state
    // filled in below instead of firing.
    putState(rec, 0, 0x01, 8);
    // Two fields share the byte: the low nibble is 0, the state to go back to, and the high nibble
    // is 1, which makes 10h.
    P[TrigProg::cntNextElse(0)] = quint8(0 | (0 + 1) << 4);
    P[TrigProg::cntFlags(0)] = TrigCntFlag::FireTrigger | TrigCntFlag::Written;
    // The counter holds one less than the number of passes, 1 for the case of two. Being a byte,
    // it limits passes to 256.
    P[TrigProg::counter(0)] = quint8(passes - 1);
}

// What the line's record says of a burst.
struct Want {
    // The burst satisfies the condition; at: where it is decided.
    std::function<bool(const simla::T1sBurst&, uint64_t* at)> holds;
};

uint64_t groupEnd(const simla::T1sBurst& b, int g) { return b.groupEndPs(g); }
int ssdGroup(const simla::T1sBurst& b) { return b.firstDataGroup - 1; }
// 4B/5B sends a byte as two code-groups, so byte n ends with group firstDataGroup + 2n + 1: byte
// 13, the second of the EtherType, ends with the 28th data group, firstDataGroup + 27.
uint64_t byteEnd(const simla::T1sBurst& b, int byte) { return groupEnd(b, b.firstDataGroup + 2 * byte + 1); }
// Joined high byte first, so 08h 06h reads as 0806h. The frame must have at least 14 bytes;
// callers rule out BEACONs before they ask.
unsigned etherType(const simla::T1sBurst& b) { return unsigned(b.frame[12]) << 8 | b.frame[13]; }

// passes is used twice: programOf() builds the state program from it, and the test loop takes the
// burst with that number among those that satisfy want. The two have to count alike for the
// expected time to be right.
struct Case {
    const char* name;
    std::function<void(XBaseT1S_ClauseStruct&)> setup;
    int passes;   // 0: a simple condition
    Want want;
    bool decodedCheck = false;   // the outside decoder's frame at the trigger
    bool never = false;          // no burst satisfies it
};

std::vector<uint8_t> bufferOf(const Case& c)
{
    alignas(8) TRIG_RECORD rec;
    rec.u64SampleRate = kRate;
    SetDefaultRecord(rec, false);
    // Set again after SetDefaultRecord, so the clause starts from a record with kRate whatever the
    // defaults wrote there.
    rec.u64SampleRate = kRate;
    XBaseT1S_ClauseStruct clause(&rec);
    clause.transferProtocol(false);
    clause.setSignalChannel(0, kChannel);
    EXPECT_TRUE(PositionBytes(PeriodPs(kRate), 20, 60, clause.positions));
    // Runs after the channel and the positions are in place, so a case can override them, and
    // before transferProtocol(true), after which the record is taken from the clause.
    c.setup(clause);
    clause.setFormatWord(100);
    clause.transferProtocol(true);
    TRIG_RECORD saved = clause.record();
    // Applied to the copy taken after the transfer. programOf() clears the program area and writes
    // it anew, so what it leaves there is what the buffer is built from.
    programOf(saved, c.passes);
    FwTrigBuffer buf;
    EXPECT_TRUE(BuildFwBuffer(saved, &buf, nullptr));
    return std::vector<uint8_t>(buf.data(), buf.data() + buf.size());
}

// at is a byte position in the Ethernet header, 0 to 13: 0 to 5 the destination, 6 to 11 the
// source, 12 and 13 the EtherType, so 13 goes to etValue[1]. Larger positions are not for this
// function; data bytes are set through the data offset. The default mask compares all eight bits.
void compare(XBaseT1S_TrigObj* e, int at, int value, int mask = 0xFF)
{
    if (at < 6) {
        e->daValue[at] = quint8(value);
        e->daMask[at] = quint8(mask);
    } else if (at < 12) {
        e->saValue[at - 6] = quint8(value);
        e->saMask[at - 6] = quint8(mask);
    } else {
        e->etValue[at - 12] = quint8(value);
        e->etMask[at - 12] = quint8(mask);
    }
    e->setConfigured(true);
}

// The range is half open: a change at toPs is left out. The times go into JSON as doubles, which
// hold whole picoseconds exactly up to 2^53, about 9,000 seconds.
QJsonArray levelsJson(const Capture& run, uint64_t fromPs, uint64_t toPs)
{
    QJsonArray changes;
    for (const auto& l : run.levels)
        if (l.first >= fromPs && l.first < toPs)
            changes.append(QJsonArray{double(l.first), l.second ? 1 : 0});
    return changes;
}

QJsonArray outsideDecode(const QJsonArray& changes, const QString& pcap = QString())
{
    QProcess p;
    QStringList args{QStringLiteral(PC_TEST_SOURCE_DIR "/tests/sim/la/t1s_line_decoder.py")};
    if (!pcap.isEmpty())
        args << QStringLiteral("--pcap") << pcap;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    p.write(QJsonDocument(QJsonObject{{"changes", changes}}).toJson(QJsonDocument::Compact));
    // Gives the script the end of its standard input; a reader that waits for it would otherwise
    // block until the timeout.
    p.closeWriteChannel();
    // waitForFinished is also false when python3 could not be started, so that case ends here as
    // well. The empty array returned then fails the callers' checks on emptiness or size.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "decoder: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

} // namespace

TEST(T1sTriggerOnTheDemoLine, ConditionsAndEventsLandOnTheirFrame)
{
    using simla::T1sBurst;
    auto frameBurst = [](const T1sBurst& b) { return !b.beacon; };
    const std::vector<Case> cases = {
        {"start of frame", [](XBaseT1S_ClauseStruct& c) { c.simple[StartOfFrame] = true; }, 0,
         {[&](const T1sBurst& b, uint64_t* at) { *at = groupEnd(b, ssdGroup(b)); return frameBurst(b); }}},
        {"BEACON", [](XBaseT1S_ClauseStruct& c) { c.simple[Beacon] = true; }, 0,
         {[](const T1sBurst& b, uint64_t* at) { *at = groupEnd(b, 0); return b.beacon; }}},
        {"COMMIT_SYNC", [](XBaseT1S_ClauseStruct& c) { c.simple[CommitSync] = true; }, 0,
         {[&](const T1sBurst& b, uint64_t* at) { *at = groupEnd(b, 0); return frameBurst(b); }}},
        {"ESD OK", [](XBaseT1S_ClauseStruct& c) { c.simple[EsdOk] = true; }, 0,
         {[&](const T1sBurst& b, uint64_t* at) { *at = groupEnd(b, int(b.groups.size()) - 1); return frameBurst(b); }}},
        // Four SYNC before every SSD: a window of at most three is a preamble error.
        {"preamble error (window 1..3)",
         [](XBaseT1S_ClauseStruct& c) {
             c.simple[PreambleError] = true;
             // The window's upper bound is in the high nibble and its lower bound in the low one,
             // so 31h means 1 to 3.
             c.preamble = 0x31;
         },
         0, {[&](const T1sBurst& b, uint64_t* at) { *at = groupEnd(b, ssdGroup(b)); return frameBurst(b); }}},
        {"symbol error", [](XBaseT1S_ClauseStruct& c) { c.simple[SymbolError] = true; }, 0,
         {[](const T1sBurst& b, uint64_t* at) {
             *at = b.errorGroup >= 0 ? groupEnd(b, b.errorGroup) : 0;
             // A negative errorGroup means that the burst has no bad code-group; it is no index,
             // which is why the line above does not pass it to groupEnd().
             return b.errorGroup >= 0;
         }}},
        {"FCS error never (every frame is sent with its FCS)", [](XBaseT1S_ClauseStruct& c) { c.simple[FcsError] = true; },
         0, {[](const T1sBurst&, uint64_t*) { return false; }}, false, true},
        {"the first ARP frame (EtherType 08 06)",
         [](XBaseT1S_ClauseStruct& c) {
             compare(c.event(0), 12, 0x08);
             compare(c.event(0), 13, 0x06);
         },
         1,
         {[](const T1sBurst& b, uint64_t* at) {
             *at = b.beacon ? 0 : byteEnd(b, 13);
             return !b.beacon && etherType(b) == 0x0806;
         }},
         true},
        // Event, then a counter: the second UDP datagram (IPv4, protocol 17
        // at data offset 9).
        {"the second UDP frame (event, then a counter of two)",
         [](XBaseT1S_ClauseStruct& c) {
             XBaseT1S_TrigObj* e = c.event(0);
             compare(e, 12, 0x08);
             compare(e, 13, 0x00);
             // Data offsets count from the end of the 14-byte Ethernet header, so 9 is frame byte
             // 23, the byte the record's condition reads below.
             e->setDataOffset(9);
             e->offsetFlag = 1;
             e->dataValue[0] = 17;
             e->dataMask[0] = 0xFF;
         },
         2,
         {[](const T1sBurst& b, uint64_t* at) {
             *at = b.beacon ? 0 : byteEnd(b, 14 + 9);
             // Bytes after a code-group not in the table never match.
             return !b.beacon && b.errorGroup < 0 && etherType(b) == 0x0800 && b.frame[23] == 17;
         }},
         true},
        // IPv4 source 192.168.2.254 (the server) in the IPv4 data type.
        {"the first frame from the server's IPv4 address",
         [](XBaseT1S_ClauseStruct& c) {
             XBaseT1S_TrigObj* e = c.event(0);
             e->dataType = IPv4;
             // The source address starts at offset 12 of the IPv4 header, frame bytes 26 to 29.
             // The condition is decided when the last of them, 14 + 12 + 3 = 29, has ended.
             e->setDataOffset(12);
             e->offsetFlag = 1;
             const quint8 ip[4] = {192, 168, 2, 254};
             for (int j = 0; j < 4; ++j) {
                 e->dataValue[j] = ip[j];
                 e->dataMask[j] = 0xFF;
             }
             // The other events get this from compare(); this one fills its fields directly and
             // has to set it itself.
             e->setConfigured(true);
         },
         1,
         {[](const T1sBurst& b, uint64_t* at) {
             *at = b.beacon ? 0 : byteEnd(b, 14 + 12 + 3);
             // The size is tested before the address bytes are read, so a short frame is rejected
             // without an access past its end.
             return !b.beacon && b.errorGroup < 0 && b.frame.size() > 30 && b.frame[26] == 192 && b.frame[27] == 168
                    && b.frame[28] == 2 && b.frame[29] == 254;
         }},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int matched = 0;
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            sim::TrafficScenario scenario(seed);
            const Capture run = capture(scenario, bufferOf(c));
            ASSERT_GT(run.fromPs, 0u);
            // The last level change serves as the end of the capture; what the record has after it
            // is not expected to fire.
            const uint64_t endPs = run.levels.empty() ? 0 : run.levels.back().first;
            uint64_t want = kNone, wantStart = 0;
            int seen = 0;
            for (const T1sBurst& b : simla::t1sLineBursts(seed, 0, endPs)) {
                uint64_t at = 0;
                // A burst that began before fromPs is left out whole, even if its deciding
                // code-group comes later.
                if (b.startPs < run.fromPs || !c.want.holds(b, &at))
                    continue;
                // A simple condition has passes 0 and takes the first burst that satisfies it,
                // like passes 1; with passes 2 the first is counted and the second gives want.
                if (++seen == std::max(1, c.passes)) {
                    want = at;
                    wantStart = b.startPs;
                    break;
                }
            }
            // Covers both a record with too few matching bursts and a match decided after the
            // capture's end. The case that never matches runs through here for each seed.
            if (want == kNone || want > endPs) {
                EXPECT_FALSE(run.fired) << "fired where the record has no such frame";
                continue;
            }
            ASSERT_TRUE(run.fired) << "nothing fired";
            ++matched;
            // On the change that ends the deciding code-group (or the last one before it).
            EXPECT_LE(run.trigPs, want + kPeriodPs);
            // The trigger may come up to one bit time early. The bit time is added on the left
            // because want - kT1sBitPs could wrap around in unsigned arithmetic.
            EXPECT_GE(run.trigPs + simla::kT1sBitPs, want);
            if (c.decodedCheck) {
                // The outside decoder's frame that holds the trigger carries what the event named.
                const QJsonArray bursts = outsideDecode(levelsJson(run, wantStart, wantStart + 400000000));
                // The slice handed over begins at the wanted burst and spans 400 microseconds, so
                // the first burst decoded from it has to be that one.
                ASSERT_FALSE(bursts.isEmpty());
                const QJsonObject first = bursts.first().toObject();
                EXPECT_EQ(first.value("kind").toString(), QStringLiteral("frame"));
                EXPECT_TRUE(first.value("fcsOk").toBool());
                const QByteArray bytes = QByteArray::fromHex(first.value("bytes").toString().toLatin1());
                // A window of one picosecond at the burst's start asks the record for that burst
                // again, whose bytes the loop above did not keep.
                for (const T1sBurst& b : simla::t1sLineBursts(seed, wantStart, wantStart + 1))
                    EXPECT_EQ(bytes.toHex().toStdString(),
                              QByteArray(reinterpret_cast<const char*>(b.frame.data()), int(b.frame.size())).toHex().toStdString());
            }
        }
        if (!c.never)
            EXPECT_GT(matched, 0) << "no seed has such a frame in its capture";
    }
}

TEST(T1sTriggerOnTheDemoLine, OutsideDecoderReadsTheLineBackWithItsFcs)
{
    // Holds the packet capture that the decoder writes and tshark reads, so it has to live until
    // the end of the test.
    testenv::ScopedTestFolder folder;
    // A capture whose trigger never fires (FCS error): the whole memory.
    Case never{"never", [](XBaseT1S_ClauseStruct& c) { c.simple[FcsError] = true; }, 0, {}};
    sim::TrafficScenario scenario(1);
    // Eight times the default memory, as one capture must hold ARP, UDP and a line error for the
    // checks at the end.
    const Capture run = capture(scenario, bufferOf(never), 8 << 20);
    ASSERT_FALSE(run.levels.empty());
    const uint64_t endPs = run.levels.back().first;
    const QString pcap = QDir(folder.path()).filePath(QStringLiteral("t1s.pcap"));
    const QJsonArray bursts = outsideDecode(levelsJson(run, 0, endPs), pcap);
    std::vector<simla::T1sBurst> record;
    // Only bursts that end more than a bit time before the last change are kept; a later one may
    // be cut off in the capture and could not be compared.
    for (simla::T1sBurst& b : simla::t1sLineBursts(1, 0, endPs))
        if (b.endPs() + simla::kT1sBitPs < endPs)
            record.push_back(std::move(b));
    // The decoder also reads the burst the capture ended in.
    ASSERT_FALSE(record.empty());
    QJsonArray decoded;
    // Drops what was decoded after the last complete burst of the record, so that both lists end
    // with the same one.
    for (const QJsonValue& v : bursts)
        if (uint64_t(v.toObject().value("start").toDouble()) <= record.back().startPs)
            decoded.append(v);
    // The loop pairs the two lists by index, so a missing or additional burst has to stop the test
    // here; otherwise each later pair would be shifted.
    ASSERT_EQ(decoded.size(), int(record.size()));
    int frames = 0, errors = 0, arp = 0, udp = 0;
    for (size_t i = 0; i < record.size(); ++i) {
        const simla::T1sBurst& b = record[i];
        const QJsonObject o = decoded.at(int(i)).toObject();
        SCOPED_TRACE(b.kind + " at " + std::to_string(b.startPs));
        EXPECT_EQ(uint64_t(o.value("start").toDouble()), b.startPs);
        if (b.beacon) {
            EXPECT_EQ(o.value("kind").toString(), QStringLiteral("beacon"));
            continue;
        }
        ++frames;
        ASSERT_EQ(o.value("kind").toString(), QStringLiteral("frame"));
        EXPECT_EQ(o.value("syncs").toInt(), b.syncCount);
        EXPECT_EQ(o.value("esd").toString(), QStringLiteral("ESDOK"));
        const bool lineError = b.errorGroup >= 0;
        // The bool adds 0 or 1, so errors counts the frames that contain a bad code-group.
        errors += lineError;
        EXPECT_EQ(o.value("symbolError").toBool(), lineError);
        // A frame with a bad code-group cannot be recovered whole and must fail its FCS, while
        // each other frame must pass; the bytes are compared only for the latter.
        EXPECT_EQ(o.value("fcsOk").toBool(), !lineError);
        if (!lineError) {
            EXPECT_EQ(o.value("bytes").toString().toStdString(),
                      QByteArray(reinterpret_cast<const char*>(b.frame.data()), int(b.frame.size())).toHex().toStdString());
            arp += etherType(b) == 0x0806;
            udp += etherType(b) == 0x0800;
        }
    }
    // These guard against an empty success: without them a capture with nothing but BEACONs would
    // pass the loop above.
    EXPECT_GT(arp, 0);
    EXPECT_GT(udp, 0);
    EXPECT_GT(frames, 4);
    EXPECT_GT(errors, 0) << "the capture spans a line error";

    // tshark reads the frames with a right FCS as ARP and UDP.
    QProcess t;
    t.start(QStringLiteral("/usr/bin/tshark"),
            {QStringLiteral("-r"), pcap, QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
             QStringLiteral("frame.protocols")});
    // Also false if tshark could not be started, which fails the test at this point.
    ASSERT_TRUE(t.waitForFinished(120000));
    const QStringList lines = QString::fromUtf8(t.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Frames with a line error have a wrong FCS and are not expected in the packet capture, so
    // they are subtracted; BEACONs were never counted in frames.
    EXPECT_EQ(lines.size(), frames - errors);
    for (const QString& l : lines)
        EXPECT_TRUE(l.startsWith(QLatin1String("eth:ethertype:arp")) || l.contains(QLatin1String(":ip:udp")))
            << l.toStdString();
}
