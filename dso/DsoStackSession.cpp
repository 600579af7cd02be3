/*
 * Drives one oscilloscope through a capture by forwarding to an owned device object and tracking
 * the cycle in m_state. The expected order is connect, setupCapture, pollCapture until it returns
 * StateComplete, then readWaveform; the last three return early when no open device exists. User
 * flows 0, 1 and 2 run before arming, at the first poll and at the first read. The two flags that
 * hold flows 1 and 2 to one run are reset only by a successful arm.
 */
#include "dso/DsoStackSession.h"

#include "dso/DsoActivity.h"
#include "dso/DsoCommandLog.h"

#include <QDateTime>

#include <cstring>
#include <limits>

namespace DsoStackV2 {

DsoStackSession::DsoStackSession() = default;

DsoStackSession::~DsoStackSession()
{
    disconnect();
}

bool DsoStackSession::connect(const DsoConnectParams &params)
{
    return connect(params, useV2());
}

bool DsoStackSession::connect(const DsoConnectParams &params, bool generic)
{
    m_interrupt->clear();
    if (m_device) {
        m_device->close();
        m_device.reset();
    }
    m_state = StateIdle;
    m_waitStartMs = 0;
    m_errorText.clear();
    m_connectError = 0;
    m_connectRecords.clear();
    m_device.reset(m_factory ? m_factory(params.brandId) : createRouteDevice(params.brandId, generic));
    if (!m_device) {
        m_errorText = QStringLiteral("Unsupported DSO brand %1").arg(params.brandId);
        return false;
    }
    // Bound before the connect call, so that an interrupt can already end the device's search for
    // the instrument.
    m_device->bindInterrupt(m_interrupt);
    if (!m_device->connect(params)) {
        // The error details are copied out first, because resetting the pointer destroys the
        // device that holds them.
        m_errorText = m_device->errorText();
        m_connectError = m_device->errorCode();
        m_connectRecords = m_device->connectRecords();
        m_device.reset();
        m_state = StateError;
        return false;
    }
    if (m_device->channelCount() > 0) {
        m_state = StateIdle;
        return true;
    }
    m_errorText = QStringLiteral("The DSO reported no channel");
    if (!m_device->errorText().isEmpty())
        m_errorText += QStringLiteral(": ") + m_device->errorText();
    m_device.reset();
    m_state = StateError;
    return false;
}

void DsoStackSession::disconnect()
{
    if (m_device) {
        m_device->close();
        m_device.reset();
    }
    m_state = StateIdle;
    m_waitStartMs = 0;
}

void DsoStackSession::release()
{
    m_device.reset();
    m_state = StateIdle;
    m_waitStartMs = 0;
}

bool DsoStackSession::setupCapture(const DsoCaptureSetup &setup)
{
    if (!m_device || !m_device->isOpen())
        return false;
    m_waitStartMs = 0;
    m_interrupt->clear();
    DsoActivity::instance().setStage(QStringLiteral("capture setup"), m_interrupt);
    // Read before configure, which may itself set the flag. A device that was already configured
    // leaves after configure, without flow 0 or a new arm.
    const bool configured = m_device->isConfigured();
    if (!m_device->configure(setup)) {
        m_state = StateError;
        return false;
    }
    if (configured)
        return true;
    m_device->runUserFlow(0);
    if (m_device->arm()) {
        m_state = StateArmed;
        m_waitFlowDone = false;
        m_readFlowDone = false;
        return true;
    }
    m_state = StateError;
    return false;
}

int DsoStackSession::pollCapture(bool stopRequested)
{
    if (!m_device || !m_device->isOpen()) {
        m_state = StateError;
        return m_state;
    }
    if (!m_waitFlowDone) {
        m_waitFlowDone = true;
        m_device->runUserFlow(1);
    }
    // An interrupt counts as completion, so a caller that loops until StateComplete also leaves
    // its loop after cancel.
    if (m_interrupt->isSet()) {
        m_waitStartMs = 0;
        m_state = StateComplete;
        return m_state;
    }
    DsoActivity::instance().setStage(QStringLiteral("waiting for trigger"), m_interrupt);
    m_state = m_device->poll();
    if (m_state == StateComplete) {
        m_waitStartMs = 0;
        return m_state;
    }
    if (stopRequested) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Zero marks a grace period that has not started. If the first poll with a stop request
        // comes at 10000 ms, polls up to 12000 keep the device's state and one at 12001 reports
        // completion even without a trigger.
        if (m_waitStartMs == 0)
            m_waitStartMs = now;
        else if (now - m_waitStartMs > kStopGraceMs)
            m_state = StateComplete;
    }
    return m_state;
}

bool DsoStackSession::readWaveform(DsoChannelWaveform *records, int count)
{
    if (!m_device || !m_device->isOpen() || !records || count <= 0)
        return false;
    if (!m_readFlowDone) {
        m_readFlowDone = true;
        m_device->runUserFlow(2);
    }
    DsoActivity::instance().setStage(QStringLiteral("reading waveform"), m_interrupt);
    DsoWaveformSet set;
    const bool ok = m_device->readWaveforms(set);
    // Runs after a failed read too. The pointers in set are still read below, so the sample data
    // has to outlive this call.
    m_device->endCycle();
    if (!ok)
        return false;
    const int m = qMin(set.channelCount, count);
    const int id = m_device->brandId();
    const qint64 n = set.bytesPerChannel;
    for (int i = 0; i < m; ++i) {
        DsoChannelWaveform &r = records[i];
        const DsoChannelInfo &ch = set.channels[i];
        r.zeroCode = ch.zeroCode;
        r.offset = ch.offset;
        r.gain = ch.gain;
        r.reserved = 0;
        r.probe = ch.probe;
        r.probeIsDivider = ch.probeIsDivider;
        r.flags = ch.flags;
        r.triggerIndex = set.triggerIndex;
        r.sampleIntervalPs = set.sampleIntervalPs;
        r.brandId = id;
        r.byteCount = 0;
        r.samples = QByteArray();
        // The size is passed to QByteArray as an int, so a block beyond that range leaves the
        // record empty with byteCount 0.
        if (n > 0 && n <= std::numeric_limits<int>::max() && set.data[i]) {
            qint64 valid = set.dataLength[i];
            // A length that is zero, negative or above n is taken as a full block. With n = 1000
            // and a length of 900, 900 bytes are copied and the last 100 are zeroed, so byteCount
            // is 1000 for each filled channel.
            if (valid <= 0 || valid > n)
                valid = n;
            QByteArray buf(int(n), Qt::Uninitialized);
            std::memcpy(buf.data(), set.data[i], size_t(valid));
            if (valid < n)
                std::memset(buf.data() + valid, 0, size_t(n - valid));
            r.samples = buf;
            r.byteCount = n;
        }
    }
    for (int i = m; i < count; ++i) {
        records[i].byteCount = 0;
        records[i].samples = QByteArray();
    }
    m_state = StateComplete;
    return true;
}

bool DsoStackSession::stopDevice()
{
    return m_device && m_device->isOpen() ? m_device->stop() : false;
}

void DsoStackSession::cancel()
{
    if (m_device && m_device->isOpen()) {
        // A caller that interrupted first (to end a call that waited) has
        // the stop itself still go out.
        m_interrupt->clear();
        m_device->stop();
        m_interrupt->request();
        m_state = StateIdle;
        return;
    }
    m_interrupt->request();
}

bool DsoStackSession::isOpen() const
{
    return m_device && m_device->isOpen();
}

int DsoStackSession::channelCount() const
{
    return m_device ? m_device->channelCount() : 0;
}

int DsoStackSession::probedChannelCount() const
{
    return m_device ? m_device->probedChannelCount() : 0;
}

qint64 DsoStackSession::sampleRate() const
{
    return m_device ? m_device->sampleRate() : 0;
}

QString DsoStackSession::identity() const
{
    return m_device ? m_device->identity() : QString();
}

// Empty after a failed connect, because the device is gone by then; errorText() keeps that
// message.
QString DsoStackSession::lastError() const
{
    return m_device ? m_device->errorText() : QString();
}

} // namespace DsoStackV2
