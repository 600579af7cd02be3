#include "sim/pa/ProfibusTelegrams.h"

namespace simpa {

namespace {

uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::vector<uint8_t> dataUnits(uint64_t seed, uint64_t cycle, int place, int count)
{
    std::vector<uint8_t> du;
    uint64_t r = mix(seed * 0x100000001B3ull ^ (cycle << 8) ^ uint64_t(place) ^ 0x5042u);
    for (int i = 0; i < count; ++i) {
        if (i % 8 == 0)
            r = mix(r);
        du.push_back(uint8_t(r >> (8 * (i % 8))));
    }
    return du;
}

int sd2Count(uint64_t seed, uint64_t cycle, int place)
{
    return 2 + int(mix(seed ^ (cycle * 31 + uint64_t(place))) % 5);
}

void sd1(ProfibusTelegram &t, uint8_t da, uint8_t sa, uint8_t fc)
{
    t.chars = {0x10, da, sa, fc, 0, 0x16};
    t.chars[4] = ProfibusFcs(t.chars, 1, 4);
}

void sd2(ProfibusTelegram &t, uint8_t da, uint8_t sa, uint8_t fc, const std::vector<uint8_t> &du)
{
    const uint8_t le = uint8_t(5 + du.size());   // DA, SA, FC, DSAP, SSAP and the data units
    t.chars = {0x68, le, le, 0x68, da, sa, fc, 0x3C, 0x3E};
    t.chars.insert(t.chars.end(), du.begin(), du.end());
    t.chars.push_back(ProfibusFcs(t.chars, 4, t.chars.size()));
    t.chars.push_back(0x16);
}

} // namespace

uint8_t ProfibusFcs(const std::vector<uint8_t> &chars, size_t from, size_t to)
{
    unsigned sum = 0;
    for (size_t i = from; i < to && i < chars.size(); ++i)
        sum += chars[i];
    return uint8_t(sum & 0xFF);
}

ProfibusTelegram ProfibusTelegramOf(uint64_t seed, uint64_t cycle, int place)
{
    ProfibusTelegram t;
    t.cycle = cycle;
    t.place = place;
    switch (place) {
    case 0:
        sd1(t, 0x03, 0x02, 0x49);
        if (cycle % 8 == 1) {
            t.chars[4] = uint8_t(t.chars[4] ^ 0x5A);
            t.errorCode = 2;
            t.errorAt = 4;
        }
        break;
    case 1: sd1(t, 0x02, 0x03, 0x00); break;
    case 2:
        sd2(t, 0x83, 0x82, 0x5D, dataUnits(seed, cycle, place, sd2Count(seed, cycle, place)));
        if (cycle % 8 == 3) {
            t.chars[2] = uint8_t(t.chars[1] + 1);
            t.errorCode = 5;
            t.errorAt = 2;
        }
        break;
    case 3: sd2(t, 0x82, 0x83, 0x08, dataUnits(seed, cycle, place, sd2Count(seed, cycle, place))); break;
    case 4: {
        t.chars = {0xA2, 0x04, 0x02, 0x6C};
        const std::vector<uint8_t> du = dataUnits(seed, cycle, place, 8);
        t.chars.insert(t.chars.end(), du.begin(), du.end());
        t.chars.push_back(ProfibusFcs(t.chars, 1, t.chars.size()));
        t.chars.push_back(0x16);
        break;
    }
    case 5: t.chars = {0xE5}; break;
    case 6: sd1(t, 0x04, 0x02, 0x4D); break;
    case 7: sd1(t, 0x02, 0x04, 0x08); break;
    default: t.chars = {0xDC, 0x05, 0x02}; break;
    }
    return t;
}

namespace {
// The characters of the longest telegram of each place: every telegram has
// a slot of that length and the gap after it (the token's slot is one
// character longer than the token).
const int kSlotChars[kProfibusCycleTelegrams] = {6, 6, 17, 17, 14, 1, 6, 6, 4};
} // namespace

uint64_t ProfibusTelegramStartBits(int place)
{
    uint64_t bits = kProfibusGapBits;
    for (int p = 0; p < place && p < kProfibusCycleTelegrams; ++p)
        bits += uint64_t(kSlotChars[p]) * kProfibusCharBits + kProfibusGapBits;
    return bits;
}

uint64_t ProfibusCycleBits() { return ProfibusTelegramStartBits(kProfibusCycleTelegrams) - kProfibusGapBits; }

uint32_t ProfibusEventWord(int c, bool received, bool start, bool end, int error, uint32_t levels)
{
    return 0x80000000u | uint32_t(c & 0xFF) | (end ? 1u << 8 : 0u) | (start ? 1u << 9 : 0u) |
           (received ? 1u << 10 : 0u) | (uint32_t(error & 7) << 11) | ((levels & 0x3FFFu) << 14);
}

} // namespace simpa
