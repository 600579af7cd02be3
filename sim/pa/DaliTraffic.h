#pragma once
// The demonstration board's DALI bus (1200 bit/s, Manchester coded; at
// another bit time on request, so that a protocol analyzer set to another
// rate reads what the board sends, see DaliWordSource): one
// controller and the control gear at short addresses 1 and 2, in a cycle of
// fixed frames 500 ms long, repeated from 2 ms on (forward frames 40 ms apart):
//
//   FF 05        broadcast RECALL MAX LEVEL
//   A5 00        INITIALISE (special command)
//   B7 05        PROGRAM SHORT ADDRESS 2 (special command)
//   03 A0  -> L  QUERY ACTUAL LEVEL of gear 1, answered with its level L
//   03 99  -> 06 QUERY DEVICE TYPE (LED gear)
//   05 91  -> FF QUERY BALLAST of gear 2
//   83 10        group 1 GO TO SCENE 0
//   02 xx        arc power level of gear 1
//   01 FE 00     24-bit IDENTIFY DEVICE (control device at short address 0)
//   C1 01 05     24-bit INITIALISE (device) 5
//   FF 00        broadcast OFF
//
// In every third cycle the arc power frame arrives with a frame-size error
// on its second byte. The levels follow the seed and the cycle number:
// L = (37 * cycle + seed) mod 254 + 1, the arc power (53 * cycle + 3 * seed) mod 254.
//
// A forward frame is a start bit, 16 or 24 data bits (most significant first)
// and two stop bits; a backward frame a start bit, 8 bits and two stop bits,
// 10 half-bit times after the forward frame's end. Bit values: a 1 is low
// then high in the first and second half on the D+ line (the idle line is
// high); D- is the inverted line.

#include <cstdint>
#include <utility>
#include <vector>

namespace simpa {

constexpr uint32_t kDaliBitRate = 1200;
constexpr uint64_t kDaliBitPs = 833333333;        // 1 / 1200 s, truncated to ps
constexpr uint64_t kDaliHalfBitPs = kDaliBitPs / 2;
constexpr uint64_t kDaliCyclePs = 500000000000ull; // 500 ms
constexpr uint64_t kDaliFirstFramePs = 2000000000; // 2 ms

struct DaliFrame {
    uint64_t startPs = 0;          // the start bit's first half
    std::vector<uint8_t> bytes;
    bool backward = false;
    int errorByte = -1;            // the byte the instrument flags, -1 none
    uint8_t errorCode = 0;
    uint64_t cycle = 0;
    uint64_t bitPs = kDaliBitPs;   // the bit time the frame is sent at
    // The bits of the frame after the start bit (8, 16 or 24).
    int dataBits() const { return int(bytes.size()) * 8; }
    // The end of the last stop bit.
    uint64_t endPs() const { return startPs + uint64_t(1 + dataBits() + 2) * bitPs; }
    // The end of data bit i (0 the first after the start bit).
    uint64_t bitEndPs(int i) const { return startPs + uint64_t(2 + i) * bitPs; }
};

// The frames whose start lies in [fromPs, toPs), in time order, at a bit
// time (frame starts stay as at 1200 bit/s; a backward frame follows its
// query 10 half bits after the query's end).
std::vector<DaliFrame> DaliFrames(uint64_t seed, uint64_t fromPs, uint64_t toPs, uint64_t bitPs = kDaliBitPs);

// The line level (true high) of the D+ line at a time, for the frames given
// (which must include every frame that could cover the time).
bool DaliLineLevel(const std::vector<DaliFrame> &frames, uint64_t ps);

// The D+ line's transitions of a frame: (time, level after it), in order.
std::vector<std::pair<uint64_t, bool>> DaliFrameEdges(const DaliFrame &f);

} // namespace simpa

