#pragma once
// How a dedicated driver module joins the stack: one call from its
// registerModule() enters the driver's maker in the driver table
// (createStackDso) and, for the stack's dedicated route, a device that wraps
// a driver of that maker in a LegacyDsoAdapter (createDedicatedDevice), so the
// session's worker drives it like any device.

#include "dso/legacy/StackDso.h"

namespace DsoStackV2 {

// False when the brand id has no place in the brand table (or no maker).
bool registerDedicatedStackDso(qint32 brandId, StackDsoCreate create);

} // namespace DsoStackV2
