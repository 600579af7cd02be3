#pragma once
// The demonstration instrument's words for the data-rate detection's read
// queue (mode 2): levels of the enabled logic-analyzer channels of the
// traffic scenario at the programmed sample rate. Registered under
// sim::kLaChannelWordsKey (each capture at its own phase of the scenario);
// tests may make one directly.

#include "sim/core/SimGenerators.h"

#include <memory>

// `phasePs`: the scenario time at which the source's time 0 lies.
std::unique_ptr<sim::PaWordSource> makeDataRateWordSource(const sim::PaStreamConfig &config, uint64_t phasePs = 0);
