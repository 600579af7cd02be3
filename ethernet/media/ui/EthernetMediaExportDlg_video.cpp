// The Video tab and the picture of the A/V Sync tab: frames decoded by the
// platform's image readers (MJPEG frames are complete JPEG pictures), other
// formats tried as packed RGB of a given size, H.264 named as such.

#include "ethernet/media/ui/EthernetMediaExportDlg.h"

#include "ui_EthernetMediaExportDlg.h"

#include <QAudioOutput>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <cstring>

namespace {

const char *const kPauseIcon = ":/icon/res/RYX_Pause.png";
const char *const kRunIcon = ":/icon/res/RYX_Run.png";

} // namespace

QImage EthernetMediaExportDlg::rawRgbImage(const QByteArray &bytes, int width, int height)
{
    if (width < 1 || height < 1 || qint64(bytes.size()) < qint64(width) * height * 3)
        return QImage();
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return QImage();
    const char *p = bytes.constData();
    for (int y = 0; y < height; ++y, p += qint64(width) * 3)
        std::memcpy(image.scanLine(y), p, size_t(width) * 3);
    return image;
}

void EthernetMediaExportDlg::showFrameIn(QLabel *label, const MediaStreamRecord &stream, int frame, bool smooth,
                                         const QString &h264Text, const QString &otherText)
{
    const QByteArray bytes = stream.frameBytes(frame);
    QImage image = QImage::fromData(bytes);
    const bool h264 = stream.cvf.formatSubtype == 1;
    if (image.isNull() && !h264) {
        int w = 0, h = 0;
        if (ui->m_pVideoAutoCheck->isChecked()) {
            stream.detectPictureSize(w, h);
        } else {
            w = ui->m_pWidthSpin->value();
            h = ui->m_pHeightSpin->value();
        }
        if (w > 0 && h > 0)
            image = rawRgbImage(bytes, w, h);
    }
    if (image.isNull()) {
        label->setPixmap(QPixmap());
        label->setText(h264 ? h264Text : otherText);
        return;
    }
    label->setPixmap(QPixmap::fromImage(image).scaled(label->size(), Qt::KeepAspectRatio,
                                                     smooth ? Qt::SmoothTransformation : Qt::FastTransformation));
}

void EthernetMediaExportDlg::showVideoFrame(int index)
{
    const MediaStreamRecord *s = currentVideoStream();
    if (!s || index < 0 || index >= s->frameCount())
        return;
    showFrameIn(ui->m_pPreviewLabel, *s, index, true,
                QStringLiteral("(H.264: frames are reassembled into an Annex-B elementary stream, but there is no "
                               "built-in H.264 decoder, so no inline preview -- use Export and play the .h264 file "
                               "with an external player such as ffplay or VLC)"),
                QStringLiteral("(unable to decode this frame as a still image -- likely a non-MJPEG CVF format, a "
                               "corrupt MJPEG frame, or a raw format that needs the pixel size below set correctly)"));
    ui->m_pFrameCountLabel->setText(QStringLiteral("Frame %1 / %2").arg(index + 1).arg(s->frameCount()));
}

void EthernetMediaExportDlg::showSyncPreviewFrame(qint64 posMs)
{
    const MediaStreamRecord *s = streamAt(syncVideoIndex());
    if (!s || m_sync.frameTimesMs.empty())
        return;
    const int index = mediaSyncFrameAt(m_sync, posMs);
    if (index == m_iSyncFrameShown)
        return;
    m_iSyncFrameShown = index;
    QLabel *label = ui->m_pSyncPreviewLabel;
    if (index == -2) {
        QPixmap black(label->size());
        black.fill(Qt::black);
        label->setPixmap(black);
        return;
    }
    showFrameIn(label, *s, index, !m_fSyncPlaying, QStringLiteral("(H.264 has no built-in decoder, so no inline preview)"),
                QStringLiteral("(unable to decode this frame as a still image)"));
}

qint64 EthernetMediaExportDlg::syncNow() const
{
    if (!m_fSyncPlaying)
        return m_i64SyncPosMs;
    if (m_pSyncAudioOutput && m_i64SyncAudioStartMs >= 0 && m_pSyncAudioOutput->state() == QAudio::ActiveState)
        return m_pSyncAudioOutput->processedUSecs() / 1000 + m_i64SyncAudioStartMs;
    return m_syncClock.elapsed() + m_i64SyncClockBaseMs;
}

void EthernetMediaExportDlg::applyVideoSizeFields(const MediaStreamRecord *stream)
{
    const QString special = stream ? QStringLiteral("auto") : QStringLiteral("None");
    ui->m_pWidthSpin->setSpecialValueText(special);
    ui->m_pHeightSpin->setSpecialValueText(special);
    if (!stream || ui->m_pVideoAutoCheck->isChecked()) {
        int w = 0, h = 0;
        if (stream)
            stream->detectPictureSize(w, h);
        const QSignalBlocker bw(ui->m_pWidthSpin);
        const QSignalBlocker bh(ui->m_pHeightSpin);
        ui->m_pWidthSpin->setValue(w);
        ui->m_pHeightSpin->setValue(h);
    }
}

void EthernetMediaExportDlg::OnVideoSelectionChanged()
{
    stopPlayback();
    const MediaStreamRecord *s = currentVideoStream();
    const bool onVideoTab = ui->m_pTabWidget->currentIndex() == 1;
    if (s) {
        applyVideoSizeFields(s);
        const bool several = s->frameCount() > 1;
        ui->m_pFrameSlider->setEnabled(several);
        ui->m_pVideoPlayBtn->setEnabled(several);
        {
            const QSignalBlocker b(ui->m_pFrameSlider);
            ui->m_pFrameSlider->setRange(0, std::max(s->frameCount() - 1, 0));
            ui->m_pFrameSlider->setValue(0);
        }
        showVideoFrame(0);
        if (onVideoTab)
            ui->m_pExportBtn->setEnabled(true);
        return;
    }
    ui->m_pPreviewLabel->setPixmap(QPixmap());
    ui->m_pPreviewLabel->setText(QStringLiteral("(select a stream)"));
    ui->m_pFrameCountLabel->clear();
    ui->m_pFrameSlider->setEnabled(false);
    ui->m_pVideoPlayBtn->setEnabled(false);
    applyVideoSizeFields(nullptr);
    if (onVideoTab)
        ui->m_pExportBtn->setEnabled(false);
}

void EthernetMediaExportDlg::OnFrameSliderChanged(int iValue)
{
    showVideoFrame(iValue);
}

void EthernetMediaExportDlg::OnRawSizeChanged()
{
    if (currentVideoStream())
        showVideoFrame(ui->m_pFrameSlider->value());
}

void EthernetMediaExportDlg::OnVideoAutoToggled(bool fChecked)
{
    ui->m_pWidthSpin->setEnabled(!fChecked);
    ui->m_pHeightSpin->setEnabled(!fChecked);
    const MediaStreamRecord *s = currentVideoStream();
    applyVideoSizeFields(s);
    if (s)
        showVideoFrame(ui->m_pFrameSlider->value());
    m_iSyncFrameShown = -1;
    showSyncPreviewFrame(syncNow());
}

void EthernetMediaExportDlg::OnVideoPlayToggled()
{
    if (!currentVideoStream())
        return;
    if (!m_pVideoPlayTimer->isActive()) {
        m_pVideoPlayTimer->start();
        ui->m_pVideoPlayBtn->setIcon(QIcon(QString::fromLatin1(kPauseIcon)));
    } else {
        m_pVideoPlayTimer->stop();
        ui->m_pVideoPlayBtn->setIcon(QIcon(QString::fromLatin1(kRunIcon)));
    }
}

void EthernetMediaExportDlg::OnVideoPlayTimerTick()
{
    const MediaStreamRecord *s = currentVideoStream();
    if (s && s->frameCount() > 1) {
        ui->m_pFrameSlider->setValue((ui->m_pFrameSlider->value() + 1) % s->frameCount());
        return;
    }
    stopPlayback();
}

void EthernetMediaExportDlg::stopPlayback()
{
    if (m_pVideoPlayTimer->isActive())
        m_pVideoPlayTimer->stop();
    if (m_pAudioPosTimer->isActive())
        m_pAudioPosTimer->stop();
    if (m_pAudioOutput && m_pAudioOutput->state() != QAudio::StoppedState)
        m_pAudioOutput->stop();
    stopSyncPlayback();
    if (ui)
        ui->m_pVideoPlayBtn->setIcon(QIcon(QString::fromLatin1(kRunIcon)));
}
