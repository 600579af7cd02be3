/*
 * Finds an instrument on a serial port by asking each candidate port for its identity, then
 * carries commands and replies over the accepted port. A query drops stale input, writes, and
 * reads one reply up to its line feed; readBytes then takes the rest of a binary block by count.
 * Both readers wait in waitForByte, which gives up on silence or an interrupt. openPort() closes
 * the port held before, so there is one at most.
 */
#include "dso/DsoSerialTransport.h"

#include "dso/DsoCommandLog.h"
#include "dso/DsoSettings.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <cstring>

namespace DsoStackV2 {

namespace {
constexpr int kSliceMs = 50;
}

// Defined here rather than in the header, where QSerialPort is only declared and the unique_ptr
// could not delete it.
SerialTransport::SerialTransport() = default;

SerialTransport::~SerialTransport()
{
    close();
}

bool SerialTransport::isOpen() const
{
    return m_port && m_port->isOpen();
}

// The port becomes m_port only after it opened and took every setting, so a failure leaves the
// transport closed.
bool SerialTransport::openPort(int n)
{
    close();
    if (n < 1 || n > kMaxPort)
        return false;
    const QString path = comPortDevice(n);
    if (path.isEmpty())
        return false;
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(path);
    if (!port->open(QIODevice::ReadWrite))
        return false;
    if (!port->setBaudRate(kBaudRate) || !port->setDataBits(QSerialPort::Data8) || !port->setParity(QSerialPort::NoParity)
        || !port->setStopBits(QSerialPort::OneStop) || !port->setFlowControl(QSerialPort::NoFlowControl)) {
        port->close();
        return false;
    }
    port->setReadBufferSize(4096000);
    port->clear(QSerialPort::AllDirections);
    m_port = std::move(port);
    m_portNumber = n;
    // Each open returns to one second; a value given to setTimeout() earlier does not outlast a
    // reconnect.
    m_readTimeoutMs = 1000;
    return true;
}

void SerialTransport::purgeInput()
{
    if (!isOpen())
        return;
    m_port->clear(QSerialPort::Input);
    m_port->waitForReadyRead(0);
    m_port->readAll();
}

bool SerialTransport::waitForByte(int timeoutMs)
{
    if (m_port->bytesAvailable() > 0)
        return true;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (interrupted())
            return false;
        // With 120 ms the waits are at most 50, 50 and 20 ms. The clock may pass the limit after
        // the loop's test; the floor of 1 then keeps out a negative value, and Qt takes -1 as no
        // limit.
        const int slice = int(qMin<qint64>(kSliceMs, timeoutMs - clock.elapsed()));
        if (m_port->waitForReadyRead(qMax(slice, 1)) || m_port->bytesAvailable() > 0)
            return true;
    }
    return m_port->bytesAvailable() > 0;
}

bool SerialTransport::connect(const DsoResource &resource, const IIdnMatcher *matcher)
{
    m_interrupt->clear();
    close();
    m_state = 0;
    // Port 5 gives the range 5 to 5; zero or less scans 1 to 23. openPort() refuses a number above
    // 23, so that connect fails.
    const int first = resource.serialPort >= 1 ? resource.serialPort : 1;
    const int last = resource.serialPort >= 1 ? resource.serialPort : kMaxPort;
    for (int n = first; n <= last && !interrupted(); ++n) {
        if (!openPort(n))
            continue;
        char buf[512];
        std::memset(buf, 0, sizeof buf);
        if (query("*IDN?\r\n", buf, sizeof buf) <= 0) {
            close();
            continue;
        }
        const QString reply = QString::fromLatin1(buf).trimmed();
        const bool accepted = !matcher || matcher->matches(reply);
        DsoCommandLog::instance().logNote(QStringLiteral("COM%1").arg(n),
                                          QStringLiteral("*IDN? -> \"%1\"  (%2)")
                                              .arg(reply, accepted ? QStringLiteral("accepted") : QStringLiteral("rejected")));
        if (accepted) {
            m_identity = reply;
            m_resourceName = QStringLiteral("COM%1").arg(n);
            return true;
        }
        close();
    }
    m_state = 1;
    return false;
}

void SerialTransport::close()
{
    if (m_port) {
        if (m_port->isOpen())
            m_port->close();
        m_port.reset();
    }
    m_portNumber = 0;
    m_resourceName.clear();
    m_identity.clear();
}

// Sends the command as given; the caller supplies the line ending. The 7 bytes of the identity
// query get 170 ms to leave.
bool SerialTransport::write(const char *command)
{
    if (!isOpen() || !command || interrupted())
        return false;
    const QString context = m_resourceName.isEmpty() ? QStringLiteral("COM%1").arg(m_portNumber) : m_resourceName;
    DsoCommandLog::instance().logCommand(context, command);
    const qint64 len = qint64(std::strlen(command));
    const qint64 n = m_port->write(command, len);
    if (n < 0) {
        DsoCommandLog::instance().logNote(context, QStringLiteral("WriteFile failed"));
        return false;
    }
    // The write time-out: 10 ms per byte plus 100 ms.
    m_port->waitForBytesWritten(int(qMin<qint64>(100 + 10 * len, 60000)));
    return n == len;
}

// The time-out applies to each byte, not to the whole reply, and a reply cut short by it is
// returned as far as it came.
int SerialTransport::readReply(char *buffer, int size)
{
    if (!isOpen() || !buffer || size < 2)
        return -1;
    // The bytes as they came, up to and with the line feed that ends the
    // reply (as a VISA session with its terminator reads them): a binary
    // block's carriage returns and line feeds are its data, and its length
    // counts from the bytes kept here (the rest is read with readBytes).
    // Nothing at all within the time-out is no reply (-1), as on VISA.
    int stored = 0;
    bool ended = false;
    while (stored < size - 1) {
        if (!waitForByte(m_readTimeoutMs))
            break;
        char c = 0;
        if (m_port->read(&c, 1) != 1)
            break;
        buffer[stored++] = c;
        if (c == '\n') {
            ended = true;
            break;
        }
    }
    buffer[stored] = 0;
    // True only when the buffer ran out before a line feed: with size 512, 511 bytes without one.
    // A line feed as byte 511 gives false.
    m_lastReadFilled = !ended && stored == size - 1;
    if (stored == 0) {
        DsoCommandLog::instance().logReply(m_resourceName, nullptr, -1);
        return -1;
    }
    // The log shows the reply without its line end.
    int shown = stored;
    while (ended && shown > 0 && (buffer[shown - 1] == '\n' || buffer[shown - 1] == '\r'))
        --shown;
    DsoCommandLog::instance().logReply(m_resourceName, buffer, shown);
    return stored;
}

int SerialTransport::query(const char *command, char *buffer, int size)
{
    // A late answer to an earlier command would otherwise be read as this one's reply.
    purgeInput();
    if (!write(command))
        return -1;
    return readReply(buffer, size);
}

// Collects up to count bytes and adds no terminating zero. Silence ends it with what came, so 0
// means nothing arrived, where readReply() gives -1.
int SerialTransport::readBytes(char *buffer, int count)
{
    if (!isOpen() || !buffer || count < 1)
        return -1;
    int got = 0;
    m_lastReadFilled = false;
    while (got < count) {
        if (!waitForByte(m_readTimeoutMs))
            break;
        const qint64 n = m_port->read(buffer + got, count - got);
        if (n < 0)
            return got > 0 ? got : -1;
        got += int(n);
    }
    m_lastReadFilled = got == count;
    if (got >= 32)
        DsoCommandLog::instance().logData(m_resourceName, buffer, got);
    return got;
}

void SerialTransport::resync()
{
    if (!isOpen())
        return;
    purgeInput();
    DsoCommandLog::instance().logNote(m_resourceName, QStringLiteral("PurgeComm (resync)"));
}

// Returns the old value for restoring it later. A 0 means nothing was changed, and handing that 0
// back changes nothing either.
int SerialTransport::setTimeout(int ms)
{
    if (!isOpen() || ms <= 0)
        return 0;
    const int old = m_readTimeoutMs;
    m_readTimeoutMs = ms;
    return old;
}

QString SerialTransport::errorText() const
{
    return m_state == 1 ? QStringLiteral("Can not find the DSO on any COM port") : QString();
}

} // namespace DsoStackV2
