// The I3C module's block walk against the generic walker, word by word: the
// demonstration bus with its faults (SDR frames, ENTDAA rounds, HDR-DDR
// exchanges), damaged words and every odd word the instrument or a broken
// stream can give, in blocks cut anywhere. Rows, cells, statistics and trace
// samples must be the same both ways.

#include "pa/modules/common/RowBytePool.h"
#include "pa/modules/i3c/I3CModule.h"
#include "pa/modules/i3c/I3CRowFields.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I3CWords.h"
#include "tests/pa/modules/common/DamagedWords.h"
#include "tests/pa/modules/i3c/I3cRandomWords.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace pa::modules::i3c;

namespace {

// The demonstration bus with its faults, and in it: event words changed in
// a bit (a data bit, the T bit, the byte-done, START, repeated START or STOP
// bit, the firmware's error) or made up whole, fillers, time words without
// ticks, with lost data and of the walker's own.
std::vector<quint32> traffic(std::mt19937 &rng)
{
    sim::TrafficScenario scenario(3);
    sim::PaStreamConfig c;
    c.key = c.protocolId = 125;
    c.sampleRate = 50000000;
    c.scenario = &scenario;
    c.i3cFaults = true;
    const auto source = simpa::makeI3CWordSource(c);
    std::vector<uint32_t> demo;
    source->produce(200000000000ull, demo);   // 200 ms
    return testsupport::DamagedWords(rng, demo, testsupport::LowBits(17), 0x0FFFFFFFu);
}

// The rows' compact form itself: layout, field word and bytes (the pool's
// copy for a pooled row).
void expectSameCompactRows(const PARowStore &fast, const PARowStore &plain)
{
    ASSERT_EQ(fast.Count(), plain.Count());
    for (qint64 r = 0; r < fast.Count(); ++r) {
        const PACells &a = fast.At(quint64(r))->cells, &b = plain.At(quint64(r))->cells;
        ASSERT_EQ(a.LayoutIndex(), b.LayoutIndex()) << r;
        ASSERT_EQ(a.Fields(), b.Fields()) << r;
        if (!a.LayoutIndex())
            continue;
        const bool pooled = a.Fields() & I3CFields::Pooled;
        quint32 na = 0, nb = 0;
        const quint8 *x = pa::modules::common::CompactRowBytes(a, pooled, na);
        const quint8 *y = pa::modules::common::CompactRowBytes(b, pooled, nb);
        ASSERT_EQ(na, nb) << r;
        ASSERT_EQ(0, std::memcmp(x, y, na)) << r;
        if (pooled)
            ASSERT_EQ(0, std::memcmp(pa::modules::common::PooledRowOwnBytes(a),
                                     pa::modules::common::PooledRowOwnBytes(b), 4))
                << r;
    }
}

} // namespace

// The word-by-word side builds every row the general way and every frame
// afresh, so the short way of plain frames and the rows remembered for
// frames met before are checked against it too.
TEST(I3CWalk, BlockWalkAgreesWithTheWordByWordWalker)
{
    std::mt19937 rng(8);
    const std::vector<quint32> words = traffic(rng);
    for (const std::vector<size_t> &blocks : {testsupport::WalkBlocks(words.size(), {}, 0),
                                              testsupport::WalkBlocks(words.size(), {}, 1),
                                              testsupport::RandomBlocks(words.size(), rng)}) {
        testsupport::WalkTwoWays<cPAI3C_FWData> t(I3CProtocolId);
        for (PAModuleCtx *c : {&t.fast, &t.plain}) {
            c->param->Blob()[PAParam::TraceFlag] = 1;
            c->param->SetSampleRate(50000000);
        }
        static_cast<cPAI3C_FWData *>(t.plain.decoder)->SetShortPlainRows(false);
        static_cast<cPAI3C_FWData *>(t.plain.decoder)->SetRowMemo(false);
        t.run(words, blocks);
        ASSERT_GT(t.fastRows.Count(), 1000);
        ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
        ASSERT_NO_FATAL_FAILURE(expectSameCompactRows(t.fastRows, t.plainRows));
    }
}

// Random transfers and odd words of every kind, in blocks cut anywhere.
TEST(I3CWalk, BlockWalkAgreesWithTheWordByWordWalkerOnRandomWords)
{
    std::mt19937 rng(31);
    const std::vector<quint32> words = testsupport::RandomI3cWords(rng, 60000);
    for (const std::vector<size_t> &blocks : {testsupport::WalkBlocks(words.size(), {}, 0),
                                              testsupport::WalkBlocks(words.size(), {}, 1),
                                              testsupport::RandomBlocks(words.size(), rng)}) {
        testsupport::WalkTwoWays<cPAI3C_FWData> t(I3CProtocolId);
        for (PAModuleCtx *c : {&t.fast, &t.plain}) {
            c->param->Blob()[PAParam::TraceFlag] = 1;
            c->param->SetSampleRate(50000000);
        }
        static_cast<cPAI3C_FWData *>(t.plain.decoder)->SetShortPlainRows(false);
        static_cast<cPAI3C_FWData *>(t.plain.decoder)->SetRowMemo(false);
        t.run(words, blocks);
        ASSERT_GT(t.fastRows.Count(), 3000);
        ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
        ASSERT_NO_FATAL_FAILURE(expectSameCompactRows(t.fastRows, t.plainRows));
    }
}

namespace {

// Random transfers (each from its START to the next), a few dozen of them
// repeated in random order, among them an ENTDAA of two rounds (the second
// one's address of the wrong parity) and a DEFTGTS naming a legacy device
// at 21h (the transfers to 42h/43h are legacy I2C ones after it): the same
// frames again and again after different ones, so that a frame comes back
// with another row time and flag before it, another ENTDAA round, static
// addresses set meanwhile, repeated STARTs and errors.
std::vector<quint32> repeatedTransfers(std::mt19937 &rng, int kinds, int count)
{
    const std::vector<quint32> words = testsupport::RandomI3cWords(rng, 20000);
    std::vector<std::vector<quint32>> pool;
    std::vector<size_t> starts;
    for (size_t i = 0; i < words.size(); ++i)
        if ((words[i] & 0xC0000000u) == 0x80000000u && (words[i] & 0xE00u) == 0x800u)
            starts.push_back(i);
    for (int k = 0; k < kinds; ++k) {
        const size_t at = rng() % (starts.size() - 1);
        pool.emplace_back(words.begin() + std::ptrdiff_t(starts[at]), words.begin() + std::ptrdiff_t(starts[at + 1]));
    }
    const quint32 time = 0xC0000003u;
    auto event = [](quint32 bits) { return 0x80000000u | 0x0C000000u | bits; };
    auto byte = [&](unsigned v, unsigned t) { return event(0x1000u | (v & 0xFF) << 1 | (t & 1)); };
    auto odd = [](unsigned v) { return __builtin_popcount(v) & 1 ? 0u : 1u; };
    std::vector<quint32> daa = {time, event(1u << 11), time, byte(0xFC, 0), time, byte(0x07, odd(0x07))};
    for (unsigned t : {1u, 0u}) {
        daa.insert(daa.end(), {time, event(1u << 10), time, byte(0xFD, 0)});
        for (unsigned v : {0x04u, 0x35u, 0x44u, 0x86u, 0x95u, 0x63u, 0x46u})
            daa.insert(daa.end(), {time, byte(v, v & 1)});
        daa.insert(daa.end(), {time, byte(0x3A, t)});
    }
    daa.insert(daa.end(), {time, event(1u << 10), time, byte(0xFD, 1), time, event(1u << 9)});
    std::vector<quint32> targets = {time, event(1u << 11), time, byte(0xFC, 0), time, byte(0x08, odd(0x08))};
    for (unsigned v : {1u, 0x10u, 0xC3u, 0x40u, 0x00u, 0x00u, 0x20u, 0x00u, 0x42u})
        targets.insert(targets.end(), {time, byte(v, odd(v))});
    targets.insert(targets.end(), {time, event(1u << 9)});
    pool.push_back(daa);
    pool.push_back(targets);
    std::vector<quint32> out;
    for (int k = 0; k < count; ++k) {
        if (rng() % 3 == 0)
            out.push_back(0xC0000000u | (1 + rng() % 5000));
        // DEFTGTS not before the first third.
        const auto &unit = pool[rng() % (k < count / 3 ? pool.size() - 1 : pool.size())];
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

} // namespace

// Frames met again take the rows remembered for them: the same rows,
// compact bytes, statistics, ENTDAA table and trace as frames built afresh
// every time, in blocks cut anywhere; in a second capture too (the frames
// remembered in the first, the capture's state begun again).
TEST(I3CWalk, RememberedRowsAgreeWithRowsBuiltAfresh)
{
    std::mt19937 rng(57);
    for (int round = 0; round < 3; ++round) {
        const std::vector<quint32> words = repeatedTransfers(rng, 10 + 25 * round, 3000);
        for (const std::vector<size_t> &blocks :
             {testsupport::WalkBlocks(words.size(), {}, 0), testsupport::RandomBlocks(words.size(), rng)}) {
            testsupport::WalkTwoWays<cPAI3C_FWData> t(I3CProtocolId);
            for (PAModuleCtx *c : {&t.fast, &t.plain}) {
                c->param->Blob()[PAParam::TraceFlag] = 1;
                c->param->SetSampleRate(50000000);
            }
            auto *fast = static_cast<cPAI3C_FWData *>(t.fast.decoder);
            auto *plain = static_cast<cPAI3C_FWData *>(t.plain.decoder);
            plain->SetRowMemo(false);
            for (int capture = 0; capture < 2; ++capture) {
                SCOPED_TRACE(capture);
                t.run(words, blocks);
                ASSERT_GT(t.fastRows.Count(), 2000);
                ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
                ASSERT_NO_FATAL_FAILURE(expectSameCompactRows(t.fastRows, t.plainRows));
                for (int a = 0; a < 128; ++a) {
                    const I3cDaaEntry x = fast->DaaEntry(a), y = plain->DaaEntry(a);
                    ASSERT_EQ(x.assigned, y.assigned) << a;
                    ASSERT_EQ(x.round, y.round) << a;
                    ASSERT_EQ(0, std::memcmp(x.pid, y.pid, 6)) << a;
                    ASSERT_EQ(x.bcr, y.bcr) << a;
                    ASSERT_EQ(x.dcr, y.dcr) << a;
                }
            }
        }
    }
}
