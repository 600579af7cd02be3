#pragma once
// The demonstration board's DALI bus for the DALI trigger (work mode 122) on
// the channel the trigger names (its first mask; channel 0 without one): the
// frames of sim/pa/DaliTraffic.h for the capture's seed, Manchester coded on
// the D+ line (idle high; a 1 is low then high). A frame may run over an
// episode's end: each episode then starts with the line's level inside the
// frame, so that a walk from any episode reads the same line.

#include "sim/core/ScenarioLayer.h"

#include <cstdint>
#include <memory>

namespace simla {

constexpr int32_t kDaliWorkMode = 122;

std::shared_ptr<const sim::ScenarioLayer> makeDaliLayer(int channel, uint64_t seed);

} // namespace simla
