#pragma once
// The demonstration instrument's PROFIBUS DP firmware words (protocol id
// 112): the bus cycles of ProfibusTelegrams.h back to back from time 0, at
// the bit time the parameter block programs (samples per bit at 109 of the
// sample rate; 9600 bit/s without a block). Per telegram one word at the
// falling edge of its first start bit (telegram start), then one word per
// character at the middle of its stop bit (character received, the error
// code on the character it belongs to), the last with the telegram end.
// Tests may make one directly.

#include "sim/core/SimGenerators.h"
#include "sim/pa/ProfibusTelegrams.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace simpa {

// The bit time in picoseconds a parameter block programs at a sample rate.
uint64_t ProfibusBitPs(const std::vector<uint8_t> &param, uint64_t sampleRate);
// The telegrams of the cycles that start in [fromPs, toPs), with the time of
// each telegram's first start bit.
std::vector<std::pair<uint64_t, ProfibusTelegram>> ProfibusTelegramsIn(uint64_t seed, uint64_t bitPs, uint64_t fromPs,
                                                                       uint64_t toPs);
// The time a character of a telegram starting at startPs is reported.
inline uint64_t ProfibusCharReportPs(uint64_t startPs, uint64_t bitPs, size_t k)
{
    return startPs + (k * kProfibusCharBits + 10) * bitPs + bitPs / 2;
}

std::unique_ptr<sim::PaWordSource> makeProfibusWordSource(const sim::PaStreamConfig &config);

} // namespace simpa
