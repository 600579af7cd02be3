#pragma once
// The demonstration board's USB 1.1 bus for the USB 1.1 trigger (work mode
// 111): the packets of sim/pa/Usb11Traffic.h on the D+ and D- channels the
// trigger buffer names (its masks at 0 and 2; channels 0 and 1 without
// them), at the speed it names (byte 111 bit 1 full speed, else low speed).

#include "sim/core/ScenarioLayer.h"

#include <memory>

namespace simla {

constexpr int32_t kUsb11WorkMode = 111;

std::shared_ptr<const sim::ScenarioLayer> makeUsb11Layer(int dp, int dn, bool fullSpeed, uint64_t seed);

} // namespace simla
