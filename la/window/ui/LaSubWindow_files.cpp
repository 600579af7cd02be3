// The logic-analyzer page in the file operations of the main window: its body
// of a capture file (full save, cursor-range save, settings only, load), the
// swap image of an inactive page, and the exports and size estimates over a
// cursor range. The blocks inside belong to their owners (waveform area,
// capture settings, cursor panel, reports); this file frames them.
//
// Threads: the main window runs these on its busy dialog's worker thread.
// Steps that touch widgets or models of the GUI thread run there (blocking).

#include "la/window/ui/LaSubWindow.h"
#include "la/store/LaCaptureSession.h"

#include "la/config/LaSettingsBlock.h"
#include "la/config/ui/LaProtocolTrigDefaults.h"
#include "la/files/LaPageBody.h"
#include "la/files/WaveFileLoader.h"
#include "la/report/LaMeasReport.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaCursorMeas.h"
#include "page/ribbon/LaToolBar.h"

#include "core/storage/cBinStream.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QMainWindow>
#include <QMetaObject>
#include <QReadLocker>
#include <QScreen>
#include <QSplitter>
#include <QThread>

#include <cstring>

using namespace la::files;

namespace {

template <typename Fn>
void onGuiThread(QObject *object, Fn &&fn)
{
    if (QThread::currentThread() == object->thread())
        fn();
    else
        QMetaObject::invokeMethod(object, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
}

} // namespace

// The exports poll a stop byte: the low byte of the page's stop request.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the stop byte is the low byte of the stop request");
const volatile quint8 *LaSubWindow::exportStopFlag() const
{
    return reinterpret_cast<const volatile quint8 *>(&m_stopRequest);
}

// ---- Cursor arguments ------------------------------------------------------------

qint64 LaSubWindow::cursorArgumentTime(int cursor) const
{
    // The save dialog hands cursor letter codes ('A' .. 'Z'); the page's own
    // callers cursor numbers (A = 1).
    const int index = cursor >= 'A' && cursor <= 'Z' ? cursor - 'A' : cursor - 1;
    if (index < 0 || index >= kLaCursorCount)
        return -1;
    return qint64(waveform->cursorInfo()->ui64CursorPos[index]);
}

QByteArray LaSubWindow::cursorPresence() const
{
    const CURSOR_INFO *c = waveform->cursorInfo();
    QByteArray on(kLaCursorCount, '\0');
    for (int i = 0; i < kLaCursorCount; ++i)
        on[i] = char(c->fCursorOn[i] ? 1 : 0);
    return on;
}

void LaSubWindow::cursorRange(int start, int end, qint64 &startTs, qint64 &endTs) const
{
    startTs = cursorArgumentTime(start);
    endTs = cursorArgumentTime(end);
    if (startTs != -1 && endTs != -1 && endTs < startTs)
        std::swap(startTs, endTs);
}

LaMeasReport *LaSubWindow::measurementReport()
{
    if (!m_measReport) {
        m_measReport = new LaMeasReport(this);
        m_measReport->setCapture(m_session->store());
    }
    return m_measReport;
}

// ---- Body blocks after the waveform block ---------------------------------------------

QByteArray LaSubWindow::currentWindowState() const
{
    LaWindowState s;
    const QWidget *top = window();
    s.geometry = top->geometry();
    s.maximized = top->isMaximized();
    s.toolbarShown = m_toolbar && !m_toolbar->isHidden();
    if (const QSplitter *splitter = findChild<QSplitter *>(QStringLiteral("splitter"))) {
        for (int size : splitter->sizes()) {
            if (int(s.splitterSizes.size()) == kMaxSplitterSizes)
                break;
            s.splitterSizes.push_back(size);
        }
    }
    return s.encode();
}

void LaSubWindow::writeBodyTail(cBinStream &stream, bool settingsOnly)
{
    writeCaptureSettingsBlock(stream, settingsOnly);
    cursorPanel->saveSettings(stream);
    onGuiThread(this, [&]() { measurementReport()->saveSettings(stream); });
    writeCustomReportColumns(stream);
    stream << qint32(m_reportKind);
    QByteArray state;
    onGuiThread(this, [&]() {
        state = (!settingsOnly && !m_storedWindowState.isEmpty()) ? m_storedWindowState : currentWindowState();
    });
    writeTaggedBlocks(stream, state, capture->importedTriggerJson());
}

// The customised report's columns: int32 column count, int32 record size 96,
// the records, int32 width count, the widths. Kept as read until the page has
// a customised report of its own (an empty one otherwise).
void LaSubWindow::writeCustomReportColumns(cBinStream &stream)
{
    if (m_customReportColumns.isEmpty()) {
        stream << qint32(0) << qint32(96) << qint32(0);
        return;
    }
    stream.writeRawData(m_customReportColumns.constData(), m_customReportColumns.size());
}

bool LaSubWindow::readCustomReportColumns(cBinStream &stream, bool withWidths)
{
    QByteArray kept;
    cBinStream keep(&kept, QIODevice::WriteOnly);
    qint32 columns = 0, recordSize = 0;
    stream >> columns >> recordSize;
    if (stream.hasError() || columns < 0 || columns > 1024 || recordSize < 0 || recordSize > 4096 ||
        !stream.checkCount(quint64(columns), quint64(recordSize)))
        return false;
    keep << columns << recordSize;
    QByteArray records(columns * recordSize, '\0');
    for (int done = 0; done < records.size();) {
        const int n = stream.readRawData(records.data() + done, records.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    if (!records.isEmpty())
        keep.writeRawData(records.constData(), records.size());
    qint32 widths = 0;
    if (withWidths) {
        stream >> widths;
        if (stream.hasError() || widths < 0 || widths > 1024 || !stream.checkCount(quint64(widths), 4))
            return false;
    }
    keep << widths;
    for (int i = 0; i < widths; ++i) {
        qint32 w = 0;
        stream >> w;
        keep << w;
    }
    keep.finish();
    if (stream.hasError())
        return false;
    m_customReportColumns = columns > 0 || widths > 0 ? kept : QByteArray();
    return true;
}

// ---- Capture settings -----------------------------------------------------------------
// The capture engine's settings block (its layout and the page's values are the
// page configuration's). It has no length field: it is written value by value
// into the body and read back from the body stream itself.

void LaSubWindow::writeCaptureSettingsBlock(cBinStream &stream, bool settingsOnly)
{
    QByteArray block;
    onGuiThread(this, [&]() { block = captureSettingsBlock(settingsOnly); });
    stream.writeRawData(block.constData(), block.size());
}

bool LaSubWindow::readCaptureSettingsBlock(cBinStream &stream)
{
    LaCaptureSettings s;
    onGuiThread(this, [&]() { s = captureSettings(); });
    QString why;
    if (!readLaSettings(stream, s, &why)) {
        m_fileError = tr("The capture settings are damaged: %1").arg(why);
        return false;
    }
    onGuiThread(this, [&]() { applyCaptureSettings(s); });
    return true;
}

// ---- Operations -----------------------------------------------------------------------

// Before a load fills the store: the page chooses where the samples go (memory
// or a mapped file) for their number.
void LaSubWindow::installStorePreparation()
{
    waveform->setPrepareStore([this](qint64 samples) {
        qint64 room = 0;
        onGuiThread(this, [&]() { room = PrepareSampleStore(samples); });
        return room;
    });
}

bool LaSubWindow::SaveData(cBinStream &stream, bool swap, quint8 whole, int start, int end, void *extra)
{
    Q_UNUSED(extra);
    if (swap)
        return saveSwapImage(stream, whole != 0);
    setProgressValue(0);
    writePageBodyHead(stream, m_zoomSelection);
    qint64 startTs = -1, endTs = -1;
    cursorRange(start, end, startTs, endTs);
    onGuiThread(this, [&]() { putNotesIntoArea(); });
    if (!waveform->onSaveLAW(&stream, false, &m_progressValue, startTs, endTs, 0, &m_stopRequest) ||
        VirtualSubWindow::stopRequested())
        return false;
    writeBodyTail(stream, false);
    // The settings the page now has on disk (the periodic settings check compares against them).
    QByteArray snapshot;
    {
        cBinStream memory(&snapshot, QIODevice::WriteOnly);
        if (SaveSettings(memory)) {
            memory.finish();
            m_settingsSnapshot = snapshot;
        }
    }
    setProgressValue(9500);
    return !stream.hasError();
}

bool LaSubWindow::SaveSettings(cBinStream &stream)
{
    writePageBodyHead(stream, m_zoomSelection);
    onGuiThread(this, [&]() { putNotesIntoArea(); });
    waveform->onSaveLAW(&stream, true);
    writeBodyTail(stream, true);
    return !stream.hasError();
}

bool LaSubWindow::saveSwapImage(cBinStream &stream, bool release)
{
    const bool ok = waveform->saveSampleStore(stream, release, &m_progressValue, false);
    LaCaptureSettings s;
    onGuiThread(this, [&]() { s = captureSettings(); });
    writeDsoWaveforms(stream, s);
    setProgressValue(9500);
    return ok && !stream.hasError();
}

bool LaSubWindow::loadSwapImage(cBinStream &stream)
{
    installStorePreparation();
    setProgressValue(1000);
    if (!waveform->loadSampleStore(stream, &m_progressValue)) {
        m_fileError = waveform->fileError();
        return false;
    }
    if (!stream.atEnd()) {
        // The oscilloscope waveforms the page showed when it was swapped out.
        LaCaptureSettings s;
        if (!readDsoWaveforms(stream, s, &m_fileError))
            return false;
        onGuiThread(this, [&]() { capture->session()->setDsoWaveforms(s.dso); });
    }
    // The swap-out ended the rows' decoders with their results: they decode
    // the samples that came back.
    waveform->decodeHeldSamplesLater();
    setProgressValue(9500);
    return true;
}

bool LaSubWindow::loadForeignFile()
{
    // The other member's capture settings have a layout of their own, and its
    // samples are read past: the page takes the view, the rows with their
    // decoders, the cursors and what the file says of its devices.
    la::files::WaveFileLoader loader;
    if (!loader.open(fileName())) {
        m_fileError = loader.errorString();
        return false;
    }
    m_zoomSelection = int(loader.pageFlags);
    m_reportKind = loader.reportKind;
    setProtocolId(loader.modeId);
    setFileUsbSpeedCode(loader.deviceVariant);
    setPageModelCode(loader.modelCode);
    setFileProgramVersion(loader.softwareVersion);
    setDeviceCount(loader.deviceCount);
    for (int i = 0; i < deviceCount(); ++i)
        setSavedDeviceText(i, loader.deviceSerials.value(i));
    onGuiThread(this, [&]() {
        waveform->onLoadForeignLAW(&loader);
        QMetaObject::invokeMethod(this, &LaSubWindow::finishLoadReports, Qt::QueuedConnection);
    });
    setProgressValue(9500);
    return true;
}

bool LaSubWindow::Load(cBinStream &stream, bool swap)
{
    m_fileError.clear();
    if (swap)
        return loadSwapImage(stream);
    clearStopRequest(false);
    m_settingsLoading = true;   // the next settings check takes a new snapshot
    qint64 date = 0, flags = 0;
    if (!readPageBodyHead(stream, date, flags, &m_fileError))
        return false;
    setProgressValue(1000);
    if (isForeignFile())
        return loadForeignFile();
    installStorePreparation();
    if (!waveform->onLoadLAW(&stream, &m_progressValue, &m_stopRequest) || VirtualSubWindow::stopRequested()) {
        m_fileError = waveform->fileError();
        return false;
    }
    // Fewer samples than the file holds: the store took what fits (said when the load is done).
    const bool reduced = waveform->loadedSampleCount() < waveform->fileSampleCount();
    m_zoomSelection = int(flags);

    // Blocks a converted capture ends before read as empty.
    bool ok = stream.atEnd() || readCaptureSettingsBlock(stream);
    if (ok && !stream.atEnd())
        ok = cursorPanel->loadSettings(stream);
    if (ok && bodyHasMeasReport(date) && !stream.atEnd()) {
        onGuiThread(this, [&]() {
            LaMeasReport *report = measurementReport();
            ok = report->loadSettings(stream);
            if (ok && report->lastSettingsTag() == LaMeasReport::TagCurrent)
                ok = report->loadUserInfo(stream);
        });
    }
    if (ok && bodyHasCustomReport(date) && !stream.atEnd())
        ok = readCustomReportColumns(stream, bodyHasCustomWidths(date));
    if (ok && bodyHasReportKind(date) && !stream.atEnd()) {
        qint32 kind = 0;
        stream >> kind;
        m_reportKind = kind;
        TaggedBlocks tags;
        ok = !stream.hasError() && readTaggedBlocks(stream, tags, &m_fileError);
        if (ok) {
            m_storedWindowState = tags.hasWindowState ? tags.windowState : QByteArray();
            if (tags.hasTriggerProgram)
                capture->setImportedTriggerJson(tags.triggerProgram);
        }
    }
    if (!ok || stream.hasError()) {
        if (m_fileError.isEmpty())
            m_fileError = stream.hasError() ? stream.errorString() : QStringLiteral("The page settings are damaged");
        return false;
    }
    onGuiThread(this, [&]() { ok = takeNotesFromArea(&m_fileError); });
    if (!ok)
        return false;
    onGuiThread(this, [&]() {
        // The rows' decoders decode the loaded samples at the rate they were
        // captured with, from the event loop (no filter pass follows a load).
        waveform->setSampleRate(capture->capturedSampleRate());
        // A loaded capture shows every channel it holds, whatever the last
        // capture of the page recorded.
        waveform->on_setFwDataWidth(~quint64(0), ~quint64(0));
        waveform->reloadUserComments(true);
        cursorPanel->applyLoadedSettings();
        // The loaded trigger record's buffer: the settings changed the work
        // mode, which released the old one, and a capture that starts
        // without a buffer runs free.
        capture->buildTrigger();
        if (m_measReport)
            m_measReport->setCapture(m_session->store());
        QMetaObject::invokeMethod(this, &LaSubWindow::finishLoadReports, Qt::QueuedConnection);
        setHoldsPartOfFile(reduced);
        if (reduced)
            QMetaObject::invokeMethod(this, &LaSubWindow::warnReducedLoad, Qt::QueuedConnection);
    });
    setProgressValue(9500);
    return true;
}

void LaSubWindow::warnReducedLoad()
{
    if (closing)
        return;
    const QString text = m_session->sampleCount() > 0
                             ? tr("Cannot reload full waveform size due to system limitation!!")
                             : tr("Unable to allocate minimum required size for display this waveform file!!");
    KvBoxResponder::ask(this, QMessageBox::Warning, QStringLiteral("Pellucast"), text, {tr("Yes")});
}

bool LaSubWindow::applyStoredWindowState()
{
    if (m_storedWindowState.isEmpty())
        return false;
    const LaWindowState s = LaWindowState::decode(m_storedWindowState);
    m_storedWindowState.clear();
    QWidget *top = window();
    if (s.maximized)
        top->showMaximized();
    else
        top->showNormal();
    if (m_toolbar)
        m_toolbar->setVisible(s.toolbarShown);
    bool inside = false;
    for (QScreen *screen : QGuiApplication::screens())
        inside = inside || screen->availableGeometry().contains(s.geometry);
    if (!inside)
        return true;
    if (s.formatDate > 0x20240218)
        top->setGeometry(s.geometry);
    else
        setGeometry(s.geometry);
    if (QSplitter *splitter = findChild<QSplitter *>(QStringLiteral("splitter"))) {
        QList<int> sizes = splitter->sizes();
        for (int i = 0; i < sizes.size() && i < int(s.splitterSizes.size()); ++i)
            sizes[i] = s.splitterSizes[size_t(i)];
        splitter->setSizes(sizes);
    }
    return true;
}

// ---- Exports and estimates ----------------------------------------------------------------

bool LaSubWindow::saveTransText(const QString &name, qint64 start, qint64 end, int flags)
{
    qint64 s, e;
    cursorRange(int(start), int(end), s, e);
    clearStopRequest(false);
    setProgressValue(0);
    int progress = 0;
    const bool ok = waveform->onSaveTransText(name, &progress, s, e, capture->capturedSampleRate(), flags,
                                              exportStopFlag());
    setProgressValue(progress);
    return ok;
}

bool LaSubWindow::saveSampleText(const QString &name, qint64 start, qint64 end, int flags)
{
    qint64 s, e;
    cursorRange(int(start), int(end), s, e);
    clearStopRequest(false);
    setProgressValue(0);
    int progress = 0;
    const bool ok = waveform->onSaveSampleText(name, &progress, s, e, capture->capturedSampleRate(), flags,
                                               exportStopFlag());
    setProgressValue(progress);
    return ok;
}

quint64 LaSubWindow::estimateTransFileSize(qint64 start, qint64 end)
{
    qint64 s, e;
    cursorRange(int(start), int(end), s, e);
    return waveform->GetEstimateTransFileSize(s, e, capture->capturedSampleRate());
}

quint64 LaSubWindow::estimateSampleFileSize(qint64 start, qint64 end)
{
    qint64 s, e;
    cursorRange(int(start), int(end), s, e);
    return waveform->GetEstimateSampleFileSize(s, e, capture->capturedSampleRate());
}

bool LaSubWindow::saveMatlabFile(const QString &name, qint64 start, qint64 end, int)
{
    qint64 s, e;
    cursorRange(int(start), int(end), s, e);
    clearStopRequest(false);
    setProgressValue(0);
    int progress = 0;
    const bool ok = waveform->onSaveMatlabFile(name, &progress, s, e, capture->capturedSampleRate(), 0, false,
                                               exportStopFlag());
    setProgressValue(progress);
    return ok;
}

bool LaSubWindow::saveBinFile(const QString &name, qint64 start, qint64 end, int)
{
    qint64 s, e;
    cursorRange(int(start), int(end), s, e);
    clearStopRequest(false);
    setProgressValue(0);
    int progress = 0;
    const bool ok = waveform->onSaveBinFile(name, &progress, s, e, capture->capturedSampleRate(), 0, false,
                                            exportStopFlag());
    setProgressValue(progress);
    return ok;
}

bool LaSubWindow::saveTrBinFile(const QString &name, qint64 start, qint64 end, int dataWidth, int)
{
    qint64 s, e;
    cursorRange(int(start), int(end), s, e);
    clearStopRequest(false);
    setProgressValue(0);
    int progress = 0;
    const bool ok = waveform->onSaveTrBinFile(name, &progress, s, e, dataWidth, 0, false,
                                              exportStopFlag());
    setProgressValue(progress);
    return ok;
}

bool LaSubWindow::saveVCDFile(const QString &name, qint64 start, qint64 end, int)
{
    qint64 s, e;
    cursorRange(int(start), int(end), s, e);
    clearStopRequest(false);
    setProgressValue(0);
    int progress = 0;
    const bool ok = waveform->onSaveVCDFile(name, &progress, s, e, capture->capturedSampleRate(), 0, false,
                                            exportStopFlag());
    setProgressValue(progress);
    return ok;
}

quint64 LaSubWindow::estimateMatlabFileSize(qint64 start, qint64 end)
{
    qint64 s, e;
    cursorRange(int(start), int(end), s, e);
    return waveform->GetEstimateMatlabFileSize(s, e, capture->capturedSampleRate(), false);
}

quint64 LaSubWindow::estimateBinFileSize(qint64 start, qint64 end)
{
    qint64 s, e;
    cursorRange(int(start), int(end), s, e);
    return waveform->GetEstimateBinFileSize(s, e, capture->capturedSampleRate(), false);
}

quint64 LaSubWindow::estimateVCDFileSize(qint64 start, qint64 end)
{
    qint64 s, e;
    cursorRange(int(start), int(end), s, e);
    return waveform->GetEstimateVCDFileSize(s, e, capture->capturedSampleRate(), false);
}

// ---- Conversion of a protocol-analyzer capture ------------------------------------------

void MakeConvertCaptureSetting(TRIG_RECORD &record, qint32 protocolId, qint64 bitRate, qint64 sampleRate,
                               const QList<int> &channels, bool portFlag)
{
    initProtocolTrigInfo(record, protocolId, unsigned(qBound<qint64>(0, bitRate, 0xFFFFFFFFll)), sampleRate, channels,
                         portFlag);
}

bool writeConvertedLaCapture(cBinStream &stream, const LaConversionRecord *record)
{
    if (!record || !record->area)
        return false;
    writePageBodyHead(stream, kConvertedPageFlags);
    {
        WFM_LIST *store = record->area->session()->store();
        QReadLocker lock(store ? &store->rwLock : nullptr);
        record->area->onCvtSaveLAW(&stream, record->firmwareId, record->mapping, nullptr);
    }
    writeLaSettingsV106(stream, record->workMode, record->sampleRate, record->threshold, record->trigger);
    if (record->cursorPanel)
        record->cursorPanel->saveSettings(stream);
    else
        stream << qint32(0) << qint32(0);
    return !stream.hasError();
}
