#pragma once
// The demonstration board's PROFIBUS DP line for the PROFIBUS trigger (work
// mode 112): the bus cycles of sim/pa/ProfibusTelegrams.h as 8E1 characters
// (start bit, eight data bits LSB first, even parity, stop bit; idle high,
// or all inverted when the trigger's start bit is high) on the channel the
// trigger's mask names (channel 14 when it names the protocol port), at the
// bit time the trigger buffer carries for the capture's sample rate. Per
// episode the cycles numbered episode * n .. (n: the cycles that fit an
// episode, at least one), each cycle from the episode's start on; telegrams
// that would not end inside the episode are left out.

#include "sim/core/ScenarioLayer.h"
#include "sim/pa/ProfibusTelegrams.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simla {

struct ProfibusLaTelegram {
    uint64_t startPs = 0;   // the falling edge of the first start bit
    simpa::ProfibusTelegram telegram;
};

// The telegrams of the episodes that start in [fromPs, toPs) at a bit time.
std::vector<ProfibusLaTelegram> profibusLaTelegrams(uint64_t seed, uint64_t bitPs, uint64_t fromPs, uint64_t toPs);

std::shared_ptr<const sim::ScenarioLayer> makeProfibusLayer(uint64_t seed, uint64_t bitPs, int channel, bool startHigh);

} // namespace simla
