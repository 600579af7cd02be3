// A protocol-analyzer capture of SPI on a demonstration device, end to end:
// the queue's words are decoded into SDI and SDO rows whose bytes and times
// equal the generator's transfers for the seed, and the statistics count
// exactly the words of the rows.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/DemoCaptureTest.h"
#include "pa/modules/spi/SPIModule.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/SPIWordSource.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace pa::modules::spi;

namespace {

class SPICaptureTest : public DemoCaptureTest {
protected:
    void SetUp() override
    {
        open("{\"seed\": 9}", SPIProtocolId);
    }
};

// The tick of the first word of the transfer after the first 41 (the test
// wants more than 40): a row of that time has whole transfers before it.
qint64 enoughTransfersPs(qint64 tickPs)
{
    const sim::TrafficScenario scenario(9);
    const auto all = scenario.transactions(0, 5ull * 1000000000000ull).spi;
    if (all.size() <= 41) {
        ADD_FAILURE() << "the generator never sends enough transfers";
        return 0;
    }
    return qint64(simpa::SPIWordPs(scenario, all[41], 0)) / tickPs * tickPs;
}

} // namespace

TEST_F(SPICaptureTest, RowsCarryTheGeneratorsTransfers)
{
    runCaptureUntil(enoughTransfersPs(1000000000000ll / qint64(static_cast<cSPIParam *>(ctx.param)->GetSampleRate())),
                    800);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();
    const auto sent = ctl.sentCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().bytes.size(), size_t(SPIFwParamSize));

    struct Row {
        qint64 time;
        QByteArray bytes;
        bool operator==(const Row &o) const { return time == o.time && bytes == o.bytes; }
    };
    std::vector<Row> rows[2];
    std::map<int, int> counts[2];
    PARowStore &store = *model->Store();
    for (qint64 i = 0; i < store.Count(); ++i) {
        const PAReportRecord *r = store.At(quint64(i));
        if (!r->cells[SPICell::State].isValid())
            continue;
        const int line = int(r->cells[SPICell::State].toLongLong());
        ASSERT_TRUE(line == 0 || line == 1) << i;
        EXPECT_EQ(r->flags, 15) << i;
        const QByteArray bytes = r->cells[SPICell::Data].toByteArray().mid(1);
        rows[line].push_back({r->time, bytes});
        for (char b : bytes)
            ++counts[line][quint8(b)];
    }

    // What the generator sent for seed 9 and was reported before the decoder's clock stopped.
    const sim::TrafficScenario scenario(9);
    const uint64_t end = uint64_t(ctx.decoder->RunningTime());
    const qint64 tickPs = 1000000000000ll / qint64(static_cast<cSPIParam *>(ctx.param)->GetSampleRate());
    std::vector<Row> expected[2];
    for (const sim::SpiTransfer &x : scenario.transactions(0, end).spi) {
        if (simpa::SPIWordPs(scenario, x, 0) >= end)
            break;
        size_t n = 0;
        while (n < x.mosi.size() && simpa::SPIWordPs(scenario, x, n) < end)
            ++n;
        const qint64 at = qint64(simpa::SPIWordPs(scenario, x, 0)) / tickPs * tickPs;
        expected[0].push_back({at, QByteArray(reinterpret_cast<const char *>(x.mosi.data()), int(n))});
        expected[1].push_back({at, QByteArray(reinterpret_cast<const char *>(x.miso.data()), int(n))});
    }
    ASSERT_GT(expected[0].size(), 40u);
    for (int line = 0; line < 2; ++line) {
        // The last transfer may have been cut where the clock stopped.
        ASSERT_GE(rows[line].size(), expected[line].size() - 1);
        ASSERT_LE(rows[line].size(), expected[line].size() + 1);
        const size_t n = std::min(rows[line].size(), expected[line].size()) - 1;
        for (size_t k = 0; k < n; ++k) {
            EXPECT_EQ(rows[line][k].bytes.toHex(), expected[line][k].bytes.toHex()) << line << " transfer " << k;
            EXPECT_EQ(rows[line][k].time, expected[line][k].time) << line << " transfer " << k;
        }
    }

    // The statistics count every word of the rows.
    PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 2);
    for (int line = 0; line < 2; ++line) {
        qint64 all = 0;
        for (const auto &kv : counts[line])
            all += kv.second;
        EXPECT_EQ(tree->at(line).v3, all);
        EXPECT_EQ(tree->at(line).v2, qint64(rows[line].size()));
        const PTC_STAT_LIST &nodes = *tree->at(line).subList;
        ASSERT_EQ(size_t(nodes.size()), counts[line].size());
        for (const PTC_STAT &node : nodes)
            EXPECT_EQ(node.v2, counts[line][node.v1]) << node.name;
    }
}
