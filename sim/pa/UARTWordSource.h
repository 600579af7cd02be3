#pragma once
// The demonstration instrument's UART firmware words: the traffic scenario's
// UART text (channel 2, Tx) as one event word per received character, with
// time words at the programmed sample rate. Registered under protocol id 102;
// tests may make one directly.

#include "sim/core/SimGenerators.h"

#include <memory>

namespace simpa {

// Error code (0 none, 1 parity, 2 stop bit) the word source gives character
// `ordinal` (counted from 0 in capture order) with the settings
// "uartParityErrorEvery" and "uartFramingErrorEvery" (0 never, n every nth
// character); a character due for both gets the stop-bit error.
inline int UARTErrorFor(uint64_t ordinal, uint64_t parityEvery, uint64_t framingEvery)
{
    if (framingEvery > 0 && ordinal % framingEvery == framingEvery - 1)
        return 2;
    if (parityEvery > 0 && ordinal % parityEvery == parityEvery - 1)
        return 1;
    return 0;
}

// Time at which the firmware reports a character that started at `startPs`:
// the middle of its stop bit (8N1: cell 9 of 10).
uint64_t UARTReceivedPs(const sim::TrafficScenario &scenario, uint64_t startPs);

std::unique_ptr<sim::PaWordSource> makeUARTWordSource(const sim::PaStreamConfig &config);

} // namespace simpa
