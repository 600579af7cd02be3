// The adapter between the generic stack's device interface and a dedicated
// driver.

#include "dso/legacy/LegacyDsoAdapter.h"

#include <QMutexLocker>

namespace DsoStackV2 {

LegacyDsoAdapter::LegacyDsoAdapter(std::shared_ptr<StackDso> driver, qint32 brandId)
    : m_driver(std::move(driver)), m_brandId(brandId)
{
}

LegacyDsoAdapter::~LegacyDsoAdapter()
{
    close();
}

void LegacyDsoAdapter::interruptBound()
{
    if (m_driver) {
        const DriverLock lock = lockDriver();
    }
}

bool LegacyDsoAdapter::connect(const DsoConnectParams &params)
{
    if (!m_driver)
        return false;
    const DriverLock lock = lockDriver();
    const qint32 kind = dsoBrandConnectionKind(params.brandId, params.resource.kind);
    bool ok = false;
    switch (kind) {
    case TcpipInstr:
    case TcpipSocket: {
        const qint32 *ip = params.resource.ip;
        ok = m_driver->openAt(packStackIpv4(ip[0], ip[1], ip[2], ip[3]), StackTcpip);
        break;
    }
    case Usb:
    case Serial:
    case ComPort:
    case OwnClient:
        ok = m_driver->openAt(0, StackUsb);
        break;
    default:
        m_errorCode = 1;
        m_state = StateError;
        return false;
    }
    if (!ok) {
        m_errorCode = m_driver->lastError();
        m_open = false;
        m_state = StateError;
        return false;
    }
    QString name;
    m_driver->modelName(name);
    m_identity = name;
    m_errorCode = 0;
    m_open = true;
    m_state = StateIdle;
    return true;
}

bool LegacyDsoAdapter::adoptOpenDriver()
{
    if (!m_driver)
        return false;
    const DriverLock lock = lockDriver();
    if (!m_driver->checkIdentity())
        return false;
    QString name;
    m_driver->modelName(name);
    m_identity = name;
    m_errorCode = 0;
    m_open = true;
    m_armed = false;
    m_state = StateIdle;
    return true;
}

void LegacyDsoAdapter::close()
{
    if (m_driver && m_open) {
        const DriverLock lock = lockDriver();
        m_driver->close();
    }
    m_open = false;
    m_armed = false;
    m_state = StateIdle;
}

bool LegacyDsoAdapter::isOpen() const
{
    return m_driver && m_open;
}

QString LegacyDsoAdapter::identity() const
{
    return m_identity;
}

int LegacyDsoAdapter::channelCount() const
{
    if (!m_driver)
        return 0;
    const DriverLock lock = lockDriver();
    return m_driver->channelCount();
}

int LegacyDsoAdapter::brandId() const
{
    return m_brandId;
}

bool LegacyDsoAdapter::configure(const DsoCaptureSetup &setup)
{
    if (!m_driver || !m_open)
        return false;
    const DriverLock lock = lockDriver();
    m_driver->clearReading();
    if (setup.triggerType == 7) {
        m_state = StateArmed;
        return true;
    }
    if (m_armed) {
        pollLocked();
        return true;
    }
    StackTriggerRequest request;
    request.sampleRate = setup.sampleRate;
    request.triggerPositionPercent = setup.triggerPosition;
    request.mode = 1;
    m_state = StateConfigured;
    if (!m_driver->armForStack(&request)) {
        m_errorCode = m_driver->lastError();
        m_state = StateError;
        return false;
    }
    m_armed = true;
    m_state = StateArmed;
    return true;
}

int LegacyDsoAdapter::poll()
{
    if (!m_driver || !m_open)
        return StateError;
    const DriverLock lock = lockDriver();
    return pollLocked();
}

int LegacyDsoAdapter::pollLocked()
{
    if (m_driver->isCaptureDone()) {
        m_state = StateComplete;
        return m_state;
    }
    const int status = m_driver->pollStatus();
    m_lastPollStatus = status;
    if (status & StackStatusArmed)
        m_state = StateArmed;
    else if (status & StackStatusOwnRunning)
        m_state = StateConfigured;
    else if (m_state != StateError)
        m_state = StateRunning;
    return m_state;
}

bool LegacyDsoAdapter::stop()
{
    if (!m_driver || !m_open)
        return false;
    const DriverLock lock = lockDriver();
    return m_driver->stop();
}

bool LegacyDsoAdapter::readWaveforms(DsoWaveformSet &set)
{
    set.reset();
    if (!m_driver || !m_open)
        return false;
    const DriverLock lock = lockDriver();
    if (!m_driver->readWaveforms()) {
        m_errorCode = m_driver->lastError();
        m_state = StateError;
        return false;
    }
    const qint64 points = m_driver->pointCount(true);
    const double trigger = m_driver->triggerPosition();
    const qint64 interval = dsoPicoseconds(m_driver->sampleInterval());
    if (points < 1) {
        m_state = StateError;
        return false;
    }
    set.channelCount = qMin(m_driver->channelCount(), kDsoMaxChannels);
    if (set.channelCount < 0)
        set.channelCount = 0;
    set.sampleIntervalPs = interval;
    if (m_brandId == BrandTavik) {
        set.bytesPerChannel = 2 * points;
        set.triggerIndex = dsoToIntegerOr<qint32>(double(points) * trigger / 100.0, qint32(qMin<qint64>(points / 2, 0x7fffffff)));
    } else {
        // GW Instek's samples are 16-bit words as well.
        set.bytesPerChannel = m_brandId == BrandGwInstek ? 2 * points : points;
        if (interval == 0)
            set.triggerIndex = qint32(points / 2);
        else
            set.triggerIndex = dsoToIntegerOr<qint32>(trigger * 1e12 / double(interval) + double(points / 2),
                                                      qint32(qMin<qint64>(points / 2, 0x7fffffff)));
    }
    fillChannels(set);
    m_state = StateComplete;
    return true;
}

void LegacyDsoAdapter::fillChannels(DsoWaveformSet &set)
{
    for (int i = 0; i < set.channelCount; ++i) {
        DsoChannelInfo &c = set.channels[i];
        const quint32 word = quint32(m_driver->probeFactor(i, false));
        if (word & 0x80000000u) {
            const quint32 low = word & 0x7fffffffu;
            c.probeIsDivider = 1;
            c.probe = low ? qint32(1000 / low) : 1;
        } else {
            c.probe = qint32(word);
            c.probeIsDivider = 0;
        }
        c.flags = qint16((m_driver->coupling(i) << 2) | (m_driver->bandwidthLimit(i) ? 1 : 2));
        c.gain = m_driver->channelScale(i) / 1000.0;
        c.zeroCode = m_driver->channelOffset(i);
        c.offset = m_driver->channelPosition(i) / 1000.0;
        set.data[i] = m_driver->channelSamples(i);
    }
}

qint64 LegacyDsoAdapter::sampleRate() const
{
    if (!m_driver)
        return 0;
    const DriverLock lock = lockDriver();
    return m_driver->readSampleRate();
}

int LegacyDsoAdapter::errorCode() const
{
    return m_errorCode;
}

QString LegacyDsoAdapter::errorText() const
{
    switch (m_errorCode) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral("Can not find the DSO");
    case 2:
        return QStringLiteral("Can not find the VISA");
    default:
        return QStringLiteral("DSO error code %1").arg(m_errorCode);
    }
}

} // namespace DsoStackV2
