#pragma once
// cTempFileBuffer: writes a byte stream of any length to a temporary file
// through a memory buffer, and later gives the file back as one read-only
// mapping (all of it or its first 1/divisor).
//
// Usual order: construct, append any number of times, append(nullptr, 0) to end
// the file (adds one byte 0), map, read through the pointer, remove or destroy.
// Writes to the file are between block size + 1 and block size + 4096 bytes
// long, except the last. One thread at a time; no lock.
//
// When the file cannot be written, the bytes that find no room are dropped and
// the buffer remembers the loss: map() then gives no mapping, so an owner never
// reads a silently shortened file. remove() and mapFile() start afresh.

#include "platform/Platform.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <memory>

class cTempFileBuffer
{
public:
    explicit cTempFileBuffer(int blockSize);
    ~cTempFileBuffer();
    cTempFileBuffer(const cTempFileBuffer &) = delete;
    cTempFileBuffer &operator=(const cTempFileBuffer &) = delete;

    // Appends length bytes; (nullptr, 0) ends the file. Always returns false.
    bool append(const char *source, qint64 length);
    // Writes the waiting bytes at the end of the file (opening it write-only,
    // which empties it, when it is not open for writing).
    void flush();
    // Maps the first (file size / divisor) bytes (divisor 0 or 1: the whole file).
    const char *map(int divisor);
    // Points the buffer at another file and maps it.
    const char *mapFile(int divisor, const QString &fileName);
    // Closes, unmaps and deletes the file; true when it was deleted.
    bool remove();

    QString fileName() const { return m_file.fileName(); }
    qint64 mappedSize() const { return m_mappedSize; }
    const char *mapping() const { return m_mapping; }
    int blockSize() const { return m_capacity - 4096; }
    int waitingBytes() const { return m_used; }
    // True when bytes were lost because the file could not be written.
    bool lostData() const { return m_lost; }

private:
    void releaseMapping();

    std::unique_ptr<char[]> m_data;
    int m_capacity = 0;
    const char *m_mapping = nullptr;
    int m_used = 0;
    QFile m_file;
    qint64 m_mappedSize = 0;
    platform::ReadMapping m_map;
    bool m_lost = false;
};
