// The USB PD module's block walk against the generic walker, word by word:
// the demonstration line with damaged words in it and every odd word the
// instrument or a broken stream can give, in blocks cut anywhere, at both
// column layouts. Rows, cells, statistics and trace samples must be the same
// both ways.

#include "pa/modules/usbpd/UsbPdModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/UsbPdWords.h"
#include "tests/pa/modules/common/DamagedWords.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace pa::modules::usbpd;

namespace {

quint32 symbolWord(std::mt19937 &rng, int symbol, bool start = false, bool end = false, int error = 0)
{
    UsbPdEvent e;
    e.symbol = symbol;
    e.start = start;
    e.end = end;
    e.valid = true;
    e.error = error;
    e.levels = quint32(rng() & 0xFFFF);
    return UsbPdEncodeEvent(e);
}

// The demonstration line, and in it: event words changed in a bit (a symbol,
// its start, end, valid or error bit) or made up whole, fillers, time words
// without ticks, with lost data and of the walker's own, and now and then a
// packet longer than the decoder keeps.
std::vector<quint32> traffic(std::mt19937 &rng)
{
    const auto source = simpa::makeUsbPdWordSource([] {
        sim::PaStreamConfig c;
        c.seed = 9;
        c.sampleRate = 50000000;
        return c;
    }());
    std::vector<uint32_t> demo;
    source->produce(800000000000ull, demo);
    return testsupport::DamagedWords(rng, demo, testsupport::LowBits(11), 0x0FFFFFFFu, [&rng](std::vector<quint32> &w) {
        w.push_back(symbolWord(rng, 0x18, true));
        for (int i = 0; i < UsbPdMaxSymbols + 30; ++i) {
            w.push_back(simpa::EncodeTimeWord(1 + rng() % 40));
            w.push_back(symbolWord(rng, int(rng() % 32)));
        }
    });
}

void walkBothWays(bool longLayout, const std::vector<quint32> &words, const std::vector<size_t> &blocks)
{
    testsupport::WalkTwoWays<cPAUSB_PD_FWData> t(UsbPdProtocolId);
    for (PAModuleCtx *c : {&t.fast, &t.plain}) {
        c->param->Blob()[PAParam::TraceFlag] = 1;
        c->param->SetSampleRate(50000000);
        c->param->Blob()[UsbPdParamField::LayoutMark] = longLayout ? 32 : 0;
        UsbPdSelectColumnLayout(c, longLayout);
    }
    t.run(words, blocks);
    ASSERT_GT(t.fastRows.Count(), 100);
    ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
}

} // namespace

TEST(UsbPdWalk, BlockWalkAgreesWithTheWordByWordWalker)
{
    std::mt19937 rng(5);
    const std::vector<quint32> words = traffic(rng);
    std::vector<size_t> random;
    for (size_t left = words.size(); left > 0;) {
        const size_t b = std::min<size_t>(left, 1 + rng() % (rng() % 2 ? 9 : 5000));
        random.push_back(b);
        left -= b;
    }
    for (bool longLayout : {true, false}) {
        SCOPED_TRACE(longLayout ? "13 columns" : "12 columns");
        for (const std::vector<size_t> &blocks : {testsupport::WalkBlocks(words.size(), {}, 0),
                                                  testsupport::WalkBlocks(words.size(), {}, 1), random})
            walkBothWays(longLayout, words, blocks);
    }
}
