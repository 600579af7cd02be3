#pragma once
// Presents a dedicated driver (StackDso) as a device of the generic stack, so
// the session's worker drives it like any SCPI device. The adapter holds the
// driver (shared with the current-driver slot when the settings dialog
// connected it) and locks the driver's call lock around every sequence.

#include "dso/DsoDevice.h"
#include "dso/DsoNumbers.h"
#include "dso/legacy/StackDso.h"

#include <QMutexLocker>

#include <memory>

namespace DsoStackV2 {

class LegacyDsoAdapter : public IDsoDevice
{
public:
    LegacyDsoAdapter(std::shared_ptr<StackDso> driver, qint32 brandId);
    ~LegacyDsoAdapter() override;

    bool connect(const DsoConnectParams &params) override;
    void close() override;
    bool isOpen() const override;
    QString identity() const override;
    int channelCount() const override;
    int brandId() const override;
    bool configure(const DsoCaptureSetup &setup) override;
    int poll() override;
    bool stop() override;
    bool readWaveforms(DsoWaveformSet &set) override;
    qint64 sampleRate() const override;
    void runUserFlow(int) override {}
    void endCycle() override {}
    bool isConfigured() const override { return false; }
    bool arm() override { return true; }
    bool hasReadback() const override { return false; }
    int errorCode() const override;
    QString errorText() const override;

    int state() const { return m_state; }
    int lastPollStatus() const { return m_lastPollStatus; }
    StackDso *driver() const { return m_driver.get(); }
    // Takes over a driver that is open already (the settings dialog's
    // connection) instead of opening it again.
    bool adoptOpenDriver();

protected:
    // Holds the driver's call lock for a sequence of calls and has the driver
    // honour this device's session interrupt meanwhile: a driver shared by
    // two sessions (the settings dialog's Connect, then the capture)
    // honours whichever drives it.
    class DriverLock
    {
    public:
        DriverLock(StackDso &driver, const DsoInterruptPtr &interrupt) : m_lock(&driver.callLock())
        {
            driver.bindInterrupt(interrupt);
        }

    private:
        QMutexLocker m_lock;
    };
    DriverLock lockDriver() const { return DriverLock(*m_driver, m_interrupt); }
    void interruptBound() override;

    int pollLocked();
    // The scaling, probe, flags and data of every channel of the set (its
    // channel count set); the caller holds the driver's call lock.
    void fillChannels(DsoWaveformSet &set);

    std::shared_ptr<StackDso> m_driver;
    qint32 m_brandId = 0;
    QString m_identity;
    bool m_open = false;
    int m_errorCode = 0;
    bool m_armed = false;
    int m_state = StateIdle;
    int m_lastPollStatus = 0;
};

} // namespace DsoStackV2
