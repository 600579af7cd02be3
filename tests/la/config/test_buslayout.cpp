/*
 * Checks how LaBusLayout turns a channel record into bus positions, lets them be edited and writes
 * them back. The tests load a Row or a null record, change the layout through its methods and
 * compare positions, width and flags. The index into positions is the bit weight, so position 0 is
 * the LSB, while the expected lists are written MSB first.
 */
#include "la/config/LaBusLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<int> msbFirst(const LaBusLayout &b)
{
    std::vector<int> v;
    for (int k = b.width - 1; k >= 0; --k)
        v.push_back(b.positions[k]);
    return v;
}

struct Row {
    CHINFO c;
    Row(std::vector<qint32> ch, quint32 flags)
    {
        // The record is zeroed before setChannels touches it, so its list pointer and count start
        // out empty; clear() in the destructor is the counterpart.
        std::memset(static_cast<void *>(&c), 0, sizeof c);
        c.iLabelType = 1;
        c.setChannels(ch.data(), int(ch.size()));
        c.uFlags = flags;
    }
    ~Row() { c.clear(); }
};

} // namespace

TEST(LaBusLayout, LoadingRows)
{
    struct Case {
        std::vector<qint32> channels;
        quint32 flags;
        std::vector<int> msb;
        bool quick, swapped;
    } cases[] = {
        {{}, 0, {7, 6, 5, 4, 3, 2, 1, 0}, true, false},              // no channels: 8-bit quick bus on 0..7
        {{5}, 0, {7, 6, 5, 4, 3, 2, 1, 0}, true, false},             // one channel too
        {{0, 1, 2, 3, 4, 5, 6, 3}, 0, {3, 2, 1, 0, 15, 14, 13, 12}, true, false},   // quick from the MSB channel 3
        {{9, 2, 5}, 0x80 | 0x55, {5, 2, 9}, false, true},            // user defined, swapped, other bits ignored
        // quick and swapped: from the MSB channel 7 the positions below count up
        {{4, 5, 6, 7}, 0x40, {7, 8, 9, 10}, true, true},
    };
    for (const Case &c : cases) {
        Row r(c.channels, c.flags);
        LaBusLayout b(16);
        b.load(&r.c);
        // A record's list runs LSB first: 9, 2, 5 fills positions 0, 1, 2 and so reads 5, 2, 9
        // here. In quick mode the last entry is the MSB and the rest is counted from it: 3 on 16
        // channels gives 3, 2, 1, 0 and wraps to 15.
        EXPECT_EQ(msbFirst(b), c.msb);
        EXPECT_EQ(b.quick, c.quick);
        EXPECT_EQ(b.swapped, c.swapped);
    }
}

TEST(LaBusLayout, SwapAndWidthLimits)
{
    LaBusLayout b(16);
    b.load(nullptr);
    b.toggleSwap();
    EXPECT_EQ(b.positions[7], 0) << "swapped: MSB channel 0";
    EXPECT_EQ(b.positions[0], 7) << "LSB channel 7";
    b.toggleSwap();
    EXPECT_EQ(msbFirst(b), (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
    for (int i = 0; i < 20; ++i)
        b.deleteSignal();
    EXPECT_EQ(b.width, 2);
    for (int i = 0; i < 100; ++i)
        b.addSignal();
    EXPECT_EQ(b.width, 16);
    LaBusLayout wide(128);
    wide.load(nullptr);
    for (int i = 0; i < 100; ++i)
        wide.addSignal();
    EXPECT_EQ(wide.width, 64) << "64 channel buttons at most";
}

TEST(LaBusLayout, UserDefinedEditsAndStore)
{
    LaBusLayout b(16);
    b.load(nullptr);
    b.setQuick(false);
    b.choose(0, 12);
    b.choose(7, 3);
    EXPECT_EQ(b.positions[0], 12);
    EXPECT_EQ(b.positions[7], 3);
    // In user defined mode the swap reverses the chosen channels: 12 goes from position 0 to 7,
    // and 3 the other way.
    b.toggleSwap();
    EXPECT_EQ(b.positions[0], 3);
    EXPECT_EQ(b.positions[7], 12);
    Row r({1, 2}, 0x1 | 0x4 | 0x80);
    b.store(r.c);
    EXPECT_EQ(r.c.iChCount, 8);
    EXPECT_EQ(r.c.piChList[0], 3);
    EXPECT_EQ(r.c.uFlags, 0x80u | 0x40u) << "every other flag bit cleared";
    // Quick mode: choosing a channel for the MSB refills from it.
    LaBusLayout q(16);
    q.load(nullptr);
    q.choose(7, 2);
    EXPECT_EQ(msbFirst(q), (std::vector<int>{2, 1, 0, 15, 14, 13, 12, 11}));
    q.store(r.c);
    EXPECT_EQ(r.c.uFlags, 0u);
}
