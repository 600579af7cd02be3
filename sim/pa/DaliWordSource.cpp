// The demonstration instrument's DALI words (protocol id 122): the frames of
// the board's DALI bus (DaliTraffic.h), one event per frame byte when its
// last bit has been sampled and one end event after the stop bits.

#include "sim/pa/DaliTraffic.h"
#include "sim/pa/DaliWords.h"
#include "sim/pa/DaliWordSource.h"
#include "sim/pa/EventWordSource.h"

#include <cmath>
#include <memory>

namespace simpa {

namespace {

class DaliWordSource : public EventWordSource {
public:
    explicit DaliWordSource(const sim::PaStreamConfig &c)
        : EventWordSource(c.sampleRate ? c.sampleRate : 1000000ull, 100000000000ull), m_seed(c.seed)
    {
        // The sampled channel's level bit (the block's first mask) and the polarity (byte 115 bit 3).
        if (c.param.size() >= 116) {
            m_levelBit = quint16((c.param[0] | (c.param[1] << 8)) & 0x7FFF);
            m_inverted = (c.param[115] & 0x08) != 0;
            // The decoder's half bit in samples (bits 0-17 of the word at
            // 109): set within DALI's 1200 bit/s +-10 % it reads the board's
            // bus; set outside (the page's default 1000 bit/s) the board
            // sends at that rate, so that what it sends can be read.
            const uint64_t half = (uint64_t(c.param[109]) | uint64_t(c.param[110]) << 8 | uint64_t(c.param[111]) << 16)
                                  & 0x3FFFF;
            const double rate = half ? double(c.sampleRate ? c.sampleRate : 1000000ull) / (2.0 * double(half)) : 0.0;
            // A frame of 27 bits and its answer fit the 40 ms between forward frames from 900 bit/s up.
            if (rate >= 900 && rate <= 100000 && std::abs(rate - double(kDaliBitRate)) > 0.1 * kDaliBitRate)
                m_bitPs = uint64_t(1e12 / rate + 0.5);
        }
    }

protected:
    void fetch(uint64_t fromPs, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        const std::vector<DaliFrame> frames = DaliFrames(m_seed, fromPs, toPs, m_bitPs);
        for (const DaliFrame &f : frames) {
            const std::vector<DaliFrame> one{f};
            for (size_t k = 0; k < f.bytes.size(); ++k) {
                const uint64_t at = f.bitEndPs(int(8 * k + 7));
                const quint8 error = int(k) == f.errorByte ? f.errorCode : 0;
                events.emplace_back(at, DaliByteWord(f.bytes[k], error, false, levels(DaliLineLevel(one, at - 1))));
            }
            events.emplace_back(f.endPs(), DaliEndWord(false, levels(true)));
        }
    }

private:
    quint16 levels(bool high) const { return (high != m_inverted) ? m_levelBit : 0; }

    uint64_t m_seed;
    uint64_t m_bitPs = kDaliBitPs;
    quint16 m_levelBit = 1;
    bool m_inverted = false;
};

const sim::PaWordSourceRegistrar registrar(122, "DALI", [](const sim::PaStreamConfig &c) {
    return std::unique_ptr<sim::PaWordSource>(new DaliWordSource(c));
});

} // namespace

std::unique_ptr<sim::PaWordSource> makeDaliWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new DaliWordSource(config));
}

} // namespace simpa
