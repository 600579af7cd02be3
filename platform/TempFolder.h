#pragma once
// The private temporary folder of this process: working files that no other
// user and no other instance of the program may see or clean away.

#include <QString>

namespace platform {

// A folder of this process alone (owner-only access), made on the first call
// in the system's temporary folder ($TMPDIR, else /tmp) and removed with
// whatever it still holds when the process ends normally. Empty when it
// cannot be made (a later call tries again). Any thread.
QString privateTempFolder();

} // namespace platform
