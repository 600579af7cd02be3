// Each protocol's demonstration capture decoded at the module's default
// settings, through the demonstration driver as a page runs it: the rows in
// the error colour are only those of faults the traffic injects. Modules whose
// traffic injects none show none (I3C with its faults off); CAN shows exactly
// its script's error and overload frames and damaged CRCs. (The modules whose demonstration injects
// faults compare their rows with their scripts in their own capture tests.)

#include "core/device/DrvLib.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/DemoCaptureTest.h"
#include "sim/core/SimDriverControl.h"
#include "sim/pa/CANWordSource.h"

#include <QRegularExpression>

#include <functional>

namespace {

struct DefaultsCase {
    const char *name;
    qint32 id;
    // The error rows the traffic injected before `untilPs` (0 for most).
    std::function<int(uint64_t untilPs)> injected;
    // A cell text no row may hold (an error the traffic did not inject), or none.
    const char *forbidden = nullptr;
};

int canFaults(uint64_t untilPs)
{
    int n = 0;
    for (const simpa::CANFrame &f : simpa::CANFramesIn(4, 0, untilPs, true, false))
        n += f.kind == simpa::CANFrameKind::ErrorFrame || f.kind == simpa::CANFrameKind::Overload || f.badCrc ? 1 : 0;
    return n;
}

const DefaultsCase kCases[] = {
    {"I2C", 100, nullptr},
    {"SPI", 101, nullptr},
    {"UART", 102, nullptr},
    {"CAN", 104, canFaults},
    {"Modbus", 117, nullptr},
    {"SMBus", 118, nullptr},
    {"PMBus", 119, nullptr},
    {"HidOverI2C", 121, nullptr},
    {"DpAux", 126, nullptr},
    {"T1S", 0x01100514, nullptr},
    // The legacy I2C device that DEFTGTS names has no T-bits.
    {"I3C", 125, nullptr, "TE[0-9]"},
    // No I3C transfer kinds or T-bit verdicts on an SMBus capture.
    {"MctpOverSmbus", 0x01100578, nullptr, "^(Private|Broadcast|Direct)$|\\[TE[0-9]\\]"},
};

class DemoDefaults : public DemoCaptureTest, public ::testing::WithParamInterface<DefaultsCase> {};

} // namespace

TEST_P(DemoDefaults, ErrorRowsAreTheInjectedFaults)
{
    const DefaultsCase &c = GetParam();
    open("{\"seed\": 4}", c.id);
    runCapture(300);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();
    QMutexLocker lock(model->Mutex());
    const PARowStore &store = *model->Store();
    ASSERT_GT(store.Count(), 0);
    // The rows before the last millisecond (the frame cut by the stop aside).
    const qint64 end = ctx.decoder->RunningTime();
    const qint64 bound = end - 1000000000ll;
    const QRegularExpression forbidden(QLatin1String(c.forbidden ? c.forbidden : ""));
    int errors = 0;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        if (row->time >= bound)
            break;
        errors += (row->flags & 0x0F) == 0 ? 1 : 0;
        if (!c.forbidden)
            continue;
        for (int k = 0; k < PAReportCellCount; ++k) {
            const QString text = row->cells[k].toString();
            EXPECT_FALSE(forbidden.match(text).hasMatch()) << "row " << r << " cell " << k << ": " << text.toStdString();
        }
    }
    EXPECT_EQ(errors, c.injected ? c.injected(uint64_t(bound)) : 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Modules, DemoDefaults, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DefaultsCase> &i) { return std::string(i.param.name); });
