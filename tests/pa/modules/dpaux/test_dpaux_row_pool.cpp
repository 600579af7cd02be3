// The pool of the strings DP AUX rows refer to: each string kept once, its
// limit, and rows made with the pool (in part or not at all, once it is
// full) that read exactly as rows holding their bytes themselves.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/dpaux/DPAUXModule.h"
#include "pa/modules/dpaux/DpAuxRowPool.h"
#include "sim/pa/DpAuxWords.h"
#include "pa/modules/dpaux/DpAuxTestWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace pa::modules::dpaux;
using namespace simpa;

namespace {

// Sets the pool's limit for one test and puts the earlier one back.
struct PoolLimit {
    quint64 before = DpAuxRowPool::instance().limit();
    explicit PoolLimit(quint64 limit) { DpAuxRowPool::instance().setLimit(limit); }
    ~PoolLimit() { DpAuxRowPool::instance().setLimit(before); }
};

quint32 intern(const std::string &s)
{
    return DpAuxRowPool::instance().intern(reinterpret_cast<const quint8 *>(s.data()), quint32(s.size()));
}

std::string read(quint32 ref)
{
    quint32 n = 0;
    const quint8 *p = DpAuxRowPool::instance().bytes(ref, n);
    return std::string(reinterpret_cast<const char *>(p), n);
}

struct Row {
    qint64 time;
    quint8 flags;
    quint64 fields;
    quint32 bytes;
    QVariantList cells;
};

// The rows of the demonstration script (detail and HPD rows on), every cell made.
std::vector<Row> decode(quint64 seed)
{
    ModuleContext<cDP_AUXParam> f(DPAUXProtocolId);
    f.param()->Blob()[DPAUXParamField::ShowDetail] = 1;
    f.param()->Blob()[DPAUXParamField::HpdEnable] = 1;
    const std::vector<uint32_t> words =
        dpauxtest::ClockedWords(dpauxtest::TimedWords(dpauxtest::ScriptCycles(2, seed)), f.param()->GetSampleRate(), false);
    for (size_t i = 0; i < words.size(); i += 4096)
        PAFeed(&f.ctx, words.data() + i, qint32(std::min<size_t>(4096, words.size() - i) * 4), i == 0 ? 3 : 2);
    PAFeed(&f.ctx, nullptr, 0, 0);
    std::vector<Row> rows;
    for (qint64 r = 0; r < f.store.Count(); ++r) {
        const PAReportRecord &rec = f.row(r);
        Row row{rec.time, rec.flags, rec.cells.Fields(), rec.cells.ByteCount(), {}};
        for (int c = 0; c <= DPAUXCell::Raw; ++c)
            row.cells << rec.cells[c];
        rows.push_back(row);
    }
    return rows;
}

void expectSameRows(const std::vector<Row> &got, const std::vector<Row> &want, const char *what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t r = 0; r < got.size(); ++r) {
        ASSERT_EQ(got[r].time, want[r].time) << what << " row " << r;
        ASSERT_EQ(got[r].flags, want[r].flags) << what << " row " << r;
        ASSERT_EQ(got[r].fields & ~DpAuxPooled, want[r].fields & ~DpAuxPooled) << what << " row " << r;
        for (int c = 0; c <= DPAUXCell::Raw; ++c)
            ASSERT_EQ(got[r].cells[c], want[r].cells[c]) << what << " row " << r << " cell " << c << ": "
                                                         << got[r].cells[c].toString().toStdString();
    }
}

} // namespace

// Equal strings share one reference, unequal ones (down to the last byte)
// have their own, and each reads back as it was given.
TEST(DpAuxRowPool, KeepsEachStringOnce)
{
    const std::vector<std::string> strings = {
        std::string(1, '\x00'), std::string("\x90\x00\x00\x0F", 4), std::string(17, '\xA5'), std::string(41, 'x'),
        std::string(40, 'x') + "y",
        std::string(256, '\x01'), std::string(DpAuxRowPool::MaxString, 'z'),
    };
    std::vector<quint32> refs;
    for (const std::string &s : strings) {
        const quint32 ref = intern(s);
        ASSERT_NE(ref, 0u) << s.size();
        EXPECT_EQ(intern(s), ref);
        EXPECT_EQ(read(ref), s);
        refs.push_back(ref);
    }
    std::vector<quint32> sorted = refs;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Too long to keep.
    EXPECT_EQ(intern(std::string(DpAuxRowPool::MaxString + 1, 'z')), 0u);
    // A decoder's cache answers what the pool answers, also after another
    // string took a slot in between.
    DpAuxRowPoolCache cache;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < strings.size(); ++i)
            EXPECT_EQ(cache.intern(reinterpret_cast<const quint8 *>(strings[i].data()), quint32(strings[i].size())), refs[i]);
}

// A full pool takes no new string but still answers the ones it holds; a
// limit of 0 keeps nothing.
TEST(DpAuxRowPool, LimitStopsNewStrings)
{
    const quint32 held = intern("held by the pool before the limit");
    ASSERT_NE(held, 0u);
    {
        PoolLimit limit(DpAuxRowPool::instance().used());
        EXPECT_EQ(intern("held by the pool before the limit"), held);
        EXPECT_EQ(intern("a string the full pool cannot take"), 0u);
        EXPECT_EQ(read(held), "held by the pool before the limit");
    }
    {
        PoolLimit limit(0);
        EXPECT_EQ(intern("held by the pool before the limit"), 0u);
    }
    EXPECT_NE(intern("a string the full pool cannot take"), 0u);
}

// Rows made with the pool, without it, and with a pool that is full part of
// the way read alike, cell by cell; with the pool every row holds its
// references in place (no byte run of its own).
TEST(DpAuxRowPool, PooledRowsReadAsRowsWithTheirBytes)
{
    std::vector<Row> plainA, plainB;
    {
        PoolLimit off(0);
        plainA = decode(7);
        plainB = decode(40961);
    }
    for (const Row &r : plainA)
        if (r.bytes > 0)
            ASSERT_FALSE(r.fields & DpAuxPooled);
    ASSERT_GT(plainA.size(), size_t(1000));

    const std::vector<Row> pooled = decode(7);
    expectSameRows(pooled, plainA, "pooled");
    for (size_t r = 0; r < pooled.size(); ++r) {
        EXPECT_TRUE(pooled[r].fields & DpAuxPooled) << r;
        EXPECT_LE(pooled[r].bytes, PACells::InlineBytes) << r;
    }

    // Full now: the strings only the second seed makes stay in their rows.
    PoolLimit full(DpAuxRowPool::instance().used());
    const std::vector<Row> mixed = decode(40961);
    expectSameRows(mixed, plainB, "mixed");
    int withRefs = 0, withBytes = 0;
    for (const Row &r : mixed)
        if (r.bytes > 0)
            ++(r.fields & DpAuxPooled ? withRefs : withBytes);
    EXPECT_GT(withRefs, 100);
    EXPECT_GT(withBytes, 0);
}
