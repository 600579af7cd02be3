#pragma once
// The demonstration instrument's BiSS-C traffic: a master (MA at 2 MHz) reads
// a 12-bit position from its slave every 20 us (the single-cycle data with
// error and warning bits and an inverted CRC-6), and in the control bits of
// those cycles (CDM from the master, CDS from the slave) runs register reads
// and writes of slave 3 with one and two data bytes, an access to a register
// the slave does not implement, broadcast and addressed commands and now and
// then a command the slave does not know. Once in a while the firmware
// reports a damaged CRC-4 of a control frame or CRC-6 of a position frame by
// its error code. Every episode (10 ms, 500 cycles) is made from (seed,
// episode) alone. Registered under protocol id 115.

#include "sim/core/SimGenerators.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simpa {

constexpr uint64_t kBisscCyclePs = 20ull * 1000000ull;    // 20 us
constexpr uint64_t kBisscMaPeriodPs = 500000;             // MA at 2 MHz
constexpr int kBisscCyclesPerEpisode = 500;
constexpr int kBisscPositionBits = 12;

enum class BisscKind { Read, Write, NotImplemented, Broadcast, Addressed, UnknownCommand };

// One control frame as the master and slave exchange it.
struct BisscTransaction {
    BisscKind kind = BisscKind::Read;
    uint64_t startCycle = 0;   // the cycle of the start bit
    uint8_t id = 3;            // slave identifier (register access)
    uint8_t address = 0;       // 7-bit register address
    std::vector<uint8_t> data; // data bytes read or written
    uint8_t ids = 0;           // command: identifier selection
    uint8_t command = 0;       // command: 2-bit code
    uint8_t ida = 0;           // addressed command: the slave's answer
    uint8_t idl = 0;           // the slave's first eight CDS bits
    uint8_t code = 0;          // an error code the firmware reports in the frame (3 CRC-6, 4 CRC-4)
    bool crc4Damaged = false;  // the frame's CRC-4 was damaged on the wire
};

// One BiSS cycle: its control bits and its position frame.
struct BisscCycle {
    uint64_t index = 0;
    int cdm = 0, cds = 0;
    uint8_t code = 0;
    uint16_t position = 0;
    uint8_t crc6 = 0;          // as sent (inverted), damaged when code 3
};

// CRC-4 of a control frame (polynomial x^4 + x + 1, start 0, the register
// sent inverted) over `n` bits of `value`, most significant first.
uint8_t BisscCrc4(uint32_t value, int n);
// CRC-6 of the single-cycle data (polynomial x^6 + x + 1, start 0, sent inverted).
uint8_t BisscCrc6(uint32_t value, int n);

// The control frames that start in the cycles [fromCycle, toCycle), in order.
std::vector<BisscTransaction> BisscTransactionsIn(uint64_t seed, uint64_t fromCycle, uint64_t toCycle);
// The cycles [fromCycle, toCycle) with the control bits of the frames.
std::vector<BisscCycle> BisscCyclesIn(uint64_t seed, uint64_t fromCycle, uint64_t toCycle);
// The control-bit pairs {CDM, CDS} of one frame from its start bit on, and the
// cycle (offset) the frame's error code goes with.
std::vector<std::pair<int, int>> BisscFrameBits(const BisscTransaction &t, int *codeAt = nullptr);
// The time of a cycle's event word: after its clock burst.
uint64_t BisscEventPs(uint64_t cycle);

std::unique_ptr<sim::PaWordSource> makeBisscWordSource(const sim::PaStreamConfig &config);

} // namespace simpa
