// "Export Selected...": the tab's choice written as a WAV file, an elementary
// stream or an AVI of the synchronised streams.

#include "ethernet/media/ui/EthernetMediaExportDlg.h"

#include "ui_EthernetMediaExportDlg.h"

#include "ethernet/media/MediaAviWriter.h"
#include "ethernet/media/MediaWorkFolder.h"
#include "widgets/kVMessageBox.h"

#include <QProgressBar>

#include <algorithm>

bool EthernetMediaExportDlg::writeStreamFile(const MediaStreamRecord &stream, const QString &path) const
{
    return writeMediaStreamFile(stream, path);
}

bool EthernetMediaExportDlg::exportSyncAvi(const QString &path, QString &error)
{
    const int videoIndex = syncVideoIndex();
    const MediaStreamRecord *video = videoIndex >= 0 && m_sync.hasFrames() ? streamAt(videoIndex) : nullptr;
    const MediaStreamRecord *audio = streamAt(syncAudioIndex());
    const QByteArray pcm = audio ? outputPcm(audio->data, m_sync.audio) : QByteArray();
    MediaAviPlan plan;
    if (!planMediaAvi(video, m_sync, audio != nullptr, pcm, plan, error))
        return false;

    const QString before = ui->m_pInfoLabel->text();
    beginRun();
    ui->m_pInfoLabel->setText(QStringLiteral("Writing %1 ...").arg(path));
    const bool written = writeMediaAvi(plan, path, [this](quint64 done, quint64 total) {
        // The bar counts in kilobytes (its range is an int).
        const int max = int(std::min<quint64>(total / 1024 + 1, 0x7FFFFFFF));
        ui->m_pProgressBar->setRange(0, max);
        ui->m_pProgressBar->setValue(int(std::min<quint64>(done / 1024, quint64(max))));
        processRunEvents();
        return !m_cancelRun.load();
    }, error);
    const bool cancelled = !written && error.isEmpty();
    endRun();
    ui->m_pInfoLabel->setText(cancelled ? QStringLiteral("The export was cancelled; no file was written.") : before);
    OnTabChanged(ui->m_pTabWidget->currentIndex());
    if (cancelled)
        error.clear();
    return written;
}

void EthernetMediaExportDlg::OnExportClicked()
{
    if (m_fRunning)
        return;
    const int tab = ui->m_pTabWidget->currentIndex();
    if (tab == 2) {
        const QString title = QStringLiteral("Export Synchronized A/V");
        if (!m_sync.warning.isEmpty() &&
            KvBoxResponder::ask(this, QMessageBox::Warning, title, m_sync.warning + QStringLiteral("\n\nExport anyway?"),
                                {QStringLiteral("Yes"), QStringLiteral("No")}, 1) != 0)
            return;
        const QString path = askSaveFile(title, QStringLiteral("avtp_sync.avi"), QStringLiteral("AVI Video (*.avi)"));
        if (path.isEmpty())
            return;
        QString error;
        if (exportSyncAvi(path, error))
            KvBoxResponder::ask(this, QMessageBox::Information, QStringLiteral("Export"),
                                QStringLiteral("Export completed."));
        else if (!error.isEmpty())
            KvBoxResponder::ask(this, QMessageBox::Warning, QStringLiteral("Export"), error);
        return;
    }
    const MediaStreamRecord *s = streamAt(selectedStreamIndex());
    if (!s)
        return;
    QString filter, extension;
    if (s->isAudio) {
        filter = QStringLiteral("WAV Audio (*.wav)");
        extension = QStringLiteral(".wav");
    } else {
        filter = QStringLiteral("Video Elementary Stream (*.h264 *.mjpg *.bin)");
        extension = s->cvf.formatSubtype == 1   ? QStringLiteral(".h264")
                    : s->cvf.formatSubtype == 0 ? QStringLiteral(".mjpg")
                                                : QStringLiteral(".bin");
    }
    const QString path =
        askSaveFile(QStringLiteral("Export AVTP Stream"), mediaExportFileName(s->streamId, extension), filter);
    if (path.isEmpty())
        return;
    const bool ok = s->isAudio ? writeWavFile(*s, effectiveAudioParams(*s), path) : writeStreamFile(*s, path);
    if (ok)
        KvBoxResponder::ask(this, QMessageBox::Information, QStringLiteral("Export"), QStringLiteral("Export completed."));
    else
        KvBoxResponder::ask(this, QMessageBox::Warning, QStringLiteral("Export"),
                            QStringLiteral("Failed to write the output file."));
}
