// The demonstration instrument's PROFIBUS trigger (work mode 112, 371-byte
// buffer): decodes the bus line of the capture as UART characters with the
// buffer's bit time, start-bit level and parity, groups them into FDL
// telegrams and runs the simple conditions and the clause program over them.
//
// The buffer as this instrument reads it: the line's mask at 0 (its lowest
// channel); the clause program at 20; the bit time at 109 (15 bits, in
// samples); 113 bit 5 end of frame, bit 6 start of frame; 114 bit 0 DA/SA
// error, 1 LE error, 2 ED error, 3 SD error, 4 check-sum error, 5 parity
// error, 6 odd parity (clear: even), 7 start bit high (the line idles low).
// Events 0..7 at 115 + 32 n: 1 SD code, 2 its mask, 3 bits 0-2 the header
// count, 4..8 header values and 9..13 masks (header position k: DA, SA, FC,
// DSAP, SSAP), 14 data offset, 15 bits 0-3 data count and bit 7 fixed
// offset, 16..23 data values, 24..31 masks.
//
// Characters: eight data bits LSB first, a parity bit and a stop bit, each
// sampled in the middle of its cell. A telegram starts with the first
// character after the line was idle for more than two character times and
// ends after the characters its start delimiter calls for (SD1 6, SD2 LE + 6,
// SD3 14, SD4 4, SC 1; an unknown delimiter 1) or at the next idle gap.
// Start of frame fires on the first start bit's edge; end of frame, the
// events and the errors on the last change of the character that decides
// them (the FCS for the check sum, LEr for LE, the repeated SD2 or the first
// character for SD, the last character for ED and the events, the address
// bytes for DA/SA: a source address with bit 7 set beyond 0x7E is an error).
// Only telegrams that start after the pre-trigger part are watched.

#include "sim/la/ClauseProgramEval.h"
#include "sim/la/LaTrigEval.h"
#include "sim/la/ProtocolTrigEval.h"

#include <algorithm>
#include <cmath>

namespace simla {

namespace {

struct Char {
    uint64_t startTick = 0, decideTick = 0;
    size_t startFrame = 0, lastFrame = 0;
    uint8_t value = 0;
    bool parityError = false;
};

std::vector<Char> decodeLine(const std::vector<FrameEdge> &frames, int channel, bool idleLow, bool odd, double bit)
{
    std::vector<Char> out;
    const ChannelLevels lv(frames, channel);
    const bool idle = !idleLow;
    const std::vector<uint64_t> &ticks = lv.changeTicks();
    const std::vector<size_t> &at = lv.changeFrames();
    auto sample = [&](uint64_t t0, double cells) { return lv.levelAt(t0 + uint64_t(std::llround(cells * bit))); };
    size_t i = 0;
    while (i < ticks.size()) {
        const uint64_t t0 = ticks[i];
        if (lv.levelAt(t0) == idle || sample(t0, 0.5) == idle) {
            ++i;
            continue;
        }
        Char c;
        c.startTick = t0;
        c.startFrame = at[i];
        int ones = 0;
        for (int k = 0; k < 8; ++k) {
            if (sample(t0, 1.5 + k) == idle) {
                c.value = uint8_t(c.value | (1u << k));
                ++ones;
            }
        }
        const bool p = sample(t0, 9.5) == idle;
        c.parityError = (((ones + p) & 1) != 0) != odd;
        c.decideTick = t0 + uint64_t(std::llround(10.5 * bit));
        const long last = lv.changeAtOrBefore(c.decideTick);
        c.lastFrame = last >= 0 ? at[size_t(last)] : c.startFrame;
        out.push_back(c);
        i = size_t(std::max<long>(last + 1, long(i + 1)));
    }
    return out;
}

size_t expectedLength(const std::vector<Char> &t)
{
    switch (t[0].value) {
    case 0x10: return 6;
    case 0x68: return t.size() > 1 ? size_t(t[1].value) + 6 : 1000;
    case 0xA2: return 14;
    case 0xDC: return 3;   // the token: SD4 DA SA
    default: return 1;
    }
}

bool eventMatches(const uint8_t *s, const std::vector<Char> &t)
{
    const uint8_t sdMask = s[2];
    if ((t[0].value & sdMask) != (s[1] & sdMask))
        return false;
    static const int sd1[] = {1, 2, 3}, sd2[] = {4, 5, 6, 7, 8}, sd4[] = {1, 2};
    const int *pos = nullptr;
    int npos = 0;
    size_t duFrom = 0, duTo = 0;
    switch (t[0].value) {
    case 0x10: pos = sd1; npos = 3; break;
    case 0x68: pos = sd2; npos = 5; duFrom = 9; duTo = t.size() >= 11 ? t.size() - 2 : 9; break;
    case 0xA2: pos = sd1; npos = 3; duFrom = 4; duTo = std::min<size_t>(12, t.size()); break;
    case 0xDC: pos = sd4; npos = 2; break;
    default: break;
    }
    const int headers = std::min(int(s[3] & 7), npos);
    for (int k = 0; k < headers; ++k) {
        const uint8_t m = s[9 + k];
        if (!m)
            continue;
        if (size_t(pos[k]) >= t.size() || (t[size_t(pos[k])].value & m) != (s[4 + k] & m))
            return false;
    }
    const int count = s[15] & 0x0F;
    if (count == 0)
        return true;
    const bool fixed = (s[15] & 0x80) != 0;
    auto matchAt = [&](size_t first) {
        for (int i = 0; i < count && i < 8; ++i) {
            const uint8_t m = s[24 + i];
            if (!m)
                continue;
            const size_t p = first + size_t(i);
            if (p >= duTo || (t[p].value & m) != (s[16 + i] & m))
                return false;
        }
        return true;
    };
    if (fixed)
        return matchAt(duFrom + s[14]);
    for (size_t first = duFrom; first < duTo; ++first)
        if (matchAt(first))
            return true;
    return false;
}

} // namespace

bool findProfibusTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t,
                         uint64_t rate, ProtoTrigHit *hit)
{
    const int channel = maskChannel(t.data());
    const uint32_t bitTime = uint32_t(t[109] | t[110] << 8) & 0x7FFF;
    if (channel < 0 || frames.empty() || bitTime < 2 || rate == 0)
        return false;
    const uint8_t p4 = t[113], p5 = t[114];
    const std::vector<Char> chars = decodeLine(frames, channel, (p5 & 0x80) != 0, (p5 & 0x40) != 0, double(bitTime));
    ClauseProgram program(t.data() + 20, timingClockOf(rate));
    const bool programOn = program.canFire();
    const double psPerTick = 1e12 / double(rate);
    auto fire = [&](size_t frame, ProtoTrigCause cause, int detail) {
        hit->offset = frames[frame].offset;
        hit->tick = frames[frame].tick;
        hit->cause = cause;
        hit->detail = detail;
        return true;
    };
    const uint64_t gap = uint64_t(2 * 11 * bitTime);
    std::vector<Char> tg;
    for (size_t i = 0; i < chars.size(); ++i) {
        const Char &c = chars[i];
        if (!tg.empty() && c.startTick > tg.back().decideTick + gap)
            tg.clear();
        // Telegrams that began before the pre-trigger part was full are
        // followed (to find where the next one starts) but not judged.
        const bool watched = (tg.empty() ? c.startTick : tg[0].startTick) >= fromTick;
        if (tg.empty() && watched && (p4 & 0x40))
            return fire(c.startFrame, ProtoTrigCause::Simple, 0x40);
        tg.push_back(c);
        if (!watched) {
            if (tg.size() >= expectedLength(tg))
                tg.clear();
            continue;
        }
        const size_t k = tg.size() - 1;
        if ((p5 & 0x20) && c.parityError)
            return fire(c.lastFrame, ProtoTrigCause::Simple, 0x120);
        const uint8_t sd = tg[0].value;
        const bool known = sd == 0x10 || sd == 0x68 || sd == 0xA2 || sd == 0xDC || sd == 0xE5;
        if ((p5 & 0x08) && ((k == 0 && !known) || (sd == 0x68 && k == 3 && c.value != 0x68)))
            return fire(c.lastFrame, ProtoTrigCause::Simple, 0x108);
        if ((p5 & 0x02) && sd == 0x68 && k == 2 && c.value != tg[1].value)
            return fire(c.lastFrame, ProtoTrigCause::Simple, 0x102);
        if ((p5 & 0x01) && ((sd == 0x10 || sd == 0xA2 || sd == 0xDC) && k == 2 && (c.value & 0x7F) == 0x7F))
            return fire(c.lastFrame, ProtoTrigCause::Simple, 0x101);
        const size_t want = expectedLength(tg);
        if (tg.size() < want)
            continue;
        // The telegram is complete.
        if ((p5 & 0x10) && sd != 0xE5 && sd != 0xDC && tg.size() >= 3) {
            const size_t from = sd == 0x68 ? 4 : 1;
            unsigned sum = 0;
            for (size_t j = from; j + 2 < tg.size(); ++j)
                sum += tg[j].value;
            if (uint8_t(sum) != tg[tg.size() - 2].value)
                return fire(tg[tg.size() - 2].lastFrame, ProtoTrigCause::Simple, 0x110);
        }
        if ((p5 & 0x04) && want > 1 && sd != 0xDC && c.value != 0x16)
            return fire(c.lastFrame, ProtoTrigCause::Simple, 0x104);
        if (p4 & 0x20)
            return fire(c.lastFrame, ProtoTrigCause::Simple, 0x20);
        uint8_t matches = 0;
        for (int n = 0; n < 8; ++n) {
            const uint8_t *s = t.data() + 115 + 32 * n;
            if (eventMatches(s, tg))
                matches |= uint8_t(1u << n);
        }
        if (matches && programOn &&
            program.onEvents(matches & program.eventsUsed(), uint64_t(double(c.decideTick) * psPerTick)))
            return fire(c.lastFrame, ProtoTrigCause::Program, matches);
        tg.clear();
    }
    return false;
}

} // namespace simla
