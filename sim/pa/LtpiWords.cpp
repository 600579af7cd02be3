/*
 * Builds 16-byte frames closed by a CRC, and merges timed symbols of two lanes into one stream of
 * 32-bit words. The frame helpers go through LtpiFrame, so padding and CRC placement are decided
 * in one place. LtpiWordWriter queues the symbols that frame and symbol give it; take drains them
 * in time order and carries its clock in m_tick from one call to the next.
 */
#include "sim/pa/LtpiWords.h"

#include <algorithm>

namespace simpa {

uint8_t LtpiCrc8(const uint8_t *bytes, int n, bool reflected)
{
    uint8_t crc = 0;
    for (int i = 0; i < n; ++i) {
        if (!reflected) {
            crc ^= bytes[i];
            for (int b = 0; b < 8; ++b)
                crc = uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        } else {
            crc ^= bytes[i];
            // 0xE0 is 0x07 with its bits mirrored, so this branch shifts right and tests bit 0.
            // The single byte 0x80 gives 0xE0 here, as 0x01 gives 0x07 in the other branch.
            for (int b = 0; b < 8; ++b)
                crc = uint8_t((crc & 1) ? (crc >> 1) ^ 0xE0 : crc >> 1);
        }
    }
    return crc;
}

std::vector<uint8_t> LtpiFrame(uint8_t comma, uint8_t subtype, const std::vector<uint8_t> &body, bool reflected)
{
    std::vector<uint8_t> f(16, 0);
    f[0] = comma;
    f[1] = subtype;
    // Body bytes past the thirteenth are dropped, which leaves f[15] free for the CRC.
    for (size_t i = 0; i < body.size() && i < 13; ++i)
        f[2 + i] = body[i];
    f[15] = LtpiCrc8(f.data() + 1, 14, reflected);
    return f;
}

std::vector<uint8_t> LtpiDefaultIoFrame(const LtpiDefaultIo &io, bool reflected)
{
    return LtpiFrame(kLtpiK287, 0,
                     {io.frameCounter, uint8_t(io.ll), uint8_t(io.ll >> 8), uint8_t(io.nl), uint8_t(io.nl >> 8), io.uart,
                      io.i2c[0], io.i2c[1], io.i2c[2], io.oem[0], io.oem[1], io.oem[2], io.oem[3]},
                     reflected);
}

std::vector<uint8_t> LtpiDataFrame(uint8_t command, uint8_t tag, uint32_t address, uint8_t byte10, uint32_t data,
                                   uint16_t ll, bool reflected)
{
    // address and data go high byte first but ll low byte first: address 0x12345678 puts 0x12 in
    // frame byte 6 and 0x78 in byte 9.
    return LtpiFrame(kLtpiK287, 1,
                     {uint8_t(ll), uint8_t(ll >> 8), tag, command, uint8_t(address >> 24), uint8_t(address >> 16),
                      uint8_t(address >> 8), uint8_t(address), byte10, uint8_t(data >> 24), uint8_t(data >> 16),
                      uint8_t(data >> 8), uint8_t(data)},
                     reflected);
}

void LtpiWordWriter::symbol(int lane, uint64_t t, const LtpiSymbol &s)
{
    if (m_sorted && m_next < m_symbols.size() && t < m_symbols.back().t)
        m_sorted = false;
    m_symbols.push_back({t, lane & 1, s});
}

void LtpiWordWriter::frame(int lane, uint64_t t, uint64_t period, const std::vector<uint8_t> &bytes, int errorByte,
                           bool symbolError, bool disparityError, bool trigger)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        LtpiSymbol s;
        s.byte = bytes[i];
        s.k = i == 0;
        if (int(i) == errorByte) {
            s.symbolError = symbolError;
            s.disparityError = disparityError;
        }
        s.trigger = trigger && i + 1 == bytes.size();
        symbol(lane, t + i * period, s);
    }
}

void LtpiWordWriter::take(uint64_t until, std::vector<uint32_t> &out)
{
    auto tickOf = [&](uint64_t ps) {
        // Whole microseconds and the rest are scaled apart because ps * m_rate would overflow 64
        // bits after about 1.8 ms at 10 GHz. 1000250 ps gives 10000 + 2 ticks.
        return (ps / 1000000ull) * m_rate / 1000000ull + (ps % 1000000ull) * m_rate / 1000000000000ull;
    };
    auto advance = [&](uint64_t ps) {
        // A time behind the clock is clamped to m_tick, so the unsigned delta can't wrap; such a
        // symbol's word follows without a time word.
        const uint64_t tick = std::max<uint64_t>(tickOf(ps), m_tick);
        uint64_t delta = tick - m_tick;
        while (delta > 0) {
            const uint32_t part = uint32_t(std::min<uint64_t>(delta, 0x1FFFFFFFu));
            out.push_back(LtpiTimeWord(part));
            delta -= part;
        }
        m_tick = tick;
    };
    if (!m_sorted) {
        std::stable_sort(m_symbols.begin() + long(m_next), m_symbols.end(),
                         [](const Timed &a, const Timed &b) { return a.t < b.t; });
        m_sorted = true;
    }
    // Symbols of the same time share a word (a later one of a lane replaces
    // an earlier one).
    while (m_next < m_symbols.size() && m_symbols[m_next].t < until) {
        const uint64_t t = m_symbols[m_next].t;
        bool has[2] = {false, false};
        LtpiSymbol s[2];
        for (; m_next < m_symbols.size() && m_symbols[m_next].t == t; ++m_next) {
            has[m_symbols[m_next].lane] = true;
            s[m_symbols[m_next].lane] = m_symbols[m_next].s;
        }
        advance(t);
        out.push_back(LtpiEventWord(has[0] ? &s[0] : nullptr, s[1]));
    }
    // Taken symbols are erased only once there are more than 65536 of them and they fill over half
    // the vector, which keeps the cost of moving the rest small per symbol.
    if (m_next > 65536 && m_next * 2 > m_symbols.size()) {
        m_symbols.erase(m_symbols.begin(), m_symbols.begin() + long(m_next));
        m_next = 0;
    }
    // ~0 stands for no end; advancing to it would append a huge run of time words.
    if (until != ~0ull)
        advance(until);
}

std::vector<uint32_t> LtpiWordWriter::words(uint64_t until)
{
    std::vector<uint32_t> out;
    take(until, out);
    return out;
}

} // namespace simpa
