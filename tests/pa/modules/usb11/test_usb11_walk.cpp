// The USB 1.1 module's block walk against the generic walker, word by word:
// the demonstration bus with damaged words in it and every odd word the
// instrument or a broken stream can give, in blocks cut anywhere. Rows,
// cells, statistics and trace samples must be the same both ways.

#include "pa/modules/usb11/USB11Module.h"
#include "sim/core/SimGenerators.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/Usb11Traffic.h"
#include "tests/pa/modules/common/DamagedWords.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace pa::modules::usb11;

namespace {

quint32 byteWord(std::mt19937 &rng, int byte, bool start = false, bool valid = true, bool end = false, int error = 0)
{
    return 0x80000000u | quint32(byte & 0xFF) | (end ? 1u << 8 : 0u) | (start ? 1u << 9 : 0u) |
           (valid ? 1u << 10 : 0u) | quint32(error & 7) << 11 | (rng() & 0x3FFFu) << 14;
}

// The demonstration bus at full or low speed, damaged (a byte, its end,
// start, valid or error bit flipped), now and then with a packet longer
// than the decoder keeps.
std::vector<quint32> traffic(std::mt19937 &rng, bool fullSpeed)
{
    sim::PaStreamConfig c;
    c.seed = 4;
    c.sampleRate = 50000000;
    c.param.assign(USB11FwParamSize, 0);
    c.param[111] = fullSpeed ? 3 : 1;
    const auto source = simpa::makeUsb11WordSource(c);
    std::vector<uint32_t> demo;
    source->produce(1000000000000ull, demo);   // one second
    return testsupport::DamagedWords(rng, demo, testsupport::LowBits(14), 0x0FFFFFFFu, [&rng](std::vector<quint32> &w) {
        w.push_back(byteWord(rng, 0xC3, true));
        for (int i = 0; i < USB11PacketLimit + 30; ++i) {
            w.push_back(simpa::EncodeTimeWord(1 + rng() % 40));
            w.push_back(byteWord(rng, int(rng() & 0xFF)));
        }
    });
}

} // namespace

TEST(USB11Walk, BlockWalkAgreesWithTheWordByWordWalker)
{
    std::mt19937 rng(3);
    for (bool fullSpeed : {true, false}) {
        SCOPED_TRACE(fullSpeed ? "full speed" : "low speed");
        const std::vector<quint32> words = traffic(rng, fullSpeed);
        ASSERT_NO_FATAL_FAILURE(
            testsupport::ExpectSameCaptureInAnyBlocks<cPAUSB11_FWData>(USB11ProtocolId, words, rng, 1000));
    }
}
