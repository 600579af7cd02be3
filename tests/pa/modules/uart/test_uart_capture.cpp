// A protocol-analyzer capture of UART on a demonstration device, end to end:
// the queue's words are decoded into rows whose characters equal the
// generator's text for the seed, with the injected parity and framing errors
// at their positions, and the statistics count exactly those characters.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/DemoCaptureTest.h"
#include "pa/modules/uart/UARTModule.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/UARTWordSource.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace pa::modules::uart;

namespace {

class UARTCaptureTest : public DemoCaptureTest {
protected:
    void SetUp() override
    {
        open("{\"seed\": 5, \"uartParityErrorEvery\": 7, \"uartFramingErrorEvery\": 11}", UARTProtocolId);
        if (HasFatalFailure())
            return;
        auto *param = static_cast<cUARTParam *>(ctx.param);
        param->SetField(UARTParamField::Baud, 115200);
        param->SetBitRate(115200);
        param->SetSampleRate(cProtocolParam::SampleRateForBaudRate(115200));
    }
};

// The character positions of a "D0 D3 " error list.
std::vector<int> positions(const QString &list)
{
    std::vector<int> out;
    for (const QString &p : list.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.push_back(p.mid(1).toInt());
    return out;
}

// When the character after the first 208 is received (the test wants more
// than 200): a row of that time or later has them all before it.
qint64 enoughCharactersPs()
{
    const sim::TrafficScenario scenario(5);
    const auto all = scenario.transactions(0, 5ull * 1000000000000ull).uart;
    if (all.size() <= 208) {
        ADD_FAILURE() << "the generator never sends enough characters";
        return 0;
    }
    return qint64(simpa::UARTReceivedPs(scenario, all[208].startPs));
}

} // namespace

TEST_F(UARTCaptureTest, RowsCarryTheGeneratorsTextAndErrors)
{
    runCaptureUntil(enoughCharactersPs(), 800);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();
    const auto sent = ctl.sentCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().bytes.size(), size_t(UARTFwParamSize));

    // Characters and error codes of the rows, in order.
    std::vector<int> values, errors;
    std::map<int, int> counts[2];
    PARowStore &store = *model->Store();
    for (qint64 i = 0; i < store.Count(); ++i) {
        const PAReportRecord *r = store.At(quint64(i));
        if (!r->cells[UARTCell::Status].isValid())
            continue;
        EXPECT_EQ(r->cells[UARTCell::Status].toLongLong(), 0) << i;   // the demonstration board sends on Tx
        EXPECT_EQ(r->flags, 2) << i;
        const QStringList hex = r->cells[UARTCell::Data].toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_LE(hex.size(), 8) << i;
        const size_t first = values.size();
        for (const QString &h : hex) {
            values.push_back(h.toInt(nullptr, 16));
            errors.push_back(0);
            ++counts[0][values.back()];
        }
        for (int p : positions(r->cells[UARTCell::ParityError].toString())) {
            ASSERT_LT(p, hex.size());
            errors[first + size_t(p)] = 1;
        }
        for (int p : positions(r->cells[UARTCell::StopError].toString())) {
            ASSERT_LT(p, hex.size());
            errors[first + size_t(p)] = 2;
        }
    }

    // What the generator wrote for seed 5 and was reported before the decoder's clock stopped.
    const sim::TrafficScenario scenario(5);
    const uint64_t end = uint64_t(ctx.decoder->RunningTime());
    std::vector<int> expected, expectedErrors;
    uint64_t ordinal = 0;
    for (const sim::UartChar &c : scenario.transactions(0, end).uart) {
        if (simpa::UARTReceivedPs(scenario, c.startPs) >= end)
            break;
        expected.push_back(c.value);
        expectedErrors.push_back(simpa::UARTErrorFor(ordinal++, 7, 11));
    }
    ASSERT_GT(expected.size(), 200u);
    ASSERT_GE(values.size(), expected.size());
    ASSERT_LE(values.size(), expected.size() + 2);   // reported in the tick the clock stopped
    values.resize(expected.size());
    errors.resize(expected.size());
    EXPECT_EQ(values, expected);
    EXPECT_EQ(errors, expectedErrors);
    EXPECT_NE(std::count(errors.begin(), errors.end(), 1), 0);
    EXPECT_NE(std::count(errors.begin(), errors.end(), 2), 0);

    // The statistics count every character of the rows.
    PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 2);
    qint64 all = 0;
    for (const auto &kv : counts[0])
        all += kv.second;
    EXPECT_EQ(tree->at(0).v2, all);
    EXPECT_EQ(tree->at(1).v2, 0);
    const PTC_STAT_LIST &nodes = *tree->at(0).subList;
    ASSERT_EQ(size_t(nodes.size()), counts[0].size() + 1);
    for (int i = 1; i < nodes.size(); ++i)
        EXPECT_EQ(nodes.at(i).v2, counts[0][nodes.at(i).v1]) << nodes.at(i).name;
}
