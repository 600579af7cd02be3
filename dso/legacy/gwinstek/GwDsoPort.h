#pragma once
// The serial link of the GW Instek driver: port n ("COMn") is the device
// path the setting "DsoStack/ComPort/n" names, opened at the driver's line
// settings. A read ends when it has its bytes, when the reply it waits for
// is complete (a text line, or a definite-length block), or when the line
// has been quiet for the read time-out; the interrupt of the session that
// drives the driver (bound by the driver) ends it too.

#include "dso/DsoInterrupt.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace DsoStackV2 {

class GwDsoPort : public DsoInterruptible
{
public:
    // What ends a read before its byte count is reached.
    enum ReadEnd {
        Count,   // only the count (or the time-out)
        Line,    // the line end after the reply's first character
        Block,   // the end of the first "#<d><digits>" block
    };

    virtual ~GwDsoPort() = default;
    virtual bool open(int port, int baud) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // One write of the whole text; false when it did not all go out.
    virtual bool write(const QByteArray &bytes) = 0;
    // Reads on after the `have` bytes the buffer holds of this reply, up to
    // `max` bytes in all; answers the count the buffer now holds.
    virtual int read(char *buffer, int have, int max, ReadEnd end) = 0;
    virtual QString name() const = 0;
};

// The link over Qt's serial port (created on the calling thread; used from
// another thread it is opened again there).
std::unique_ptr<GwDsoPort> createGwSerialPort();

// Whether the bytes received so far complete a reply of the kind.
bool gwReplyComplete(const char *data, int size, GwDsoPort::ReadEnd end);

// A "#<d><digits>" block header in data: the offset of the first sample byte
// and the declared byte count; false without a whole, well-formed header
// (d from 1 to 9, every digit decimal).
bool gwBlockHeader(const char *data, int size, int *dataStart, qint64 *declared);

} // namespace DsoStackV2
