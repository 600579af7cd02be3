// The A/V Sync tab: the time line of the chosen streams with its report, and
// the synchronised playback (the audio output's processed time is the clock
// while it plays, the wall clock otherwise).

#include "ethernet/media/ui/EthernetMediaExportDlg.h"

#include "ui_EthernetMediaExportDlg.h"

#include "ethernet/media/MediaTimeText.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

const char *const kPauseIcon = ":/icon/res/RYX_Pause.png";
const char *const kRunIcon = ":/icon/res/RYX_Run.png";

int sliderValue(qint64 v) { return int(std::clamp<qint64>(v, 0, 2147483647)); }

} // namespace

void EthernetMediaExportDlg::syncReport()
{
    m_i64SyncPosMs = 0;
    m_iSyncFrameShown = -1;
    m_fSyncAudioReady = false;
    m_syncPcm.clear();
    const MediaStreamRecord *audio = streamAt(syncAudioIndex());
    const MediaStreamRecord *video = streamAt(syncVideoIndex());
    m_sync = computeMediaSyncTimeline(audio, audio ? effectiveAudioParams(*audio) : MediaAudioParams(), video);
    ui->m_pSyncInfoLabel->setText(mediaSyncInfoText(m_sync));

    const bool playable = m_sync.totalMs >= 1 && (audio || m_sync.hasFrames());
    for (QWidget *w : {static_cast<QWidget *>(ui->m_pSyncPlayBtn), static_cast<QWidget *>(ui->bnSyncStart),
                       static_cast<QWidget *>(ui->bnSyncLast), static_cast<QWidget *>(ui->m_pSyncSeekSlider)})
        w->setEnabled(playable);
    {
        const QSignalBlocker b(ui->m_pSyncSeekSlider);
        ui->m_pSyncSeekSlider->setRange(0, sliderValue(m_sync.totalMs));
        ui->m_pSyncSeekSlider->setValue(0);
    }
    showSyncPosition(0);
    if (m_sync.hasFrames()) {
        showSyncPreviewFrame(0);
    } else {
        ui->m_pSyncPreviewLabel->setPixmap(QPixmap());
        ui->m_pSyncPreviewLabel->setText(video ? QStringLiteral("(selected video stream has no decodable frames)")
                                               : QStringLiteral("(select an audio and/or a video stream)"));
    }
    if (ui->m_pTabWidget->currentIndex() == 2)
        ui->m_pExportBtn->setEnabled(video && m_sync.hasFrames());
}

void EthernetMediaExportDlg::deleteSyncAudioOutput()
{
    // As for the Audio tab's output: cleared before it is stopped.
    QAudioOutput *output = std::exchange(m_pSyncAudioOutput, nullptr);
    QBuffer *buffer = std::exchange(m_pSyncAudioBuffer, nullptr);
    if (output) {
        output->stop();
        delete output;
    }
    delete buffer;
}

void EthernetMediaExportDlg::startSyncPlayback(qint64 posMs)
{
    if (m_sync.totalMs <= 0)
        return;
    if (posMs < 0 || posMs >= m_sync.totalMs)
        posMs = 0;
    m_i64SyncPosMs = m_i64SyncClockBaseMs = posMs;
    m_syncClock.start();
    m_fSyncPlaying = true;
    deleteSyncAudioOutput();
    m_i64SyncAudioStartMs = -1;
    if (m_sync.hasAudio && posMs >= m_sync.audioOffsetMs && posMs < m_sync.audioOffsetMs + m_sync.audioLengthMs)
        startSyncAudio(posMs);
    m_pSyncTimer->start();
    ui->m_pSyncPlayBtn->setIcon(QIcon(QString::fromLatin1(kPauseIcon)));
}

void EthernetMediaExportDlg::startSyncAudio(qint64 posMs)
{
    deleteSyncAudioOutput();
    m_i64SyncAudioStartMs = -2;
    const MediaStreamRecord *audio = streamAt(syncAudioIndex());
    if (!audio)
        return;
    if (!m_fSyncAudioReady) {
        const MediaAudioParams p = effectiveAudioParams(*audio);
        QByteArray pcm = outputPcm(audio->data, p);
        if (pcm.isEmpty())
            return;
        int rate = p.rate;
        int channels = p.channels;
        QString error;
        if (!startAudioOutput(pcm, rate, channels, p.containerBits(), p.isFloat, m_syncFormat, error))
            return;
        m_syncPcm = pcm;
        m_iSyncRate = m_syncFormat.sampleRate();
        m_iSyncChannels = m_syncFormat.channelCount();
        m_iSyncBits = m_syncFormat.sampleSize();
        m_fSyncAudioReady = true;
    }
    const qint64 a = qint64(m_iSyncBits / 8) * m_iSyncChannels;
    if (m_iSyncRate < 1 || a < 1)
        return;
    qint64 offset = qint64(double(posMs - m_sync.audioOffsetMs) / 1000.0 * m_iSyncRate) * a;
    offset = std::clamp<qint64>(offset, 0, m_syncPcm.size());
    offset -= offset % a;
    if (offset >= m_syncPcm.size())
        return;
    m_pSyncAudioBuffer = new QBuffer(&m_syncPcm, this);
    m_pSyncAudioBuffer->open(QIODevice::ReadOnly);
    m_pSyncAudioBuffer->seek(offset);
    m_pSyncAudioOutput = new QAudioOutput(m_syncFormat, this);
    m_pSyncAudioOutput->start(m_pSyncAudioBuffer);
    m_i64SyncAudioStartMs = posMs;
}

void EthernetMediaExportDlg::stopSyncPlayback()
{
    if (m_fSyncPlaying)
        m_i64SyncPosMs = std::min(syncNow(), m_sync.totalMs);
    m_fSyncPlaying = false;
    if (m_pSyncTimer)
        m_pSyncTimer->stop();
    deleteSyncAudioOutput();
    m_i64SyncAudioStartMs = -1;
    if (ui)
        ui->m_pSyncPlayBtn->setIcon(QIcon(QString::fromLatin1(kRunIcon)));
}

void EthernetMediaExportDlg::showSyncPosition(qint64 posMs)
{
    ui->m_pSyncTimeLabel->setText(
        QStringLiteral("%1 / %2").arg(formatClockTime(posMs), formatClockTime(m_sync.totalMs)));
    if (!m_fSyncSeeking) {
        const QSignalBlocker b(ui->m_pSyncSeekSlider);
        ui->m_pSyncSeekSlider->setValue(sliderValue(posMs));
    }
}

void EthernetMediaExportDlg::OnSyncTick()
{
    qint64 now = syncNow();
    if (!m_pSyncAudioOutput && m_i64SyncAudioStartMs == -1 && m_sync.hasAudio && now >= m_sync.audioOffsetMs &&
        now < m_sync.audioOffsetMs + m_sync.audioLengthMs)
        startSyncAudio(now);
    if (now < m_sync.totalMs) {
        showSyncPosition(now);
    } else {
        stopSyncPlayback();
        m_i64SyncPosMs = m_sync.totalMs;
        now = m_sync.totalMs;
        showSyncPosition(m_sync.totalMs);
    }
    showSyncPreviewFrame(now);
}

void EthernetMediaExportDlg::OnSyncPlayToggled()
{
    if (!m_fSyncPlaying) {
        startSyncPlayback(m_i64SyncPosMs);
        return;
    }
    stopSyncPlayback();
    showSyncPosition(m_i64SyncPosMs);
}

void EthernetMediaExportDlg::OnSyncBeginToggled()
{
    if (m_fSyncPlaying) {
        startSyncPlayback(0);
        return;
    }
    m_i64SyncPosMs = 0;
    showSyncPosition(0);
    showSyncPreviewFrame(0);
}

void EthernetMediaExportDlg::OnSyncEndToggled()
{
    stopSyncPlayback();
    m_i64SyncPosMs = m_sync.totalMs;
    showSyncPosition(m_sync.totalMs);
    showSyncPreviewFrame(m_sync.totalMs);
}

void EthernetMediaExportDlg::OnSyncSeekSliderPressed()
{
    m_fSyncSeeking = true;
}

void EthernetMediaExportDlg::OnSyncSeekSliderMoved(int iValue)
{
    if (!m_fSyncSeeking) {
        if (m_fSyncPlaying) {
            startSyncPlayback(iValue);
            return;
        }
        m_i64SyncPosMs = iValue;
    }
    showSyncPosition(iValue);
    showSyncPreviewFrame(iValue);
}

void EthernetMediaExportDlg::OnSyncSeekSliderReleased()
{
    m_fSyncSeeking = false;
    const int v = ui->m_pSyncSeekSlider->value();
    if (m_fSyncPlaying) {
        startSyncPlayback(v);
        return;
    }
    m_i64SyncPosMs = v;
    showSyncPosition(v);
    showSyncPreviewFrame(v);
}

void EthernetMediaExportDlg::OnSyncSelectionChanged()
{
    stopSyncPlayback();
    syncReport();
}
