// The I3C module's block walk against the generic walker, word by word: the
// demonstration bus with its faults (SDR frames, ENTDAA rounds, HDR-DDR
// exchanges), damaged words and every odd word the instrument or a broken
// stream can give, in blocks cut anywhere. Rows, cells, statistics and trace
// samples must be the same both ways.

#include "pa/modules/i3c/I3CModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I3CWords.h"
#include "tests/pa/modules/common/DamagedWords.h"
#include "tests/pa/modules/i3c/I3cRandomWords.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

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

} // namespace

// The word-by-word side builds every row the general way, so the short
// way of plain frames is checked against it too.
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
        t.run(words, blocks);
        ASSERT_GT(t.fastRows.Count(), 1000);
        ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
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
        t.run(words, blocks);
        ASSERT_GT(t.fastRows.Count(), 3000);
        ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
    }
}
