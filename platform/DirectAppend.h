#pragma once
// Appending large runs of bytes to an open file past the system's file cache:
// whole aligned pieces go straight to the disk, so the writer neither copies
// them into cached pages nor waits for the cache to be written back; the
// unaligned bytes at either end go through the cache as any write does. A
// file that takes no such writes (not a regular file, a file system that
// refuses them) gets every byte through the cache instead, with the same result.
//
// Thread contract: one thread at a time uses an appender (hand-overs ordered
// by the caller); nothing else writes the file's bytes at or past the
// appender's start until finish().

#include <QtGlobal>

namespace platform {

class DirectAppender
{
public:
    // Appending starts at `offset` of the open file behind `handle` (the
    // caller's writes before it have reached the file).
    DirectAppender(int handle, qint64 offset);
    ~DirectAppender();
    DirectAppender(const DirectAppender &) = delete;
    DirectAppender &operator=(const DirectAppender &) = delete;

    // Appends n bytes (some may be held back until later calls). False when a
    // write failed; the appender then takes nothing more.
    bool append(const char *data, qint64 n);
    // Writes what is held back: the file offset just past the last byte
    // appended, -1 when a write failed.
    qint64 finish();
    // True while whole pieces go past the cache (for tests).
    bool direct() const { return m_directHandle >= 0; }

private:
    bool writeCached(const char *data, qint64 n);
    bool writeStaged(qint64 n);
    void stopDirect();

    int m_handle;
    int m_directHandle = -1;
    qint64 m_offset;         // file offset of the next byte written
    char *m_stage = nullptr; // aligned bytes waiting for a whole piece
    qint64 m_staged = 0;
    bool m_failed = false;
};

} // namespace platform
