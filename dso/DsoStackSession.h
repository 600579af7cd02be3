#pragma once
// The handle through which the logic-analyzer capture drives one stacked
// oscilloscope of the generic stack: connect, set up and arm before the
// analyzer starts, poll while it runs, read the channels into the caller's
// records, stop or cancel. Its calls block for as long as the instrument
// takes; the capture controller runs them on the session's worker
// (DsoSessionRunner), the settings dialog's connection test on its own.
// The session owns its interrupt (cancel sets it, the next connect or
// capture set-up clears it) and hands it to its device, which passes it on
// to its transport or driver: interrupting one session leaves every other
// one alone.

#include "dso/DsoChannelWaveform.h"
#include "dso/DsoDevice.h"

#include <memory>

namespace DsoStackV2 {

class DsoStackSession
{
public:
    static constexpr qint64 kStopGraceMs = 2000;

    DsoStackSession();
    ~DsoStackSession();
    DsoStackSession(const DsoStackSession &) = delete;
    DsoStackSession &operator=(const DsoStackSession &) = delete;

    // Connects the device of the route in use (useV2), or of the route given.
    bool connect(const DsoConnectParams &params);
    bool connect(const DsoConnectParams &params, bool generic);
    void disconnect();
    // Lets the device go without closing it: a connection it shares with
    // others (the dedicated route's standing connection) stays open for them.
    void release();
    bool setupCapture(const DsoCaptureSetup &setup);
    int pollCapture(bool stopRequested);
    // Fills records 0 .. count-1; a record's former samples are released
    // before it is filled again.
    bool readWaveform(DsoChannelWaveform *records, int count);
    bool stopDevice();
    void cancel();
    bool isOpen() const;
    bool isArmed() const { return m_state == StateArmed; }
    bool isCaptured() const { return m_state == StateComplete; }
    int state() const { return m_state; }
    int channelCount() const;
    int probedChannelCount() const;
    qint64 sampleRate() const;
    QString identity() const;
    QString lastError() const;
    QString errorText() const { return m_errorText; }
    // The device's error code and attempt records of the last failed connect.
    int connectErrorCode() const { return m_connectError; }
    QList<StackConnectRecord> connectRecords() const { return m_connectRecords; }
    IDsoDevice *device() const { return m_device.get(); }
    const DsoInterruptPtr &interrupt() const { return m_interrupt; }
    // Tests hand the session a device of their own (the factory's brand id is
    // then not consulted); null goes back to the factory.
    void setDeviceFactoryForTest(IDsoDevice *(*factory)(int brandId)) { m_factory = factory; }

private:
    DsoInterruptPtr m_interrupt = std::make_shared<DsoInterrupt>();
    std::unique_ptr<IDsoDevice> m_device;
    int m_state = StateIdle;
    qint64 m_waitStartMs = 0;
    bool m_waitFlowDone = false;
    bool m_readFlowDone = false;
    QString m_errorText;
    int m_connectError = 0;
    QList<StackConnectRecord> m_connectRecords;
    IDsoDevice *(*m_factory)(int) = nullptr;
};

} // namespace DsoStackV2
