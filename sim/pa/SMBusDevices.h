#pragma once
// The demonstration instrument's SMBus and PMBus devices and the hosts that
// talk to them.
//
// SMBus (protocol id 118): a smart battery at 0Bh (read word of its
// readings and status, block reads of its names, BatteryMode written and
// read), a DDR3 SPD EEPROM at 50h serving one 256-byte image (read byte per
// field, and a sequential read in four quarters of 64 bytes, which at the
// default 100 kHz is what fits an episode), host notify to 08h, the Alert
// Response Address, quick command, send/receive byte, process call, block
// write-block read process call, write/read 32 and 64. With "smbusPec" every
// transaction ends with its PEC (now and then a wrong one); a device that is
// absent does not acknowledge its address now and then. The battery holds SCL
// low on its Temperature reading now and then, the power stage on every
// READ_TEMPERATURE_1; in every other cycle the stretch falls inside the byte
// (after its fourth bit), a position SMBus forbids: with the firmware block's
// checks the words report 13 for a stretch and 12 for one inside a byte.
//
// PMBus (protocol id 119): a power stage at 58h with VOUT_MODE 17h (ULINEAR16,
// exponent -9; 60h, half precision, with "pmbusHalfPrecision"), its readings
// and status, OPERATION, ON_OFF_CONFIG, CLEAR_FAULTS, PAGE, PAGE_PLUS_WRITE and
// _READ, QUERY, CAPABILITY, PMBUS_REVISION, COEFFICIENTS, MFR_ID,
// WRITE_PROTECT, a group command (58h, 59h, 5Ah behind repeated STARTs, one
// STOP) and extended commands (FEh/FFh prefix); PEC always on, one wrong PEC
// in every episode.
//
// Deterministic per seed; every transaction starts and ends in its episode.

#include "sim/core/TrafficScenario.h"

#include <cstdint>
#include <vector>

namespace simpa {

constexpr uint8_t kSmartBatteryAddress = 0x0B;
constexpr uint8_t kSpdAddress = 0x50;
constexpr uint8_t kPowerStageAddress = 0x58;

// The SPD image of the DDR3 module: a 4 GB DDR3-1600 UDIMM, two ranks of 2 Gb
// x8 devices, with its CRC-16 (XMODEM over bytes 0..116) in bytes 126-127.
const std::vector<uint8_t> &SpdDdr3Image();
// The SPD CRC of bytes [0, n): CRC-16, polynomial 1021h, initial value 0.
uint16_t SpdCrc16(const uint8_t *bytes, int n);

std::vector<sim::I2cTransaction> SmbusMixTransactions(uint64_t seed, const sim::ScenarioParams &params, bool pec,
                                                      uint64_t fromPs, uint64_t toPs);
std::vector<sim::I2cTransaction> PmbusMixTransactions(uint64_t seed, const sim::ScenarioParams &params,
                                                      bool halfPrecision, uint64_t fromPs, uint64_t toPs);

} // namespace simpa
