#pragma once
// The generic stack's device of the maker's own oscilloscopes (brand 1): the
// legacy adapter around a KvDso, plus
// - the check at connect that the model is one of the two panel models,
//   when the caller does not allow the others;
// - a second arming path for setups with explicit oscilloscope settings:
//   the device speaks SCPI itself through the driver's exchange routine
//   (status byte, stop, settings with their read-back, single acquisition);
// - its own error codes and texts, and the read-back record.
//
// Threads: called from the session's worker (one caller at a time). Every
// sequence of driver calls holds the driver's call lock; the client-library
// traffic is serialised by the driver's own mutex. The waits inside the
// SCPI arming and stop are interruptible (DsoActivity's interrupt flag).

#include "dso/legacy/LegacyDsoAdapter.h"
#include "dso/legacy/own/KvDso.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <memory>

namespace DsoStackV2 {

// Error codes of the device besides those of the adapter and the driver.
enum TavikDsoError : int {
    TavikErrorExplicitSettings = 31233,
    TavikErrorUnsupportedModel = 31234,
    TavikErrorLibraryNotReady = 31235,
    TavikErrorRollMode = 31236,
    TavikErrorScpiArm = 31237,
};

// The SCPI channel of the device: sends through the driver's exchange.
class ITavikScpiPort
{
public:
    virtual ~ITavikScpiPort() = default;
    virtual bool send(const QString &command) = 0;
    // The reply trimmed; true when it is not empty.
    virtual bool query(const QString &command, QByteArray &reply) = 0;
    // False when the wait was interrupted (the user stopped the stack).
    virtual bool sleepMs(int ms) = 0;
    virtual qint64 elapsedMs() = 0;
};

// The step between stopping the oscilloscope and its single acquisition.
class ITavikCycleSettings
{
public:
    virtual ~ITavikCycleSettings() = default;
    virtual bool apply(QString &errorText) = 0;
};

struct ScpiArmStatus {
    bool armedViaScpi = false;   // poll and stop use SCPI
    bool armed = false;          // the SCPI arming completed, no other status seen yet
    bool runstopSent = false;    // RUNSTOP was sent during the last wait

    void clear() { *this = ScpiArmStatus(); }
};

class TavikDsoDevice : public LegacyDsoAdapter
{
public:
    TavikDsoDevice();
    // Around a driver made elsewhere (the settings dialog's connection).
    explicit TavikDsoDevice(std::shared_ptr<KvDso> driver);
    ~TavikDsoDevice() override;

    bool connect(const DsoConnectParams &params) override;
    void close() override;
    bool configure(const DsoCaptureSetup &setup) override;
    int poll() override;
    bool stop() override;
    bool readWaveforms(DsoWaveformSet &set) override;
    bool hasReadback() const override { return true; }
    bool readback(DsoSetupReadback &rb) override;
    QString errorText() const override;

    const ScpiArmStatus &armStatus() const { return m_armStatus; }
    bool explicitApplied() const { return m_explicitApplied; }
    const DsoCaptureSetup &lastExplicitSetup() const { return m_lastExplicitSetup; }
    KvDso *kvDriver() const { return m_kv; }

    // The arming wait and the stop wait, milliseconds.
    static constexpr int kArmTimeoutMs = 10000;
    static constexpr int kStopTimeoutMs = 2000;

private:
    friend class JxCycleSettings;
    class ScpiPort;

    bool configureExplicit(const DsoCaptureSetup &setup);
    int tavikArmScpi(ITavikScpiPort &port, ITavikCycleSettings *settings, int timeoutMs, QString &errorText);
    bool tavikWaitForStop(ITavikScpiPort &port, int statusByte, int timeoutMs, bool waitOtherModes, bool *rollSeen,
                          QString &errorText);
    int tavikPollState(ITavikScpiPort &port);

    // The driver's exchange with the explicit-settings conventions: a
    // command without reply buffer; a query with a cleared buffer of
    // `bufferSize` bytes of which one less is used, the reply trimmed.
    bool sendText(const QString &command);
    bool queryText(const QString &command, QByteArray &reply, int bufferSize = 128);
    // The driver's channel count; the caller holds the call lock.
    int channelCountLocked() const { return m_kv ? m_kv->channelCount() : 0; }

    KvDso *m_kv = nullptr;   // the adapter's driver
    DsoCaptureSetup m_lastExplicitSetup;
    bool m_explicitApplied = false;
    QString m_messageOverride;
    QString m_unsupportedModelText;
    DsoSetupReadback m_readbackRecord;
    ScpiArmStatus m_armStatus;
};

// The status byte's reply read as a base-10 number; false (with the error
// text) for no reply, no number or a negative one.
bool tavikReadStb(ITavikScpiPort &port, int &value, QString &errorText);

} // namespace DsoStackV2
