#pragma once
// The demonstration instrument's I2C firmware words: the traffic scenario's
// I2C transactions as START / repeated START / byte / STOP event words and
// time words at the programmed sample rate. While the page records its trace
// (paEnableLAMode), every change of SCL and SDA is a word of its own and
// every word carries the lines' levels then (SCL in bit 9, SDA in bit 10 of
// the line-level field), so the trace holds the bus's edges. Registered
// under protocol id 100; tests may make one directly.

#include "sim/core/SimGenerators.h"

#include <functional>
#include <memory>
#include <vector>

namespace simpa {

// With the setting "i2cDataLostEvery" = n > 0 (PaStreamConfig::dataLostEvery),
// transaction `ordinal` (counted from 0 in capture order) is preceded by a
// time word with the data-lost bit when ordinal % n == n - 1. With 0 (the
// default) the bus looks healthy: no data is ever flagged lost.
inline bool I2CDataLostBefore(uint64_t ordinal, uint64_t every)
{
    return every > 0 && ordinal % every == every - 1;
}

std::unique_ptr<sim::PaWordSource> makeI2CWordSource(const sim::PaStreamConfig &config);
// The HID over I2C touch device's transactions (sim/pa/HidI2CDevice.h) in the
// same words; registered under protocol id 121.
std::unique_ptr<sim::PaWordSource> makeHidI2CWordSource(const sim::PaStreamConfig &config);

// The transactions of a device mix that start in [fromPs, toPs), in time order.
using I2CTransactionSource = std::function<std::vector<sim::I2cTransaction>(uint64_t fromPs, uint64_t toPs)>;
// The words of a device mix of the I2C family (SMBus, PMBus, ...) alone on the bus.
std::unique_ptr<sim::PaWordSource> makeI2CFamilyWordSource(const sim::PaStreamConfig &config,
                                                           I2CTransactionSource source);

} // namespace simpa
