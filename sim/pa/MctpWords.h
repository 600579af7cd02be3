#pragma once
// The demonstration instrument's MCTP buses (protocol ids 0x1100578, MCTP
// over SMBus/I2C, and 0x11005AA, MCTP over I3C) as the firmware's event
// words: T or ACK bit 0, data 1..8, STOP 9, repeated START 10, START 11,
// byte 12, firmware error code 13..16. One bus description serves both: a
// BMC and two endpoints exchanging messages of every message type.
//
// SMBus/I2C: the BMC at 20h (EID 08h), endpoints at 30h (EID 09h, PLDM
// range) and 10h (EID 0Ah), a plain I2C device at 50h. Each packet is
// written by its sender: destination address, command code 0Fh, byte
// count, source address with bit 0 set, the transport header, the message
// bytes and the PEC (CRC-8, polynomial 07h, from the address byte on).
// Each cycle carries Control, PLDM, SPDM (and a secured message), NVMe-MI,
// NC-SI (Get Link Status, an AEN), Ethernet (an IPv4/UDP frame), CXL FM
// API, vendor-defined PCI and IANA messages, multi-packet messages, and
// the faults: one bad PEC, one sequence gap, one middle packet without SOM,
// one byte count that disagrees and a transfer to the plain device.
//
// I3C: ENTDAA assigning dynamic addresses (the MCTP endpoints with DCR CCh,
// another device, one reserved address), private writes of MCTP packets
// with right and wrong T bits, an IBI with MDB AEh, GETPID, GETBCR, GETDCR,
// GETSTATUS with and without a defining byte, a Hot-Join and an HDR-DDR
// exchange (ENTHDR0, command, data and CRC words).
//
// Besides the words the script says which packets and messages a decoder
// should show, so tests compare against it.

#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simpa {

constexpr int32_t kMctpOverI2cId = 0x01100578;
constexpr int32_t kMctpOverI3cId = 0x011005AA;

// The bus description.
struct MctpNode {
    int address;   // 7-bit
    int eid;
};
constexpr MctpNode kMctpBmc = {0x20, 0x08};
constexpr MctpNode kMctpEndpoints[2] = {{0x30, 0x09}, {0x10, 0x0A}};
constexpr int kMctpPlainI2cDevice = 0x50;
// The I3C bus's dynamic addresses: the two MCTP endpoints, another device, the reserved one.
constexpr int kMctpI3cEndpoints[2] = {0x50, 0x51};
constexpr int kMctpI3cOther = 0x52;
constexpr int kMctpI3cReserved = 0x3E;

// One message of the script: its type (-1 for one that lacks its first
// packet) and the bytes after the message-type byte.
struct MctpDemoMessage {
    int type = 0;
    std::vector<uint8_t> body;
    bool pecError = false, sequenceError = false;
};

// One transfer: its bytes (address byte first, PEC last when it has one),
// whether it is an MCTP packet, and the event words it makes.
struct MctpDemoTransfer {
    std::vector<uint8_t> bytes;
    bool mctp = false;
    int restarts = 0;   // I3C: the number of segments after the first
};

struct MctpDemoCycle {
    std::vector<MctpDemoTransfer> transfers;
    std::vector<MctpDemoMessage> messages;   // the messages that complete, in order
    std::vector<std::pair<uint64_t, uint32_t>> events;   // (time from the cycle's start, event word)
    std::vector<sim::I2cTransaction> i2c;   // SMBus/I2C: the transfers as the scenario drives them
    uint64_t durationPs = 0;
};

// Cycle k of a bus (SMBus/I2C or I3C) for the seed.
MctpDemoCycle MctpSmbusCycle(uint64_t seed, const sim::ScenarioParams &params, uint64_t index);
MctpDemoCycle MctpI3cCycle(uint64_t seed, uint64_t index);
// The time the first cycle starts at.
constexpr uint64_t kMctpFirstCyclePs = 10000000ull;

// The word sources (also registered under the two ids).
std::unique_ptr<sim::PaWordSource> makeMctpSmbusWordSource(const sim::PaStreamConfig &config);
std::unique_ptr<sim::PaWordSource> makeMctpI3cWordSource(const sim::PaStreamConfig &config);

// The SCL/SDA level changes (channels 0 and 1) of the SMBus/I2C cycles that
// start before `untilPs`, as the word source times them.
std::vector<sim::LayerEvent> MctpSmbusLevels(uint64_t seed, const sim::ScenarioParams &params, uint64_t untilPs);
// The same for the I3C cycles: the SDR units of the events on SCL and SDA
// (80 ns a bit); the HDR-DDR words after ENTHDR0 are not driven.
std::vector<sim::LayerEvent> MctpI3cLevels(uint64_t seed, uint64_t untilPs);

// The CRC-8 of SMBus (polynomial 07h, initial 0, no reflection).
uint8_t MctpSmbusPec(const std::vector<uint8_t> &bytes);

} // namespace simpa
