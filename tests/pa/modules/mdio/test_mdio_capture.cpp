// Protocol-analyzer captures of MDIO and I2S on a demonstration device, end
// to end: the driver receives each module's firmware block, streams the
// board's words, and the rows and statistics equal what the board sent for
// the seed.

#include "pa/modules/common/DemoCaptureTest.h"
#include "pa/modules/i2s/I2SModule.h"
#include "pa/modules/mdio/MDIOModule.h"
#include "sim/pa/I2SBus.h"
#include "sim/pa/MdioBus.h"

#include <map>

namespace {

// The seed 4 is repeated in the test, where the expected frames are generated. The two must agree,
// or the rows won't match.
class MdioCaptureTest : public DemoCaptureTest {
protected:
    void SetUp() override { open("{\"seed\": 4}", pa::modules::mdio::MDIOProtocolId); }
};

class I2SCaptureTest : public DemoCaptureTest {
protected:
    // Here too the seed must equal the 4 given to I2SSetupFromFwBlock.
    void SetUp() override { open("{\"seed\": 4}", pa::modules::i2s::I2SProtocolId); }
};

} // namespace

TEST_F(MdioCaptureTest, RowsAndStatisticsAreTheBoardsFrames)
{
    namespace M = pa::modules::mdio;
    // Two episodes: 40 frames, one of them with a 3-bit preamble each.
    runCaptureUntil(qint64(sim::kEpisodePs + 4000 * sim::kPsPerUs), 800);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();
    const auto sent = ctl.sentCommands();
    ASSERT_FALSE(sent.empty());
    // The last command sent carries the module's firmware block.
    EXPECT_EQ(sent.back().bytes.size(), size_t(M::MDIOFwParamSize));
    const uint64_t end = uint64_t(ctx.decoder->RunningTime());
    // Rebuilds what the board sent from the seed. A frame with a preamble under 32 bits is
    // expected to give no row, and one whose 32 bits from ST on don't end before the running time
    // is left out as incomplete.
    std::vector<simpa::MdioFrame> wanted;
    for (uint64_t e = 0; e <= end / sim::kEpisodePs; ++e)
        for (const simpa::MdioFrame &f : simpa::MdioEpisodeFrames(4, e))
            if (f.preamble >= 32 && f.stPs() + 32 * simpa::kMdioBitPs < end)
                wanted.push_back(f);
    // Keeps the comparison from passing on a nearly empty list.
    ASSERT_GT(wanted.size(), 20u);
    PARowStore &store = *model->Store();
    size_t k = 0;
    std::map<int, int> perPhy;
    // r counts rows and k frames. They drift apart because a frame with a TA error takes two rows.
    for (qint64 r = 0; r < store.Count() && k < wanted.size(); ++r, ++k) {
        const PAReportRecord &row = *store.At(quint64(r));
        const simpa::MdioFrame &f = wanted[k];
        // Row times are rounded down to steps of 20000 ps: 50000 becomes 40000.
        ASSERT_EQ(row.time, qint64(f.stPs()) / 20000 * 20000) << r;
        if (f.taError()) {
            // The TA row, then the rest of the frame (the error is bypassed).
            EXPECT_EQ(row.cells[M::MDIOCell::Error].toString(), QStringLiteral("TA")) << r;
            ++r;
            ASSERT_LT(r, store.Count());
            EXPECT_EQ(store.At(quint64(r))->cells[M::MDIOCell::Error].toString(), QStringLiteral("TA, Short frame"));
            // Skips the count below, so frames with a TA error aren't expected in the statistics.
            continue;
        }
        EXPECT_EQ(row.cells[M::MDIOCell::PhyAddr].toLongLong(), f.phy) << r;
        EXPECT_TRUE(row.cells[M::MDIOCell::Data].toString().contains(
            QStringLiteral("%1").arg(f.data, 4, 16, QLatin1Char('0')).toUpper()))
            << r;
        ++perPhy[f.phy];
    }
    // The loop also ends when the store runs out of rows; this shows that every expected frame was
    // found.
    EXPECT_EQ(k, wanted.size());
    PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_TRUE(tree);
    // One leading entry and two groups of five. The loop visits entries 1 and 6, where v1 is the
    // PHY address and v2 its number of frames.
    ASSERT_EQ(tree->size(), 11);
    for (int g = 1; g < tree->size(); g += 5)
        EXPECT_EQ(tree->at(g).v2, perPhy[tree->at(g).v1]) << tree->at(g).name;
}

TEST_F(I2SCaptureTest, RowsAndStatisticsAreTheBoardsWords)
{
    namespace S = pa::modules::i2s;
    // Past frame 200 (the glitch) of the first episode.
    runCaptureUntil(qint64(5000 * sim::kPsPerUs), 800);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();
    const auto sent = ctl.sentCommands();
    ASSERT_FALSE(sent.empty());
    const std::vector<uint8_t> block(sent.back().bytes.begin(), sent.back().bytes.end());
    ASSERT_EQ(block.size(), size_t(S::I2SFwParamSize));
    // The expected words follow from the block the driver really sent, so a wrong format or width
    // in it would show here.
    const simpa::I2SBusSetup setup = simpa::I2SSetupFromFwBlock(block, 4, 0);
    EXPECT_EQ(setup.format, simpa::I2SFormat::I2S);
    EXPECT_EQ(setup.bits, 16);
    PARowStore &store = *model->Store();
    size_t k = 0;
    const std::vector<simpa::I2SWord> words = simpa::I2SEpisodeWords(setup, 0);
    // Length of one sample in ps; 200 MHz would give 5000.
    const qint64 tickPs = 1000000000000ll / qint64(static_cast<S::cI2SParam *>(ctx.param)->GetSampleRate());
    int lost = 0;
    for (const simpa::I2SWord &w : words) {
        // The row's time is 8 bit times after the word's start, rounded down to a whole sample:
        // with 5000 ps, 12345 becomes 10000.
        const qint64 at = qint64(w.startPs + 8 * simpa::I2SBitPs(setup)) / tickPs * tickPs;
        if (qint64(k) >= store.Count() || at > ctx.decoder->RunningTime())
            break;
        const PAReportRecord &row = *store.At(quint64(k));
        if (w.lost) {
            // The word the firmware lost to the glitch: a mark in its place.
            ASSERT_TRUE(row.cells[S::I2SCell::Information].toString().startsWith(QStringLiteral("Word lost ("))) << k;
            ASSERT_EQ(row.flags & 0x0F, 0) << k;
            ++lost;
            ++k;
            continue;
        }
        ASSERT_EQ(row.time, at) << k;
        ASSERT_EQ(row.cells[S::I2SCell::Data].toString(), S::I2SWordText(w.value, 16)) << k;
        ASSERT_EQ(row.cells[S::I2SCell::Status].toLongLong(), w.left ? 1 : 0) << k;
        ++k;
    }
    // The loop may stop early at the end of the data, so the number of compared words is checked
    // too.
    EXPECT_GT(k, 400u);
    EXPECT_EQ(lost, 1);
    // The statistics count every word row of the store (also those after the compared ones).
    std::map<quint32, int> all[2];
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord &row = *store.At(quint64(r));
        // Marks of lost words carry an Information text and are left out. The index is the Status
        // cell, 1 for left, and the key is the data read as hex.
        if (row.cells[S::I2SCell::Status].isValid() && !row.cells[S::I2SCell::Information].isValid())
            ++all[row.cells[S::I2SCell::Status].toLongLong() == 1 ? 1 : 0][row.cells[S::I2SCell::Data].toString().toUInt(nullptr, 16)];
    }
    PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 2);
    for (int c = 0; c < 2; ++c) {
        const PTC_STAT_LIST &children = *tree->at(c).subList;
        // Child 0 is not a data value, hence the - 1. Each other child is one distinct value, with
        // v1 the value and v2 its count.
        ASSERT_EQ(size_t(children.size() - 1), all[c].size()) << c;
        for (int i = 1; i < children.size(); ++i)
            EXPECT_EQ(children.at(i).v2, all[c][quint32(children.at(i).v1)]) << children.at(i).name;
    }
}
