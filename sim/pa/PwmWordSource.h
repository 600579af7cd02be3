#pragma once
// The demonstration instrument's PWM traffic: six pulse-width-modulated
// signals on lines 0, 2, 4, 6, 8 and 10 (50 Hz to 20 kHz, each with a duty
// cycle that ramps period by period) and their direction lines 1, 3, 5, 7,
// 9 and 11, which flip now and then; line 12 carries the shared scenario's
// 10 kHz PWM line. The firmware reports only changes of the 16 line levels:
// an event word with the levels (bits 0-15) and the sample ticks since its
// previous word (bits 16-27); a gap longer than 4,095 ticks goes in a time
// word before the event (whose ticks are then 0). Every level depends on the
// seed and the time alone. Registered under protocol id 116.

#include "sim/core/SimGenerators.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simpa {

constexpr int kPwmSignals = 6;
constexpr uint32_t kPwmMaxTicks = 0xFFF;

struct PwmSignalPlan {
    int pulseLine = 0, dirLine = 1;
    uint64_t periodPs = 0;
    uint64_t dirFlipPs = 0;   // the direction line changes every dirFlipPs
};
// The signals of a seed (their periods and direction intervals).
PwmSignalPlan PwmSignal(uint64_t seed, int j);
// The high time of period k of signal j (ramping duty, 10 % .. 90 %).
uint64_t PwmHighPs(uint64_t seed, int j, uint64_t k);
// The direction line's level of signal j at a time.
int PwmDirectionAt(uint64_t seed, int j, uint64_t ps);

struct PwmChange {
    uint64_t timePs = 0;
    uint16_t levels = 0;   // all 16 lines after the change
};
// The level changes in [fromPs, toPs), in time order (changes at one instant merged).
std::vector<PwmChange> PwmChangesIn(uint64_t seed, uint64_t fromPs, uint64_t toPs);

inline uint32_t EncodePwmEvent(uint16_t levels, uint32_t ticks)
{
    return 0x80000000u | levels | ((ticks & kPwmMaxTicks) << 16);
}

std::unique_ptr<sim::PaWordSource> makePwmWordSource(const sim::PaStreamConfig &config);

} // namespace simpa
