#pragma once
// The demonstration instrument's DALI word source (protocol id 122), for
// tests that make one directly (the driver finds it through its registrar).

#include "sim/core/SimGenerators.h"

#include <memory>

namespace simpa {

std::unique_ptr<sim::PaWordSource> makeDaliWordSource(const sim::PaStreamConfig &config);

} // namespace simpa
