#pragma once
// The demonstration instrument's SPI firmware words: the traffic scenario's
// SPI transfers as frame-start, word and frame-end events (SDI = the master's
// data, SDO = the slave's), with time words at the programmed sample rate.
// Registered under protocol id 101; tests may make one directly.

#include "sim/core/SimGenerators.h"

#include <memory>

namespace simpa {

// When the firmware reports word `index` of a transfer: at the clock edge that
// samples its last bit (mode 0: the eighth rising edge of the word).
uint64_t SPIWordPs(const sim::TrafficScenario &scenario, const sim::SpiTransfer &x, size_t index);

std::unique_ptr<sim::PaWordSource> makeSPIWordSource(const sim::PaStreamConfig &config);

} // namespace simpa
