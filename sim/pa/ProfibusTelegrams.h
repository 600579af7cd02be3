#pragma once
// The demonstration board's PROFIBUS DP traffic: a master (address 2) and
// two slaves (3 and 4) on an RS-485 line, 8E1 characters (start bit, eight
// data bits LSB first, even parity, stop bit; idle high). One bus cycle of
// nine telegrams, each followed by 33 idle bit times:
//   0  SD1 10 03 02 49 FCS 16        Request FDL Status to slave 3
//   1  SD1 10 02 03 00 FCS 16        slave 3 acknowledges
//   2  SD2 68 LE LE 68 83 82 5D 3C 3E DU.. FCS 16   data exchange to slave 3
//   3  SD2 68 LE LE 68 82 83 08 3C 3E DU.. FCS 16   slave 3 answers with data
//   4  SD3 A2 04 02 6C DU x 8 FCS 16 request with eight data units to slave 4
//   5  SC  E5                        slave 4's short acknowledgement
//   6  SD1 10 04 02 4D FCS 16        SRD high to slave 4
//   7  SD1 10 02 04 08 FCS 16        slave 4 answers
//   8  SD4 DC 05 02                  the token to master 5 (no end delimiter)
// The data units (2 to 6 bytes in SD2, 8 in SD3) depend on (seed, cycle).
// FCS is the sum of the bytes from DA through the last data unit, modulo
// 256. In cycles 1, 9, 17, ... telegram 0 carries a wrong FCS (the
// instrument reports error code 2, "FCS"); in cycles 3, 11, 19, ...
// telegram 2 has LEr = LE + 1 (error code 5, "LE").

#include <cstddef>
#include <cstdint>
#include <vector>

namespace simpa {

constexpr int kProfibusCycleTelegrams = 9;
constexpr int kProfibusGapBits = 33;
constexpr int kProfibusCharBits = 11;

struct ProfibusTelegram {
    uint64_t cycle = 0;
    int place = 0;                 // 0..8 in the cycle
    std::vector<uint8_t> chars;    // the characters on the wire
    int errorCode = 0;             // the instrument's error code (0 none)
    int errorAt = -1;              // the character it is reported with
};

// The sum modulo 256 of bytes [from, to) of a telegram.
uint8_t ProfibusFcs(const std::vector<uint8_t> &chars, size_t from, size_t to);
// Telegram `place` of cycle `cycle`.
ProfibusTelegram ProfibusTelegramOf(uint64_t seed, uint64_t cycle, int place);
// The bit times a cycle lasts.
uint64_t ProfibusCycleBits();
// The start (in bit times from the cycle's start) of telegram `place`.
uint64_t ProfibusTelegramStartBits(int place);

// The instrument's event word (bits 0-7 the character, 8 telegram end, 9
// telegram start, 10 character received, 11-13 error code, 14-27 line levels).
uint32_t ProfibusEventWord(int c, bool received, bool start, bool end, int error, uint32_t levels);

} // namespace simpa
