#pragma once
// Random I3C event words for the tests of the block walks of the modules on
// the I3C event layout (I3C, MCTP over I3C and over SMBus/I2C): transfers of
// START, an address (the broadcast address for either direction, Hot-Join,
// a random one), CCC-like and data bytes with random T bits, repeated STARTs,
// STOPs, HDR words after ENTHDR0, and besides them event words with random
// bits, the firmware's error codes, the event flag, and time words of a few
// ticks between most events (or none), so that every way of the walk meets
// every kind of word in any order.

#include <cstdint>
#include <random>
#include <vector>

namespace testsupport {

inline std::vector<quint32> RandomI3cWords(std::mt19937 &rng, size_t events)
{
    std::vector<quint32> w;
    w.reserve(events * 2 + 16);
    auto pick = [&rng](unsigned n) { return unsigned(rng() % n); };
    auto event = [&](quint32 bits) {
        // A time word before most events; now and then none, a filler or one with lost data.
        const unsigned k = pick(40);
        if (k < 34)
            w.push_back(0xC0000000u | (1 + pick(k < 30 ? 6 : 3000)));
        else if (k == 34)
            w.push_back(rng() & 0x7FFFFFFFu);
        else if (k == 35)
            w.push_back(0xE0000000u | pick(40));
        else if (k == 36)
            w.push_back(0xC0000000u);
        if (pick(60) == 0)
            bits ^= 1u << pick(17);              // a damaged bit
        if (pick(50) == 0)
            bits |= quint32(1 + pick(15)) << 13;  // a firmware error code
        if (pick(30) == 0)
            bits |= 1u << 28;                     // the event flag
        w.push_back(0x80000000u | (quint32(pick(2048)) << 17 & 0x0FFE0000u) | bits);
    };
    auto byte = [&](unsigned value, unsigned t) { event(0x1000u | (value & 0xFF) << 1 | (t & 1)); };
    auto parityT = [](unsigned v) { return unsigned(__builtin_popcount(v & 0xFF) & 1) ^ 1u; };
    while (w.size() < events * 2) {
        switch (pick(12)) {
        case 0:
            event(0x80000000u | rng() & 0x1FFFFu);   // any event word
            break;
        case 1:
            event(1u << 9);   // a STOP
            break;
        default: {
            event(1u << 11);   // START
            for (int segment = 0, segments = 1 + int(pick(3)); segment < segments; ++segment) {
                if (segment > 0)
                    event(1u << 10);   // repeated START
                static const unsigned addresses[] = {0xFC, 0xFD, 0x04, 0x20, 0x21, 0x42, 0x43};
                const unsigned a = pick(3) == 0 ? pick(256) : addresses[pick(7)];
                byte(a, pick(2));
                if (a == 0xFC) {
                    static const unsigned cccs[] = {0x00, 0x06, 0x07, 0x08, 0x20, 0x87, 0x8D, 0x90, 0x9A};
                    const unsigned c = pick(4) == 0 ? pick(256) : cccs[pick(9)];
                    byte(c, pick(8) ? parityT(c) : pick(2));
                }
                const int n = pick(4) == 0 ? int(pick(40)) : int(pick(12));
                const bool smbusMctp = pick(3) == 0;
                for (int i = 0; i < n; ++i) {
                    unsigned v = rng() & 0xFF;
                    if (smbusMctp && i == 0)
                        v = 0x0F;
                    else if (smbusMctp && i == 2)
                        v |= 1;
                    else if (smbusMctp && i == 3)
                        v = 0x01;
                    else if (smbusMctp && i == 6)
                        v = (rng() & 0x3F) | (pick(2) ? 0x80 : 0) | (pick(2) ? 0x40 : 0);
                    byte(v, pick(8) ? parityT(v) : pick(2));
                }
            }
            if (pick(6))
                event(1u << 9);   // STOP
            break;
        }
        }
    }
    return w;
}

} // namespace testsupport
