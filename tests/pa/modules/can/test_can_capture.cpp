// A protocol-analyzer capture of CAN on a demonstration device, end to end:
// the queue's words are decoded into rows whose frames equal the generator's
// for the seed (kinds, identifiers, data, CRCs, the damaged CRCs flagged), and
// the statistics count exactly the frames and data bytes of the rows.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/DemoCaptureTest.h"
#include "pa/modules/can/CANModule.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/CANWordSource.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace pa::modules::can;

namespace {

class CANCaptureTest : public DemoCaptureTest {
protected:
    void SetUp() override
    {
        open("{\"seed\": 4}", CANProtocolId);
    }
};

} // namespace

TEST_F(CANCaptureTest, RowsCarryTheGeneratorsFrames)
{
    runCapture(800);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();
    const auto sent = ctl.sentCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().bytes.size(), size_t(CANFwParamSize));

    std::vector<const PAReportRecord *> rows;
    PARowStore &store = *model->Store();
    for (qint64 i = 0; i < store.Count(); ++i) {
        const PAReportRecord *r = store.At(quint64(i));
        if (r->cells[CANCell::Type].isValid())
            rows.push_back(r);
    }

    // What the generator sent for seed 4 and was reported whole before the decoder's clock stopped.
    const uint64_t end = uint64_t(ctx.decoder->RunningTime());
    std::vector<simpa::CANFrame> frames;
    for (const simpa::CANFrame &f : simpa::CANFramesIn(4, 0, end))
        if (simpa::CANFrameEvents(f).back().timePs < end)
            frames.push_back(f);
    ASSERT_GT(frames.size(), 300u);
    // The frame being received when the capture stopped may show as a cut row.
    ASSERT_GE(rows.size(), frames.size());
    ASSERT_LE(rows.size(), frames.size() + 1);
    std::map<qint64, int> kinds;
    int damaged = 0, fd = 0;
    qint64 dataBytes = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        const simpa::CANFrame &f = frames[k];
        const PAReportRecord &r = *rows[k];
        const bool extended = f.extended;
        qint64 type = 0;
        switch (f.kind) {
        case simpa::CANFrameKind::Data: type = extended ? 1 : 0; break;
        case simpa::CANFrameKind::Remote: type = extended ? 3 : 2; break;
        case simpa::CANFrameKind::Overload: type = 4; break;
        case simpa::CANFrameKind::ErrorFrame: type = 5; break;
        }
        ++kinds[type];
        ASSERT_EQ(r.cells[CANCell::Type].toLongLong(), type) << "frame " << k;
        EXPECT_EQ(r.time, qint64(f.startPs)) << "frame " << k;
        if (type >= 4) {
            EXPECT_EQ(r.flags, 0) << "frame " << k;
            continue;
        }
        EXPECT_EQ(r.cells[CANCell::Id].toLongLong(), qint64(f.id)) << "frame " << k;
        EXPECT_EQ(r.cells[CANCell::Crc].toLongLong(), qint64(f.crc)) << "frame " << k;
        EXPECT_EQ(r.cells[CANCell::Error].toString(), f.badCrc ? QStringLiteral("CRC") : QString()) << "frame " << k;
        EXPECT_EQ(r.flags, f.badCrc ? 0 : 15) << "frame " << k;
        EXPECT_TRUE(r.cells[CANCell::Ack].toBool());
        EXPECT_EQ(r.cells[CANCell::Information].toString(),
                  f.fd ? QStringLiteral("SC:%1").arg(f.stuffCount) : QString()) << "frame " << k;
        if (type <= 1) {
            const QByteArray data(reinterpret_cast<const char *>(f.data.data()), int(f.data.size()));
            EXPECT_EQ(r.cells[CANCell::Data].toByteArray().mid(1).toHex(), data.toHex()) << "frame " << k;
            EXPECT_EQ(r.cells[CANCell::Length].toLongLong(), qint64(f.data.size()));
            dataBytes += qint64(f.data.size());
        }
        damaged += f.badCrc ? 1 : 0;
        fd += f.fd ? 1 : 0;
    }
    for (qint64 type = 0; type < 6; ++type)
        EXPECT_GT(kinds[type], 0) << "frame type " << type;
    EXPECT_GT(damaged, 0);
    EXPECT_GT(fd, 0);

    // The statistics count exactly the frames of the rows.
    std::map<std::string, qint64> counted;
    PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_TRUE(tree);
    for (const PTC_STAT &s : *tree)
        counted[s.name] += s.v2;
    std::map<qint64, int> rowKinds;
    qint64 rowBytes = 0;
    for (const PAReportRecord *r : rows) {
        ++rowKinds[r->cells[CANCell::Type].toLongLong()];
        rowBytes += qMax(0, r->cells[CANCell::Data].toByteArray().size() - 1);
    }
    EXPECT_EQ(counted["Data Frames"], rowKinds[0] + rowKinds[1]);
    EXPECT_EQ(counted["Remote Frames"], rowKinds[2] + rowKinds[3]);
    EXPECT_EQ(counted["Overload Frames"], rowKinds[4]);
    EXPECT_EQ(counted["Error Frames"], rowKinds[5]);
    EXPECT_EQ(counted["CRC"], damaged);
    for (const PTC_STAT &s : *tree)
        if (QLatin1String(s.name) == QLatin1String("Data Frames"))
            EXPECT_EQ(s.v3, rowBytes);
    EXPECT_GE(rowBytes, dataBytes);
}
