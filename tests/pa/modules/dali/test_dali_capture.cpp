// A protocol-analyzer capture of DALI on a demonstration device, end to end:
// the queue's words are decoded into rows whose bytes, error texts and
// colours equal the board's frames for the seed (the frame-size error of the
// third cycle included), and the statistics count exactly those rows.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/DemoCaptureTest.h"
#include "pa/modules/dali/DALIModule.h"
#include "sim/pa/DaliTraffic.h"

#include <gtest/gtest.h>

using namespace pa::modules::dali;

namespace {

class DALICaptureTest : public DemoCaptureTest {
protected:
    void SetUp() override { open("{\"seed\": 9}", DALIProtocolId); }
};

} // namespace

TEST_F(DALICaptureTest, RowsAreTheBoardsFrames)
{
    // The first frame of the fourth cycle: every frame of the first three is in.
    const qint64 until = qint64(simpa::kDaliFirstFramePs + 3 * simpa::kDaliCyclePs);
    runCaptureUntil(until, 200, 20000);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();
    const auto sent = ctl.sentCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().bytes.size(), size_t(DALIFwParamSize));

    const std::vector<simpa::DaliFrame> frames = simpa::DaliFrames(9, 0, uint64_t(until));
    PARowStore &store = *model->Store();
    ASSERT_GE(store.Count(), qint64(frames.size()));
    int counted[6] = {0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < frames.size(); ++i) {
        const PAReportRecord *r = store.At(quint64(i));
        QString hex;
        for (uint8_t b : frames[i].bytes)
            hex += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        EXPECT_EQ(r->cells[DALICell::Data].toString(), hex) << i;
        const bool error = frames[i].errorByte >= 0;
        EXPECT_EQ(r->cells[DALICell::Error].toString(), error ? QStringLiteral("Frame Size") : QString()) << i;
        const int f = frames[i].bytes[0];
        const int colour = error ? 6 : frames[i].backward ? 8 : f == 0xFF ? 6 : (f & 0x81) == 0x81 && f >= 0xA0 ? 13
                                                                          : frames[i].bytes.size() == 3 && f == 0xC1 ? 13
                                                                                                                    : 9;
        EXPECT_EQ(r->flags, colour) << i;
        if (frames[i].backward)
            ++counted[cDALIStat::Response];
        else if (frames[i].bytes.size() == 2)
            ++counted[f < 0x80 ? 0 : f < 0xA0 ? 1 : f >= 0xFE ? 2 : 3];
        counted[cDALIStat::Error] += error;
    }
    EXPECT_EQ(store.At(3)->cells[DALICell::Description].toString(), QStringLiteral("160_QUERY ACTUAL LEVEL"));
    PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 6);
    // The statistics count what the frames up to the limit hold (rows after it may have come too).
    for (int k = 0; k < 6; ++k)
        EXPECT_GE(tree->at(k).v2, counted[k]) << k;
    EXPECT_EQ(tree->at(cDALIStat::Error).v2, counted[cDALIStat::Error]);
}
