#pragma once
// The demonstration BiSS-C slave as logic levels, for the BiSS-C trigger
// (LA work mode 115) and outside readers: the cycles of BisscWordSource.h on
// the MA and SLO channels the trigger names (its two channel masks; 0 and 1
// without them).
//
// One cycle every 20 us: MA (idle high) clocks 25 periods of 500 ns (falling
// edge at the period's start, rising edge 250 ns later); the slave drives
// SLO at the falling edges and the master samples it at the rising edges:
// 1 (idle), 0 (acknowledge), 1 (start), 0, the CDS bit, the 12-bit position
// most significant first, the error and warning bits (1: no error), the
// CRC-6 as sent (inverted), then 0 until the timeout ends 15 us into the
// cycle, when SLO returns high. After the last rising edge MA stays high for
// a CDM of 0, or goes low until the timeout ends for a CDM of 1.

#include "sim/core/ScenarioLayer.h"
#include "sim/pa/BisscWordSource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simpa {

constexpr int kBisscMaPeriods = 25;
constexpr uint64_t kBisscTimeoutEndPs = 15ull * 1000000ull;   // into the cycle

// The SLO bits of a cycle as the master samples them at its 25 rising edges.
std::vector<int> BisscSloBits(const BisscCycle &c);
// The level changes of the cycles [fromCycle, toCycle) of a seed on two channels.
std::vector<sim::LayerEvent> BisscLevelEvents(uint64_t seed, uint64_t fromCycle, uint64_t toCycle, int maChannel,
                                              int sloChannel);
std::shared_ptr<const sim::ScenarioLayer> MakeBisscLayer(uint64_t seed, int maChannel, int sloChannel);

} // namespace simpa
