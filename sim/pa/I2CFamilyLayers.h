#pragma once
// The logic-analyzer side of the I2C family on the demonstration instrument:
// when the work mode is an I2C-family mode, the scenario's I2C bus carries
// that mode's device mix (100: the scenario's own transactions; 121: the HID
// over I2C touch device) on the SCL and SDA channels the trigger names (its
// channel masks; 14 and 15 with the protocol port), or on the scenario's I2C
// channels without an I2C-family trigger.

#include "sim/core/SimGenerators.h"

#include <functional>
#include <memory>
#include <vector>

namespace simpa {

// The transactions that start in [fromPs, toPs).
using I2cTransactionSource = std::function<std::vector<sim::I2cTransaction>(uint64_t fromPs, uint64_t toPs)>;

// A layer with the transactions on SCL `scl` and SDA `sda`.
std::shared_ptr<const sim::ScenarioLayer> MakeI2cBusLayer(const sim::ScenarioParams &params, I2cTransactionSource source,
                                                          int scl, int sda);

// The SCL and SDA channels of a capture's I2C-family trigger (the masks at the
// start of its 279-byte buffer); false without one.
bool I2CFamilyTriggerChannels(const std::vector<uint8_t> &trigger, int *scl, int *sda);

} // namespace simpa
