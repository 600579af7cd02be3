// The firmware word walker: filler words, time words, data-lost words and
// the cutting of event fields.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"

#include <gtest/gtest.h>

#include <limits>

#if defined(__SANITIZE_ADDRESS__)
// Declared by hand and only under the address sanitizer, whose runtime defines it; a build without
// that runtime would fail to link a call to it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

class TestParam : public cProtocolParam {
public:
    TestParam() : cProtocolParam(m_data)
    {
        // The base class was handed the address of m_data before the array was set up, so the
        // block is filled here. Zeroing comes first, because a memset after InitParamHeader would
        // wipe the header again.
        std::memset(m_data, 0, sizeof(m_data));
        InitParamHeader(m_data, sizeof(m_data), true);
    }
    quint8 m_data[120];
};

class TestDecoder : public cPAFWData {
public:
    explicit TestDecoder(PAModuleCtx *ctx, int columns = 4) : cPAFWData(ctx)
    {
        // Each entry gives a target, its highest bit and its width: 27 and 11 cut bits 17..27, 3
        // and 4 cut bits 0..3. The null target ends the list.
        const PABitField list[] = {{&whole, 31, 32, 0, 0}, {&levels, 27, 11, 0, 0}, {&low, 3, 4, 0, 0},
                                   {nullptr, 0, 0, 0, 0}};
        SetBitFields(list);
        SetColumnCount(columns);
    }
    bool OnEvent() override
    {
        ++events;
        return true;
    }
    void EmitRow() override {}
    // Starting at -7 lets a field cut as 0 be told from one never written.
    qint32 whole = -7, levels = -7, low = -7;
    int events = 0;
};

struct Walk {
    explicit Walk(quint64 rate = 100000000)
    {
        ctx.param = &param;
        // The rate goes in before BeginCapture; a test that changes it later has to run
        // BeginCapture again.
        param.SetSampleRate(rate);
        dec = std::make_unique<TestDecoder>(&ctx);
        dec->AttachStores(&lock, nullptr, &store, nullptr);
        dec->BeginCapture(4096, false);
        dec->ResetWalker();
    }
    // Members are destroyed in reverse order, so param goes before ctx. Clearing the pointer keeps
    // ctx from holding the address of a destroyed member.
    ~Walk() { ctx.param = nullptr; }
    // Walks the block and answers the kinds NextWord reported.
    std::vector<quint32> run(const std::vector<quint32> &words, qint64 bytes = -1)
    {
        std::vector<quint32> kinds;
        // A negative byte count stands for the whole vector. Refused input gives an empty list,
        // the same answer as a block of filler, and the running time carries over from one run to
        // the next.
        if (!dec->SetInput(words.data(), bytes < 0 ? qint64(words.size() * 4) : bytes))
            return kinds;
        quint32 k;
        while ((k = dec->NextWord()) != PAWordEnd) {
            kinds.push_back(k);
            if (k == PAWordEvent)
                dec->OnEvent();
        }
        return kinds;
    }
    PAModuleCtx ctx;
    TestParam param;
    QMutex lock;
    PARowStore store;
    std::unique_ptr<TestDecoder> dec;
};

TEST(Walker, FillerWordsAreSkipped)
{
    Walk w;
    EXPECT_TRUE(w.run({0x7FFFFFFFu, 0x00000000u, 0x12345678u}).empty());
    EXPECT_EQ(w.dec->events, 0);
    // The skipped words have bit 31 clear. 0xC0000001 is a time word of one tick and 0x80000000 an
    // event whose other bits are all zero, which still counts.
    const auto kinds = w.run({0x7FFFFFFFu, 0xC0000001u, 0x7FFFFFFFu, 0x80000000u});
    EXPECT_EQ(kinds, (std::vector<quint32>{PAWordTime, PAWordEvent}));
}

TEST(Walker, TimeWordAdvancesRunningTimeByTicks)
{
    Walk w(100000000);   // 10,000 ps per tick
    EXPECT_EQ(w.dec->TickLength(), 10000u);
    w.run({0xC0000003u});
    EXPECT_EQ(w.dec->RunningTime(), 30000);
    EXPECT_EQ(w.store.Count(), 0);
    // The second block adds 2 + 1 ticks to the 3 already counted, 6 * 10,000 ps in all.
    w.run({0xC0000002u, 0xC0000001u});
    EXPECT_EQ(w.dec->RunningTime(), 60000);
}

TEST(Walker, TimeWordTicksUse29Bits)
{
    Walk w(200000000);
    // That is 536,870,911 ticks; at 5,000 ps each about 2.68 s, far past what 32 bits of
    // picoseconds hold.
    w.run({0xDFFFFFFFu});   // bits 0..28 all set, bit 29 clear
    EXPECT_EQ(quint64(w.dec->RunningTime()), 0x1FFFFFFFull * w.dec->TickLength());
}

TEST(Walker, DataLostWordAddsRowAtPacketStartAndCounts)
{
    Walk w;
    w.run({0xC0000005u, 0xE0000000u});
    ASSERT_EQ(w.store.Count(), 1);
    const PAReportRecord *row = w.store.At(0);
    EXPECT_EQ(row->flags, 1);
    EXPECT_EQ(row->time, w.dec->PacketStartTime());
    EXPECT_EQ(row->cells[2].toString(), QStringLiteral("*** Data Lost"));   // column count 4 - 2
    for (int i = 0; i < PAReportCellCount; ++i) {
        if (i != 2) {
            EXPECT_FALSE(row->cells[i].isValid()) << i;
        }
    }
    EXPECT_EQ(w.dec->DataLostCount(), 1u);
    // A data-lost word carries ticks in its low bits too: 5 + 0 + 1 ticks make the 60,000 ps
    // checked below.
    w.run({0xE0000001u});
    EXPECT_EQ(w.dec->DataLostCount(), 2u);
    EXPECT_EQ(w.dec->RunningTime(), 60000);
}

TEST(Walker, DataLostWithoutStoreOnlyAdvancesTime)
{
    Walk w;
    w.dec->AttachStores(nullptr, nullptr, nullptr, nullptr);
    // With no store there is no row to add and the loss goes uncounted, but its two ticks must
    // still move the time.
    w.run({0xE0000002u});
    EXPECT_EQ(w.dec->DataLostCount(), 0u);
    EXPECT_EQ(w.dec->RunningTime(), 20000);
}

TEST(Walker, EventWordCutsFields)
{
    Walk w;
    // Bit 28 is the event flag. It lies just above the levels field, so levels stays 0 here.
    w.run({0x80000000u | 0x10000000u});
    EXPECT_EQ(w.dec->EventFlag(), 1);
    EXPECT_EQ(w.dec->whole, qint32(0x90000000u));
    EXPECT_EQ(w.dec->levels, 0);
    EXPECT_EQ(w.dec->low, 0);

    w.run({0x8FFE000Bu});
    EXPECT_EQ(w.dec->EventFlag(), 0);
    EXPECT_EQ(w.dec->whole, qint32(0x8FFE000Bu));
    EXPECT_EQ(w.dec->levels, 0x7FF);   // bits 17..27
    EXPECT_EQ(w.dec->low, 0xB);        // bits 0..3
    EXPECT_EQ(w.dec->events, 2);
}

TEST(Walker, PartialTrailingWordIsIgnored)
{
    Walk w;
    const std::vector<quint32> words{0x80000001u, 0x80000002u};
    // Seven bytes hold one whole word and three loose bytes; three bytes hold none.
    EXPECT_EQ(w.run(words, 7).size(), 1u);
    EXPECT_EQ(w.run(words, 3).size(), 0u);
    EXPECT_FALSE(w.dec->SetInput(nullptr, 8));
    EXPECT_FALSE(w.dec->SetInput(words.data(), 0));
}

TEST(Walker, ZeroSampleRateKeepsTimeAtZero)
{
    Walk w(0);
    PASetLE<quint64>(w.param.Blob(), PAParam::SampleRate, 0);
    // Run again because the constructor's call still saw the earlier rate.
    w.dec->BeginCapture(16, false);
    w.run({0xC0000100u});
    EXPECT_EQ(w.dec->RunningTime(), 0);
}

TEST(Walker, RunningTimeStopsAtTheLargestTime)
{
    // Settings that bypassed the load check: at 1 Hz one time word is 0.5e21 ps,
    // at 10 kHz about 170 full time words pass the largest time.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    struct Case {
        quint64 rate;
        int words;
    } cases[] = {{1, 3}, {10000, 400}};
    for (const Case &c : cases) {
        Walk w;
        PASetLE<quint64>(w.param.Blob(), PAParam::SampleRate, c.rate);
        w.dec->BeginCapture(16, false);
        qint64 before = 0;
        for (int i = 0; i < c.words; ++i) {
            w.run({0xDFFFFFFFu});
            // A sum that wrapped would turn negative here before the final check could miss it.
            EXPECT_GE(w.dec->RunningTime(), before) << "rate " << c.rate << " word " << i;
            before = w.dec->RunningTime();
        }
        EXPECT_EQ(w.dec->RunningTime(), kMax) << "rate " << c.rate;
        // The largest tick count overflows 64 bits as soon as it is multiplied by the tick length,
        // so the product needs the limit as well as the sum.
        w.dec->AddTicks(~quint64(0));
        EXPECT_EQ(w.dec->RunningTime(), kMax) << "rate " << c.rate;
    }
}

TEST(Walker, BeginCaptureAllocatesNothingForTheAnnouncedBlock)
{
#if defined(__SANITIZE_ADDRESS__)
    // A first block of 40 MiB once asked for 2.8 GB of scratch space nothing read.
    Walk w;
    const size_t before = __sanitizer_get_current_allocated_bytes();
    w.dec->BeginCapture(40 << 20, true);
    EXPECT_LT(__sanitizer_get_current_allocated_bytes(), before + (1u << 20));
#else
    GTEST_SKIP() << "counts allocations through the address sanitizer";
#endif
}

TEST(Walker, MarksAreExchangedAndReset)
{
    Walk w;
    w.dec->AppendMark(3);
    w.dec->AppendMark2(9);
    QVector<qint32> a, b;
    w.dec->ExchangeMarks(true, a, b);
    EXPECT_EQ(a, QVector<qint32>{3});
    EXPECT_EQ(b, QVector<qint32>{9});
    w.dec->ResetRows();
    // a and b still hold 3 and 9 on the way in, so empty lists afterwards show that the exchange
    // replaces their contents.
    w.dec->ExchangeMarks(true, a, b);
    EXPECT_TRUE(a.isEmpty() && b.isEmpty());
}

} // namespace
