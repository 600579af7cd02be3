#pragma once
// The demonstration instrument's DisplayPort AUX firmware words and the
// traffic of its demonstration sink: a repeating script of AUX transactions
// (1 Mbit/s Manchester-II, SYNC before each), AUX_PHY_WAKE pulses and HPD
// edges. Registered under protocol id 126; tests may make a source directly
// and read the script it plays.
//
// Event word: bits 0-7 the byte, 8 end of a transaction, 9 its start (after
// SYNC), 10 a valid byte, 12 AUX_PHY_WAKE, 13 HPD edge, 14 HPD level after
// it, 15-27 line levels: the captured lines at their channel bits (channels
// 0..12 on word bits 15..27), the DP AUX port's line on the last of them
// (channel 12). The AUX level a word carries is the line's level at the
// word: low after SYNC-END and after STOP, the level of the byte's last bit
// after a byte; HPD is high except during its low pulses.
//
// One cycle of the script (kDpAuxCyclePs): the receiver capability reads
// (00000h with DETAILED_CAP_INFO, 00080h..0008Fh, 00005h without it,
// 00080h again), 00108h read and the write of 2 that switches to 128b/132b,
// a margining sequence at 02308h/0230Ch, the EDID over I2C-over-AUX
// (segment pointer 30h, the offset written to 50h, 16-byte MOT reads, with
// an AUX DEFER, an I2C DEFER and an I2C NACK from address 37h), the MST
// sideband messages (DOWN_REQ REMOTE_DPCD_READ and LINK_ADDRESS with their
// DOWN_REPs, the LINK_ADDRESS reply in two chunks; UP_REQ
// CONNECTION_STATUS_NOTIFY in three 16-byte reads, UP_REP written back; one
// UP_REQ with a bad header CRC and one UP_REP with a bad data CRC), an
// AUX_PHY_WAKE pair, HPD low pulses of 300 us, 3 ms and 20 ms (an unplug)
// and a lone request. Replies follow their requests within 400 us.

#include "sim/core/SimGenerators.h"
#include "sim/pa/DpAuxEdid.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simpa {

constexpr uint64_t kDpAuxBitPs = 1000000;                    // 1 Mbit/s
constexpr uint64_t kDpAuxCyclePs = 200ull * 1000000000ull;   // 200 ms

enum DpAuxWordBit : uint32_t {
    DpAuxEnd = 1u << 8,
    DpAuxStart = 1u << 9,
    DpAuxValid = 1u << 10,
    DpAuxWake = 1u << 12,
    DpAuxHpdEdge = 1u << 13,
    DpAuxHpdHigh = 1u << 14,
};

inline uint32_t DpAuxEventWord(uint32_t bits, uint8_t byte = 0, uint32_t levels = 0x3)
{
    return 0x80000000u | bits | byte | ((levels & 0x1FFF) << 15);
}

// One item of the script.
struct DpAuxItem {
    enum Kind { Request, Reply, Wake, HpdLow, HpdHigh };
    Kind kind = Request;
    uint64_t startPs = 0;        // the transaction's start word (after SYNC), the pulse or the edge
    uint64_t endPs = 0;          // the end word of a transaction
    std::vector<uint8_t> bytes;  // a transaction's bytes
};

// The script of one cycle starting at `cyclePs`, in time order; `seed` varies
// data bytes (margins, identifiers), never the shape.
std::vector<DpAuxItem> DpAuxScript(uint64_t cyclePs, uint64_t seed);
// The event words of an item (time, word), in time order, with the AUX and
// HPD levels on the given line-level bits (-1: not among the 13 lines).
std::vector<std::pair<uint64_t, uint32_t>> DpAuxItemWords(const DpAuxItem &item, int auxBit = 0, int hpdBit = 1);
// The line-level bits of AUX and HPD for the firmware block the source was
// sent (u16 at 0 the AUX channel mask, 0x8000 the DP AUX port; u16 at 2 the
// HPD channel mask): the channel numbers, the port's line as 12, -1 for a
// channel above 12 or a missing mask.
void DpAuxLineBits(const std::vector<uint8_t> &param, bool port, int *auxBit, int *hpdBit);

// The sideband checks as the demonstration sink computes them.
uint8_t DpAuxSidebandCrc4(const uint8_t *header, int length);   // the header's last nibble
uint8_t DpAuxSidebandCrc8(const uint8_t *body, int length);     // over the body bytes before the CRC byte

std::unique_ptr<sim::PaWordSource> makeDpAuxWordSource(const sim::PaStreamConfig &config);

} // namespace simpa
