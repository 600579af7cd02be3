#pragma once
// The demonstration instrument's LTPI firmware words and the link its
// demonstration probe watches. Registered under protocol id 0x0110060E;
// tests may make a source directly, build frames with the helpers and turn
// timed symbols into words with LtpiWordWriter.
//
// Event word, one symbol of each lane received at the same time: lane 1 in
// bits 31 (present, always set), 30 (symbol error), 29 (disparity error), 24
// (K symbol) and 23-16 (byte); lane 0 in bits 15, 14, 13, 8 and 7-0. Every
// word with bit 31 set is an event word; the time words have bits 31-30 =
// 01 (LtpiTimeWord). Bit 28 (the event flag) marks the word the instrument's trigger
// fired on: the last symbol of the first frame that matches the trigger of
// the parameter block (a CRC, symbol or disparity error as armed by bits
// 7, 6 and 5 of trigger setting byte 0, or the frame pattern on its lane:
// the first n bytes under their masks, n = header byte 3 bits 0-3, 0 for 16).
// Time words count 100 ps ticks (the 10 GHz sample rate).
//
// The firmware parameter block the driver receives (592 bytes, the packing
// of la/trigger/FwTrigBuffer.h for kind 52): bytes 8-11 the probe channels,
// the 16 protocol bytes from 109 (byte 2, bits 2-3: latch mode 0 SDR, 1 DDR,
// 2 automatic), the trigger setting bytes from 125, the pattern from 128.

#include "sim/core/SimGenerators.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simpa {

constexpr int32_t kLtpiProtocolId = 0x0110060E;
constexpr uint64_t kLtpiSampleRate = 10000000000ull;
constexpr uint64_t kLtpiSdrBytePs = 100000;   // 100 MHz SDR: 100 ns per byte and lane

enum : uint8_t { kLtpiK285 = 0xBC, kLtpiK286 = 0xDC, kLtpiK287 = 0xFC };

struct LtpiSymbol {
    uint8_t byte = 0;
    bool k = false;
    bool symbolError = false;
    bool disparityError = false;
    bool trigger = false;   // the instrument's trigger fired on this symbol
};

inline uint32_t LtpiEventWord(const LtpiSymbol *lane0, const LtpiSymbol &lane1)
{
    uint32_t w = 0x80000000u | (uint32_t(lane1.byte) << 16) | (lane1.k ? 1u << 24 : 0) |
                 (lane1.symbolError ? 1u << 30 : 0) | (lane1.disparityError ? 1u << 29 : 0) |
                 ((lane1.trigger || (lane0 && lane0->trigger)) ? 1u << 28 : 0);
    if (lane0)
        w |= 0x8000u | lane0->byte | (lane0->k ? 1u << 8 : 0) | (lane0->symbolError ? 1u << 14 : 0) |
             (lane0->disparityError ? 1u << 13 : 0);
    return w;
}

// A time word of the LTPI stream: `ticks` (29 bits) since the last one, bit
// 29 when data was lost before it.
inline uint32_t LtpiTimeWord(uint32_t ticks, bool dataLost = false)
{
    return 0x40000000u | (ticks & 0x1FFFFFFFu) | (dataLost ? 0x20000000u : 0u);
}

// CRC-8 over frame bytes 1..14, polynomial 07h, initial 0, no final XOR;
// `reflected`: input and output reflected. Computed bit by bit.
uint8_t LtpiCrc8(const uint8_t *bytes, int n, bool reflected);

// A 16-byte frame: the comma, the subtype, bytes 2..14 (missing ones 0) and the CRC.
std::vector<uint8_t> LtpiFrame(uint8_t comma, uint8_t subtype, const std::vector<uint8_t> &body, bool reflected = false);
// A Default I/O frame.
struct LtpiDefaultIo {
    uint8_t frameCounter = 0;
    uint16_t ll = 0, nl = 0;
    uint8_t uart = 0x77;        // UART 0 in bits 0-3, UART 1 in 4-7 (idle high, flow low)
    uint8_t i2c[3] = {0, 0, 0};  // channels 0/1, 2/3, 4/5
    uint8_t oem[4] = {0, 0, 0, 0};
};
std::vector<uint8_t> LtpiDefaultIoFrame(const LtpiDefaultIo &io, bool reflected = false);
// A Default Data frame: command, tag, address, byte enables / status, data.
std::vector<uint8_t> LtpiDataFrame(uint8_t command, uint8_t tag, uint32_t address, uint8_t byte10, uint32_t data,
                                   uint16_t ll = 0, bool reflected = false);

// Timed symbols of both lanes into event words (with the time words before
// them). Symbols of the two lanes at the same time share a word; a lane-0
// symbol alone gets a lane-1 filler (data byte 0), so lane 1's frames are
// placed on times lane 0 uses too.
class LtpiWordWriter {
public:
    explicit LtpiWordWriter(uint64_t sampleRate = kLtpiSampleRate) : m_rate(sampleRate) {}
    void symbol(int lane, uint64_t t, const LtpiSymbol &s);
    // The frame's bytes (16 or fewer), one every `periodPs` from t; the
    // errors mark byte `errorByte` (-1 none); `trigger` flags its last byte.
    void frame(int lane, uint64_t t, uint64_t periodPs, const std::vector<uint8_t> &bytes, int errorByte = -1,
               bool symbolError = false, bool disparityError = false, bool trigger = false);
    // The words up to time `until` (exclusive) and the time words that bring
    // the clock there; the symbols are taken.
    void take(uint64_t until, std::vector<uint32_t> &out);
    std::vector<uint32_t> words(uint64_t until = ~0ull);
    bool empty() const { return m_next >= m_symbols.size(); }

private:
    struct Timed {
        uint64_t t;
        int lane;
        LtpiSymbol s;
    };
    uint64_t m_rate;
    uint64_t m_tick = 0;
    // Symbols not yet taken; sorted by time (in the order they were given at
    // equal times) from m_next on when m_sorted.
    std::vector<Timed> m_symbols;
    size_t m_next = 0;
    bool m_sorted = true;
};

// The demonstration link's traffic repeats in cycles: each trains the link
// (odd cycles: Tx falls back from Accept to Link Detect and both retrain;
// every cycle after the first begins with Link Detect while Operational),
// then carries Operational traffic: Default I/O frames with LL GPIO changes,
// NL GPIO slices (20 NL GPIOs on even cycles, 16 on odd ones; one frame
// counter jump on Tx), UART0 "OK" on Tx, a 44-character text on Rx UART1, a
// framing error on Tx UART1, I2C writes, reads and a NACK on channels 0 and
// 2; Default Data frames: a read answered 2.5 us later, a retried write, an
// orphan completion, an address mismatch, a run of 29 Data frames; seven bad
// frames on Rx, a symbol (Tx) and a disparity (Rx) error, a Tx frame stalled
// after byte 9; then 2 ms of silence. The seed picks the run: bit 1 the
// reflected CRC, bit 2 the DDR latch (also the block's latch mode 1), bit 3
// 115200 baud with Default I/O frames 4 us apart (else 9600, back to back).
// An armed trigger in the block flags its frame once per capture.
std::unique_ptr<sim::PaWordSource> makeLtpiWordSource(const sim::PaStreamConfig &config);
// The end of the first `cycles` cycles of a source made with `config`.
uint64_t LtpiDemoCycleEnd(const sim::PaStreamConfig &config, int cycles);

} // namespace simpa
