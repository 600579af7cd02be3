#pragma once
// The operating-system layer. Everything the program asks of the OS goes
// through these functions, so a port only has to provide this folder.

#include <QString>
#include <QtGlobal>
#include <cstdint>

namespace platform {

// Name of the logged-in user ("" when unknown).
QString userName();

// Id of this process.
qint64 processId();

// True when a process with this id is running on this machine.
bool isProcessAlive(qint64 pid);

struct MemoryStatus {
    quint64 totalPhysical = 0;   // bytes
    // Bytes the system can hand this process without swapping, within the
    // process's own memory limits (a data or address-space ulimit).
    quint64 availPhysical = 0;
    quint32 memoryLoad = 0;      // percent of physical memory in use
};
bool memoryStatus(MemoryStatus &out);

// Resident size (working set) of this process in bytes, 0 when unknown.
quint64 processWorkingSet();

// Hands unused heap pages back to the system (the working-set trim).
void trimWorkingSet();

// Free bytes on the volume holding this path, -1 when unknown.
qint64 freeDiskSpace(const QString &path);

// Shows a file in the desktop's file manager (its folder is opened).
bool revealInFileManager(const QString &path);

// A read-only mapping of a file or of its first bytes.
class ReadMapping {
public:
    ReadMapping() = default;
    ~ReadMapping();
    ReadMapping(const ReadMapping &) = delete;
    ReadMapping &operator=(const ReadMapping &) = delete;

    // Maps `length` bytes from offset 0 (length 0: the whole file). False on failure.
    bool open(const QString &path, quint64 length = 0);
    void close();
    const uchar *data() const { return m_data; }
    quint64 size() const { return m_size; }
    bool isOpen() const { return m_data != nullptr; }

private:
    const uchar *m_data = nullptr;
    quint64 m_size = 0;
};

} // namespace platform
