#pragma once
// Hints to the operating system about how a large memory region will be used.

#include <cstddef>

namespace platform {

// Asks for large pages inside [address, address + length) (the whole pages
// inside it), so a region that is filled front to back takes fewer page
// faults. Touches nothing; false when the system declines or has no such pages.
bool adviseLargePages(void *address, std::size_t length);

// A zero-filled region taken straight from the system: its pages cost nothing
// until they are written. Null when the system refuses.
void *allocateZeroedRegion(std::size_t length);
// Returns a region of allocateZeroedRegion, or any whole-page part of one
// (the rest stays usable).
void freeZeroedRegion(void *address, std::size_t length);
// The whole pages inside [address, address + length) of a region of
// allocateZeroedRegion give their memory back; they stay mapped and read as
// zero when touched again.
void discardPages(void *address, std::size_t length);

} // namespace platform
