// A protocol-analyzer capture of Modbus on a demonstration device, end to end,
// in RTU and in ASCII framing: the queue's words are decoded into request and
// response rows whose characters equal the generator's frames for the seed,
// the damaged CRCs and LRCs are flagged, and the statistics count exactly the
// frames of the rows (a frame cut by the stop before its address has a row but
// no address to count).

#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/DemoCaptureTest.h"
#include "pa/modules/modbus/MODBUSModule.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/ModbusWordSource.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace pa::modules::modbus;

namespace {

class ModbusCaptureTest : public DemoCaptureTest {
protected:
    void SetUp() override
    {
        open("{\"seed\": 6}", MODBUSProtocolId);
        if (HasFatalFailure())
            return;
        auto *param = static_cast<cMODBUSParam *>(ctx.param);
        param->SetField(MODBUSParamField::Baud, 115200);
        param->SetBitRate(115200);
        param->RepairRowBreak();
    }
};

// The frame texts of the rows: the data bytes of each frame's rows joined,
// with its status, address and check cells.
struct RowFrame {
    QString status, address, data, check;
    int flags = 0;
};

std::vector<RowFrame> rowFrames(PARowStore &store)
{
    std::vector<RowFrame> out;
    for (qint64 i = 0; i < store.Count(); ++i) {
        const PAReportRecord *r = store.At(quint64(i));
        if (r->cells[MODBUSCell::Status].isValid()) {
            out.push_back(RowFrame());
            out.back().status = r->cells[MODBUSCell::Status].toString();
            out.back().address = r->cells[MODBUSCell::Address].toString();
            out.back().flags = r->flags;
        }
        if (out.empty())
            continue;
        out.back().data += r->cells[MODBUSCell::Data].toString();
        if (r->cells[MODBUSCell::Check].isValid())
            out.back().check = r->cells[MODBUSCell::Check].toString();
    }
    return out;
}

// The start of the first generator frame after enough whole frames for the
// test: more than 20, an exception and a damaged one among them.
qint64 enoughFramesPs(uint32_t baud, bool ascii)
{
    int exceptions = 0, damaged = 0;
    const std::vector<simpa::ModbusFrame> all = simpa::ModbusFramesIn(6, baud, ascii, 0, 5ull * 1000000000000ull);
    for (size_t k = 0; k < all.size(); ++k) {
        if (k > 20 && exceptions > 0 && damaged > 0)
            return qint64(all[k].startPs);
        exceptions += all[k].exception ? 1 : 0;
        damaged += all[k].badCheck ? 1 : 0;
    }
    ADD_FAILURE() << "the generator never sends enough frames";
    return 0;
}

// The board runs at the rate the firmware block programs: 5 MHz / 43 samples per bit.
constexpr uint32_t kBaud = 5000000 / (5000000 / 115200);

void checkCapture(PAModuleCtx &ctx, PARowStore &store, bool ascii)
{
    const std::vector<RowFrame> rows = rowFrames(store);
    const uint64_t end = uint64_t(ctx.decoder->RunningTime());
    const uint32_t baud = kBaud;
    const uint64_t charPs = simpa::ModbusCharPs(baud);
    std::vector<simpa::ModbusFrame> frames;
    for (const simpa::ModbusFrame &f : simpa::ModbusFramesIn(6, baud, ascii, 0, end))
        if (f.startPs + f.chars.size() * charPs < end)
            frames.push_back(f);
    ASSERT_GT(frames.size(), 20u);
    ASSERT_GE(rows.size(), frames.size());
    ASSERT_LE(rows.size(), frames.size() + 1);
    int exceptions = 0, damaged = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        const simpa::ModbusFrame &f = frames[k];
        const RowFrame &r = rows[k];
        EXPECT_EQ(r.flags, f.response ? 3 : 2) << k;
        EXPECT_TRUE(r.status.startsWith(QLatin1String(f.response ? "Rx(" : "Tx("))) << k;
        // The data bytes: RTU bytes 2..n-3, ASCII characters 5..n-5.
        const size_t first = ascii ? 5 : 2, tail = ascii ? 4 : 2;
        QString data;
        for (size_t i = first; i + tail < f.chars.size(); ++i)
            data += QStringLiteral("%1 ").arg(f.chars[i], 2, 16, QLatin1Char('0')).toUpper();
        EXPECT_EQ(r.data, data) << k;
        EXPECT_EQ(r.check.endsWith(QLatin1String("(Err)")), f.badCheck) << k << " " << r.check.toStdString();
        if (!ascii) {
            EXPECT_EQ(r.address, QStringLiteral("%1").arg(f.chars[0], 2, 16, QLatin1Char('0')).toUpper());
        }
        exceptions += f.exception ? 1 : 0;
        damaged += f.badCheck ? 1 : 0;
    }
    EXPECT_GT(exceptions, 0);
    EXPECT_GT(damaged, 0);

    // The statistics: one address per frame that came as far as its address,
    // one CRC error per damaged frame.
    PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 10);
    qint64 requests = 0, responses = 0, rowsDamaged = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        const RowFrame &r = rows[k];
        EXPECT_TRUE(k >= frames.size() || !r.address.isEmpty()) << k;
        if (!r.address.isEmpty())
            (r.flags == 2 ? requests : responses) += 1;
        rowsDamaged += r.check.endsWith(QLatin1String("(Err)")) ? 1 : 0;
    }
    EXPECT_EQ(tree->at(1).v2, requests);
    EXPECT_EQ(tree->at(6).v2, responses);
    EXPECT_EQ(tree->at(3).v2 + tree->at(8).v2, rowsDamaged);
}

} // namespace

TEST_F(ModbusCaptureTest, RtuRowsCarryTheGeneratorsFrames)
{
    runCaptureUntil(enoughFramesPs(kBaud, false), 800);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();
    const auto sent = ctl.sentCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().bytes.size(), size_t(MODBUSFwParamSize));
    checkCapture(ctx, *model->Store(), false);
}

TEST_F(ModbusCaptureTest, AsciiRowsCarryTheGeneratorsFrames)
{
    auto *param = static_cast<cMODBUSParam *>(ctx.param);
    param->SetField(MODBUSParamField::Mode, 2);
    param->SetField(MODBUSParamField::DataBits, 3);
    param->SetField(MODBUSParamField::Parity, 2);
    runCaptureUntil(enoughFramesPs(kBaud, true), 800);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();
    checkCapture(ctx, *model->Store(), true);
}
