/*
 * Drives an oscilloscope through a KvDso and picks an arming route in configure(): the driver's
 * own armForStack(), or, for explicit settings, SCPI text commands sent from here. The SCPI route
 * stops the oscilloscope, applies the settings, then requests a single acquisition on the external
 * trigger. m_armStatus.armedViaScpi remembers that route, and poll() and stop() follow it or hand
 * over to LegacyDsoAdapter. The expected order is connect(), configure(), poll() until complete,
 * then readWaveforms(). The arming, waiting and status helpers take no lock themselves and rely on
 * the DriverLock their caller holds.
 */
#include "dso/legacy/own/TavikDsoDevice.h"

#include "dso/legacy/own/JxCycleSettings.h"

#include <QMutexLocker>

#include <cmath>
#include <limits>
#include <vector>

namespace DsoStackV2 {

namespace {

// Values of the low four bits of the *STB? reply. kDataReady lies outside that nibble, so a reply
// of 132 (0x84) means stopped with data ready.
constexpr int kNibbleStopped = 4;
constexpr int kNibbleRoll = 6;
constexpr int kDataReady = 0x80;

const char kRollBeforeArming[] =
    "The Tavik DSO is in roll / log mode (*STB? reports ROLL); it does not wait for the EXT trigger, so the JX trigger "
    "out cannot capture a waveform. Turn off the roll / logger mode on the DSO.";
const char kRollAfterArming[] =
    "The Tavik DSO switched to roll / log mode (*STB? reports ROLL) after TRIGGER:A:MODE SINGLE; it does not wait for "
    "the EXT trigger. Turn off the roll / logger mode on the DSO.";

} // namespace

// The SCPI channel one operation uses: the driver's exchange, the worker's
// interruptible wait and a clock started when the operation began.
class TavikDsoDevice::ScpiPort : public ITavikScpiPort
{
public:
    // The clock starts with the port, so a port must be built per operation; a reused one would
    // carry old elapsed time.
    explicit ScpiPort(TavikDsoDevice &device) : m_device(device) { m_clock.start(); }
    bool send(const QString &command) override { return m_device.sendText(command); }
    bool query(const QString &command, QByteArray &reply) override { return m_device.queryText(command, reply, 128); }
    // False means the wait was interrupted, which tavikWaitForStop() turns into a failure.
    bool sleepMs(int ms) override { return m_device.interrupt()->wait(ms); }
    qint64 elapsedMs() override { return m_clock.elapsed(); }

private:
    TavikDsoDevice &m_device;
    QElapsedTimer m_clock;
};

// Accepts a non-negative decimal number only. An empty or non-numeric reply fails, and value is
// then left as it was, so callers must not use it after false.
bool tavikReadStb(ITavikScpiPort &port, int &value, QString &errorText)
{
    QByteArray reply;
    const bool answered = port.query(QStringLiteral("*STB?"), reply);
    const QByteArray text = reply.trimmed();
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!answered || !ok || v < 0) {
        errorText = QStringLiteral("Tavik DSO status query *STB? failed (reply \"%1\")").arg(QString::fromLatin1(text));
        return false;
    }
    value = v;
    return true;
}

TavikDsoDevice::TavikDsoDevice() : TavikDsoDevice(std::make_shared<KvDso>()) {}

// m_kv is a plain pointer to the same object that the base receives as a shared pointer; it gives
// access to the members that only KvDso has.
TavikDsoDevice::TavikDsoDevice(std::shared_ptr<KvDso> driver) : LegacyDsoAdapter(driver, BrandTavik), m_kv(driver.get()) {}

TavikDsoDevice::~TavikDsoDevice()
{
    close();
}

// A null reply buffer makes the driver send the command without reading an answer.
bool TavikDsoDevice::sendText(const QString &command)
{
    const QByteArray text = command.toLatin1();
    return m_kv && m_kv->query(text.constData(), nullptr, 0);
}

// True means a non-empty answer: a blank reply counts as a failure, and reply is empty whenever
// the result is false.
bool TavikDsoDevice::queryText(const QString &command, QByteArray &reply, int bufferSize)
{
    reply.clear();
    if (!m_kv || bufferSize < 2)
        return false;
    std::vector<char> buffer(size_t(bufferSize), '\0');
    const QByteArray text = command.toLatin1();
    // One byte less than the buffer is offered, so the last zero stays in place and ends the
    // string even if the reply fills the rest.
    if (!m_kv->query(text.constData(), buffer.data(), bufferSize - 1))
        return false;
    reply = QByteArray(buffer.data()).trimmed();
    return !reply.isEmpty();
}

// Connects through the base class, then, unless other models are allowed, accepts only the panel
// models the driver recognises. A rejected model is disconnected again.
bool TavikDsoDevice::connect(const DsoConnectParams &params)
{
    if (!m_kv)
        return false;
    DsoConnectParams own = params;
    own.brandId = BrandTavik;
    own.resource.kind = dsoBrandConnectionKind(BrandTavik, params.resource.kind);
    m_unsupportedModelText.clear();
    m_messageOverride.clear();
    {
        // The flag must be set before the base connect runs. The inner block releases the lock
        // before that call.
        const DriverLock lock(*m_kv, m_interrupt);
        m_kv->trySecondLibrary = params.allowOtherOwnModels;
    }
    if (LegacyDsoAdapter::connect(own)) {
        if (params.allowOtherOwnModels)
            return true;
        bool supported = false;
        quint32 code = 0;
        {
            const DriverLock lock(*m_kv, m_interrupt);
            supported = m_kv->isSupportedPanelModel();
            code = m_kv->hardwareCode;
        }
        if (supported)
            return true;
        // Taken before close() ends the session, because the message below needs the model name.
        const QString model = m_identity.isEmpty() ? QStringLiteral("unknown model") : m_identity;
        close();
        // Set after close(), so that nothing close() does to the code or state can hide the reason
        // for the rejection.
        m_errorCode = TavikErrorUnsupportedModel;
        m_state = StateError;
        m_unsupportedModelText = QStringLiteral("Tavik %1 (product ID 0x%2) is not supported on this connection; only ")
                                     .arg(model, QString::number(code, 16))
                                 + kvPanelModelNames() + QStringLiteral(" are supported");
        return false;
    }
    // A busy timeout replaces the driver's error code, except for the model error, which tells the
    // user more.
    if (!params.allowOtherOwnModels && m_kv->busyTimeout && m_errorCode != StackErrorModel)
        m_errorCode = TavikErrorLibraryNotReady;
    return false;
}

void TavikDsoDevice::close()
{
    // A leftover armedViaScpi would send a later poll() or stop() down the SCPI route.
    m_armStatus.clear();
    LegacyDsoAdapter::close();
}

bool TavikDsoDevice::configure(const DsoCaptureSetup &setup)
{
    if (!m_driver || !m_open)
        return false;
    {
        // Held for the whole arming, including configureExplicit(), so no other exchange can slip
        // between its commands.
        const DriverLock lock = lockDriver();
        m_kv->clearReading();
        m_messageOverride.clear();
        m_readbackRecord = DsoSetupReadback();
        // This type issues no arming command: the state reads armed while m_armed stays false.
        if (setup.triggerType == 7) {
            m_armStatus.clear();
            m_armed = false;
            m_state = StateArmed;
            return true;
        }
        if (hasExplicitSettings(setup))
            return configureExplicit(setup);
        // Clears the SCPI route, so poll() and stop() go to the base class for this capture.
        m_armStatus.clear();
        // The driver path, armed for every capture with the full set-up:
        // external edge trigger, single acquisition, started. (The settings
        // alone leave the oscilloscope free running, and an earlier arming's
        // data-ready bit would end the next capture with the old record.)
        StackTriggerRequest request;
        request.sampleRate = setup.sampleRate;
        request.triggerPositionPercent = setup.triggerPosition;
        request.mode = 0;
        m_state = StateConfigured;
        if (!m_kv->armForStack(&request)) {
            m_errorCode = m_kv->lastError();
            m_state = StateError;
            return false;
        }
        m_errorCode = 0;
        m_armed = true;
        m_state = StateArmed;
        return true;
    }
}

bool TavikDsoDevice::configureExplicit(const DsoCaptureSetup &setup)
{
    m_state = StateConfigured;
    ScpiPort port(*this);
    JxCycleSettings cycle(*this, setup);
    QString error;
    // Results 1 and 4 get their own handling; 2, 3 and 5 (status, stop and trigger command
    // failures) share TavikErrorScpiArm.
    const int result = tavikArmScpi(port, &cycle, kArmTimeoutMs, error);
    if (result != 0) {
        switch (result) {
        case 1:
            m_errorCode = TavikErrorRollMode;
            break;
        case 4:
            // A failed arming of the driver keeps the driver's code.
            if (cycle.failed()) {
                m_errorCode = TavikErrorExplicitSettings;
                m_explicitApplied = false;
            }
            break;
        default:
            m_errorCode = TavikErrorScpiArm;
            break;
        }
        m_messageOverride = error;
        m_state = StateError;
        return false;
    }
    m_errorCode = 0;
    m_armed = true;
    // Arming can move the trigger position: send it once more when the
    // read-back found it moved.
    if ((setup.recordLength > 0 || setup.dsoSampleRate > 0) && setup.triggerPosition >= 0.0 && setup.triggerPosition <= 100.0
        && (m_readbackRecord.mismatchFlags & 0x80)) {
        // The message is restored afterwards, so the re-send cannot change what errorText() shows.
        // A failed re-send is only noted in the read-back messages; the arming still counts as
        // successful.
        const QString kept = m_messageOverride;
        const QString command = QStringLiteral("Horizontal:TRIGGER:POSITION %1%").arg(twoDecimals(setup.triggerPosition));
        if (JxCycleSettings::sendChecked(*this, command))
            JxCycleSettings::verifyTriggerPosition(*this, setup, true);
        else
            m_readbackRecord.messages << QStringLiteral("%1 re-sent after TRIGGER:A:MODE SINGLE: send failed").arg(command);
        m_messageOverride = kept;
    }
    // Configured rather than armed: tavikPollState() reports armed once the status nibble reads 0.
    m_state = StateConfigured;
    return true;
}

// Returns 0 when armed, 1 for roll mode, 2 for a failed status read, 3 when the oscilloscope did
// not stop, 4 for rejected settings and 5 for a failed trigger command.
int TavikDsoDevice::tavikArmScpi(ITavikScpiPort &port, ITavikCycleSettings *settings, int timeoutMs, QString &errorText)
{
    // Set before anything can fail, so poll() and stop() use the SCPI route even after a failed
    // arming.
    m_armStatus.armedViaScpi = true;
    m_armStatus.armed = false;
    m_armStatus.runstopSent = false;
    errorText.clear();
    int stb = 0;
    if (!tavikReadStb(port, stb, errorText))
        return 2;
    // Tested before the wait, which would otherwise answer roll mode with a RUNSTOP.
    if ((stb & 0xf) == kNibbleRoll) {
        errorText = QString::fromLatin1(kRollBeforeArming);
        return 1;
    }
    if (!tavikWaitForStop(port, stb, timeoutMs, true, nullptr, errorText))
        return 3;
    // Settings go in while the oscilloscope is stopped and before the trigger commands. A null
    // settings pointer skips the step.
    if (settings && !settings->apply(errorText))
        return 4;
    // MODE SINGLE goes last, once edge and source are in place; the first failed send skips the
    // rest.
    const bool sent = port.send(QStringLiteral("TRIGGER:A:METHOD EDGE RISING")) && port.send(QStringLiteral("TRIGGER:A:SOURCE EXT"))
                      && port.send(QStringLiteral("TRIGGER:A:MODE SINGLE"));
    if (!sent) {
        errorText = QStringLiteral("Failed to arm the Tavik DSO (TRIGGER:A:MODE SINGLE).");
        return 5;
    }
    m_armStatus.armed = true;
    return 0;
}

// Polls the status until it reads stopped, sending RUNSTOP at most once per call. A negative
// statusByte makes it read the status first. With waitOtherModes false, true can also mean that
// the oscilloscope was left running in another mode.
bool TavikDsoDevice::tavikWaitForStop(ITavikScpiPort &port, int statusByte, int timeoutMs, bool waitOtherModes, bool *rollSeen,
                                      QString &errorText)
{
    const qint64 start = port.elapsedMs();
    bool runstopSent = false;
    int stb = statusByte;
    for (;;) {
        if (stb < 0 && !tavikReadStb(port, stb, errorText))
            return false;
        const int nibble = stb & 0xf;
        if (nibble == kNibbleStopped)
            return true;
        if (nibble == kNibbleRoll && rollSeen)
            *rollSeen = true;
        if (!runstopSent) {
            // Nibbles 0, 2, 3 and 6 get RUNSTOP at once. For 1 and 5 the trigger mode decides: "0"
            // or "1" gets RUNSTOP, and any other answer, including a failed query, counts as
            // another mode.
            bool runstop = nibble == 0 || nibble == 2 || nibble == 3 || nibble == kNibbleRoll;
            bool other = false;
            if (nibble == 1 || nibble == 5) {
                QByteArray mode;
                port.query(QStringLiteral("TRIGGER:A:MODE?"), mode);
                const QByteArray m = mode.trimmed();
                runstop = m == "0" || m == "1";
                other = !runstop;
            } else if (!runstop) {
                other = true;
            }
            if (other && !waitOtherModes)
                return true;
            if (runstop) {
                if (!port.send(QStringLiteral("RUNSTOP"))) {
                    errorText = QStringLiteral("Failed to send RUNSTOP to the Tavik DSO.");
                    return false;
                }
                m_armStatus.runstopSent = true;
                runstopSent = true;
            }
        }
        // Checked after the status, so even a timeout of 0 gets one reading, and a stop seen in
        // the last round still succeeds.
        if (port.elapsedMs() - start >= timeoutMs) {
            errorText = QStringLiteral("Timed out (%1 ms) waiting for the Tavik DSO to stop (last *STB? = %2)").arg(timeoutMs).arg(stb);
            return false;
        }
        if (!port.sleepMs(10)) {
            errorText = QStringLiteral("Stopped while waiting for the Tavik DSO to stop (last *STB? = %1)").arg(stb);
            return false;
        }
        // Forces a fresh *STB? in the next round.
        stb = -1;
    }
}

int TavikDsoDevice::poll()
{
    if (!m_driver || !m_open) {
        m_state = StateError;
        return m_state;
    }
    if (!m_armStatus.armedViaScpi)
        return LegacyDsoAdapter::poll();
    const DriverLock lock = lockDriver();
    ScpiPort port(*this);
    return tavikPollState(port);
}

int TavikDsoDevice::tavikPollState(ITavikScpiPort &port)
{
    int stb = 0;
    QString error;
    if (!tavikReadStb(port, stb, error)) {
        m_messageOverride = error;
        m_state = StateError;
        return m_state;
    }
    const int nibble = stb & 0xf;
    if (nibble == kNibbleRoll) {
        m_errorCode = TavikErrorRollMode;
        m_messageOverride = QString::fromLatin1(kRollAfterArming);
        m_state = StateError;
        return m_state;
    }
    // Until a status other than stopped has been seen, stopped means not started. Without this
    // latch, a data-ready bit left from an earlier record could pass for the new capture.
    if (m_armStatus.armed) {
        // The single acquisition has not started yet.
        if (nibble == kNibbleStopped) {
            m_state = StateConfigured;
            return m_state;
        }
        m_armStatus.armed = false;
    }
    // Example: 0x84 has nibble 4 and the data bit, so isCaptureDone() decides between complete and
    // running; 0x04 without the bit reports running.
    if (nibble == 0)
        m_state = StateArmed;
    else if (nibble == 2)
        m_state = StateConfigured;
    else if (nibble == kNibbleStopped && (stb & kDataReady))
        m_state = m_kv->isCaptureDone() ? StateComplete : StateRunning;
    else
        m_state = StateRunning;
    return m_state;
}

bool TavikDsoDevice::stop()
{
    if (!m_armStatus.armedViaScpi)
        return LegacyDsoAdapter::stop();
    if (!m_driver || !m_open)
        return false;
    const DriverLock lock = lockDriver();
    ScpiPort port(*this);
    m_armStatus.armed = false;
    m_armStatus.runstopSent = false;
    QString error;
    // The -1 requests a fresh status, and false accepts other trigger modes without waiting for
    // them to stop.
    const bool ok = tavikWaitForStop(port, -1, kStopTimeoutMs, false, nullptr, error);
    if (!ok)
        m_messageOverride = error;
    return ok;
}

bool TavikDsoDevice::readWaveforms(DsoWaveformSet &set)
{
    set.reset();
    if (!m_driver || !m_open)
        return false;
    const DriverLock lock = lockDriver();
    if (!m_kv->readWaveforms()) {
        m_errorCode = m_kv->lastError();
        m_state = StateError;
        return false;
    }
    const qint64 points = m_kv->pointCount(true);
    if (points <= 0) {
        m_state = StateError;
        return false;
    }
    const double trigger = m_kv->triggerPosition();
    const qint64 interval = dsoPicoseconds(m_kv->sampleInterval());
    set.channelCount = qBound(0, m_kv->channelCount(), kDsoMaxChannels);
    // Two bytes per sample: 1000 points give 2000 bytes per channel.
    set.bytesPerChannel = 2 * points;
    set.sampleIntervalPs = interval;
    // A percentage the oscilloscope reported: an index beyond any record
    // (not a number, or out of range) falls back to the record's middle.
    set.triggerIndex = dsoToIntegerOr<qint32>(double(points) * trigger / 100.0, qint32(qMin<qint64>(points / 2, 0x7fffffff)));
    // The offset reply, when usable, replaces the percentage index. With an interval of 1000 ps,
    // 10000 points and a reply of -2000, the index is -2 + 5000 = 4998. A reply that is no whole
    // number, or an index outside the record, keeps the earlier value; the interval test also
    // prevents a division by zero.
    if (interval >= 1) {
        QByteArray reply;
        if (queryText(QStringLiteral("WFMPRE:XOFS?"), reply)) {
            bool ok = false;
            const qint64 x = reply.toLongLong(&ok, 10);
            if (ok) {
                const double at = std::floor(double(x) / double(interval) + 0.5) + double(points / 2);
                if (at >= 0 && at <= double(points - 1))
                    set.triggerIndex = qint32(at);
            }
        }
    }
    fillChannels(set);
    m_state = StateComplete;
    return true;
}

bool TavikDsoDevice::readback(DsoSetupReadback &rb)
{
    // Copied even when the result is false, so rb then holds the record as configure() left it.
    rb = m_readbackRecord;
    return rb.valid;
}

// The first match wins: a specific message, then code 1, then the base text while connected. The
// switch is reached only when closed, so its cases explain failed connects.
QString TavikDsoDevice::errorText() const
{
    if (!m_messageOverride.isEmpty())
        return m_messageOverride;
    if (m_errorCode == 1)
        return QStringLiteral("Tavik DSO not found");
    if (m_open)
        return LegacyDsoAdapter::errorText();
    switch (m_errorCode) {
    case TavikErrorUnsupportedModel:
        return m_unsupportedModelText;
    case TavikErrorLibraryNotReady:
        return QStringLiteral("KvVISA client DLL not ready (KVVI_DLL_NOT_READY 9999 after %1 s)").arg(3);
    case StackErrorModel:
        return QStringLiteral("Tavik DSO software / KvVISA version mismatch (too old) (KvDso error code 3)");
    case StackErrorNoLibrary:
        return QStringLiteral("Tavik DSO not found: the DSO software is not running, no DSO is connected, or KvVISA failed "
                              "(KvDso error code 2)");
    default:
        return LegacyDsoAdapter::errorText();
    }
}

} // namespace DsoStackV2
