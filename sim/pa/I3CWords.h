#pragma once
// The demonstration instrument's I3C bus (protocol id 125) as the
// firmware's event words: T bit 0, data 1..8, STOP 9, repeated START 10,
// START 11, byte 12, firmware error code 13..16, line levels 17..27. The
// script starts the bus (RSTDAA, SETDASA, ENTDAA of three targets with a
// last round not acknowledged, event and length settings, the direct GET
// CCCs with and without a defining byte, RSTACT, DEFTGTS with every target and
// the legacy I2C device, SETBUSCON) and then
// repeats a cycle of private writes and reads to the assigned addresses, a
// legacy I2C device, a Hot-Join request and an HDR-DDR exchange (ENTHDR0,
// command, data and CRC-5 words, an HDR restart, HDR exit). With faults on
// (settings "i3cFaults") each cycle also carries TE0..TE5, a wrong CRC-5, a
// wrong parity pair, firmware codes 3 and 11 and a lost-data time word.
//
// Every HDR word is two byte events (the preamble bits as T bits) and a
// parity event (PA1 in data bit 0, PA0 as the T bit); the CRC word's second
// byte carries the CRC's bit 0 in data bit 1.
//
// Besides the words the script says which rows a decoder should show (the
// frames' kind, CCC, address and error texts), so tests compare against it.

#include "sim/core/SimGenerators.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace simpa {

constexpr int32_t kI3cProtocolId = 125;
// The legacy I2C device's static address (listed in "I3C_CustomStaticAddr.bin" by the tests).
constexpr int kI3cLegacyAddress = 0x52;
// The dynamic addresses: the target of SETDASA (static 0x48) and the three ENTDAA targets.
constexpr int kI3cDasaStatic = 0x48;
constexpr int kI3cDasaDynamic = 0x30;
constexpr int kI3cDaaAddresses[3] = {0x3A, 0x3B, 0x3C};

struct I3cEventSpec {
    bool start = false, restart = false, stop = false, byte = false;
    uint8_t data = 0;
    uint8_t tbit = 0;
    uint8_t error = 0;
};
uint32_t EncodeI3cEvent(const I3cEventSpec &e);

// A row the decoder should show for the script's frames (-1: no such cell).
struct I3cDemoRow {
    int type = -1;
    int ccc = -1;
    int address = -1;      // the address byte
    std::string error;     // the Error cell's text
    std::string info;      // checked when not empty
};

// One stretch of the script: its events (time in ps from the stretch's
// start, word) and its rows, and how long it lasts.
struct I3cSegment {
    std::vector<std::pair<uint64_t, uint32_t>> events;
    std::vector<I3cDemoRow> rows;
    uint64_t durationPs = 0;
};

// Segment 0 starts the bus; segment k >= 1 is the k-th traffic cycle.
I3cSegment I3cScriptSegment(uint64_t seed, bool faults, uint64_t index);

// The rows of the frames that end before `untilPs`, in order.
std::vector<I3cDemoRow> I3cScriptRows(uint64_t seed, bool faults, uint64_t untilPs);

// The word source of protocol id 125 (also registered under it).
std::unique_ptr<sim::PaWordSource> makeI3CWordSource(const sim::PaStreamConfig &config);

// The CRC-5 (x^5 + x^2 + 1, register 1Fh) over 16-bit words, most significant bit first.
uint8_t I3cScriptCrc5(const std::vector<uint16_t> &words);

} // namespace simpa
