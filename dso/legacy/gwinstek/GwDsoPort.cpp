/*
 * Reads and writes a serial port for an instrument that answers in text lines or counted binary
 * blocks. Both transfers first go through usable(), which opens the port anew when the calling
 * thread is not the one that holds it. read() gathers bytes and asks gwReplyComplete() before each
 * further step whether the reply is whole; for a block that answer rests on gwBlockHeader(). A
 * transfer needs an earlier open() that succeeded.
 */
#include "dso/legacy/gwinstek/GwDsoPort.h"

#include "dso/DsoSettings.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>

#include <cstring>

namespace DsoStackV2 {

namespace {

constexpr int kReadTimeoutMs = 1000;
constexpr int kSliceMs = 50;

class QtGwSerialPort : public GwDsoPort
{
public:
    ~QtGwSerialPort() override { close(); }

    bool open(int port, int baud) override
    {
        close();
        if (port < 1)
            return false;
        const QString path = comPortDevice(port);
        if (path.isEmpty())
            return false;
        auto p = std::make_unique<QSerialPort>();
        p->setPortName(path);
        if (!p->open(QIODevice::ReadWrite))
            return false;
        // 8 data bits, no parity, one stop bit, raw bytes, no flow control.
        if (!p->setBaudRate(baud) || !p->setDataBits(QSerialPort::Data8) || !p->setParity(QSerialPort::NoParity)
            || !p->setStopBits(QSerialPort::OneStop) || !p->setFlowControl(QSerialPort::NoFlowControl)) {
            p->close();
            return false;
        }
        // DTR and RTS off; a pseudo terminal has no modem lines, so the
        // answer is not looked at.
        p->setDataTerminalReady(false);
        p->setRequestToSend(false);
        // The driver's input queue.
        p->setReadBufferSize(4096000);
        for (int i = 0; i < 3; ++i)
            p->clear(QSerialPort::AllDirections);
        // The port becomes the member only after every setting was taken, so a failed open leaves
        // the object closed with number 0, since close() ran first.
        m_port = std::move(p);
        m_number = port;
        m_baud = baud;
        return true;
    }

    void close() override
    {
        if (m_port && m_port->isOpen())
            m_port->close();
        m_port.reset();
        m_number = 0;
    }

    bool isOpen() const override { return m_port && m_port->isOpen(); }

    bool write(const QByteArray &bytes) override
    {
        if (!usable())
            return false;
        const qint64 n = m_port->write(bytes);
        if (n != bytes.size())
            return false;
        // The write time-out: 10 ms per byte plus 100 ms.
        m_port->waitForBytesWritten(int(qMin<qint64>(100 + 10 * qint64(bytes.size()), 60000)));
        return true;
    }

    int read(char *out, int have, int max, ReadEnd end) override
    {
        // A full buffer or an unusable port gives back the count passed in: the caller sees no
        // progress, not an error code.
        if (!usable() || !out || max <= have)
            return qMax(have, 0);
        int got = have;
        QElapsedTimer quiet;
        quiet.start();
        while (got < max && !gwReplyComplete(out, got, end)) {
            const qint64 avail = m_port->bytesAvailable();
            if (avail > 0) {
                // A text line is taken a byte at a time, so nothing after
                // its end is consumed.
                const qint64 want = end == Line ? 1 : qMin<qint64>(avail, max - got);
                const qint64 n = m_port->read(out + got, want);
                if (n <= 0)
                    break;
                got += int(n);
                // The time-out counts from the last arrival, not from the start, so a long reply
                // may take far more than a second in all.
                quiet.restart();
                continue;
            }
            if (quiet.elapsed() >= kReadTimeoutMs || interrupted())
                break;
            // Slices of at most 50 ms let interrupted() be looked at often. The lower bound of 1
            // matters because Qt takes a wait of -1 as one without a time-out.
            m_port->waitForReadyRead(int(qBound<qint64>(1, kReadTimeoutMs - quiet.elapsed(), kSliceMs)));
        }
        return got;
    }

    QString name() const override { return QStringLiteral("COM%1").arg(m_number); }

private:
    // A port is used on the thread that opened it: another thread opens the
    // same port again for itself.
    bool usable()
    {
        if (!isOpen())
            return false;
        if (m_port->thread() != QThread::currentThread()) {
            // open() closes first, which sets m_number to 0, hence the copy; m_baud survives
            // close().
            const int number = m_number;
            if (!open(number, m_baud))
                return false;
        }
        return true;
    }

    std::unique_ptr<QSerialPort> m_port;
    int m_number = 0;
    int m_baud = 38400;
};

} // namespace

std::unique_ptr<GwDsoPort> createGwSerialPort()
{
    return std::make_unique<QtGwSerialPort>();
}

bool gwBlockHeader(const char *data, int size, int *dataStart, qint64 *declared)
{
    if (!data || size < 2)
        return false;
    const void *hash = std::memchr(data, '#', size_t(size));
    if (!hash)
        return false;
    const int h = int(static_cast<const char *>(hash) - data);
    if (h + 1 >= size)
        return false;
    // "#41000" gives 4 digits, a data start of 6 and a count of 1000; "#0" is refused. Nine digits
    // at most keep the count far inside 64 bits.
    const int digits = data[h + 1] - '0';
    if (digits < 1 || digits > 9 || h + 2 + digits > size)
        return false;
    qint64 n = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = data[h + 2 + i];
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    if (dataStart)
        *dataStart = h + 2 + digits;
    if (declared)
        *declared = n;
    return true;
}

bool gwReplyComplete(const char *data, int size, GwDsoPort::ReadEnd end)
{
    if (!data || size <= 0)
        return false;
    switch (end) {
    case GwDsoPort::Count:
        return false;
    case GwDsoPort::Line: {
        // Line ends left over from an earlier reply come before this one.
        int i = 0;
        while (i < size && (data[i] == '\r' || data[i] == '\n'))
            ++i;
        // Looking at the last byte is enough because read() takes a line one byte at a time:
        // "\r\n1\n" completes on its final byte, "\r\n" alone does not.
        return i < size && data[size - 1] == '\n';
    }
    case GwDsoPort::Block: {
        int start = 0;
        qint64 declared = 0;
        if (!gwBlockHeader(data, size, &start, &declared))
            return false;
        // With the header "#41000" the reply is complete at 1006 bytes.
        return qint64(size) - start >= declared;
    }
    }
    return false;
}

} // namespace DsoStackV2
