#pragma once
// Reading an open file at given offsets, from any thread: the reads leave the
// file's position alone, so other threads can read other parts meanwhile.

#include <QtGlobal>

namespace platform {

// A handle of its own to the open file behind `handle` (-1 on failure); the
// owner closes it with closeFileHandle. It stays usable after the first is closed.
int duplicateFileHandle(int handle);
void closeFileHandle(int handle);

// Reads n bytes at offset into buffer (short only at the file's end). Returns
// the bytes read, -1 on failure.
qint64 readFileAt(int handle, qint64 offset, char *buffer, qint64 n);

// Writes the changed data of the open file behind `handle` to its disk and
// waits until the disk has it. False on failure.
bool syncFileData(int handle);

// Writes the file's changed pages to its disk and lets the system forget the
// copy it keeps in memory, so the next read of the file comes from the disk.
// False when the file cannot be opened or the request is refused.
bool dropCachedFile(const char *path);

} // namespace platform
