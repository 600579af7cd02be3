// A capture walked two ways, for the tests of a protocol module's block walk:
// through the module (PAFeed: its own walk of each block) and through the
// generic walker word by word (NextWord, then the decoder's OnEvent for each
// event), each way with its own row stores (a module of two tables: one for
// each) and trace store; and the check that both ways gave the same rows,
// statistics and trace samples.
#pragma once

#include "la/store/WfmList.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"

#include <QMutex>
#include <QWriteLocker>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

namespace testsupport {

// `Decoder` is the module's decoder class (its BeginDecode and FinishDecode
// start and end the word-by-word capture).
template <class Decoder>
struct WalkTwoWays {
    PAModuleCtx fast, plain;
    QMutex fastLock, plainLock, fastLock2, plainLock2;
    PARowStore fastRows, plainRows, fastRows2, plainRows2;
    WFM_LIST fastTrace, plainTrace;
    int tables = 1;

    explicit WalkTwoWays(qint32 protocolId, int tableCount = 1) : tables(tableCount)
    {
        for (auto *p : {&fastTrace, &plainTrace}) {
            QWriteLocker lock(&p->rwLock);
            p->resetToRam();
            p->clearEntries();
        }
        EXPECT_EQ(SelectProtocol(&fast, protocolId), tables);
        EXPECT_EQ(SelectProtocol(&plain, protocolId), tables);
        const bool two = tables == 2;
        fast.decoder->AttachStores(&fastLock, two ? &fastLock2 : nullptr, &fastRows, two ? &fastRows2 : nullptr);
        plain.decoder->AttachStores(&plainLock, two ? &plainLock2 : nullptr, &plainRows, two ? &plainRows2 : nullptr);
        PASetSinks(&fast, &fastRows, &fastTrace, 0, two ? &fastRows2 : nullptr);
        PASetSinks(&plain, &plainRows, &plainTrace, 0, two ? &plainRows2 : nullptr);
    }
    ~WalkTwoWays()
    {
        CloseModule(&fast);
        CloseModule(&plain);
    }
    WalkTwoWays(const WalkTwoWays &) = delete;
    WalkTwoWays &operator=(const WalkTwoWays &) = delete;

    // One capture of `words` in blocks of the given sizes (the last ones cut
    // to the words left); afterBlock (if set) is called after each block but
    // the capture's end.
    void run(const std::vector<quint32> &words, const std::vector<size_t> &blocks,
             const std::function<void()> &afterBlock = {})
    {
        size_t at = 0;
        bool first = true;
        auto *dec = static_cast<Decoder *>(plain.decoder);
        for (size_t b : blocks) {
            b = std::min(b, words.size() - at);
            if (b == 0)
                break;
            PAFeed(&fast, words.data() + at, qint32(b * 4), first ? 3 : 2);
            if (first)
                dec->BeginDecode(int(b * 4), true);
            dec->ResetWalker();
            if (dec->SetInput(words.data() + at, qint64(b * 4))) {
                quint32 w;
                while ((w = dec->NextWord()) != PAWordEnd) {
                    if (w == PAWordEvent)
                        dec->OnEvent();
                }
            }
            dec->FlushTrace();
            first = false;
            at += b;
            if (afterBlock)
                afterBlock();
        }
        PAFeed(&fast, nullptr, 0, 0);
        dec->FinishDecode();
    }
};

// Block sizes for a capture of n words, by `kind`: 0 one block; 1 blocks of
// 1 .. 37 words in turn (a block ends at every place of a short run); 2
// blocks that end at each of `places` (word offsets, climbing); 3 blocks that
// end two words after each of them.
inline std::vector<size_t> WalkBlocks(size_t n, const std::vector<size_t> &places, int kind)
{
    std::vector<size_t> blocks;
    if (kind == 1) {
        for (size_t left = n, k = 0; left > 0; ++k) {
            const size_t b = std::min<size_t>(left, 1 + k % 37);
            blocks.push_back(b);
            left -= b;
        }
    } else if (kind >= 2) {
        size_t at = 0;
        for (size_t place : places) {
            place = std::min(n, place + (kind == 3 ? 2 : 0));
            if (place > at)
                blocks.push_back(place - at);
            at = std::max(at, place);
        }
        if (at < n)
            blocks.push_back(n - at);
    } else if (n > 0) {
        blocks.push_back(n);
    }
    return blocks;
}

// `words` with odd ones before about one in `every` of them: any event word,
// a time word without ticks, one with lost data, a filler (no marker bit);
// `more` (if set) may add words of the module's own for the draws 4 .. every - 1.
inline std::vector<quint32> WithOddWords(const std::vector<uint32_t> &words, std::mt19937 &rng, unsigned every,
                                         const std::function<void(unsigned, std::vector<quint32> &)> &more = {})
{
    std::vector<quint32> out;
    out.reserve(words.size() + words.size() / every * 4 + 16);
    for (uint32_t x : words) {
        const unsigned k = rng() % every;
        if (k == 0)
            out.push_back((rng() | 0x80000000u) & ~0x40000000u);
        else if (k == 1)
            out.push_back(0xC0000000u);
        else if (k == 2)
            out.push_back(0xE0000000u | (rng() % 50));
        else if (k == 3)
            out.push_back(rng() & 0x7FFFFFFFu);
        else if (more)
            more(k, out);
        out.push_back(x);
    }
    return out;
}

// Blocks of n words in all: runs of small ones (1 .. 9 words) and large ones
// (up to 5000), in random turns.
inline std::vector<size_t> RandomBlocks(size_t n, std::mt19937 &rng)
{
    std::vector<size_t> blocks;
    for (size_t left = n; left > 0;) {
        const size_t b = std::min<size_t>(left, 1 + rng() % (rng() % 2 ? 9 : 5000));
        blocks.push_back(b);
        left -= b;
    }
    return blocks;
}

// Two statistics trees node by node: names, values, rows and sub-lists.
inline void ExpectSameStatTrees(const PTC_STAT_LIST &a, const PTC_STAT_LIST &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_STREQ(a.at(i).name, b.at(i).name) << i;
        EXPECT_EQ(a.at(i).v1, b.at(i).v1) << a.at(i).name;
        EXPECT_EQ(a.at(i).v2, b.at(i).v2) << a.at(i).name;
        EXPECT_EQ(a.at(i).v3, b.at(i).v3) << a.at(i).name;
        EXPECT_EQ(a.at(i).rows, b.at(i).rows) << a.at(i).name;
        ASSERT_EQ(bool(a.at(i).subList), bool(b.at(i).subList)) << a.at(i).name;
        if (a.at(i).subList)
            ExpectSameStatTrees(*a.at(i).subList, *b.at(i).subList);
    }
}

// Two row stores row by row: time, colour, every cell.
inline void ExpectSameRows(const PARowStore &fast, const PARowStore &plain)
{
    ASSERT_EQ(fast.Count(), plain.Count());
    for (qint64 r = 0; r < fast.Count(); ++r) {
        const PAReportRecord &a = *fast.At(quint64(r)), &b = *plain.At(quint64(r));
        ASSERT_EQ(a.time, b.time) << r;
        ASSERT_EQ(a.flags, b.flags) << r;
        for (int c = 0; c < PAReportCellCount; ++c) {
            const QVariant x = a.cells[c], y = b.cells[c];
            ASSERT_EQ(x.userType(), y.userType()) << "row " << r << " cell " << c;
            ASSERT_EQ(x, y) << "row " << r << " cell " << c;
        }
    }
}

// Rows, statistics (of each table) and trace samples of both ways.
template <class Decoder>
void ExpectSameCapture(WalkTwoWays<Decoder> &t)
{
    ASSERT_NO_FATAL_FAILURE(ExpectSameRows(t.fastRows, t.plainRows));
    if (t.tables == 2)
        ASSERT_NO_FATAL_FAILURE(ExpectSameRows(t.fastRows2, t.plainRows2));
    for (int table = 0; table < t.tables; ++table) {
        const PTC_STAT_LIST *fa = PAStatistics(&t.fast, table);
        const PTC_STAT_LIST *pa = PAStatistics(&t.plain, table);
        ASSERT_TRUE(fa && pa);
        ExpectSameStatTrees(*fa, *pa);
    }
    ASSERT_EQ(t.fastTrace.count(), t.plainTrace.count());
    for (qint64 i = 0; i < t.fastTrace.count(); ++i) {
        ASSERT_EQ(t.fastTrace.timeAt(i), t.plainTrace.timeAt(i)) << i;
        quint16 x = 0, y = 0;
        t.fastTrace.readSample(i, &x);
        t.plainTrace.readSample(i, &y);
        ASSERT_EQ(x, y) << i;
    }
}

// `words` walked both ways with the trace recorded at `sampleRate` (and
// `setUp` applied to each way's settings, if set), in one block, in blocks of
// 1 .. 37 words and in random ones: both ways give the same capture, of more
// than `minRows` rows.
template <class Decoder>
void ExpectSameCaptureInAnyBlocks(qint32 protocolId, const std::vector<quint32> &words, std::mt19937 &rng,
                                  qint64 minRows, quint64 sampleRate = 50000000,
                                  const std::function<void(cProtocolParam &)> &setUp = {})
{
    for (const std::vector<size_t> &blocks :
         {WalkBlocks(words.size(), {}, 0), WalkBlocks(words.size(), {}, 1), RandomBlocks(words.size(), rng)}) {
        WalkTwoWays<Decoder> t(protocolId);
        for (PAModuleCtx *c : {&t.fast, &t.plain}) {
            c->param->Blob()[PAParam::TraceFlag] = 1;
            c->param->SetSampleRate(sampleRate);
            if (setUp)
                setUp(*c->param);
        }
        t.run(words, blocks);
        ASSERT_GT(t.fastRows.Count(), minRows);
        ASSERT_NO_FATAL_FAILURE(ExpectSameCapture(t));
    }
}

// Opens `c` on the protocol at the sample rate (set up further by `setUp`),
// its rows going to `rows`.
inline void OpenForWalk(PAModuleCtx *c, QMutex *lock, PARowStore *rows, qint32 protocolId, quint64 sampleRate,
                        const std::function<void(cProtocolParam &)> &setUp)
{
    ASSERT_EQ(SelectProtocol(c, protocolId), 1);
    c->param->SetSampleRate(sampleRate);
    if (setUp)
        setUp(*c->param);
    c->decoder->AttachStores(lock, nullptr, rows, nullptr);
    PASetSinks(c, rows, nullptr, 0, nullptr);
}

// A statistics tree read between the blocks of a capture counts all that the
// blocks before it hold: for `cuts` random places, the tree after blocks of
// 1 .. 300 words up to that place equals the tree of a capture of the same
// words that stopped there (`setUp` applied to both captures' settings).
inline void ExpectTreeBetweenBlocksAsAStoppedCapture(qint32 protocolId, const std::vector<quint32> &words,
                                                     std::mt19937 &rng, int cuts, quint64 sampleRate,
                                                     const std::function<void(cProtocolParam &)> &setUp = {})
{
    for (int k = 0; k < cuts; ++k) {
        const size_t cut = 1 + rng() % (words.size() - 1);
        SCOPED_TRACE(cut);
        PAModuleCtx running, stopped;
        QMutex runningLock, stoppedLock;
        PARowStore runningRows, stoppedRows;
        ASSERT_NO_FATAL_FAILURE(OpenForWalk(&running, &runningLock, &runningRows, protocolId, sampleRate, setUp));
        ASSERT_NO_FATAL_FAILURE(OpenForWalk(&stopped, &stoppedLock, &stoppedRows, protocolId, sampleRate, setUp));
        for (size_t at = 0; at < cut;) {
            const size_t b = std::min<size_t>(cut - at, 1 + rng() % 300);
            PAFeed(&running, words.data() + at, qint32(b * 4), at == 0 ? 3 : 2);
            at += b;
        }
        PAFeed(&stopped, words.data(), qint32(cut * 4), 3);
        PAFeed(&stopped, nullptr, 0, 0);
        const PTC_STAT_LIST *r = PAStatistics(&running, 0), *s = PAStatistics(&stopped, 0);
        ASSERT_TRUE(r && s);
        ExpectSameStatTrees(*r, *s);
        CloseModule(&running);
        CloseModule(&stopped);
    }
}

// A reset of the statistics (as the page asks for it) after blocks of
// `words` forgets what they counted, counted yet or not: the tree read
// after it is that of a module reset before any word came.
inline void ExpectAResetForgetsTheBlocksBeforeIt(qint32 protocolId, const std::vector<quint32> &words,
                                                 quint64 sampleRate,
                                                 const std::function<void(cProtocolParam &)> &setUp = {})
{
    PAModuleCtx fed, fresh;
    QMutex fedLock, freshLock;
    PARowStore fedRows, freshRows;
    ASSERT_NO_FATAL_FAILURE(OpenForWalk(&fed, &fedLock, &fedRows, protocolId, sampleRate, setUp));
    ASSERT_NO_FATAL_FAILURE(OpenForWalk(&fresh, &freshLock, &freshRows, protocolId, sampleRate, setUp));
    for (size_t at = 0; at < words.size(); at += 1000)
        PAFeed(&fed, words.data() + at, qint32(std::min<size_t>(1000, words.size() - at) * 4), at == 0 ? 3 : 2);
    ASSERT_GT(fedRows.Count(), 0);
    for (PAModuleCtx *c : {&fed, &fresh}) {
        c->statResetRequest = 1;
        PAStatistics(c, 0);
    }
    const PTC_STAT_LIST *a = PAStatistics(&fed, 0), *b = PAStatistics(&fresh, 0);
    ASSERT_TRUE(a && b);
    ExpectSameStatTrees(*a, *b);
    CloseModule(&fed);
    CloseModule(&fresh);
}

} // namespace testsupport
