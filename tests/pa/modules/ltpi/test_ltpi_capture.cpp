// A capture of the demonstration link: the LTPI words of the demonstration
// probe through the module, the frame rows against the frames the probe
// sent, the tunnel rows against its tunnelled traffic, the statistics and
// link-health rows against the rows.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/pa/LtpiWords.h"

#include "LtpiFixture.h"
#include "tests/pa/modules/common/PooledRows.h"

#include <cstdlib>
#include <map>

using namespace ltpitest;
using namespace simpa;

namespace {

// The demonstration words of the first `cycles` cycles for a seed.
std::vector<uint32_t> demoWords(uint64_t seed, int cycles)
{
    sim::PaStreamConfig config;
    config.seed = seed;
    config.sampleRate = kLtpiSampleRate;
    std::vector<uint32_t> words;
    makeLtpiWordSource(config)->produce(LtpiDemoCycleEnd(config, cycles), words);
    return words;
}

// The frames the words start, per lane (a comma symbol each).
std::array<int, 2> commas(const std::vector<uint32_t> &words)
{
    std::array<int, 2> n{0, 0};
    auto comma = [](uint32_t byte) { return byte == 0xBC || byte == 0xDC || byte == 0xFC; };
    for (uint32_t w : words) {
        if (!(w & 0x80000000u))
            continue;
        if ((w & (1u << 24)) && comma((w >> 16) & 0xFF))
            ++n[1];
        if ((w & 0x8000u) && (w & (1u << 8)) && comma(w & 0xFF))
            ++n[0];
    }
    return n;
}

void feed(Fixture &fx, const std::vector<uint32_t> &words)
{
    for (size_t i = 0; i < words.size(); i += 32000)
        PAFeed(&fx.ctx, words.data() + i, qint32(std::min<size_t>(32000, words.size() - i) * 4), i == 0 ? 3 : 2);
    PAFeed(&fx.ctx, nullptr, 0, 0);
}

int countOf(const QStringList &rows, const QString &prefix)
{
    int n = 0;
    for (const QString &r : rows)
        n += r.startsWith(prefix) ? 1 : 0;
    return n;
}

} // namespace

TEST(LtpiCapture, DemonstrationLink)
{
    const std::vector<uint32_t> words = demoWords(1, 2);
    Fixture fx;
    feed(fx, words);
    const std::array<int, 2> frames = commas(words);
    int lanes[2] = {0, 0};
    for (qint64 r = 0; r < fx.rows(); ++r)
        ++lanes[fx.row(r).cells[0].toInt()];
    EXPECT_EQ(lanes[0], frames[0]);
    EXPECT_EQ(lanes[1], frames[1]);
    const QStringList tunnel = fx.tunnelRows();
    // Per cycle: the I2C transactions of channels 0 and 2, the memory
    // transactions, the UART bursts; the link trained once, then retrained
    // after a fall-back from Accept.
    EXPECT_EQ(countOf(tunnel, QStringLiteral("I2C0|C->T|Write|S | 0X50 W | [01 02] | P|OK | ACK | 2 data bytes | STOP | 3 ACK events")), 2);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("I2C0|T->C|Read|S | 0X50 R | [10 20 30] | P|OK | NACK(end, normal)")), 2);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("I2C0|C->T|Write|S | 0X51 W | P|ERROR | NACK at address")), 2);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("I2C2|C->T|Write|S | 0X48 W | [A5] | P|OK")), 2);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("I2C2|T->C|Read|S | 0X48 R | [7E 7F] | P|OK")), 2);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("Data|Tx|Memory Read|R 0x00001000 BE=F D=0xDEADBEEF|Tag=0x05 Status=Success Latency=2.50 us Frames=2 Retries=0")), 2);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("Data|Tx|Memory Write|W 0x00002000 BE=F D=0x11223344|WARN: Tag=0x07")), 2);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("Data|Rx|Orphan Completion|")), 2);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("Data|Tx|Memory Read|R 0x00004000")), 2);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("Data|Tx|Data Burst Limit|29 consecutive Data frames")), 2);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("UART0|Tx|Data Burst|HEX [4F 4B] | ASCII \"OK\"|OK | 2 bytes | 9600 baud 8N1")), 2);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("UART1|Rx|Data Burst|")), 4);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("UART1|Tx|Data Burst|HEX [61] | ASCII \"a\"|OK | 1 byte | 9600 baud 8N1")), 2);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("UART1|Tx|Data Burst|HEX [62] | ASCII \"b\"|ERROR | Framing ERR")), 2);
    // The second cycle begins with Link Detect while Operational, then Tx
    // falls back from Accept: two losses, a failed attempt, then the link is up.
    EXPECT_EQ(countOf(tunnel, QStringLiteral("Link|Bus|Link Up|")), 2);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("Link|Bus|Link Lost|Tx lane: Link Detect frame while Operational|")), 1);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("Link|Bus|Link Lost|Tx lane fell back from Accept to Link Detect|")), 1);
    EXPECT_EQ(countOf(tunnel, QStringLiteral("Link|Bus|Link Fail|")), 1);
    EXPECT_GE(countOf(tunnel, QStringLiteral("NL GPIO|")), 4);
    // The bad frames: seven in a row on Rx, a symbol and a disparity error, a stalled Tx frame.
    const LtpiLinkCounters &c = fx.decoder()->Counters();
    EXPECT_EQ(c.lanes[1].longestBadBurst, 7u);
    EXPECT_EQ(c.linkLostBursts, 2u);
    EXPECT_EQ(c.lanes[0].byteErrors, 2u);
    EXPECT_EQ(c.lanes[1].byteErrors, 2u);
    int incomplete = 0;
    for (qint64 r = 0; r < fx.rows(); ++r)
        incomplete += fx.text(r, LTPICell::Frame) == QLatin1String("Incomplete") ? 1 : 0;
    EXPECT_EQ(incomplete, 2);

    // The statistics count every frame row, the link-health rows carry the counters.
    const PTC_STAT_LIST tree = fx.stat(0)->Tree();
    std::map<QString, qint32> top;
    for (const PTC_STAT &x : tree)
        if (x.id == 1)
            top[QString::fromUtf8(x.name)] = x.v2;
    qint64 clean = 0, errors = 0;
    for (qint64 r = 0; r < fx.rows(); ++r)
        (ltpiFrameErrorBits(fx.row(r).cells.Fields()) ? errors : clean) += 1;
    EXPECT_EQ(top[QStringLiteral("Tx")] + top[QStringLiteral("Rx")], clean);
    EXPECT_EQ(top[QStringLiteral("Error")], errors);
    EXPECT_EQ(top[QStringLiteral("Link health")], 11);
    const PTC_STAT_LIST tree2 = fx.stat(1)->Tree();
    qint64 counted = 0;
    for (const PTC_STAT &x : tree2)
        if (x.id == 1 && x.v1 != 1000)
            counted += x.v2;
    EXPECT_GT(counted, 0);
    EXPECT_LE(counted, fx.rows2());
    std::map<QString, qint32> health;
    for (const PTC_STAT &x : tree2)
        if (x.id == 3)
            health[QString::fromUtf8(x.name)] = x.v2;
    EXPECT_EQ(health[QStringLiteral("Trainings")], 3);
    EXPECT_EQ(health[QStringLiteral("Link lost (fell back to detect)")], 2);
    EXPECT_EQ(quint32(health[QStringLiteral("UART bytes")]), c.uartBytes);
}

TEST(LtpiCapture, MergedRowsAndBoundedQueues)
{
    const std::vector<uint32_t> words = demoWords(1, 1);
    Fixture fx;
    fx.set(LTPIField::FrameRowMode, 3);
    fx.set(LTPIField::TunnelMode, 2);
    size_t most = 0;
    for (size_t i = 0; i < words.size(); i += 32000) {
        PAFeed(&fx.ctx, words.data() + i, qint32(std::min<size_t>(32000, words.size() - i) * 4), i == 0 ? 3 : 2);
        most = std::max(most, fx.decoder()->PendingFrameRows() + fx.decoder()->PendingMergedRows());
    }
    PAFeed(&fx.ctx, nullptr, 0, 0);
    EXPECT_LE(most, 30u + 4096u + 2u);
    bool repeated = false;
    for (qint64 r = 0; r < fx.rows(); ++r)
        repeated = repeated || fx.info(r).contains(QLatin1String("no change)"));
    EXPECT_TRUE(repeated);
    const std::array<int, 2> frames = commas(words);
    EXPECT_LT(fx.rows(), frames[0] + frames[1]);
}

TEST(LtpiCapture, ReflectedCrcRunAtHighBaud)
{
    // Seed bit 1: reflected CRC; bit 3: 115200 baud with frames 4 us apart.
    const std::vector<uint32_t> words = demoWords(2 | 8, 1);
    Fixture fx;
    feed(fx, words);
    int errors = 0;
    for (qint64 r = 0; r < fx.rows(); ++r)
        errors += fx.text(r, LTPICell::Crc) == QLatin1String("Error") ? 1 : 0;
    EXPECT_TRUE(fx.decoder()->UseReflected());
    EXPECT_LE(errors, 8 + 3);   // the seven bad frames and the first frames judged plain
    const QStringList tunnel = fx.tunnelRows();
    EXPECT_EQ(countOf(tunnel, QStringLiteral("UART0|Tx|Data Burst|HEX [4F 4B] | ASCII \"OK\"|OK | 2 bytes | 115200 baud 8N1")), 1)
        << tunnel.filter(QStringLiteral("UART")).join(QLatin1Char('\n')).toStdString();
}

namespace {

// A trigger as the settings arm it, and what the marked frame row must be.
struct TriggerCase {
    const char *name;
    quint8 conditions;                // trigger setting byte 0: bit 7 CRC, 6 symbol, 5 disparity error
    std::vector<quint8> pattern;      // a frame pattern (all bytes masked), none when empty
    bool patternOnTx;
    int lane;                         // of the marked frame
    std::vector<quint8> start;        // its first bytes
    bool crcError, symbolError, disparityError;
};

void PrintTo(const TriggerCase &c, std::ostream *os) { *os << c.name; }

class LtpiTrigger : public ::testing::TestWithParam<TriggerCase> {};

} // namespace

TEST_P(LtpiTrigger, TheInstrumentsTriggerFrameIsMarked)
{
    const TriggerCase &c = GetParam();
    Fixture fx;
    fx.set(LTPIField::TriggerEnabled, 1);
    quint8 *b = fx.param()->Blob();
    b[LTPIField::TriggerWord] = c.conditions;
    if (!c.pattern.empty()) {
        fx.set(LTPIField::TriggerPattern, 1);
        b[LTPIField::PatternHeader + 3] = quint8((c.patternOnTx ? 0x20 : 0) | (c.pattern.size() % 16));
        for (size_t i = 0; i < c.pattern.size(); ++i) {
            b[LTPIField::PatternValue + int(i)] = c.pattern[i];
            b[LTPIField::PatternMask + int(i)] = 0xFF;
        }
    }
    // The demonstration link armed with the block the module sends.
    quint8 *raw = nullptr;
    const qint32 length = PABuildFwParam(&fx.ctx, &raw);
    ASSERT_GT(length, 0) << "the trigger is armed";
    sim::PaStreamConfig config;
    config.seed = 1;
    config.sampleRate = kLtpiSampleRate;
    config.param.assign(raw, raw + length);
    delete[] raw;
    std::vector<uint32_t> words;
    makeLtpiWordSource(config)->produce(LtpiDemoCycleEnd(config, 2), words);
    int flagged = 0;
    for (uint32_t w : words)
        flagged += (w & 0xD0000000u) == 0x90000000u ? 1 : 0;
    EXPECT_EQ(flagged, 1) << "one trigger per capture";
    feed(fx, words);

    // A pattern names its lane; a condition leaves it open, so with both
    // lanes sending the other lane's next frame is marked too.
    std::vector<qint64> marked;
    for (qint64 r = 0; r < fx.rows(); ++r)
        if (fx.row(r).flags & PARowTrigger)
            marked.push_back(r);
    ASSERT_EQ(marked.size(), c.pattern.empty() ? 2u : 1u);
    ASSERT_EQ(fx.decoder()->MarkCount(0), int(marked.size()));
    qint64 at = -1;
    for (size_t i = 0; i < marked.size(); ++i) {
        EXPECT_EQ(fx.decoder()->MarkAt(0, int(i)), marked[i]);
        if (fx.row(marked[i]).cells[LTPICell::Dir].toInt() == c.lane)
            at = marked[i];
    }
    ASSERT_GE(at, 0);
    if (marked.size() == 2) {
        const qint64 other = marked[0] == at ? marked[1] : marked[0];
        EXPECT_EQ(fx.row(other).cells[LTPICell::Dir].toInt(), 1 - c.lane);
        EXPECT_LT(std::llabs(fx.row(other).time - fx.row(at).time), qint64(16 * kByte));
    }
    marked = {at};
    const PAReportRecord &row = fx.row(marked[0]);
    EXPECT_EQ(row.cells[LTPICell::Dir].toInt(), c.lane);
    const QByteArray data = row.cells[LTPICell::Data].toByteArray();
    ASSERT_EQ(data.size(), 22);
    for (size_t i = 0; i < c.start.size(); ++i)
        EXPECT_EQ(quint8(data[6 + int(i)]), c.start[i]) << "byte " << i;
    EXPECT_EQ(fx.text(marked[0], LTPICell::Crc), c.crcError ? QStringLiteral("Error") : QStringLiteral("OK"));
    const int errors = ltpiFrameErrorBits(row.cells.Fields());
    EXPECT_EQ((errors & 2) != 0, c.symbolError);
    EXPECT_EQ((errors & 4) != 0, c.disparityError);
    // The trigger time is that of the frame's last symbol.
    EXPECT_EQ(fx.decoder()->TriggerTime(), row.time + qint64(15 * kByte));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LtpiTrigger,
    ::testing::Values(
        // The first read request with tag 5 on Tx (a Default Data frame).
        TriggerCase{"PatternOnTx", 0, {0xFC, 0x01, 0x01, 0x00, 0x05}, true, 0, {0xFC, 0x01, 0x01, 0x00, 0x05}, false, false, false},
        // Its completion on Rx.
        TriggerCase{"PatternOnRx", 0, {0xFC, 0x01, 0x00, 0x00, 0x05, 0x02}, false, 1, {0xFC, 0x01, 0x00, 0x00, 0x05, 0x02}, false, false, false},
        // The first of the seven bad frames on Rx.
        TriggerCase{"CrcError", 0x80, {}, false, 1, {0xFC, 0x00}, true, false, false},
        TriggerCase{"SymbolError", 0x40, {}, false, 0, {0xFC, 0x00}, false, true, false},
        TriggerCase{"DisparityError", 0x20, {}, false, 1, {0xFC, 0x00}, false, false, true}),
    [](const ::testing::TestParamInfo<TriggerCase> &info) { return std::string(info.param.name); });

TEST(LtpiTrigger, WithoutATriggerNoFrameIsMarked)
{
    // Marking on, but no condition and no pattern: the block arms nothing.
    Fixture fx;
    fx.set(LTPIField::TriggerEnabled, 1);
    quint8 *raw = nullptr;
    const qint32 length = PABuildFwParam(&fx.ctx, &raw);
    EXPECT_LT(length, 0);
    sim::PaStreamConfig config;
    config.seed = 1;
    config.sampleRate = kLtpiSampleRate;
    config.param.assign(raw, raw + (length < 0 ? -length : length));
    delete[] raw;
    std::vector<uint32_t> words;
    makeLtpiWordSource(config)->produce(LtpiDemoCycleEnd(config, 1), words);
    feed(fx, words);
    for (qint64 r = 0; r < fx.rows(); ++r)
        ASSERT_FALSE(fx.row(r).flags & PARowTrigger) << r;
    EXPECT_EQ(fx.decoder()->MarkCount(0), 0);
    EXPECT_EQ(fx.decoder()->TriggerTime(), PANoTime);
}

TEST(LtpiCapture, RowsAreTheSameWhetherThePoolKeepsTheirBytes)
{
    // Merged frame rows (their repeat counts) and tunnel rows per event; the
    // tunnel rows' texts and payloads then kept once in the row-byte pool.
    const std::vector<uint32_t> words = demoWords(1, 2);
    Fixture own, pooled;
    pooltest::CaptureOwnAndPooled(own, pooled, [&](Fixture &fx) {
        fx.set(LTPIField::FrameRowMode, 3);
        fx.set(LTPIField::TunnelMode, 2);
        feed(fx, words);
    });
    ASSERT_GT(own.rows2(), 0);
    EXPECT_GT(pooltest::RowsBeyondInline(own.store2), 0);
    EXPECT_EQ(pooltest::RowsBeyondInline(pooled.store2), 0);
    pooltest::ExpectSameCells(own.store, pooled.store, 7);
    pooltest::ExpectSameCells(own.store2, pooled.store2, 7);
    // Frame rows keep their bytes in place but for merged rows of more
    // repeats than the word's 12 bits hold.
    for (qint64 r = 0; r < pooled.rows(); ++r) {
        if (pooled.row(r).cells.ByteCount() <= PACells::InlineBytes)
            continue;
        const QByteArray info = pooled.row(r).cells[LTPICell::Info].toByteArray();
        ASSERT_EQ(info.size(), 24) << r;
        EXPECT_GT(PAGetLE<quint32>(reinterpret_cast<const quint8 *>(info.constData()), 20), 0xFFFu) << r;
    }
}
