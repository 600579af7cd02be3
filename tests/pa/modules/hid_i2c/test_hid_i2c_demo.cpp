// The demonstration instrument's HID over I2C words through the module: the
// rows are the touch device's transactions for the seed, field by field.

#include "HidExpectedRows.h"

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/hid_i2c/HidOverI2CModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/HidI2CDevice.h"
#include "sim/pa/I2CWordSource.h"

#include <gtest/gtest.h>

#include <map>

using namespace pa::modules::hid_i2c;

namespace {

// Runs the simulated touch device's I2C words through the HID over I2C module and compares the
// outcome with the device's own transaction list. DemoCapture does the whole capture in its
// constructor, leaving decoded rows in store and the expected traffic in transactions. Both come
// from the same seed and parameters, so they can be compared one to one without recorded data. The
// second test needs no capture and checks the device model alone on a slow bus.
struct DemoCapture {
    explicit DemoCapture(uint64_t seed, uint64_t untilPs, uint32_t bitRate = sim::kI2cBitRate)
    {
        sim::ScenarioParams params;
        params.i2cBitRate = bitRate;
        scenario = std::make_unique<sim::TrafficScenario>(seed, params);
        // The protocol has to be selected first, since the lines below already use ctx.decoder,
        // and both sinks must be in place before the first words are fed.
        EXPECT_EQ(SelectProtocol(&ctx, HidOverI2CProtocolId), 1);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        sim::PaStreamConfig config;
        config.key = HidOverI2CProtocolId;
        config.protocolId = HidOverI2CProtocolId;
        config.seed = seed;
        config.sampleRate = 50000000;
        config.scenario = scenario.get();
        auto source = simpa::makeHidI2CWordSource(config);
        EXPECT_TRUE(source);
        // Paced in 5 ms steps, as the driver asks for them.
        bool first = true;
        // Steps end at 5, 10, 15 ms and so on up to and including untilPs, so 80 ms takes 16
        // steps. A remainder shorter than 5 ms would not be produced. The first block carries flag
        // 3 and later ones 2; the empty feed after the loop closes the stream with 0.
        for (uint64_t t = 5 * sim::kPsPerUs * 1000; t <= untilPs; t += 5 * sim::kPsPerUs * 1000) {
            std::vector<uint32_t> words;
            source->produce(t, words);
            PAFeed(&ctx, reinterpret_cast<const quint32 *>(words.data()), qint32(words.size() * 4), first ? 3 : 2);
            first = false;
        }
        PAFeed(&ctx, nullptr, 0, 0);
        transactions = simpa::HidTouchTransactions(seed, params, 0, untilPs);
    }
    // The body runs before the members are destroyed, so the module is closed while store and
    // lock, which the decoder was given, still exist.
    ~DemoCapture() { CloseModule(&ctx); }
    // A cell without a value becomes an empty string, which is how the expected rows write a blank
    // column.
    QString status(qint64 r, int c) const
    {
        const QVariant v = store.At(quint64(r))->cells[c];
        return v.isValid() ? PAStatusText(const_cast<PAModuleCtx *>(&ctx), v.toLongLong()) : QString();
    }
    QString address(qint64 r) const
    {
        const QVariant v = store.At(quint64(r))->cells[HidCell::Address];
        return v.isValid() ? PANumberCellText(v, ctx.columns->At(2).format, ctx.columns->At(2).kind, false) : QString();
    }

    std::unique_ptr<sim::TrafficScenario> scenario;
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
    std::vector<simpa::HidTransaction> transactions;
};

// An expected text that opens with a parenthesis is only a prefix: "(12" accepts "(12 34)".
// Anything else must match exactly, so an empty expectation accepts only an empty field.
bool fieldMatches(const QString &actual, const QString &expected)
{
    return actual == expected || (expected.startsWith(QLatin1Char('(')) && actual.startsWith(expected));
}

TEST(HidOverI2CDemo, RowsAreTheDevicesTransactions)
{
    for (uint64_t seed : {1ull, 23ull, 977ull}) {
        SCOPED_TRACE(seed);
        const uint64_t until = 80 * sim::kPsPerUs * 1000;   // eight episodes
        DemoCapture c(seed, until);
        std::map<simpa::HidTxKind, int> kinds;
        qint64 r = 0;
        for (const simpa::HidTransaction &h : c.transactions) {
            // A transaction that stops within 20 us of the capture's end is not compared, here or
            // in the statistics count below. Both loops need the same cut-off.
            if (h.tx.stopPs + 20 * sim::kPsPerUs >= until)
                break;
            ++kinds[h.kind];
            for (const hidtest::ExpectedRow &e : hidtest::expectedRows(h)) {
                // This must stop the test before the row is read, as r may have run past the
                // stored rows.
                ASSERT_LT(r, c.store.Count());
                SCOPED_TRACE(testing::Message() << "row " << r);
                EXPECT_EQ(c.status(r, HidCell::Status), e.status);
                EXPECT_EQ(c.address(r), e.address);
                EXPECT_EQ(c.status(r, HidCell::RW), e.rw);
                const QString field = c.store.At(quint64(r))->cells[HidCell::Field].toString();
                EXPECT_TRUE(fieldMatches(field, e.field)) << field.toStdString() << " / " << e.field.toStdString();
                ++r;
            }
        }
        // Catches surplus rows: the loop alone would pass if the module had added rows after the
        // last expected one.
        EXPECT_EQ(r, c.store.Count());
        // Every kind of transaction is there.
        EXPECT_EQ(kinds.size(), 10u);
        // The report descriptor's items read whole: no row shows a false prefix.
        for (qint64 i = 0; i < c.store.Count(); ++i)
            EXPECT_FALSE(c.store.At(quint64(i))->cells[HidCell::Field].toString().contains(QLatin1String("----")));

        // The statistics count the transactions of the device's address.
        const PTC_STAT_LIST tree = static_cast<cHIDOverI2CStat *>(c.ctx.stat)->Snapshot();
        ASSERT_EQ(tree.size(), 4);
        int addresses = 0, reads = 0;
        for (const simpa::HidTransaction &h : c.transactions) {
            if (h.tx.stopPs + 20 * sim::kPsPerUs >= until)
                break;
            for (const sim::I2cSegment &s : h.tx.segments) {
                // Addresses are counted per segment, not per transaction: a register write
                // followed by a repeated START and a read adds two addresses and one read.
                ++addresses;
                reads += s.read ? 1 : 0;
            }
        }
        EXPECT_EQ(tree[1].v2, addresses);
        EXPECT_EQ(tree[2].v2, reads);
    }
}

TEST(HidOverI2CDemo, SlowBusLeavesOutWhatDoesNotFitAnEpisode)
{
    sim::ScenarioParams slow;
    slow.i2cBitRate = 50000;
    const auto all = simpa::HidTouchTransactions(5, slow, 0, 30 * sim::kPsPerUs * 1000);
    for (const simpa::HidTransaction &h : all) {
        // Integer division gives the episode's index, so start and stop must fall in the same
        // episode. A stop exactly on the boundary already belongs to the next one.
        EXPECT_EQ(h.tx.startPs / sim::kEpisodePs, h.tx.stopPs / sim::kEpisodePs);
        EXPECT_NE(h.kind, simpa::HidTxKind::ReportDescriptor);
    }
    // The HID descriptor names the report descriptor's true length.
    const auto &d = simpa::HidTouchHidDescriptor();
    ASSERT_EQ(d.size(), 30u);
    // The length is stored low byte first: bytes 34h 01h would give 0134h, or 308. The size check
    // above keeps both indexes in range.
    EXPECT_EQ(size_t(d[4] | d[5] << 8), simpa::HidTouchReportDescriptor().size());
}

} // namespace
