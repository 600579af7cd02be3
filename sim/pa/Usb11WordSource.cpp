// The demonstration instrument's USB 1.1 firmware words (protocol id 111):
// the board's packets (sim/pa/Usb11Traffic.h) as byte events. The PID byte's
// word carries the start bit, every byte the byte-valid bit at the end of its
// last line bit, the EOP its own word with the end bit; a packet's error code
// comes with its EOP word (a broken bit stuffing: after the bytes before it).
// The speed is the firmware block's (byte 111: 3 full, 1 low speed), D+ and
// D- its channel masks at 0 and 2; their levels fill bits 14..27.

#include "sim/core/SimGenerators.h"
#include "sim/pa/EventWordSource.h"
#include "sim/pa/Usb11Traffic.h"

namespace simpa {

namespace {

int lowestChannel(const std::vector<uint8_t> &p, size_t at, int fallback)
{
    if (p.size() < at + 2)
        return fallback;
    const unsigned mask = unsigned(p[at] | p[at + 1] << 8);
    for (int ch = 0; ch < 14; ++ch)
        if (mask & (1u << ch))
            return ch;
    return fallback;
}

class Usb11WordSource : public EventWordSource {
public:
    explicit Usb11WordSource(const sim::PaStreamConfig &c)
        : EventWordSource(c.sampleRate, sim::kEpisodePs), m_seed(c.seed),
          m_fullSpeed(c.param.size() > 111 ? (c.param[111] & 2) != 0 : true), m_dp(lowestChannel(c.param, 0, 0)),
          m_dn(lowestChannel(c.param, 2, 1))
    {
    }

protected:
    void fetch(uint64_t fromPs, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        const uint32_t j = m_fullSpeed ? 1u << m_dp : 1u << m_dn;
        for (const Usb11Packet &p : Usb11Packets(fromPs, toPs, m_fullSpeed, m_seed)) {
            const Usb11LineBits lb = Usb11Encode(p);
            for (size_t k = 0; k < lb.byteEnd.size(); ++k) {
                uint32_t w = 0x80000000u | p.bytes[k] | 1u << 10 | (k == 0 ? 1u << 9 : 0u) | (j & 0x3FFFu) << 14;
                events.push_back({Usb11BitPs(p, lb.byteEnd[k], m_fullSpeed), w});
            }
            // The EOP: both lines low.
            const uint32_t end = 0x80000000u | 1u << 8 | uint32_t(p.error & 7) << 11 | (lb.byteEnd.empty() ? 1u << 9 : 0u);
            events.push_back({Usb11BitPs(p, lb.endBits + 2, m_fullSpeed), end});
        }
    }

private:
    uint64_t m_seed;
    bool m_fullSpeed;
    int m_dp, m_dn;
};

const sim::PaWordSourceRegistrar registrar(kUsb11ProtocolId, "USB 1.1", [](const sim::PaStreamConfig &c) {
    return std::unique_ptr<sim::PaWordSource>(new Usb11WordSource(c));
});

} // namespace

std::unique_ptr<sim::PaWordSource> makeUsb11WordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new Usb11WordSource(config));
}

} // namespace simpa
