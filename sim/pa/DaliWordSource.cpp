// The demonstration instrument's DALI words (protocol id 122): the frames of
// the board's DALI bus (DaliTraffic.h), one event per frame byte when its
// last bit has been sampled and one end event after the stop bits.

#include "sim/pa/DaliTraffic.h"
#include "sim/pa/DaliWords.h"
#include "sim/pa/DaliWordSource.h"
#include "sim/pa/EventWordSource.h"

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
        }
    }

protected:
    void fetch(uint64_t fromPs, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        const std::vector<DaliFrame> frames = DaliFrames(m_seed, fromPs, toPs);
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
