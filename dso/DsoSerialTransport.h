#pragma once
// The transport over a serial port opened directly (no VISA): 38400 baud 8N1,
// replies read line by line. Port n ("COMn") is the device path the setting
// "DsoStack/ComPort/n" names.

#include "dso/DsoTransport.h"

#include <memory>

class QSerialPort;

namespace DsoStackV2 {

class SerialTransport : public IDsoTransport
{
public:
    static constexpr int kBaudRate = 38400;
    static constexpr int kMaxPort = 23;

    SerialTransport();
    ~SerialTransport() override;

    bool connect(const DsoResource &resource, const IIdnMatcher *matcher) override;
    void close() override;
    bool isOpen() const override;
    bool write(const char *command) override;
    int readReply(char *buffer, int size) override;
    int query(const char *command, char *buffer, int size) override;
    int readBytes(char *buffer, int count) override;
    bool lastReadFilledBuffer() const override { return m_lastReadFilled; }
    void resync() override;
    int setTimeout(int ms) override;
    QString resourceName() const override { return m_resourceName; }
    QString identity() const override { return m_identity; }
    int state() const override { return m_state; }
    QString errorText() const override;
    int baudRate() const { return kBaudRate; }

private:
    bool openPort(int n);
    void purgeInput();
    // Waits for at least one byte, up to the read time-out (in slices, so an
    // interrupt ends the wait early).
    bool waitForByte(int timeoutMs);

    std::unique_ptr<QSerialPort> m_port;
    int m_portNumber = 0;
    int m_readTimeoutMs = 1000;
    bool m_lastReadFilled = false;
    QString m_resourceName;
    QString m_identity;
    int m_state = 0;
};

} // namespace DsoStackV2
