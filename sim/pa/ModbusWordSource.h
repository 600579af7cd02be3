#pragma once
// The demonstration instrument's Modbus firmware words. The demonstration
// board's RS-485 link carries one master transaction every 300 character
// times: a request on Tx and, 20 character times after it, the slave's
// response on Rx (read and write functions, now and then an exception
// response or a response whose CRC/LRC was damaged on the wire). The board
// speaks Modbus ASCII (7E1) when the analyzer's UART is set to seven data
// bits and RTU (8N1) otherwise. Each character is one UART event word of the
// instrument; frames depend on (seed, transaction number) alone. Registered
// under protocol id 117; tests may make one directly.

#include "sim/core/SimGenerators.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simpa {

struct ModbusFrame {
    uint64_t startPs = 0;        // start bit of the first character
    bool response = false;       // on the Rx line
    bool exception = false;      // an exception response
    bool badCheck = false;       // its CRC (RTU) or LRC (ASCII) was damaged
    std::vector<uint8_t> chars;  // the characters on the wire (ASCII: ':' ... CR LF)
};

// One character time (start bit to end of the stop bit) at a baud rate: ten bits for 8N1 and 7E1.
uint64_t ModbusCharPs(uint32_t baud);
// Frames of the transactions that start in [fromPs, toPs), in time order.
std::vector<ModbusFrame> ModbusFramesIn(uint64_t seed, uint32_t baud, bool ascii, uint64_t fromPs, uint64_t toPs);
// The event word of a character received at the end of its stop bit.
uint32_t ModbusCharWord(uint8_t c, bool rx, bool error = false);

std::unique_ptr<sim::PaWordSource> makeModbusWordSource(const sim::PaStreamConfig &config);

} // namespace simpa
