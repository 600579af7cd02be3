#include "la/store/WfmList.h"

#include <gtest/gtest.h>

namespace {

struct Store {
    WFM_LIST w;
    Store() { w.resetToRam(); }
};

quint16 state16(const WFM_LIST &w, qint64 i)
{
    quint16 v = 0;
    w.readSample(i, &v);
    return v;
}

} // namespace

TEST(WfmList, AppendDropsEntriesNotLaterThanTheLast)
{
    Store s;
    const quint8 d[2] = {1, 0};
    EXPECT_EQ(s.w.append(100, d, 2), 100u);
    EXPECT_EQ(s.w.append(100, d, 2), 100u);
    EXPECT_EQ(s.w.append(50, d, 2), 100u);
    EXPECT_EQ(s.w.append(200, d, 2), 200u);
    ASSERT_EQ(s.w.count(), 2);
    EXPECT_EQ(s.w.timeAt(0), 100u);
    EXPECT_EQ(s.w.timeAt(1), 200u);
}

TEST(WfmList, FirstEntryIsTakenAtTimeZeroAndShortStatesArePadded)
{
    Store s;
    s.w.u16SampleBits = 32;
    s.w.u16SampleBytes = 4;
    const quint8 d[2] = {0xAB, 0xCD};
    EXPECT_EQ(s.w.append(0, d, 2), 0u);
    ASSERT_EQ(s.w.count(), 1);
    quint8 out[4] = {9, 9, 9, 9};
    s.w.readSample(0, out);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0xCD);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(s.w.pDataList->Count(), 4);
}

TEST(WfmList, SampleBitReadsChannelBitsAcrossBytes)
{
    Store s;
    const quint8 a[2] = {0x00, 0x02};   // channel 9 high
    s.w.append(1, a, 2);
    EXPECT_EQ(s.w.sampleBit(0, 9), 1);
    EXPECT_EQ(s.w.sampleBit(0, 8), 0);
    EXPECT_EQ(s.w.sampleBit(0, 1), 0);
}

TEST(WfmList, RemoveItemFromHeadWithAndWithoutNewFirstTime)
{
    for (quint64 newTime : {quint64(0), quint64(12345)}) {
        Store s;
        for (int i = 0; i < 10; ++i) {
            const quint8 d[2] = {quint8(i), 0};
            s.w.append(quint64(i + 1) * 10, d, 2);
        }
        const quint64 first = s.w.RemoveItemFromHead(5, newTime);
        if (newTime == 0) {
            EXPECT_EQ(first, 60u);
            ASSERT_EQ(s.w.count(), 5);
            EXPECT_EQ(state16(s.w, 0), 5);
        } else {
            EXPECT_EQ(first, newTime);
            ASSERT_EQ(s.w.count(), 6);
            EXPECT_EQ(s.w.timeAt(0), newTime);
            EXPECT_EQ(state16(s.w, 0), 4);
        }
        EXPECT_EQ(s.w.pDataList->Count(), s.w.count() * 2);
    }
}

TEST(WfmList, OpenForReadSucceedsOnMemoryLists)
{
    Store s;
    EXPECT_TRUE(s.w.openForRead());
    WFM_LIST none;
    EXPECT_FALSE(none.openForRead());
    EXPECT_EQ(none.count(), 0);
}

TEST(WfmList, StateRunsCoverEntriesAcrossChunkBoundaries)
{
    Store s;
    // 600,000 two-byte entries span two byte chunks; trimming moves the head off a chunk boundary.
    const qint64 n = 600000;
    std::vector<quint64> t(n);
    std::vector<quint8> d(size_t(n) * 2);
    for (qint64 i = 0; i < n; ++i) {
        t[size_t(i)] = quint64(i) + 1;
        d[size_t(i) * 2] = quint8(i);
        d[size_t(i) * 2 + 1] = quint8(i >> 8);
    }
    s.w.appendEntries(t.data(), d.data(), n);
    s.w.RemoveItemFromHead(12345, 0);
    qint64 seen = 0;
    bool ok = true;
    s.w.forEachStateRun(0, s.w.count(), [&](const quint8 *p, qint64 len) {
        for (qint64 k = 0; k < len; ++k) {
            const qint64 i = seen + k + 12345;
            ok = ok && p[2 * k] == quint8(i) && p[2 * k + 1] == quint8(i >> 8);
        }
        seen += len;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(seen, n - 12345);
}

TEST(WfmList, RemoveItemFromHeadCountsBeyondThirtyTwoBits)
{
    Store s;
    for (int i = 0; i < 10; ++i) {
        const quint8 d[2] = {quint8(i), 0};
        s.w.append(quint64(i + 1), d, 2);
    }
    // 2^32 + 3 is not 3: everything goes.
    EXPECT_EQ(s.w.RemoveItemFromHead((quint64(1) << 32) + 3, 0), 0u);
    EXPECT_EQ(s.w.count(), 0);
    EXPECT_EQ(s.w.pDataList->Count(), 0);
}

TEST(WfmList, WidthFromAFileIsAPowerOfTwoThatHoldsTheStates)
{
    const struct { int bytes; quint16 bits; } cases[] = {{1, 8}, {2, 16}, {3, 32}, {4, 32}, {5, 64}, {16, 128}};
    for (const auto &c : cases) {
        WFM_LIST w;
        w.setWidthForStateBytes(c.bytes);
        EXPECT_EQ(w.u16SampleBits, c.bits) << c.bytes;
        EXPECT_EQ(w.u16SampleBytes, c.bits / 8) << c.bytes;
        EXPECT_EQ(1048576 % w.u16SampleBits, 0);
    }
}
