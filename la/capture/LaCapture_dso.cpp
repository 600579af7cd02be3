// The capture controller's side of a stacked oscilloscope (generic route):
// connect, set up and arm before the instrument starts, poll while it runs,
// read the channels once the instrument is done. Every instrument call runs
// on the stack's worker (DsoSessionRunner); the 100 ms readiness timer and
// the 150 ms data poll only read its state and queue the next call.

#include "la/capture/LaCapture.h"

#include "dso/DsoSessionRunner.h"
#include "la/store/LaCaptureSession.h"

using namespace DsoStackV2;

void LaCapture::connectStackDso(const StackDsoSettings &settings, bool settingsChanged)
{
    if (settings.brandId == 0) {
        m_dsoSettings = settings;
        dropStackDso();
        return;
    }
    DsoConnectParams p;
    p.brandId = settings.brandId;
    p.resource.kind = dsoBrandConnectionKind(settings.brandId, settings.connectionKind == 1 ? TcpipInstr : Usb);
    for (int i = 0; i < 4; ++i)
        p.resource.ip[i] = settings.ip[i];
    p.legacySetting = settings.reserved;
    const auto same = [&]() {
        return m_dsoParams.brandId == p.brandId && m_dsoSettings.connectionKind == settings.connectionKind
               && m_dsoParams.legacySetting == p.legacySetting && std::equal(p.resource.ip, p.resource.ip + 4, m_dsoParams.resource.ip);
    };
    if (m_dso && m_dsoConnected && m_dso->snapshot().open && !settingsChanged && same())
        return;
    if (!m_dso) {
        m_dso = std::make_unique<DsoSessionRunner>();
        connect(m_dso.get(), &DsoSessionRunner::requestFinished, this, &LaCapture::onDsoRequestFinished, Qt::QueuedConnection);
    }
    m_dsoSettings = settings;
    m_dsoParams = p;
    m_dsoConnected = false;
    m_dso->connectDevice(p);
}

void LaCapture::onDsoRequestFinished(int kind, bool ok)
{
    if (kind != DsoSessionRunner::Connect || !m_dso)
        return;
    const DsoSessionSnapshot s = m_dso->snapshot();
    if (ok && s.channelCount > 0) {
        m_dsoConnected = true;
        strDsoId = s.identity;
        iDsoChannels = s.channelCount;
        // (channels + 1) / 2 pairs, so an odd last channel keeps its record.
        allocDsoWaves(2 * ((iDsoChannels + 1) / 2));
        fDsoStacked = true;
        m_dsoSettings.connected = true;
        m_dsoSettings.enabled = true;
        m_dsoSettings.channels = iDsoChannels;
        m_dsoSettings.model = strDsoId;
        emit sig_UpdateDsoInfo(strDsoId, iDsoChannels);
        return;
    }
    if (!ok && !s.errorText.isEmpty())
        emit sig_DsoConnectFailed(s.errorText);
    dropStackDso();
}

void LaCapture::allocDsoWaves(int count)
{
    emit sig_DsoWfmRelease();
    m_dsoWaves.clear();
    if (count > 0)
        m_dsoWaves.resize(count);
}

void LaCapture::dropStackDso()
{
    if (m_dso)
        m_dso->disconnectDevice();
    m_dsoConnected = false;
    emit sig_DsoWfmRelease();
    m_dsoWaves.clear();
    m_session->setDsoWaveforms(m_dsoWaves);
    strDsoId.clear();
    iDsoChannels = 0;
    fDsoStacked = false;
    m_dsoSettings.connected = false;
    m_dsoSettings.channels = 0;
    emit sig_UpdateDsoInfo(QString(), 0);
}

void LaCapture::setupStackDso()
{
    if (!m_dso || !m_dsoConnected) {
        fDsoStacked = false;
        return;
    }
    fDsoStacked = true;
    DsoCaptureSetup setup;
    setup.triggerType = m_trigRecord.i32TrigType;
    setup.sampleRate = i64SampleRate;
    setup.triggerPosition = 50.0;
    m_dso->setupCapture(setup);
}

void LaCapture::CheckDsoReady()
{
    tmCheckDso.stop();
    if (!m_dso || !m_dsoConnected || !fDsoStacked) {
        startDeviceCapture();
        return;
    }
    if (m_dso->isBusy()) {
        // The set-up or poll queued on the last tick is still under way.
        emit UpdateCaptureProgress(0, LaProgressWaitDso);
        tmCheckDso.start(100);
        return;
    }
    const DsoSessionSnapshot s = m_dso->snapshot();
    if (!s.lastOk && s.state == StateError) {
        // The set-up failed: the capture runs without the oscilloscope.
        fDsoStacked = false;
        emit sig_UpdateDsoInfo(QString(), 0);
        startDeviceCapture();
        return;
    }
    if (s.state == StateArmed || s.state == StateComplete) {
        i64DsoRate = s.sampleRate;
        startDeviceCapture();
        if (fStopRequested)
            m_dso->stopDevice();
        return;
    }
    if (m_trigRecord.i32TrigType == 7) {
        startDeviceCapture();
        return;
    }
    m_dso->pollCapture(fStopRequested);
    setupStackDso();
    emit UpdateCaptureProgress(0, LaProgressWaitDso);
    tmCheckDso.start(100);
}

bool LaCapture::stackDsoDone()
{
    if (!m_dso || !m_dsoConnected || !fDsoStacked || m_dsoRead)
        return true;
    if (m_dso->isBusy())
        return false;
    if (m_dsoReadAsked) {
        // The read has finished: its records replace the former ones.
        const QVector<DsoChannelWaveform> records = m_dso->takeRecords();
        emit sig_DsoWfmRelease();
        if (!records.isEmpty())
            m_dsoWaves = records;
        else
            for (DsoChannelWaveform &r : m_dsoWaves) {
                r.byteCount = 0;
                r.samples = QByteArray();
            }
        m_dsoRead = true;
        m_session->setDsoWaveforms(m_dsoWaves);
        return true;
    }
    const DsoSessionSnapshot s = m_dso->snapshot();
    if (s.state == StateComplete) {
        m_dsoReadAsked = true;
        m_dso->readWaveform(m_dsoWaves.size());
        return false;
    }
    if (s.state == StateError) {
        m_dsoRead = true;
        return true;
    }
    m_dso->pollCapture(fStopRequested);
    return false;
}
