/*
 * Builds the DALI bus traffic as a pure function of seed, time window and bit time, so repeated
 * calls agree without shared state. DaliFrames picks the cycles that touch the window, has each
 * one generated whole and keeps the frames that start inside it. DaliFrameEdges turns one frame
 * into line transitions, and DaliLineLevel replays those to find the level at an instant.
 */
#include "sim/pa/DaliTraffic.h"

#include <algorithm>

namespace simpa {

namespace {

struct Step {
    uint64_t offsetPs;            // from the cycle's start
    std::vector<uint8_t> bytes;   // the level bytes (0xFF) are filled per cycle
    bool backward;
};

constexpr uint64_t kMs = 1000000000ull;

// The cycle: forward frames 40 ms apart; an answer 10 half bits after the
// end of its query.
std::vector<DaliFrame> cycleFrames(uint64_t seed, uint64_t cycle, uint64_t bitPs)
{
    // Stays within 1 to 254: seed 10 in cycle 7 gives 269 mod 254 + 1 = 16.
    const uint8_t level = uint8_t((37 * cycle + seed) % 254 + 1);
    const uint8_t arc = uint8_t((53 * cycle + 3 * seed) % 254);
    struct Forward {
        std::vector<uint8_t> bytes;
        int answer;   // -1 none
    };
    const Forward list[] = {
        {{0xFF, 0x05}, -1},       {{0xA5, 0x00}, -1},       {{0xB7, 0x05}, -1},       {{0x03, 0xA0}, level},
        {{0x03, 0x99}, 0x06},     {{0x05, 0x91}, 0xFF},     {{0x83, 0x10}, -1},       {{0x02, arc}, -1},
        {{0x01, 0xFE, 0x00}, -1}, {{0xC1, 0x01, 0x05}, -1}, {{0xFF, 0x00}, -1},
    };
    std::vector<DaliFrame> out;
    const uint64_t base = kDaliFirstFramePs + cycle * kDaliCyclePs;
    uint64_t at = base;
    for (const Forward &f : list) {
        DaliFrame fr;
        fr.startPs = at;
        fr.bytes = f.bytes;
        fr.cycle = cycle;
        fr.bitPs = bitPs;
        if (f.bytes.size() == 2 && f.bytes[0] == 0x02 && cycle % 3 == 2) {
            fr.errorByte = 1;
            fr.errorCode = 1;   // frame size
        }
        out.push_back(fr);
        if (f.answer >= 0) {
            DaliFrame back;
            // At 1200 bit/s a 19-bit query lasts 15.8 ms, so its answer starts 20 ms after the
            // query did, ahead of the next forward frame at 40 ms.
            back.startPs = fr.endPs() + 10 * (bitPs / 2);
            back.bytes = {uint8_t(f.answer)};
            back.backward = true;
            back.cycle = cycle;
            back.bitPs = bitPs;
            out.push_back(back);
        }
        at += 40 * kMs;
    }
    return out;
}

} // namespace

std::vector<DaliFrame> DaliFrames(uint64_t seed, uint64_t fromPs, uint64_t toPs, uint64_t bitPs)
{
    std::vector<DaliFrame> out;
    if (toPs <= fromPs)
        return out;
    // The comparison keeps the unsigned subtraction from wrapping when the window opens before the
    // first frame.
    const uint64_t first = fromPs > kDaliFirstFramePs ? (fromPs - kDaliFirstFramePs) / kDaliCyclePs : 0;
    for (uint64_t c = first; kDaliFirstFramePs + c * kDaliCyclePs < toPs; ++c) {
        for (const DaliFrame &f : cycleFrames(seed, c, bitPs)) {
            // Testing only the start gives a frame to exactly one of two adjoining windows.
            if (f.startPs >= fromPs && f.startPs < toPs)
                out.push_back(f);
        }
    }
    return out;
}

std::vector<std::pair<uint64_t, bool>> DaliFrameEdges(const DaliFrame &f)
{
    // Half-bit levels of the start bit and the data bits (a 1 is low then
    // high), then high through the stop bits.
    std::vector<bool> halves;
    const auto bit = [&](bool one) {
        halves.push_back(!one);
        halves.push_back(one);
    };
    bit(true);
    for (uint8_t b : f.bytes) {
        for (int i = 7; i >= 0; --i)
            bit((b >> i) & 1);
    }
    std::vector<std::pair<uint64_t, bool>> edges;
    bool level = true;   // idle
    for (size_t i = 0; i < halves.size(); ++i) {
        // Equal neighbouring halves merge: a 1 followed by a 0 has no edge at the bit boundary.
        if (halves[i] != level) {
            level = halves[i];
            // Multiplying before halving keeps an odd bit time's rounding from adding up.
            edges.emplace_back(f.startPs + (i * f.bitPs) / 2, level);
        }
    }
    // A last bit of 0 leaves the line low, so the stop bits need a rising edge.
    if (!level)
        edges.emplace_back(f.startPs + (halves.size() * f.bitPs) / 2, true);
    return edges;
}

bool DaliLineLevel(const std::vector<DaliFrame> &frames, uint64_t ps)
{
    for (const DaliFrame &f : frames) {
        if (ps < f.startPs || ps >= f.endPs())
            continue;
        bool level = true;
        for (const auto &e : DaliFrameEdges(f)) {
            // An edge exactly at the requested time already counts.
            if (e.first > ps)
                break;
            level = e.second;
        }
        return level;
    }
    return true;
}

} // namespace simpa
