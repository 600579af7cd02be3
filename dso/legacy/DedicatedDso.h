#pragma once
// How a dedicated driver module joins the stack: one call from its
// registerModule() enters the driver's maker in the driver table
// (createStackDso) and, for the stack's dedicated route, a device that
// presents a driver of that maker through a LegacyDsoAdapter
// (createDedicatedDevice), so the session's worker drives it like any device.
//
// The connection a device opens stands as the current driver
// (currentStackDso) for the next device of the same brand and address: the
// settings dialog's Connect opens it, the capture controller's session takes
// it over. Each device shares the driver object, so replacing the standing
// connection never pulls a driver from under a device still using it; the
// replaced driver closes once its last holder lets it go.

#include "dso/legacy/StackDso.h"

namespace DsoStackV2 {

// False when the brand id has no place in the brand table (or no maker).
bool registerDedicatedStackDso(qint32 brandId, StackDsoCreate create);

// Withdraws the standing connection (OK with no oscilloscope, a switch to the
// generic stack). A device still using the driver keeps it; otherwise the
// driver closes on a pool thread, so its goodbye to the instrument never
// holds the caller's (the window's) thread.
void withdrawStandingDso();

} // namespace DsoStackV2
