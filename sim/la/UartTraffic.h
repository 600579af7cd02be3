#pragma once
// The demonstration board's serial lines for the UART and Modbus triggers
// (work modes 102 and 117): a Tx and an Rx line on the channels the
// trigger names (its first two channel masks; 14 and 15 on the protocol
// port), idle high, at the bit rate the trigger's bit time names (the
// scenario's UART bit rate without a trigger), so that a trigger at its
// defaults reads what the board sends. Per episode (offsets inside it):
//   UART (102): at 0.5 ms a text line on Tx, 8N1 ("T<episode> t=<nn.n>C\r\n");
//     at 4 ms a reply on Rx, 7E1 ("OK <episode>\r\n"). In odd episodes the
//     fourth Tx character has a low stop bit (a framing error); in episodes
//     2, 5, 8, ... the second Rx character a wrong parity bit; in episodes
//     3, 7, 11, ... Tx carries a break at 8 ms (low for 20 bit times).
//   Modbus (117): an RTU request on Tx at 0.5 ms (8E1: address, function 3,
//     register, count 2, CRC-16) and its response on Rx at 2.5 ms (byte
//     count 4, two registers, CRC); an ASCII request on Tx at 5 ms and its
//     response on Rx at 7 ms (7E1, ":" hex digits, LRC, CR LF). With a
//     trigger the frames take its parity and stop bits (RTU 8, ASCII 7 data
//     bits).
// Characters that would not end inside the episode are left out.

#include "sim/core/ScenarioLayer.h"
#include "sim/core/TrafficScenario.h"

#include <cstdint>
#include <vector>

namespace simla {

struct SerialChar {
    uint64_t startPs = 0;   // falling edge of the start bit
    int line = 0;           // 0 Tx, 1 Rx
    uint16_t value = 0;
    int dataBits = 8;
    int parity = 0;         // 0 none, 1 odd, 2 even
    int stopBits = 1;
    bool badParity = false; // the parity bit is inverted
    bool badStop = false;   // the (first) stop bit is low
    bool isBreak = false;   // the line is low for breakBits bit times instead
    int breakBits = 0;
};

// How the board frames its characters: the bit rate, and for Modbus the
// parity (0 none, 1 odd, 2 even) and stop bits, -1 for the board's own.
struct SerialFraming {
    uint32_t baud = 0;
    int parity = -1;
    int stopBits = -1;
    int dataBits = -1;      // UART: both lines take dataBits, parity and stopBits when set
    int modbusFrames = 3;   // Modbus: bit 0 the RTU frames, bit 1 the ASCII frames
};
// The framing a 388-byte UART or Modbus trigger buffer sets at a sample
// rate (the bit time in periods of the bit clock: UART the timing clock,
// Modbus the sample rate); `fallbackBaud` without a usable bit time.
SerialFraming serialFramingOf(int32_t workMode, const std::vector<uint8_t> &trigger, uint64_t sampleRate,
                              uint32_t fallbackBaud);

// The characters of the work mode's traffic that start in [fromPs, toPs).
std::vector<SerialChar> serialChars(int32_t workMode, uint32_t baud, uint64_t fromPs, uint64_t toPs);
std::vector<SerialChar> serialChars(int32_t workMode, const SerialFraming &framing, uint64_t fromPs, uint64_t toPs);

// Modbus checks: the RTU CRC-16 (polynomial A001h reflected, start FFFFh)
// and the ASCII LRC (two's complement of the byte sum).
uint16_t modbusCrc16(const uint8_t *p, size_t n);
uint8_t modbusLrc(const uint8_t *p, size_t n);

// The layer of the serial lines on channels tx and rx.
std::shared_ptr<const sim::ScenarioLayer> makeSerialLayer(int32_t workMode, uint32_t baud, int tx, int rx);
std::shared_ptr<const sim::ScenarioLayer> makeSerialLayer(int32_t workMode, const SerialFraming &framing, int tx,
                                                          int rx);

} // namespace simla
