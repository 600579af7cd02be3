#pragma once
// The demonstration instrument's I2C firmware words: the traffic scenario's
// I2C transactions as START / repeated START / byte / STOP event words and
// time words at the programmed sample rate. Registered under protocol id 100;
// tests may make one directly.

#include "sim/core/SimGenerators.h"

#include <memory>

namespace simpa {

// Transactions whose START lies at or after this ordinal (counted from 0 in
// capture order) and is a multiple of it are preceded by a time word with the
// data-lost bit.
constexpr uint64_t kI2CDataLostEvery = 16;

// Whether the generator flags lost data before transaction `ordinal`.
inline bool I2CDataLostBefore(uint64_t ordinal) { return ordinal % kI2CDataLostEvery == kI2CDataLostEvery - 1; }

std::unique_ptr<sim::PaWordSource> makeI2CWordSource(const sim::PaStreamConfig &config);

} // namespace simpa
