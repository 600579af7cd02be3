// The I3C module's block walk against the generic walker, word by word: the
// demonstration bus with its faults (SDR frames, ENTDAA rounds, HDR-DDR
// exchanges), damaged words and every odd word the instrument or a broken
// stream can give, in blocks cut anywhere. Rows, cells, statistics and trace
// samples must be the same both ways.

#include "pa/modules/i3c/I3CModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/I3CWords.h"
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
    std::vector<quint32> w;
    for (quint32 x : demo) {
        const unsigned k = rng() % 400;
        if ((x & 0xC0000000u) == 0x80000000u && k < 6) {
            x ^= 1u << (rng() % 17);
        } else if ((x & 0xC0000000u) == 0x80000000u && k < 8) {
            x = 0x80000000u | (rng() & 0x0FFFFFFFu);
        } else if (k == 10) {
            w.push_back(rng() & 0x7FFFFFFFu);   // filler
        } else if (k == 11) {
            w.push_back(simpa::EncodeTimeWord(0));
        } else if (k == 12) {
            w.push_back(simpa::EncodeTimeWord(rng() % 50, true));
        } else if (k == 13) {
            w.push_back(0xE0000000u | (rng() & 0x1FFFFFFFu));
        }
        w.push_back(x);
    }
    return w;
}

} // namespace

TEST(I3CWalk, BlockWalkAgreesWithTheWordByWordWalker)
{
    std::mt19937 rng(8);
    const std::vector<quint32> words = traffic(rng);
    std::vector<size_t> random;
    for (size_t left = words.size(); left > 0;) {
        const size_t b = std::min<size_t>(left, 1 + rng() % (rng() % 2 ? 9 : 5000));
        random.push_back(b);
        left -= b;
    }
    for (const std::vector<size_t> &blocks : {testsupport::WalkBlocks(words.size(), {}, 0),
                                              testsupport::WalkBlocks(words.size(), {}, 1), random}) {
        testsupport::WalkTwoWays<cPAI3C_FWData> t(I3CProtocolId);
        for (PAModuleCtx *c : {&t.fast, &t.plain}) {
            c->param->Blob()[PAParam::TraceFlag] = 1;
            c->param->SetSampleRate(50000000);
        }
        t.run(words, blocks);
        ASSERT_GT(t.fastRows.Count(), 1000);
        ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
    }
}
