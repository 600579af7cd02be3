#pragma once
// The demonstration board's PROFIBUS DP line for the PROFIBUS trigger (work
// mode 112): the bus cycles of sim/pa/ProfibusTelegrams.h as 8E1 characters
// (start bit, eight data bits LSB first, even parity, stop bit; idle high,
// or all inverted when the trigger's start bit is high) on the channel the
// trigger's mask names (channel 14 when it names the protocol port), at the
// bit time the trigger buffer carries for the capture's sample rate. The
// traffic runs in groups of episodes, as many as one bus cycle needs (one
// at fast rates, several at the trigger's default 9600 bit/s): per group g
// the cycles numbered g * n .. (n: the cycles that fit a group, at least
// one), each from the group's start on; telegrams that would not end
// inside the group are left out.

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

// The telegrams that start in [fromPs, toPs) at a bit time.
std::vector<ProfibusLaTelegram> profibusLaTelegrams(uint64_t seed, uint64_t bitPs, uint64_t fromPs, uint64_t toPs);

std::shared_ptr<const sim::ScenarioLayer> makeProfibusLayer(uint64_t seed, uint64_t bitPs, int channel, bool startHigh);

} // namespace simla
