// The MCTP modules' block walk against the generic walker, word by word: the
// demonstration SMBus and I3C buses, damaged words and every odd word the
// instrument or a broken stream can give, in blocks cut anywhere. Both
// tables' rows and statistics and the trace samples must be the same both
// ways.

#include "pa/modules/mctp/MctpModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/MctpWords.h"
#include "tests/pa/modules/common/DamagedWords.h"
#include "tests/pa/modules/i3c/I3cRandomWords.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace pa::modules::mctp;

namespace {

// A demonstration bus, and in it: event words changed in a bit (a data bit,
// the acknowledge, the byte-done, START, repeated START or STOP bit, the
// event flag) or made up whole, fillers, time words without ticks, with lost
// data and of the walker's own.
std::vector<quint32> traffic(std::mt19937 &rng, bool i3c)
{
    sim::TrafficScenario scenario(5);
    sim::PaStreamConfig c;
    c.seed = 5;
    c.sampleRate = 10000000;
    c.scenario = &scenario;
    auto source = i3c ? simpa::makeMctpI3cWordSource(c) : simpa::makeMctpSmbusWordSource(c);
    std::vector<uint32_t> demo;
    source->produce(simpa::kMctpFirstCyclePs + 600000000000ull, demo);   // 600 ms
    std::vector<int> bits = testsupport::LowBits(17);
    bits.push_back(28);   // the event flag
    return testsupport::DamagedWords(rng, demo, bits, 0x1FFFFFFFu);
}

} // namespace

TEST(MctpWalk, BlockWalkAgreesWithTheWordByWordWalker)
{
    std::mt19937 rng(6);
    for (bool i3c : {false, true}) {
        SCOPED_TRACE(i3c ? "I3C" : "SMBus");
        const std::vector<quint32> words = traffic(rng, i3c);
        const std::vector<size_t> random = testsupport::RandomBlocks(words.size(), rng);
        for (const std::vector<size_t> &blocks : {testsupport::WalkBlocks(words.size(), {}, 0),
                                                  testsupport::WalkBlocks(words.size(), {}, 1), random}) {
            testsupport::WalkTwoWays<cPAMCTP_FWData> t(i3c ? MctpOverI3cId : MctpOverI2cId, 2);
            for (PAModuleCtx *c : {&t.fast, &t.plain})
                c->param->Blob()[PAParam::TraceFlag] = 1;
            // The message statistics are counted by the end of every block.
            int compared = 0;
            t.run(words, blocks, [&] {
                if (compared++ % 7)
                    return;
                const PTC_STAT_LIST *fast = PAStatistics(&t.fast, 1), *plain = PAStatistics(&t.plain, 1);
                ASSERT_TRUE(fast && plain);
                testsupport::ExpectSameStatTrees(*fast, *plain);
            });
            ASSERT_GT(t.fastRows.Count(), 200);
            ASSERT_GT(t.fastRows2.Count(), 50);
            ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
        }
    }
}

// Random transfers and odd words of every kind, in blocks cut anywhere, on
// both buses, with the endpoints of the random addresses set (their
// transfers decoded as packets and messages) and without.
TEST(MctpWalk, BlockWalkAgreesWithTheWordByWordWalkerOnRandomWords)
{
    std::mt19937 rng(17);
    const std::vector<quint32> words = testsupport::RandomI3cWords(rng, 60000);
    for (bool i3c : {false, true}) {
        for (bool endpoints : {false, true}) {
            SCOPED_TRACE(testing::Message() << (i3c ? "I3C" : "SMBus") << (endpoints ? " endpoints" : ""));
            for (const std::vector<size_t> &blocks :
                 {testsupport::WalkBlocks(words.size(), {}, 1), testsupport::RandomBlocks(words.size(), rng)}) {
                testsupport::WalkTwoWays<cPAMCTP_FWData> t(i3c ? MctpOverI3cId : MctpOverI2cId, 2);
                for (PAModuleCtx *c : {&t.fast, &t.plain}) {
                    c->param->Blob()[PAParam::TraceFlag] = 1;
                    if (endpoints)
                        for (int a : {0x10, 0x21, 0x7E})
                            static_cast<cMCTPParam *>(c->param)->SetEndpointBit(a, true);
                }
                t.run(words, blocks);
                ASSERT_GT(t.fastRows.Count(), 3000);
                ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
            }
        }
    }
}
