// The demonstration instrument's I2S trigger (work mode 113, 50-byte
// buffers): watches the SCK, WS and SD channels of the capture.
//
// The buffer as this instrument reads it: the channel masks at 0, 2, 4;
// byte 20 bit 5 the timing check, bit 7 the sample trigger; byte 23 the
// data bits - 1; bytes 24..29 the limit codes of hold, setup, SCK period
// max, period min, high-duty min and low-duty min (limit = (code + 1) x 5
// ns, 0xFF: not checked); byte 30 bits 4-5 the channels (0 left, 2 both, 3
// right); u16 31 the frames - 1 a condition must last; byte 33 the
// comparison (0 =, 1 !=, 2 <=, 3 >=, 4 in range or mute, 5 not in range or
// clip); i32 limits and u32 masks at 34 (A), 38, 42 (B), 46.
//
// Timing: every SCK period (rising edge to rising edge) is checked against
// the period limits and its high and low phases against theirs; the first
// violation after the pre-trigger part fires on the edge that ends it.
// Setup and hold are not checked by this instrument. Samples: words are
// read I2S-style (data on rising SCK edges, MSB first; a word ends where
// word select changed, the bit at that edge being its last; word select
// low is the left word), left-aligned to 32 bits as signed numbers. Data
// match compares with the masks (= and !=) or the limits (the others);
// mute holds while a sample lies within A..B, clipping while it lies at or
// beyond them; both need the frame count. The level-crossing and glitch
// methods (edge kinds 1..3) fire nothing here. The trigger frame is the
// SCK edge that ends the word.

#include "sim/la/LaTrigEval.h"
#include "sim/la/ProtocolTrigEval.h"

namespace simla {

namespace {

int32_t le32(const uint8_t *p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

bool fire(const std::vector<FrameEdge> &frames, const ChannelLevels &sck, size_t change, ProtoTrigHit *hit, int detail)
{
    const FrameEdge &f = frames[sck.changeFrames()[change]];
    hit->offset = f.offset;
    hit->tick = f.tick;
    hit->cause = ProtoTrigCause::Simple;
    hit->detail = detail;
    return true;
}

} // namespace

bool findI2STrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t,
                    uint64_t rate, ProtoTrigHit *hit)
{
    const uint8_t *b = t.data();
    const int sckCh = maskChannel(b), wsCh = maskChannel(b + 2), sdCh = maskChannel(b + 4);
    if (sckCh < 0 || wsCh < 0 || sdCh < 0 || frames.empty() || rate == 0)
        return false;
    const double nsPerTick = 1e9 / double(rate);
    const ChannelLevels sck(frames, sckCh), ws(frames, wsCh), sd(frames, sdCh);
    const std::vector<uint64_t> &ticks = sck.changeTicks();
    auto rising = [&](size_t i) { return sck.levelAt(ticks[i]); };

    if (b[20] & 0x20) {
        auto limit = [&](int at) { return b[at] == 0xFF ? -1.0 : (double(b[at]) + 1.0) * 5.0; };
        const double pmax = limit(26), pmin = limit(27), hmin = limit(28), lmin = limit(29);
        long lastRise = -1, lastFall = -1;
        for (size_t i = 0; i < ticks.size(); ++i) {
            if (rising(i)) {
                if (lastRise >= 0 && ticks[size_t(lastRise)] >= fromTick) {
                    const double period = double(ticks[i] - ticks[size_t(lastRise)]) * nsPerTick;
                    if ((pmin > 0 && period < pmin) || (pmax > 0 && period > pmax))
                        return fire(frames, sck, i, hit, 1);
                }
                if (lastFall >= 0 && ticks[size_t(lastFall)] >= fromTick && lmin > 0 &&
                    double(ticks[i] - ticks[size_t(lastFall)]) * nsPerTick < lmin)
                    return fire(frames, sck, i, hit, 2);
                lastRise = long(i);
            } else {
                if (lastRise >= 0 && ticks[size_t(lastRise)] >= fromTick && hmin > 0 &&
                    double(ticks[i] - ticks[size_t(lastRise)]) * nsPerTick < hmin)
                    return fire(frames, sck, i, hit, 2);
                lastFall = long(i);
            }
        }
        return false;
    }
    if (!(b[20] & 0x80) || (b[30] & 3) != 0)
        return false;

    const int bits = (b[23] & 31) + 1;
    const int select = (b[30] >> 4) & 3;
    const int frameCount = int(uint32_t(b[31]) | uint32_t(b[32]) << 8) + 1;
    const int code = b[33] & 7;
    const int32_t A = le32(b + 34), MA = le32(b + 38), B = le32(b + 42);
    uint32_t acc = 0;
    int n = 0;
    bool oldWs = true, started = false;
    int run = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        if (!rising(i))
            continue;
        const bool w = ws.levelAt(ticks[i]);
        acc = acc << 1 | (sd.levelAt(ticks[i]) ? 1u : 0u);
        ++n;
        if (w == oldWs)
            continue;
        const bool left = !oldWs;
        oldWs = w;
        if (!started) {
            started = true;
            acc = 0;
            n = 0;
            continue;
        }
        const int used = n < bits ? n : bits;
        const uint32_t word = used >= 32 ? acc : (acc >> (n - used)) & ((1u << used) - 1);
        const int32_t x = int32_t(used >= 32 ? word : word << (32 - used));
        acc = 0;
        n = 0;
        const bool chosen = select == 2 || (select == 0 && left) || (select == 3 && !left);
        if (!chosen || ticks[i] < fromTick)
            continue;
        bool holds = false;
        switch (code) {
        case 0: holds = ((x ^ A) & MA) == 0; break;
        case 1: holds = ((x ^ A) & MA) != 0; break;
        case 2: holds = x <= A; break;
        case 3: holds = x >= A; break;
        case 4: holds = x >= A && x <= B; break;
        case 5: holds = x <= A || x >= B; break;
        default: break;
        }
        run = holds ? run + 1 : 0;
        if (run >= frameCount)
            return fire(frames, sck, i, hit, 4);
    }
    return false;
}

} // namespace simla
