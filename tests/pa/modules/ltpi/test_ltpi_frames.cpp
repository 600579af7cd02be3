// LTPI frame assembly on the event words of its contract: commas and
// frames per lane, the CRC-8 and the choice of its variant (checked against
// crcmod), the link speed, the inter-byte timeout and the opposite-lane
// flush, and the rows and texts of the Frame Report.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "sim/pa/LtpiWords.h"

#include "LtpiFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QReadLocker>
#include <QWriteLocker>

#include "la/store/WfmList.h"
#include "sim/pa/I2CWords.h"

#include <algorithm>
#include <random>

using namespace ltpitest;
using namespace simpa;

namespace {

// The crcmod answers for byte strings (frame bytes 1..14).
std::vector<int> reference(const std::vector<std::pair<bool, std::vector<uint8_t>>> &cases)
{
    QString input;
    for (const auto &c : cases) {
        input += c.first ? QStringLiteral("r ") : QStringLiteral("p ");
        for (uint8_t b : c.second)
            input += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
        input += QLatin1Char('\n');
    }
    const QFileInfo source(QStringLiteral(PC_TEST_SOURCE_DIR "/tests/pa/modules/ltpi/crc8_reference.py"));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {source.absoluteFilePath()});
    p.waitForStarted();
    p.write(input.toLatin1());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (p.exitCode() != 0) {
        ADD_FAILURE() << "reference: " << p.readAllStandardError().toStdString();
        return {};
    }
    std::vector<int> out;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            out.push_back(line.trimmed().toInt(nullptr, 16));
    return out;
}

} // namespace

TEST(LtpiCrc, BothVariantsAgreeWithCrcmod)
{
    std::vector<std::pair<bool, std::vector<uint8_t>>> cases;
    std::mt19937 rng(7);
    for (int i = 0; i < 40; ++i) {
        std::vector<uint8_t> b(14);
        for (auto &x : b)
            x = uint8_t(rng());
        if (i == 0)
            std::fill(b.begin(), b.end(), 0);
        if (i == 1)
            std::fill(b.begin(), b.end(), 0xFF);
        cases.push_back({i % 2 == 1, b});
    }
    const std::vector<int> want = reference(cases);
    ASSERT_EQ(want.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const bool r = cases[i].first;
        const uint8_t *b = cases[i].second.data();
        EXPECT_EQ(ltpiCrc8(b, 14, r), want[i]) << "decoder, case " << i;
        uint8_t frame[16] = {0xFC};
        std::copy(b, b + 14, frame + 1);
        frame[15] = uint8_t(i);
        EXPECT_EQ(ltpiFrameCrc(frame, r), want[i]) << "decoder's frame check, case " << i;
        EXPECT_EQ(LtpiCrc8(b, 14, r), want[i]) << "demonstration probe, case " << i;
    }
}

TEST(LtpiFrames, CommaSymbolsStartFramesAndK280DoesNot)
{
    Fixture fx;
    // K28.0 (0x1C with K) and a data byte before any comma: nothing.
    LtpiSymbol k280;
    k280.byte = 0x1C;
    k280.k = true;
    fx.writer.symbol(0, 0, k280);
    std::vector<uint8_t> notAFrame = LtpiDefaultIoFrame({});
    notAFrame[0] = 0x1C;
    fx.frame(0, kByte, notAFrame);   // its first symbol is a K, but no comma
    fx.frame(0, 20 * kByte, LtpiDefaultIoFrame({}));
    fx.frame(1, 40 * kByte, LtpiFrame(kLtpiK286, 0, {1, 2, 0x00}));
    fx.capture();
    ASSERT_EQ(fx.rows(), 2);
    EXPECT_EQ(fx.text(0, LTPICell::Dir), QStringLiteral("Tx"));
    EXPECT_EQ(fx.text(0, LTPICell::Frame), QStringLiteral("K28.7"));
    EXPECT_EQ(fx.text(0, LTPICell::Subtype), QStringLiteral("Default IO (00)"));
    EXPECT_EQ(fx.text(0, LTPICell::Crc), QStringLiteral("OK"));
    EXPECT_EQ(fx.text(1, LTPICell::Dir), QStringLiteral("Rx"));
    EXPECT_EQ(fx.text(1, LTPICell::Subtype), QStringLiteral("Advertise (00)"));
    EXPECT_EQ(fx.row(0).flags, 4);
    EXPECT_EQ(fx.row(1).flags, 3);
    EXPECT_EQ(fx.row(0).time, qint64(20 * kByte));
    // The Data(h) cell: 3, bytes 0..3, 1, the 16 bytes.
    const QByteArray data = fx.row(0).cells[LTPICell::Data].toByteArray();
    ASSERT_EQ(data.size(), 22);
    EXPECT_EQ(quint8(data[0]), 3);
    EXPECT_EQ(quint8(data[1]), 0xFC);
    EXPECT_EQ(quint8(data[5]), 1);
    EXPECT_EQ(quint8(data[6]), 0xFC);
}

TEST(LtpiFrames, CrcVariantFollowsTheMatchesAndLocksAfter256)
{
    // Three plain frames, 260 reflected ones (the choice locks at the 256th
    // reflected match), then 300 plain ones, which would outnumber the
    // reflected matches but no longer count.
    Fixture fx;
    uint64_t t = 0;
    uint16_t ll = 0;
    auto put = [&](int n, bool reflected) {
        for (int i = 0; i < n; ++i, t += kFrame) {
            // Frames whose two CRCs differ, so that each matches one variant only.
            LtpiDefaultIo io;
            std::vector<uint8_t> f;
            do {
                io.ll = ++ll;
                f = LtpiDefaultIoFrame(io, reflected);
            } while (LtpiCrc8(f.data() + 1, 14, false) == LtpiCrc8(f.data() + 1, 14, true));
            fx.frame(0, t, f);
        }
    };
    put(3, false);
    put(260, true);
    put(300, false);
    fx.capture();
    ASSERT_EQ(fx.rows(), 563);
    QString verdicts;
    for (int r = 0; r < 563; ++r)
        verdicts += fx.text(r, LTPICell::Crc) == QLatin1String("OK") ? QLatin1Char('+') : QLatin1Char('-');
    // Plain ok; reflected judged plain while 3 plain matches lead or tie;
    // then reflected; after the lock every plain frame fails.
    const QString want = QStringLiteral("+++---") + QString(257, QLatin1Char('+')) + QString(300, QLatin1Char('-'));
    EXPECT_EQ(verdicts, want);
    EXPECT_TRUE(fx.decoder()->UseReflected());
}

TEST(LtpiFrames, SpeedFromTheFrameDurationAndTheLatchMode)
{
    struct Case {
        const char *name;
        uint64_t bytePs;
        int latch;
        bool linkSpeedDdr;   // a Link Speed frame with byte 4 bit 7 first (on the other lane)
        const char *speed;   // the Information text's speed
    };
    const Case cases[] = {
        {"100 MHz SDR", 100000, 0, false, "100MHz SDR"},
        {"200 MHz SDR", 50000, 0, false, "200MHz SDR"},
        {"DDR setting halves", 100000, 1, false, "50MHz DDR"},
        {"automatic is SDR until a Link Speed frame", 100000, 2, false, "100MHz SDR"},
        {"a Link Speed frame with DDR", 100000, 2, true, "50MHz DDR"},
        {"a Link Speed frame overrides SDR", 100000, 0, true, "50MHz DDR"},
    };
    for (const Case &c : cases) {
        Fixture fx;
        fx.set(LTPIField::LatchMode, c.latch);
        uint64_t t = 0;
        if (c.linkSpeedDdr) {
            fx.frame(1, t, LtpiFrame(kLtpiK285, 1, {0x10, 0x08, 0x80}), c.bytePs);
            t += 16 * c.bytePs;
        }
        fx.frame(0, t, LtpiDefaultIoFrame({}), c.bytePs);
        fx.capture();
        ASSERT_EQ(fx.rows(), c.linkSpeedDdr ? 2 : 1) << c.name;
        EXPECT_TRUE(fx.info(fx.rows() - 1).endsWith(QLatin1String(c.speed))) << c.name << ": " << fx.info(fx.rows() - 1).toStdString();
    }
    // The speed code of 1.5 us in SDR: index 3 (100MHz), code 4.
    Fixture fx;
    fx.set(LTPIField::LatchMode, 0);
    fx.frame(0, 0, LtpiDefaultIoFrame({}));
    fx.capture();
    EXPECT_EQ(quint8(fx.row(0).cells[LTPICell::Info].toByteArray()[2]), 4);
    EXPECT_EQ(fx.info(0), QStringLiteral("FRMCNT=0  LLGPIO=0X0000  100MHz SDR"));
}

TEST(LtpiFrames, NearestSpeed)
{
    const std::pair<double, int> cases[] = {{0, -1}, {-5, -1}, {100, 3}, {37.5, 2}, {2000, 8}, {10, 0}, {1, 0}, {700, 5}};
    for (const auto &c : cases)
        EXPECT_EQ(ltpiNearestSpeedIndex(c.first), c.second) << c.first;
}

TEST(LtpiFrames, InterByteTimeoutOnceThePeriodIsKnown)
{
    {
        // Without a measured period a frame with bytes 1 us apart completes.
        Fixture fx;
        fx.frame(0, 0, LtpiDefaultIoFrame({}), kUs);
        fx.capture();
        ASSERT_EQ(fx.rows(), 1);
        EXPECT_EQ(fx.text(0, LTPICell::Crc), QStringLiteral("OK"));
    }
    // Two good frames measure 100 ns per symbol; then a frame stops after 5
    // bytes and its 6th byte comes after 64 periods (6.4 us) and 1 ns, or
    // after exactly 64 periods.
    const std::pair<uint64_t, bool> gaps[] = {{64 * kByte + 1000, true}, {64 * kByte, false}};
    for (const auto &gap : gaps) {
        Fixture fx;
        uint64_t t = 0;
        fx.frame(0, t, LtpiDefaultIoFrame({}));
        t += kFrame;
        fx.frame(0, t, LtpiDefaultIoFrame({}));
        t += kFrame;
        const std::vector<uint8_t> f = LtpiDefaultIoFrame({});
        fx.frame(0, t, std::vector<uint8_t>(f.begin(), f.begin() + 5));
        fx.frame(0, t + 4 * kByte + gap.first, std::vector<uint8_t>(f.begin() + 5, f.end()));
        fx.capture();
        if (!gap.second) {
            ASSERT_EQ(fx.rows(), 3);
            EXPECT_EQ(fx.text(2, LTPICell::Crc), QStringLiteral("OK"));
            continue;
        }
        // The rest of the frame follows no comma: it is dropped.
        ASSERT_EQ(fx.rows(), 3);
        EXPECT_EQ(fx.text(2, LTPICell::Frame), QStringLiteral("Incomplete"));
        EXPECT_EQ(fx.text(2, LTPICell::Crc), QStringLiteral("N/A"));
        EXPECT_EQ(fx.text(2, LTPICell::Subtype), QStringLiteral("Default IO (00) / Timeout"));
        EXPECT_EQ(fx.info(2), QStringLiteral("5/16 bytes | Inter-byte timeout"));
        EXPECT_EQ(fx.row(2).cells[LTPICell::Data].toString(), QStringLiteral("FC 00 00 00 00"));
        EXPECT_EQ(fx.row(2).flags, 0);
        EXPECT_EQ(fx.row(2).time, qint64(2 * kFrame));
    }
}

TEST(LtpiFrames, OneByteFrameFlushedShowsTimeout)
{
    Fixture fx;
    fx.frame(0, 0, LtpiDefaultIoFrame({}));
    fx.frame(0, kFrame, {kLtpiK287});
    fx.frame(0, kFrame + 200 * kByte, LtpiDefaultIoFrame({}));
    fx.capture();
    ASSERT_EQ(fx.rows(), 3);
    EXPECT_EQ(fx.text(1, LTPICell::Subtype), QStringLiteral("Timeout"));
    EXPECT_EQ(fx.info(1), QStringLiteral("1/16 bytes | Inter-byte timeout"));
}

TEST(LtpiFrames, StalledLaneFlushedWhenTheOtherCompletesThreeFrames)
{
    Fixture fx;
    std::vector<uint8_t> f = LtpiDefaultIoFrame({});
    fx.frame(0, 0, std::vector<uint8_t>(f.begin(), f.begin() + 10));
    for (int i = 0; i < 4; ++i)
        fx.frame(1, uint64_t(i) * kFrame, LtpiDefaultIoFrame({}));
    fx.capture();
    // Lane 1's three frames, the flushed lane-0 frame (at its start), the fourth.
    ASSERT_EQ(fx.rows(), 5);
    int incomplete = -1;
    for (int r = 0; r < 5; ++r)
        if (fx.text(r, LTPICell::Frame) == QLatin1String("Incomplete"))
            incomplete = r;
    // At its start, after lane 1's frame of the same time (arrival order).
    ASSERT_EQ(incomplete, 1);
    EXPECT_EQ(fx.row(1).time, 0);
    EXPECT_EQ(fx.text(1, LTPICell::Dir), QStringLiteral("Tx"));
    EXPECT_EQ(fx.info(1), QStringLiteral("10/16 bytes | Opposite lane advanced 3 frames"));
}

TEST(LtpiFrames, CodeErrorsMarkTheFrame)
{
    Fixture fx;
    fx.frame(0, 0, LtpiDefaultIoFrame({}), kByte, 4, true, false);
    fx.frame(1, kFrame, LtpiDefaultIoFrame({}), kByte, 6, false, true);
    fx.capture();
    ASSERT_EQ(fx.rows(), 2);
    EXPECT_EQ(fx.row(0).flags, 0);
    EXPECT_EQ(fx.text(0, LTPICell::Crc), QStringLiteral("OK"));
    EXPECT_TRUE(fx.info(0).contains(QLatin1String("  [code err]")));
    EXPECT_TRUE(fx.info(1).contains(QLatin1String("  [code err]")));
    // The statistics count them under "Error".
    const PTC_STAT_LIST tree = fx.stat()->Tree();
    QStringList names;
    for (const PTC_STAT &s : tree)
        names << QString::fromUtf8(s.name) + QLatin1Char('=') + QString::number(s.v2) + QLatin1Char('/') + QString::number(s.v3);
    EXPECT_TRUE(names.contains(QStringLiteral("Error=2/2"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Symbol Error=1/1"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Disparity Error=1/1"))) << names.join(QLatin1Char(',')).toStdString();
}

// Lane 1's error bits lie where other streams mark their time words: a
// symbol error there marks the frame and neither moves the time nor reports
// lost data. The stream's own time words still do both.
TEST(LtpiFrames, LaneOneSymbolErrorIsAnErrorNotTime)
{
    const struct {
        const char *what;
        bool disparity;
    } cases[] = {{"symbol error", false}, {"symbol and disparity error", true}};
    for (const auto &c : cases) {
        Fixture fx;
        fx.frame(1, 0, LtpiDefaultIoFrame({}), kByte, 6, true, c.disparity);
        fx.frame(1, 2 * kFrame, LtpiDefaultIoFrame({}));
        fx.capture();
        ASSERT_EQ(fx.rows(), 2) << c.what;
        EXPECT_EQ(fx.decoder()->DataLostCount(), 0u) << c.what;
        EXPECT_EQ(fx.text(0, LTPICell::Dir), QStringLiteral("Rx")) << c.what;
        EXPECT_TRUE(fx.info(0).contains(QLatin1String("  [code err]"))) << c.what;
        EXPECT_FALSE(fx.info(1).contains(QLatin1String("[code err]"))) << c.what;
        EXPECT_EQ(fx.row(0).time, 0) << c.what;
        EXPECT_EQ(fx.row(1).time, qint64(2 * kFrame)) << c.what;
        QStringList names;
        for (const PTC_STAT &s : fx.stat()->Tree())
            names << QString::fromUtf8(s.name) + QLatin1Char('=') + QString::number(s.v2);
        EXPECT_TRUE(names.contains(QStringLiteral("Symbol Error=1"))) << c.what << names.join(',').toStdString();
        EXPECT_EQ(names.contains(QStringLiteral("Disparity Error=1")), c.disparity) << c.what;
    }
    Fixture fx;
    fx.frame(1, 0, LtpiDefaultIoFrame({}));
    std::vector<quint32> words = fx.writer.words();
    words.insert(words.begin() + 8, simpa::LtpiTimeWord(10, true));
    PAFeed(&fx.ctx, words.data(), qint32(words.size() * 4), 3);
    PAFeed(&fx.ctx, nullptr, 0, 0);
    EXPECT_EQ(fx.decoder()->DataLostCount(), 1u);
    ASSERT_EQ(fx.rows(), 2);
    EXPECT_EQ(fx.row(0).flags, 1);   // the lost data, then the frame
    EXPECT_EQ(fx.row(1).time, 0);
}

TEST(LtpiFrames, InterleavedLanesComeOutInTimeOrder)
{
    Fixture fx;
    for (int i = 0; i < 50; ++i) {
        LtpiDefaultIo io;
        io.frameCounter = uint8_t(i);
        fx.frame(0, uint64_t(i) * kFrame, LtpiDefaultIoFrame(io));
        fx.frame(1, uint64_t(i) * kFrame + 8 * kByte, LtpiDefaultIoFrame(io));
    }
    fx.capture();
    ASSERT_EQ(fx.rows(), 100);
    for (int r = 1; r < 100; ++r)
        ASSERT_LE(fx.row(r - 1).time, fx.row(r).time) << r;
}

// A lane's frame that began first but completes last: the other lane's
// tunnel rows wait for the rows it brings at its start.
TEST(LtpiFrames, TunnelRowsWaitForTheFrameStillCollecting)
{
    Fixture fx;
    fx.set(LTPIField::TunnelMode, 2);   // a row for each lane's first LL GPIO value
    fx.frame(0, 0, LtpiDefaultIoFrame({}), 2 * kByte);   // (lane 1's bytes on lane 0's times or between)
    fx.frame(1, 2 * kByte, LtpiDefaultIoFrame({}));
    fx.capture();
    ASSERT_GE(fx.rows2(), 2);
    for (qint64 r = 1; r < fx.rows2(); ++r)
        EXPECT_LE(fx.row2(r - 1).time, fx.row2(r).time) << r << " " << fx.tunnel(r).toStdString();
    EXPECT_EQ(fx.row2(0).time, 0);
}

TEST(LtpiFrames, MergingUnchangedDefaultIoFrames)
{
    Fixture fx;
    fx.set(LTPIField::FrameRowMode, 3);
    uint64_t t = 0;
    LtpiDefaultIo io;
    for (int i = 0; i < 1000; ++i, t += kFrame) {
        io.frameCounter = uint8_t(i % 4);
        io.nl = uint16_t(0x100 + i % 4);   // a slice per frame counter, the same each cycle
        fx.frame(0, t, LtpiDefaultIoFrame(io));
    }
    // Another UART nibble starts a row; a known counter with another slice starts one.
    io.uart = 0x76;
    fx.frame(0, t, LtpiDefaultIoFrame(io));
    t += kFrame;
    io.nl = 0x999;
    fx.frame(0, t, LtpiDefaultIoFrame(io));
    fx.capture();
    ASSERT_EQ(fx.rows(), 3);
    EXPECT_TRUE(fx.info(0).endsWith(QLatin1String("  (x1000, no change)"))) << fx.info(0).toStdString();
    EXPECT_FALSE(fx.info(1).contains(QLatin1String("no change")));
    EXPECT_FALSE(fx.info(2).contains(QLatin1String("no change")));
    EXPECT_LE(fx.decoder()->PendingMergedRows(), 0u);
}

TEST(LtpiFrames, RawLineSamplesKeepTheWaveformRising)
{
    // Raw-line mode: eight samples of the four probe lines per word, spread
    // over the word's tick; the waveform store takes only rising times.
    Fixture fx;
    fx.set(LTPIField::RawLineMode, 1);
    WFM_LIST wfm;
    {
        QWriteLocker lock(&wfm.rwLock);
        wfm.resetToRam();
        wfm.clearEntries();
    }
    PASetSinks(&fx.ctx, &fx.store, &wfm, 0, &fx.store2);
    std::vector<uint32_t> words;
    for (int i = 0; i < 100; ++i) {
        words.push_back(simpa::LtpiTimeWord(i % 3 == 0 ? 1 : 5));   // 100 ps or 500 ps apart
        words.push_back(0x80000000u | 0x0F0F0F0Fu | uint32_t(i));
    }
    words.push_back(0x80000000u);   // at the same time as the word before: its samples are later ones
    PAFeed(&fx.ctx, words.data(), qint32(words.size() * 4), 3);
    PAFeed(&fx.ctx, nullptr, 0, 0);
    EXPECT_EQ(fx.rows(), 0);
    QReadLocker lock(&wfm.rwLock);
    const qint64 n = wfm.count();
    ASSERT_GE(n, 700);
    for (qint64 i = 1; i < n; ++i)
        ASSERT_LT(wfm.timeAt(i - 1), wfm.timeAt(i)) << i;
}
