// A protocol-analyzer capture of CAN on a demonstration device, end to end:
// the queue's words are decoded into rows whose frames equal the generator's
// for the seed (kinds, identifiers, data, CRCs, the damaged CRCs flagged), and
// the statistics count exactly the frames and data bytes of the whole rows
// (and of a frame the stop cut, as far as it came).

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

// At the module's defaults (classical CAN) and with CAN FD ticked: the bus
// of a classical capture is classical (its CAN FD slot carries a classical
// data frame), that of a CAN FD capture has its CAN FD frames.
class CANCaptureTest : public DemoCaptureTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        open("{\"seed\": 4}", CANProtocolId);
        if (GetParam())
            static_cast<cCANParam *>(ctx.param)->SetFdEnabled(true);
    }
};

} // namespace

namespace {

// The row type of a generator frame, and the statistics category of a row type.
qint64 rowType(const simpa::CANFrame &f)
{
    switch (f.kind) {
    case simpa::CANFrameKind::Data: return f.extended ? 1 : 0;
    case simpa::CANFrameKind::Remote: return f.extended ? 3 : 2;
    case simpa::CANFrameKind::Overload: return 4;
    case simpa::CANFrameKind::ErrorFrame: return 5;
    }
    return -1;
}

const char *category(qint64 type)
{
    static const char *const names[6] = {"Data Frames", "Data Frames", "Remote Frames", "Remote Frames",
                                         "Overload Frames", "Error Frames"};
    return type >= 0 && type < 6 ? names[type] : "";
}

// The start of the first generator frame after enough whole frames for the
// test: more than 300, every kind, a damaged and a CAN FD one among them.
qint64 enoughFramesPs(bool withFd)
{
    const std::vector<simpa::CANFrame> all = simpa::CANFramesIn(4, 0, 5ull * 1000000000000ull, true, withFd);
    std::set<qint64> kinds;
    bool damaged = false, fd = false;
    for (size_t k = 0; k < all.size(); ++k) {
        if (k > 300 && kinds.size() == 6 && damaged && fd == withFd)
            return qint64(all[k].startPs);
        kinds.insert(rowType(all[k]));
        const bool decoded = rowType(all[k]) < 4;
        damaged = damaged || (decoded && all[k].badCrc);
        fd = fd || (decoded && all[k].fd);
    }
    ADD_FAILURE() << "the generator never sends enough frames";
    return 0;
}

} // namespace

TEST_P(CANCaptureTest, RowsCarryTheGeneratorsFrames)
{
    const bool withFd = GetParam();
    runCaptureUntil(enoughFramesPs(withFd), 800);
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
    for (const simpa::CANFrame &f : simpa::CANFramesIn(4, 0, end, true, withFd))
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
        const qint64 type = rowType(f);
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
    if (withFd)
        EXPECT_GT(fd, 0);
    else
        EXPECT_EQ(fd, 0);

    // The statistics count exactly the whole frames of the rows. The frame cut
    // by the stop counts as far as it came, which its row need not show: its
    // frame once its type is known (a row cut before that shows the type last
    // decoded), every data byte received (the row shows them only all in).
    std::map<std::string, qint64> counted;
    qint64 countedBytes = -1;
    PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_TRUE(tree);
    for (const PTC_STAT &s : *tree) {
        counted[s.name] += s.v2;
        if (QLatin1String(s.name) == QLatin1String("Data Frames"))
            countedBytes = s.v3;
    }
    std::map<std::string, qint64> rowKinds;
    qint64 rowBytes = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        ++rowKinds[category(rows[k]->cells[CANCell::Type].toLongLong())];
        rowBytes += qMax(0, rows[k]->cells[CANCell::Data].toByteArray().size() - 1);
    }
    EXPECT_EQ(rowBytes, dataBytes);
    std::string cutCategory;
    qint64 cutShownBytes = 0, cutSentBytes = 0, cutShownCrc = 0, cutSentCrc = 0;
    if (rows.size() > frames.size()) {
        const std::vector<simpa::CANFrame> begun = simpa::CANFramesIn(4, 0, end, true, withFd);
        ASSERT_GT(begun.size(), frames.size());
        const simpa::CANFrame &cut = begun[frames.size()];
        const PAReportRecord &row = *rows.back();
        cutCategory = category(rowType(cut));
        cutShownBytes = qMax(0, row.cells[CANCell::Data].toByteArray().size() - 1);
        cutSentBytes = cutCategory == "Data Frames" ? qint64(cut.data.size()) : 0;
        cutShownCrc = row.cells[CANCell::Error].toString() == QStringLiteral("CRC") ? 1 : 0;
        cutSentCrc = cut.badCrc ? 1 : 0;
    }
    for (const char *c : {"Data Frames", "Remote Frames", "Overload Frames", "Error Frames"}) {
        EXPECT_GE(counted[c], rowKinds[c]) << c;
        EXPECT_LE(counted[c], rowKinds[c] + (cutCategory == c ? 1 : 0)) << c;
    }
    EXPECT_GE(countedBytes, rowBytes + cutShownBytes);
    EXPECT_LE(countedBytes, rowBytes + cutSentBytes);
    EXPECT_GE(counted["CRC"], damaged + cutShownCrc);
    EXPECT_LE(counted["CRC"], damaged + cutSentCrc);
}

INSTANTIATE_TEST_SUITE_P(Modes, CANCaptureTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "CanFd" : "Classical"; });
