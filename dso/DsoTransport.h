#pragma once
// The channel a SCPI device talks through: finds and opens one instrument,
// identifies it (the caller's matcher accepts or rejects it), then writes
// commands and reads replies and binary blocks. A transport serves one
// session and honours its interrupt (bound by the device that drives it):
// set, every write and read is refused and a read that waits gives up
// within its slice.

#include "dso/DsoInterrupt.h"
#include "dso/DsoRecords.h"

#include <QString>

namespace DsoStackV2 {

class IIdnMatcher
{
public:
    virtual ~IIdnMatcher() = default;
    virtual bool matches(const QString &idnReply) const = 0;
};

class IDsoTransport : public DsoInterruptible
{
public:
    virtual ~IDsoTransport() = default;
    virtual bool connect(const DsoResource &resource, const IIdnMatcher *matcher) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool write(const char *command) = 0;
    virtual int readReply(char *buffer, int size) = 0;
    virtual int query(const char *command, char *buffer, int size) = 0;
    virtual int readBytes(char *buffer, int count) = 0;
    // True when the last readReply or readBytes ended because the caller's
    // buffer was full rather than at the reply's end (its terminator or END
    // mark): more of the same reply may still wait to be read.
    virtual bool lastReadFilledBuffer() const { return false; }
    virtual void resync() {}
    // Sets the read time-out and returns the one it replaces, so a caller
    // can put it back (0: nothing set, the session is closed or ms <= 0).
    virtual int setTimeout(int ms)
    {
        Q_UNUSED(ms);
        return 0;
    }
    virtual QString resourceName() const = 0;
    virtual QString identity() const = 0;
    virtual int state() const = 0;
    virtual QString errorText() const = 0;
};

} // namespace DsoStackV2
