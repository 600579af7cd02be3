#include "la/capture/LaCapture.h"

#include "core/device/DrvLib.h"
#include "core/logging/cSystemLog.h"
#include "dso/DsoSessionRunner.h"
#include "la/capture/LaConvertWfmThread.h"
#include "la/capture/LaLiveStream.h"
#include "la/capture/LaSettingsAccess.h"
#include "la/store/WfmList.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/LaCaptureSession.h"

#include <QDateTime>
#include <QThread>

#include <cstring>
#include <new>

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

const char *const kTriggerTypeNames[kLaTrigTypeCount] = {
    "Free Run", "Manual", "Single Level", "Multi Level", "Parallel Clause", "Width", "Timeout", "External",
    "CAN", "I2C", "I2S", "LIN", "MDIO", "ProfiBus", "SPI", "UART", "USB 1.1", "SDIO/MMC", "NAND Flash", "SD 4.0",
    "SDIO/MMC Data", "Serial Flash", "eSPI", "LPC", "SVID", "USB PD", "SVI2", "SMBus", "PMBus", "HIDoverI2C",
    "MIPI SPMI", "DALI2", "MIPI I3C", "Modbus", "DP_AuxCh", "MIPI RFFE", "SVI3", "UFS", "MiniLED",
    "MII/RMII/GMII/RGMII", "SGMII", "Analog - Edge", "Setup/Hold Violation", "Analog - Activity", "SENT", "BiSS-C",
    "eDP", "HyperBus", "10BASE-T1S", "MCTP over I3C", "MCTP over SMBus/I2C", "MCTP over SMBus", "LTPI",
};

} // namespace

LaCapture::LaCapture(LaCaptureHost *host, LaCaptureSession *session, QObject *parent)
    : QObject(parent), pSubWindow(host ? host : &m_defaultHost)
{
    if (!session) {
        m_ownSession = std::make_unique<LaCaptureSession>();
        session = m_ownSession.get();
    }
    m_session = session;
    std::memset(&m_trigRecord, 0, sizeof m_trigRecord);
    m_trigRecord.u64TrigPos = 50;
    tmCheckData.setInterval(150);
    connect(&tmCheckData, &QTimer::timeout, this, &LaCapture::checkDataReady);
    tmCheckDso.setSingleShot(true);
    connect(&tmCheckDso, &QTimer::timeout, this, &LaCapture::CheckDsoReady);
    qRegisterMetaType<LPTRIG>("LPTRIG");
    m_question = [](const QString &, const QString &, bool defaultYes) { return defaultYes; };
}

LaCapture::~LaCapture()
{
    tmCheckData.stop();
    tmCheckDso.stop();
    // Live tasks read through this object: they end first.
    for (const QPointer<LiveModeThreadHelper> &h : m_liveHelpers) {
        if (h)
            h->abortAndWait();
    }
    // Nothing the conversion or the driver's read thread uses is freed before they end.
    waitForConversion();
    if (hasDevice() && fRunning.load()) {
        if (isLiveMode()) {
            DrvLib::paStop(dev());
            DrvLib::laStop(dev());
        } else {
            DrvLib::paReadThreadStatus(dev(), nullptr);
            DrvLib::paStop(dev());
        }
        fRunning = false;
    }
}

void LaCapture::attachLiveHelper(LiveModeThreadHelper *helper)
{
    for (const QPointer<LiveModeThreadHelper> &h : m_liveHelpers) {
        if (h == helper)
            return;
    }
    m_liveHelpers.append(helper);
}

WFM_LIST *LaCapture::store() const
{
    return m_session->store();
}

LaBlockSummary *LaCapture::blockSummary() const
{
    return m_session->blockSummary();
}

bool LaCapture::isConverting() const
{
    return m_convertThread && m_convertThread->isRunning();
}

void LaCapture::waitForConversion()
{
    if (m_convertThread)
        m_convertThread->wait();
}

QString LaCapture::triggerTypeName(int type)
{
    if (type < 0 || type >= kLaTrigTypeCount)
        return QString();
    return QString::fromLatin1(kTriggerTypeNames[type]);
}

// ---- capture start, poll, stop ---------------------------------------------

void LaCapture::startCapture()
{
    // A conversion still under way ends first, so its buffer is never handed to
    // the driver again while it is read (and freed by its end afterwards).
    if (m_conversionPending)
        on_ThreadFinish();
    u8CancelReason = 0;   // a new capture is not the one that was cancelled
    emit SetRunning();
    if (i32StoreMode == 3) {
        setCapturedRate(i64SampleRate);
        startDeviceCapture();
        return;
    }
    setCapturedRate(i64SampleRate);
    m_dsoReadAsked = false;
    m_dsoRead = false;
    if (m_trigRecord.i32TrigType == 7) {
        // The manual trigger: the instrument first, the oscilloscope set up 500 ms later.
        startDeviceCapture();
        QTimer::singleShot(500, this, [this]() { setupStackDso(); });
        return;
    }
    // With a stacked oscilloscope the instrument starts on the readiness
    // tick, once the oscilloscope is armed; without one at once (callers
    // rely on a capture that runs when startCapture returns).
    if (!m_dso || !m_dsoConnected) {
        startDeviceCapture();
        return;
    }
    tmCheckDso.start(100);
    setupStackDso();
}

void LaCapture::setCapturedRate(qint64 rate)
{
    // The session keeps what its samples were captured with.
    i64CapturedRate = rate;
    m_session->setSampleRate(capturedSampleRate());
}

void LaCapture::startDeviceCapture()
{
    fDsoDone = false;
    fDataComplete = false;
    fPostTrigStarted = false;
    fStopRequested = false;
    i64TrigTime = 0;
    i64StopTime = 0;
    iLiveReadSize = 0;
    if (tmCheckData.isActive())
        return;
    emit sig_DataChange();
    // A capture into PC memory needs the whole buffer (after a live run the
    // buffer is only the live block).
    if (!pCaptureBuf || (i32StoreMode != 3 && m_captureBufBytes < i64BufSize))
        onMemoryChanged(nullptr);
    if (i32StoreMode == 3)
        startLiveDevice();
    else
        startStreamDevice();
}

void LaCapture::checkDataReady()
{
    if (i32StoreMode == 0)
        checkDataReady_RAM();
    else
        checkDataReady_LIVE();
}

void LaCapture::checkDataReady_RAM()
{
    int code = LaProgressRunning;
    if (!hasDevice()) {
        i64ReadSize = i64BufSize;
        code = LaProgressDataComplete;
    } else if (!fDataComplete) {
        int64_t bytes = i64ReadSize;
        const int status = DrvLib::paReadThreadStatus(dev(), &bytes);
        i64ReadSize = bytes;
        const bool autoStop = fStopWithTime && fPostTrigStarted && tmPostTrigger.elapsed() > qint64(ui32StopTimeMs);
        switch (status) {
        case 4:
        case 5: {
            if (i64TrigTime == 0)
                i64TrigTime = nowMs();
            uint64_t s = 0, e = 0, t = 0;
            DrvLib::paReadThreadInfo(dev(), &s, &e, &t);
            i64ReadStart = s;
            i64ReadEnd = e;
            i64ReadTrig = t;
            DrvLib::paStop(dev());
            fDataComplete = true;
            code = LaProgressRunning;
            break;
        }
        case 1: code = LaProgressPreTrigger; break;
        case 2: code = LaProgressWaitTrigger; break;
        case 3:
            code = LaProgressPostTrigger;
            if (i64TrigTime == 0)
                i64TrigTime = nowMs();
            if (!fPostTrigStarted) {
                tmPostTrigger.start();
                fPostTrigStarted = true;
            }
            if (autoStop)
                pSubWindow->onBreakCapture();
            break;
        default: code = LaProgressRunning; break;
        }
    }

    // A buffer of 0 bytes (failed allocation) reports no progress instead of dividing by it.
    const double ratio = i64BufSize > 0 ? double(i64ReadSize) / double(i64BufSize) : 0.0;
    if (fDsoDone && fDataComplete) {
        tmCheckData.stop();
        fRunning = false;
        emit UpdateCaptureProgress(ratio, LaProgressDataComplete);
        startConversion();
    } else if (fDataComplete) {
        if (stackDsoDone()) {
            fDsoDone = true;
            emit UpdateCaptureProgress(1.0, LaProgressDataComplete);
        } else {
            emit UpdateCaptureProgress(1.0, LaProgressWaitDso);
        }
    } else {
        emit UpdateCaptureProgress(ratio, code | kLaProgressInBuffer);
    }
}

void LaCapture::checkDataReady_LIVE()
{
    if (!pSubWindow)
        return;
    int code = LaProgressLiveRecording;
    if (pSubWindow->isLiveIdle()) {
        pSubWindow->onStopCapture();
        code = LaProgressLiveFull;
    }
    emit UpdateCaptureProgress(pSubWindow->liveProgress(), code);
}

void LaCapture::stopCapture()
{
    fStopRequested = true;
    if (m_dso && m_dsoConnected)
        m_dso->cancel();
    // Stopped while waiting for the oscilloscope: the instrument starts and
    // is stopped at once, so the capture ends the usual way.
    if (tmCheckDso.isActive()) {
        tmCheckDso.stop();
        startDeviceCapture();
    }
    if (!fRunning.load())
        return;
    if (!hasDevice()) {
        tmCheckData.stop();
        fRunning = false;
        startConversion();
        return;
    }
    if (isLiveMode())
        stopDevice();
    else {
        i64StopTime = nowMs();
        DrvLib::paReadThreadStatus(dev(), nullptr);   // the driver ends the capture; the poll sees it done
    }
    DrvLib::paSetWatchDog(dev(), true);
}

void LaCapture::cancelCapture(quint8 reason)
{
    u8CancelReason = reason;
    if (hasDevice() && fRunning.load()) {
        if (isLiveMode()) {
            DrvLib::paStop(dev());
            DrvLib::laStop(dev());
            tmCheckData.stop();
            fRunning = false;
            return;
        }
        if (DrvLib::paReadThreadStatus(dev(), nullptr) == 0)
            return;
        DrvLib::paStop(dev());   // the read thread no longer writes into the buffer
        fRunning = false;
    }
    tmCheckData.stop();
}

void LaCapture::startConversion()
{
    if (u8CancelReason != 0)
        return;
    if (!pCaptureBuf) {
        emit UpdateCaptureProgress(0, LaProgressFinished);
        return;
    }
    m_conversionPending = true;
    LaConvertJob job;
    job.store = m_session->store();
    job.layout = frameLayout();
    job.buffer = pCaptureBuf.get();
    job.startOffset = i64ReadStart;
    job.endOffset = i64ReadEnd;
    job.trigOffset = i64ReadTrig;
    job.bufferSize = qMin(i64BufSize, m_captureBufBytes);   // never more than the buffer holds
    job.sampleRate = i64SampleRate;
    job.stopAtMemoryFull = laStopConversionWhenMemoryFull();
    if (!hasDevice()) {
        // Nothing was captured: the buffer holds no frames of this capture.
        job.startOffset = job.endOffset = job.trigOffset = 0;
        job.bufferSize = 0;
    }
    waitForConversion();
    // A repeated capture is shown only at its end: its runs are not summarised.
    auto *thread = new LaConvertWfmThread(job, m_session, !fRepeatCapture.load());
    connect(thread, &LaConvertWfmThread::UpdateTrigPos, this, &LaCapture::on_UpdateTrigPos);
    connect(thread, &LaConvertWfmThread::Done, this, &LaCapture::on_ThreadFinish);
    connect(thread, &LaConvertWfmThread::sigWaveError, this, &LaCapture::sigWaveError);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_convertThread = thread;
    thread->start();
}

void LaCapture::on_UpdateTrigPos(quint64 i64TrigPos, bool fTrigValid)
{
    emit UpdateTrigCursorPos(i64TrigPos, fTrigValid);
}

void LaCapture::on_ThreadFinish()
{
    // The end of a conversion that a new capture already ended: nothing is left to do.
    if (!m_conversionPending)
        return;
    m_conversionPending = false;
    // Done is the thread's last act; wait for it to return before the buffer goes.
    waitForConversion();
    releaseCaptureBuffer();
    // The channels of the capture setting that were recorded: a row added
    // later for another channel has no samples of this capture to show.
    // Told before the end is announced: the decoders that start at the end
    // read the channels this capture recorded.
    const quint64 width = i64SampleRate >= 800000000 ? 0xFF : 0xFFFF;
    emit sig_UpdateDataWidth(qint64(width & m_recordedChannels), 0);
    emit UpdateCaptureProgress(0, LaProgressFinished);
    emit ClearRunning();
}

void LaCapture::getCaptureInfo(LaCaptureInfo &info) const
{
    info = LaCaptureInfo();
    info.sampleRate = i64SampleRate;
    info.threshold0 = ui32Threshold[0];
    info.threshold1 = ui32Threshold[1];
    info.trigType = m_trigRecord.i32TrigType;
    info.protocolPort = fPortMapping;
}

void LaCapture::getCaptureTimes(qint64 *stopTime, qint64 *trigTime) const
{
    if (stopTime)
        *stopTime = i64StopTime;
    if (trigTime)
        *trigTime = i64TrigTime;
}

bool LaCapture::readLiveBlock(uchar *buffer)
{
    if (!fRunning.load() || (!hasDevice() && !m_liveRead))
        return false;
    int n = m_liveRead ? m_liveRead(buffer, kLaLiveBlockSize) : DrvLib::laRead(dev(), buffer, kLaLiveBlockSize);
    // The count comes from the driver: a failure (negative) holds no bytes, and
    // nothing beyond the block is ever handed on.
    n = qBound(0, n, kLaLiveBlockSize);
    iLiveReadSize = n;
    return n != 0;
}

// ---- memory -------------------------------------------------------------------

void LaCapture::releaseCaptureBuffer()
{
    pCaptureBuf.reset();
    m_captureBufBytes = 0;
}

bool LaCapture::allocateCaptureBuffer(qint64 size)
{
    if (size <= 0 || (m_allocFilter && !m_allocFilter(size)))
        return false;
    pCaptureBuf.reset(new (std::nothrow) uchar[size_t(size)]);
    m_captureBufBytes = pCaptureBuf ? size : 0;
    return pCaptureBuf != nullptr;
}

void LaCapture::setMemorySize(qint64 bytes)
{
    i64MemorySize = bytes;
    onMemoryChanged(nullptr);
}

void laPortMappingSignals(int portMapping, QStringList *names, int *firstChannel)
{
    QStringList n;
    int first = 15;
    switch (portMapping) {
    case 0: n = QStringList{"SCL", "SDA"}; first = 14; break;
    case 1: n = QStringList{"CAN"}; break;
    case 2: n = QStringList{"Tx", "Rx"}; first = 14; break;
    case 3: n = QStringList{"DP Aux"}; break;
    case 4: n = QStringList{"10BASE-T1S"}; break;
    default: break;
    }
    if (names)
        *names = n;
    if (firstChannel)
        *firstChannel = first;
}

void LaCapture::fillCaptureConfig(LaCaptureConfig &c)
{
    c = LaCaptureConfig();
    c.storeMode = i32StoreMode;
    c.memorySizeMB = i64MemorySize ? i64MemorySize / 1048576 : 250;
    c.captureFlags = m_trigRecord.u32Flags;
    c.triggerPosition = qint32(m_trigRecord.u64TrigPos);
    c.channelWidth = i32ChWidth;
    c.stopTimeMs = ui32StopTimeMs;
    c.portMapping = iPortMapping;
    c.stopWithTime = fStopWithTime;
    c.sampleRate = i64SampleRate;
    c.freePcMemoryMB = pSubWindow->memoryBudgetKiB() / 1024;
    c.podCount = pSubWindow->podCount();
    c.channelCount = pSubWindow->podCount() * pSubWindow->channelsPerPod();
    c.protocolPortFlags = pSubWindow->deviceInfo13();
    c.portMappingAvailable = m_trigRecord.i32TrigType < kLaBasicTrigTypeLimit;
    c.channelWidthChoices = {c.channelCount};
    c.trChannelWidthChoices = {c.channelCount};
    c.transitionalStorageAvailable = true;
}

void LaCapture::takeCaptureConfig(const LaCaptureConfig &c)
{
    i64MemorySize = c.memorySizeMB * 1048576;
    i32StoreMode = (c.storeMode == 3) ? 3 : 0;
    fStopWithTime = c.stopWithTime;
    ui32StopTimeMs = c.stopTimeMs;
    i32ChWidth = c.channelWidth;
    m_trigRecord.u64TrigPos = quint64(qBound(0, c.triggerPosition, 100));
    if (c.portMappingAvailable) {
        iPortMapping = c.portMapping;
        if (iPortMapping != -1)
            fPortMapping = true;
        emitMappingPort();
    }
}

void LaCapture::onMemoryChanged(QWidget *pWidget)
{
    // The buffer may be in use by a running conversion or the driver's read thread.
    waitForConversion();
    if (fRunning.load())
        return;
    if (pWidget && m_configDialog) {
        LaCaptureConfig config;
        fillCaptureConfig(config);
        if (m_configDialog(pWidget, config))
            takeCaptureConfig(config);
    }
    qint64 memMB = i64MemorySize / 1048576;
    if (i64MemorySize == 0)
        memMB = 250;
    const qint64 bytes = memMB ? memMB * 1048576 : 0xFA00000;
    releaseCaptureBuffer();
    i64MemorySize = bytes;
    i64BufSize = qint64(double(bytes) * 0.25);
    const qint64 budget = pSubWindow->memoryBudgetKiB();
    if (budget > 0) {
        const qint64 cap = qint64(double(budget) * 1024 * 0.8);
        if (cap > 0 && cap < i64BufSize)
            i64BufSize = cap;
    }
    qint64 size = i64BufSize;
    bool ok = allocateCaptureBuffer(size);
    while (!ok && size > 1048575) {
        size /= 2;
        ok = allocateCaptureBuffer(size);
    }
    if (ok) {
        i64BufSize = size;
    } else {
        writeSystemLog(1, QStringLiteral("LA capture: no capture buffer could be allocated (asked for %1 bytes)")
                              .arg(i64BufSize));
        i64BufSize = 0;
        i64MemorySize = 0;
    }
    emit sig_UpdateMemory(laFormatMemory(i64MemorySize), QString(), QString());
    emitCaptureInfo(16);
}

bool LaCapture::setStoreMode(int mode)
{
    if (mode != 0 && mode != 3)
        return false;
    i32StoreMode = mode;
    onMemoryChanged(nullptr);
    return true;
}

void LaCapture::setTransitionalStorage(bool on)
{
    if (on)
        m_trigRecord.u32Flags |= kTrigFlagTransitional;
    else
        m_trigRecord.u32Flags &= ~kTrigFlagTransitional;
    onMemoryChanged(nullptr);
}

void LaCapture::setVMIndex(quint32 idx)
{
    iVMIdx = idx > kLaNoDevice ? kLaNoDevice : idx;
    emit sig_UpdateMemory(laFormatMemory(i64MemorySize), QString(), QString());
    emitCaptureInfo(16);
}

void LaCapture::emitCaptureInfo(int channelWidth)
{
    emit sig_UpdateCaptureInfo(&m_trigRecord, int(iUniqueID), ui32Threshold, i32ClockMode, i32StoreMode,
                               channelWidth, false, false);
}

void LaCapture::setGlitchFilter(const quint8 block[16], quint64 value)
{
    std::memcpy(m_glitchBlock, block, 16);
    m_glitchValue = value;
}
