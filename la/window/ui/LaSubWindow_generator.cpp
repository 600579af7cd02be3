// The logic-analyzer page's generator export: the wizard, the settings record,
// the conversion thread and its report.

#include "la/window/ui/LaSubWindow.h"
#include "la/store/LaCaptureSession.h"

#include "core/base/Helpers.h"
#include "la/generator/LaFileConvertThread.h"
#include "la/generator/ui/NTVExpWizard.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaWaveformRecords.h"
#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaToolBar.h"

#include <QMessageBox>
#include <QReadLocker>

#include <limits>

namespace {

// The label rows of the area as the waveform file's signal table reads them.
QVector<GeneratorLabelRow> generatorLabelRows(WaveformArea *area)
{
    QVector<GeneratorLabelRow> rows;
    for (int i = 0; i < area->labelCount(); ++i) {
        const CHINFO &c = area->label(i);
        GeneratorLabelRow row;
        row.kind = int(c.iLabelType);
        row.name = c.name();
        if (row.kind == 2) {
            int count = 0;
            const int *list = area->decoderChannelList(i, &count);
            row.hasDecoder = list != nullptr;
            for (int k = 0; list && k < count; ++k)
                row.channels.append(list[k]);
            row.decoderNames = area->decoderChannelNames(i);
        } else {
            for (int k = 0; c.piChList && k < c.iChCount; ++k)
                row.channels.append(c.piChList[k]);
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

void LaSubWindow::wireGeneratorExport()
{
    connect(m_toolbar, &LaToolBar::sig_bnSaveAsNTVFile_Clicked, this, &LaSubWindow::on_SaveVRclicked);
    progressTimer.setInterval(200);
}

void LaSubWindow::stopGeneratorExport()
{
    if (!m_convertThread)
        return;
    m_convertStop.store(1);
    m_convertThread->wait();
}

void LaSubWindow::on_SaveVRclicked()
{
    if (m_convertThread)
        return;
    const qint64 sampleRate = currentSampleRate();
    if (sampleRate == 0) {
        waveform->on_ShowMsgHint(tr("Sample Rate can't be Zero!"));
        return;
    }
    WFM_LIST *store = m_session->store();
    quint64 first = 0, last = 0;
    int widthBits = 0;
    {
        QReadLocker lock(store ? &store->rwLock : nullptr);
        if (!store || store->count() == 0) {
            lock.unlock();
            waveform->on_ShowMsgHint(tr("Waveform is empty!"));
            return;
        }
        first = store->timeAt(0);
        last = store->timeAt(store->count() - 1);
        widthBits = int(store->u16SampleBytes) * 8;
    }

    NTVExpWizard wizard(quint64(sampleRate), waveform->cursorInfo(), this);
    const int result = m_runExportWizard ? m_runExportWizard(wizard) : wizard.exec();
    if (result != QDialog::Accepted)
        return;

    const auto clamp = [&](quint64 t) { return t < first ? first : t > last ? last : t; };
    GeneratorExportSettings s;
    s.rangeStart = clamp(wizard.rangeStartTimestamp());
    s.rangeEnd = clamp(wizard.rangeEndTimestamp());
    s.workFrequency = quint64(qMax<qint64>(wizard.workFrequency(), 0));
    s.ratio = wizard.isSlowerSignalMode() && s.workFrequency ? double(sampleRate) / double(s.workFrequency) : 1.0;
    s.channelCount = qMin(widthBits, wizard.modelChannelCount());
    s.memoryDepth = wizard.modelMemoryDepth();
    s.idleThresholdUs = wizard.idleConversionThreshold();
    s.repeatOutput = wizard.isRepeatOutput();
    s.timestamped = wizard.isTimestampFormat();
    s.deviceCode = wizard.modelDeviceCode();

    int mode = LaFileConvertThread::PatternVectors;
    QString ext = QStringLiteral(".NTV");
    if (wizard.modelIsKind5()) {
        mode = LaFileConvertThread::CommandVectors;
        ext = QStringLiteral(".VRV");
    } else if (wizard.modelIsKind6to9()) {
        mode = LaFileConvertThread::GeneratorWaveform;
        ext = QStringLiteral(".VRW");
    }
    QString path = wizard.filePath();
    if (!path.endsWith(ext, Qt::CaseInsensitive))
        path += ext;

    // The signal table is made here, on the page's thread, from the rows as
    // they stand (the ribbon stays disabled while the thread runs).
    const QVector<ExportSignalRecord> signalList =
        mode == LaFileConvertThread::GeneratorWaveform ? BuildExportSignalNames(generatorLabelRows(waveform))
                                                       : QVector<ExportSignalRecord>();
    m_convertStop.store(0);
    stopRequested = false;
    auto *thread = new LaFileConvertThread(mode, path, store, s, &m_convertStop, signalList);
    m_convertThread = thread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, &LaSubWindow::on_SaveThreadFinished);
    connect(thread, &QThread::finished, &progressTimer, &QTimer::stop);
    connect(&progressTimer, &QTimer::timeout, thread, &LaFileConvertThread::on_UpdateProgress);
    connect(thread, &LaFileConvertThread::sig_UpdateSaveProgress, this, &LaSubWindow::onCaptureProgress);
    connect(thread, &LaFileConvertThread::sig_UpdateCvtInfo, this, &LaSubWindow::onUpdateConvertInfo);
    m_toolbar->setEnabled(false);
    thread->start();
    progressTimer.start();
}

void LaSubWindow::onUpdateConvertInfo(quint64 i64StartTimestamp, quint64 i64EndTimestamp, quint64 i64StartIndex,
                                      quint64 i64EndIndex)
{
    WFM_LIST *store = m_session->store();
    quint64 first = 0, last = 0;
    qint64 count = 0;
    if (store) {
        QReadLocker lock(&store->rwLock);
        count = store->count();
        if (count > 0) {
            first = store->timeAt(0);
            last = store->timeAt(count - 1);
        }
    }
    if (count <= 0)
        return;
    const auto time = [](quint64 ps) { return formatTimePs(double(ps), 12, true); };
    QString text = tr("File Convert Finished") + QStringLiteral("\n\n");
    text += tr("Source Waveform Infomation") + QStringLiteral(":\n");
    text += QStringLiteral("    ") + tr("Timestamp Range") + QStringLiteral(": ") + time(first) + QStringLiteral(" to ") +
            time(last) + QStringLiteral("\n");
    text += QStringLiteral("        (") + QString::number(count) + QLatin1Char(' ') + tr("Points") + QStringLiteral(")\n\n");
    text += tr("Converted Waveform Infomation") + QStringLiteral(":\n");
    text += QStringLiteral("    ") + tr("Timestamp Range") + QStringLiteral(": ") + time(i64StartTimestamp) +
            QStringLiteral(" to ") + time(i64EndTimestamp) + QStringLiteral("\n");
    text += QStringLiteral("        (") + QString::number(i64StartIndex) + QStringLiteral(" to ") +
            QString::number(i64EndIndex) + QLatin1Char(' ') + tr("Points") + QStringLiteral(")\n\n");
    const double ratio = double(qint64(i64EndIndex - i64StartIndex)) / double(count) * 100.0;
    text += tr("Covertion ratio") + QStringLiteral(": ") + QString::number(ratio, 'g', 3) + QStringLiteral("%\n");
    QMessageBox box(QMessageBox::Information, tr("Convert Finished"), text, QMessageBox::Ok, this);
    box.setFont(font());
    box.exec();
}

void LaSubWindow::on_SaveThreadFinished()
{
    m_convertThread = nullptr;
    if (!closing)
        m_toolbar->setEnabled(true);
}
