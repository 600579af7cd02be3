/*
 * Collects timed level changes on numbered channels and turns them into a VCD text, with renderers
 * that draw UART characters, SPI transfers and CAN frames as such changes. The renderers only
 * append through set(), so several buses can share one trace in any call order; sorting waits
 * until toVcd(). Times are picoseconds throughout, and each renderer returns the time at which its
 * drawing ends, from which the next one can start.
 */
#include "sim/pa/LaRender.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace simpa {

LaTrace::LaTrace(int channels, uint32_t idleLevels) : m_channels(std::max(1, std::min(channels, 64))), m_idle(idleLevels) {}

void LaTrace::set(uint64_t timePs, int channel, bool level)
{
    // Changes for a channel outside the trace are dropped silently, so a negative channel leaves
    // that line out.
    if (channel >= 0 && channel < m_channels)
        m_changes.push_back({timePs, channel, level, m_changes.size()});
}

std::string LaTrace::toVcd(uint64_t unitPs) const
{
    unitPs = std::max<uint64_t>(unitPs, 1);
    std::vector<Change> sorted = m_changes;
    // The sort must be stable: of two changes to a channel at the same time, the one set later has
    // to win.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Change &a, const Change &b) { return a.timePs < b.timePs; });
    // One printable character per channel: the limit of 64 channels ends at '`' (33 + 63 = 96).
    auto id = [](int ch) { return std::string(1, char('!' + ch)); };
    std::string out = "$timescale " + std::to_string(unitPs) + " ps $end\n$scope module demo $end\n";
    for (int ch = 0; ch < m_channels; ++ch)
        out += "$var wire 1 " + id(ch) + " ch" + std::to_string(ch) + " $end\n";
    out += "$upscope $end\n$enddefinitions $end\n#0\n";
    std::vector<int> level(static_cast<size_t>(m_channels), 0);
    for (int ch = 0; ch < m_channels; ++ch) {
        level[size_t(ch)] = (m_idle >> ch) & 1;
        out += std::to_string(level[size_t(ch)]) + id(ch) + "\n";
    }
    uint64_t written = 0;
    for (size_t i = 0; i < sorted.size();) {
        const uint64_t unit = sorted[i].timePs / unitPs;
        // Changes within one unit: the last one of each channel counts.
        std::vector<int> next = level;
        // With a unit of 1000 ps, changes at 1200 and 1900 both fall into unit 1, so a pulse
        // between them disappears.
        for (; i < sorted.size() && sorted[i].timePs / unitPs == unit; ++i)
            next[size_t(sorted[i].channel)] = sorted[i].level ? 1 : 0;
        std::string changes;
        for (int ch = 0; ch < m_channels; ++ch)
            if (next[size_t(ch)] != level[size_t(ch)])
                changes += std::to_string(next[size_t(ch)]) + id(ch) + "\n";
        level = next;
        if (changes.empty())
            continue;
        if (unit != written || unit == 0)
            out += "#" + std::to_string(unit) + "\n";
        written = unit;
        out += changes;
    }
    // A closing timestamp 100 units on gives the last levels a visible length.
    out += "#" + std::to_string(written + 100) + "\n";
    return out;
}

bool LaTrace::writeVcd(const std::string &path, uint64_t unitPs) const
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        return false;
    const std::string text = toVcd(unitPs);
    f.write(text.data(), std::streamsize(text.size()));
    return bool(f);
}

uint64_t RenderUartChar(LaTrace &t, int channel, uint64_t startPs, uint32_t baud, uint16_t value, int dataBits,
                        int parity)
{
    // The division truncates: 115200 baud gives 8680555 ps per bit.
    const uint64_t bitPs = 1000000000000ull / std::max<uint32_t>(baud, 1);
    uint64_t at = startPs;
    t.set(at, channel, false);
    at += bitPs;
    int ones = 0;
    for (int i = 0; i < dataBits; ++i) {
        const bool b = (value >> i) & 1;
        ones += b ? 1 : 0;
        t.set(at, channel, b);
        at += bitPs;
    }
    if (parity) {
        // Parity 1 is odd, any other nonzero value even. 0x41 has two ones, so odd parity sends a
        // 1.
        t.set(at, channel, parity == 1 ? (ones % 2 == 0) : (ones % 2 == 1));
        at += bitPs;
    }
    t.set(at, channel, true);
    return at + bitPs;
}

uint64_t RenderSpiTransfer(LaTrace &t, int clk, int mosi, int miso, int cs, uint64_t startPs, uint64_t bitPs, int mode,
                           const std::vector<uint8_t> &mosiBytes, const std::vector<uint8_t> &misoBytes)
{
    const bool cpol = (mode >> 1) & 1, cpha = mode & 1;
    const uint64_t h = bitPs / 2;
    t.set(startPs, clk, cpol);
    t.set(startPs, cs, false);
    uint64_t at = startPs + h;
    // The shorter vector sets the length; surplus bytes of the other are not sent.
    const size_t n = std::min(mosiBytes.size(), misoBytes.size());
    for (size_t byte = 0; byte < n; ++byte) {
        for (int i = 7; i >= 0; --i) {
            const bool o = (mosiBytes[byte] >> i) & 1, s = (misoBytes[byte] >> i) & 1;
            if (!cpha) {
                // Data set half a bit before the leading edge, sampled on it.
                t.set(at, mosi, o);
                t.set(at, miso, s);
                t.set(at + h, clk, !cpol);
                t.set(at + 2 * h, clk, cpol);
            } else {
                // Data set on the leading edge, sampled on the trailing one.
                t.set(at + h, clk, !cpol);
                t.set(at + h, mosi, o);
                t.set(at + h, miso, s);
                t.set(at + 2 * h, clk, cpol);
            }
            at += bitPs;
        }
    }
    // Chip select rises half a bit after the last trailing edge. One byte at 1000 ps per bit from
    // time 0 ends at 9000.
    const uint64_t end = at + h;
    t.set(end, cs, true);
    return end;
}

uint64_t RenderCanFrame(LaTrace &t, int channel, uint64_t startPs, uint64_t bitPs, const CANFrame &f)
{
    std::vector<uint8_t> bits = CANFrameBits(f, true);
    for (int i = 14; i >= 0; --i)
        bits.push_back(uint8_t((f.crc >> i) & 1));
    // Stuff from start of frame through the CRC sequence.
    std::vector<uint8_t> wire;
    int run = 0;
    // 2 equals no bit value, so the first bit starts a run of 1.
    uint8_t last = 2;
    for (uint8_t b : bits) {
        wire.push_back(b);
        run = (b == last) ? run + 1 : 1;
        last = b;
        if (run == 5) {
            wire.push_back(uint8_t(!b));
            last = uint8_t(!b);
            // The stuff bit opens the next run: after 00000 and its stuffed 1, four more ones
            // already force a stuffed 0.
            run = 1;
        }
    }
    // From here on nothing is stuffed, otherwise the seven ones of the end of frame would be
    // broken up.
    wire.push_back(1);   // CRC delimiter
    wire.push_back(0);   // acknowledge slot, driven by a receiver
    wire.push_back(1);   // acknowledge delimiter
    for (int i = 0; i < 7; ++i)
        wire.push_back(1);   // end of frame
    uint64_t at = startPs;
    for (uint8_t b : wire) {
        t.set(at, channel, b != 0);
        at += bitPs;
    }
    // Intermission.
    return at + 3 * bitPs;
}

} // namespace simpa
