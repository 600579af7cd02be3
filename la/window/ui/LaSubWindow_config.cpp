// The logic-analyzer page's capture settings dialogs: the hardware glitch
// filter, the software glitch filter (and its runs over the page's store) and
// the bus settings of a label row.

#include "la/window/ui/LaSubWindow.h"
#include "core/settings/SettingsPaths.h"
#include "la/store/LaCaptureSession.h"

#include "la/capture/LaCapture.h"
#include "la/config/ui/GlitchFilterDlg.h"
#include "la/config/ui/LaBusSetting.h"
#include "la/config/ui/LaChannelSetting.h"
#include "widgets/kVMessageBox.h"
#include "la/config/ui/LaConfigDlg.h"
#include "la/config/ui/LaProtocolTrigDefaults.h"
#include "la/config/ui/LaUserComment.h"
#include "la/config/ui/SWGlitchFilter.h"
#include "la/store/WfmList.h"
#include "core/storage/cBinStream.h"
#include "la/trigger/TimingClock.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/waveform/ui/WaveformAreaHooks.h"
#include "la/config/LaLabelOps.h"
#include "la/config/LabelSetStore.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/decode/LaDecoderPlugin.h"
#include "widgets/GuiHelpers.h"
#include "page/ribbon/LaToolBar.h"

#include "core/settings/EnvSetting.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QReadLocker>

#include <cstring>

namespace {

// A decoder's settings record as a label set keeps it: the memory references
// it carries while decoding (call-backs, result arrays, the stop flag) are
// written as zero.
QByteArray labelSetDecoderBlock(const QByteArray &settings)
{
    // The caller's bytes may be shorter or longer than the context. Zeroing first means a short
    // block leaves the remaining fields at zero, and qMin cuts a long one, so empty settings give
    // an all-zero record.
    LaDecoderContext c;
    std::memset(static_cast<void *>(&c), 0, sizeof c);
    std::memcpy(static_cast<void *>(&c), settings.constData(), size_t(qMin<int>(settings.size(), int(sizeof c))));
    // These fields are addresses that mean something just for the decoder that was running.
    // Clearing them keeps stale pointers out of the stored set, and recallLabelSet later copies
    // such a block back into a context.
    c.sampleAccess = nullptr;
    c.noData = nullptr;
    c.streamOutput = nullptr;
    c.liveSampleAccess = nullptr;
    c.textSink = nullptr;
    c.owner = nullptr;
    c.resultValues = nullptr;
    c.resultIndices = nullptr;
    c.stopFlag = nullptr;
    c.hostValues = nullptr;
    c.hostIndices = nullptr;
    // The result has exactly sizeof c bytes whatever the input size. recallLabelSet relies on
    // this, since it keeps a block only when its size matches.
    return QByteArray(reinterpret_cast<const char *>(&c), int(sizeof c));
}

} // namespace

// Connects the page to its toolbar, capture controller and waveform area. The lambdas use the
// page's capture and waveform members, so both must exist before this runs.
void LaSubWindow::wireConfigDialogs()
{
    connect(m_toolbar, &LaToolBar::sig_GlitchFilter_clicked, this,
            [this](QWidget *w) { openGlitchFilterDialog(w); });
    installAreaHooks();
    // The QuickSet menu's choice programs the instrument through the capture
    // controller, with the protocol editors' default programs.
    capture->setClauseTriggerDefaults(laClauseTriggerDefault);
    // The protocol port's signal names reach the rows and the channel settings popup.
    connect(capture, &LaCapture::sig_UpdateMappingPort, waveform, &WaveformArea::onUpdateMappingPort);
    // A stacked oscilloscope's channels become analog rows; a refused
    // connection is told in the "Stack DSO" box.
    connect(capture, &LaCapture::sig_UpdateDsoInfo, waveform, &WaveformArea::onDsoStackInfoUpdate);
    connect(capture, &LaCapture::sig_UpdateDsoInfo, m_toolbar, &LaToolBar::on_DsoDataUpdate);
    connect(capture, &LaCapture::sig_DsoWfmRelease, waveform, &WaveformArea::onDsoWfmRelease);
    connect(capture, &LaCapture::sig_DsoConnectFailed, this, [this](const QString &text) {
        KvBoxResponder::ask(this, QMessageBox::Warning, QStringLiteral("Stack DSO"), text);
    });
    // A negative level becomes 0 before the cast to unsigned; without qMax, -5 would turn into
    // 4294967291.
    setQuickSetupEngine([this](int type, bool port, int mv) { capture->applyQuickSetup(type, port, unsigned(qMax(0, mv))); });
    // The ribbon's memory button opens "Memory Usage" through the capture controller.
    capture->setConfigDialogRunner([](QWidget *parent, LaCaptureConfig &config) {
        // The runner writes the dialog's configuration back and returns true on Accepted alone;
        // with false the caller learns that nothing was chosen.
        LaConfigDlg dlg(config, parent);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        config = dlg.config();
        return true;
    });
}

// Edits the hardware filter on a local copy of the controller's block. Cancel returns false before
// anything is written back; OK updates the controller, the row marks, the summary text and the
// modified flag in that order.
bool LaSubWindow::openGlitchFilterDialog(QWidget *parent)
{
    GlitchFilterData g;
    std::memcpy(g.channels, capture->glitchFilterBlock(), 16);
    g.value = capture->glitchFilterValue();
    // sampleRate is signed, so a negative value is raised to 0 before the conversion to quint64,
    // where it would otherwise become a huge rate.
    const quint64 clock = TimingClockOf(quint64(qMax<qint64>(0, capture->sampleRate(false))));
    // With no pods the product is 0; the dialog still gets at least one channel.
    const int channels = qMax(1, podCount() * channelsPerPod());
    GlitchFilterDlg dlg(g, clock, channels, parent ? parent : this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const GlitchFilterData out = dlg.block();
    capture->setGlitchFilter(out.channels, out.value);
    // The marks are a separate copy because they can differ from the settings. When the filter is
    // inactive the rows get 16 zero bytes, while the controller keeps the channel selection for
    // the next time the dialog opens.
    quint8 marks[16];
    std::memcpy(marks, out.channels, 16);
    if (!glitchFilterActive(out))
        std::memset(marks, 0, sizeof marks);
    // The area receives just the low byte of the value, so 0x105 arrives as 5.
    waveform->onUpdateChGlitchFilter(marks, 16, int(out.value & 0xFF));
    m_glitchSummary = glitchFilterSummary(clock, out);
    setModified(true);
    return true;
}

// Exchanges the software filter settings with the dialog through its public fields. Both copies
// move 128 bytes, so the enables arrays on either side must have at least that size.
bool LaSubWindow::openSWGlitchFilterDialog(QWidget *parent)
{
    SWGlitchFilter dlg(parent ? parent : this);
    std::memcpy(dlg.fChEnable, m_swFilter.enables, 128);
    dlg.iType = m_swFilter.type;
    dlg.dValue = m_swFilter.width;
    dlg.setSettings(qMax(1, podCount() * channelsPerPod()), capture->sampleRate(false));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // m_swFilter is first touched here, after the Cancel exit, so a cancelled dialog leaves the
    // page's settings as they were.
    std::memcpy(m_swFilter.enables, dlg.fChEnable, 128);
    m_swFilter.type = dlg.iType;
    m_swFilter.width = dlg.dValue;
    m_swFilter.widthValid = true;
    // Stays set until a filter run succeeds; the Done handler in runSoftwareGlitchFilter clears
    // it.
    m_swFilterAccepted = true;
    setModified(true);
    // Data already in the store is filtered at once. With an empty store or a capture in progress
    // the settings just wait, and swFilterNewData picks them up.
    if (!storeEmpty() && !capturing)
        runSoftwareGlitchFilter();
    return true;
}

// Replaces the settings without starting a run and without marking the page as modified.
void LaSubWindow::setSoftwareGlitchFilter(const SWFilterSettings &s)
{
    m_swFilter = s;
}

// Builds a file name stem from the process id and this page's address in hexadecimal, so that
// pages open at the same time, in one or several processes, don't share files in the temp folder.
// Process 1234 with a page at 0x5f0 gives SWFilter1234_5f0.
QString LaSubWindow::softwareGlitchFilterStem() const
{
    return QStringLiteral("SWFilter%1_%2").arg(QCoreApplication::applicationPid()).arg(quintptr(this), 0, 16);
}

// To be called when the store has received new data. The unfiltered copy saved earlier belongs to
// the previous data, so the flag is dropped first; the run started below then saves a new copy.
void LaSubWindow::swFilterNewData()
{
    m_swOriginalSaved = false;
    if (swFilterIsOn(m_swFilter) && !m_livePage)
        runSoftwareGlitchFilter();
}

// Starts the filter on a worker thread and returns at once. True means that the run was started,
// not that it succeeded; the outcome comes later through softwareGlitchFilterFinished.
bool LaSubWindow::runSoftwareGlitchFilter()
{
    WFM_LIST *store = m_session->store();
    // A non-null m_swThread marks a run in progress, and a second one on the same store is
    // refused.
    if (!store || m_swThread)
        return false;
    // A store that never held the filter's unfiltered copy gets it now, also
    // when the filter is being switched off (then nothing was filtered).
    if (!m_swOriginalSaved && !swFilterIsOn(m_swFilter))
        return false;
    SWFilterJob job;
    job.store = store;
    std::memcpy(job.enable, m_swFilter.enables, 128);
    // The unfiltered copy is requested just for the first run over a given set of data. Later runs
    // would otherwise save samples that have already been filtered.
    job.saveOriginal = !m_swOriginalSaved;
    job.channelCount = store->u16SampleBits;
    // The width is converted with the rate of the captured data, not the rate set for the next
    // capture, because the filter works on samples already in the store.
    job.widthPs = swFilterWidthPs(m_swFilter, capture->capturedSampleRate());
    job.folder = EnvSetting::tempFolder();
    job.stem = softwareGlitchFilterStem();
    auto *thread = new SWFilterThread(job, this);
    m_swThread = thread;
    // Remembered now because m_swFilter can be changed through the dialog while the thread works,
    // and the final progress call must describe the run that was started.
    const bool on = swFilterIsOn(m_swFilter);
    onCaptureProgress(0, 17);
    connect(thread, &SWFilterThread::sig_Load_Processing, this, [this](double p) { onCaptureProgress(p, 18); },
            Qt::QueuedConnection);
    // The queued connection with the page as context runs this handler in the page's thread, which
    // the widget calls need. If the page is destroyed first, the handler isn't called.
    connect(thread, &SWFilterThread::Done, this, [this, thread, on] {
        // The result is taken before the thread object is given up. wait() then makes sure that
        // the thread has really ended before deleteLater lets it be destroyed.
        const SWFilterResult r = thread->result();
        thread->wait();
        thread->deleteLater();
        // Cleared before the finished signal, so that a slot connected to it can start another run
        // right away.
        m_swThread = nullptr;
        // A failed run leaves both flags as they were, so the next run asks for the unfiltered
        // copy again if none was saved. A failure without an error text shows no hint and is
        // visible just in the emitted signal.
        if (r.ok) {
            m_swOriginalSaved = true;
            m_swFilterAccepted = false;
            m_session->rebuildSummary();
        } else if (!r.error.isEmpty()) {
            waveform->on_ShowMsgHint(r.error);
        }
        // The area is refreshed and the progress display is finished on failure too.
        waveform->onDataUpdate();
        waveform->update();
        onCaptureProgress(0, on ? 21 : 22);
        emit softwareGlitchFilterFinished(r.ok);
    }, Qt::QueuedConnection);
    // Started after both connects, so that no progress or Done signal can be missed.
    thread->start();
    return true;
}

// The dialog gets a pointer to the caller's row, so the record must stay in place until exec
// returns. The return value tells whether the user accepted.
bool LaSubWindow::editBusSettings(CHINFO &row, QWidget *parent)
{
    LaBusSetting dlg(&row, qMax(1, podCount() * channelsPerPod()), podCount(), false, parent ? parent : this);
    return dlg.exec() == QDialog::Accepted;
}

// ---- notes -----------------------------------------------------------------------------------

namespace {
// Plain function with a context pointer, in the form that m_notes.add takes for turning an x
// position into a time. ctx must be the WaveformArea pointer that addNote passes.
quint64 areaTimeAt(int x, void *ctx)
{
    return static_cast<WaveformArea *>(ctx)->xToTimestamp(x);
}
} // namespace

// Adds a note for the marked band, given in the waveform area's coordinates, and opens its window.
// Returns the new note's index, or -1 when the list is full or doesn't take the note.
int LaSubWindow::addNote(int type, const QRect &band)
{
    if (m_notes.isFull())
        return -1;
    const int i = m_notes.add(type, band.left(), band.top(), band.right(), band.bottom(), waveform->rowScrollOffset(),
                              areaTimeAt, waveform);
    if (i < 0)
        return -1;
    createNoteWindow(i, true);
    return i;
}

// Creates the window of note i, which must already be in m_notes. areaPosition is true for a new
// note, whose position still has to be converted to page coordinates, and false for a stored one,
// whose position is used as it is.
void LaSubWindow::createNoteWindow(int i, bool areaPosition)
{
    LaNote &n = m_notes.at(i);
    // A new note's window position is given in the waveform area's coordinates.
    if (areaPosition) {
        QPoint at = waveform->mapTo(this, QPoint(n.info.iWndX, n.info.iWndY));
        // Beside the marked band, but whole on the page: a band near the
        // waveform's left edge or bottom put the window (its title, its
        // buttons) off the page.
        const QRect page = rect();
        // The largest allowed x is the page width minus the window width: on a page 1000 wide a
        // 200 wide window wanted at 950 goes to 800. For a window wider than the page the inner
        // qMax keeps the upper bound from falling below the lower one, and the window starts at
        // the page's left edge.
        at.setX(qBound(page.left(), at.x(), qMax(page.left(), page.right() + 1 - n.info.iWndWidth)));
        at.setY(qBound(page.top(), at.y(), qMax(page.top(), page.bottom() + 1 - n.info.iWndHeight)));
        // If the clamp moved the window sideways, its anchor time no longer fits its position and
        // is taken again from the new x. A purely vertical move leaves the time alone, which is
        // why just x is compared.
        if (at.x() != waveform->mapTo(this, QPoint(n.info.iWndX, 0)).x())
            n.info.i64AnchorTime = waveform->xToTimestamp(waveform->mapFrom(this, at).x());
        // From here on the record holds page coordinates. Converting it a second time would shift
        // the window by the area's offset, so reloadNoteWindows passes false.
        n.info.iWndX = at.x();
        n.info.iWndY = at.y();
    }
    // Type 1 is a picture note and the other types become text notes. The window receives the
    // address of the record in m_notes, so windows have to go before the list is cleared or
    // replaced.
    LaUserComment *w = n.info.iType == 1 ? static_cast<LaUserComment *>(new LaUserComment_Pic(&n, this))
                                         : static_cast<LaUserComment *>(new LaUserComment_Text(&n, this));
    // The two functions are inverses of each other: time to page x, and page x to time. Both go
    // through the area's coordinates, since the note window is a child of the page and not of the
    // area.
    w->setTimeMapping([this](quint64 t) { return waveform->mapTo(this, QPoint(waveform->timestampToX(t), 0)).x(); },
                      [this](int x) { return waveform->xToTimestamp(waveform->mapFrom(this, QPoint(x, 0)).x()); });
    // Queued because removeNoteWindow deletes the window that sent the signal; a direct call would
    // destroy it while its own code is still running.
    connect(w, &LaUserComment::sig_CommentDelete, this, &LaSubWindow::removeNoteWindow, Qt::QueuedConnection);
    connect(w, &LaUserComment::sig_DataChanged, waveform, [this] { waveform->update(); });
    connect(waveform, &WaveformArea::sig_DisplayRangeChange, w, &LaUserComment::onWfmAreaTSChanged);
    // m_noteWindows runs parallel to m_notes: index i means the same note in both lists.
    if (i >= m_noteWindows.size())
        m_noteWindows.resize(i + 1);
    m_noteWindows[i] = w;
    w->setVisible(n.info.iVisible != 0);
    w->raise();
}

// Deletes one note with its window. A pointer that isn't in the list, such as the null that the
// note menu passes for an index out of range, is ignored.
void LaSubWindow::removeNoteWindow(QWidget *window)
{
    const int i = m_noteWindows.indexOf(static_cast<LaUserComment *>(window));
    if (i < 0)
        return;
    m_noteWindows[i]->close();
    delete m_noteWindows[i];
    // The last window fills the gap: removing B from A, B, C, D leaves A, D, C. Since both lists
    // share their indexes, this relies on m_notes.remove reordering the records in the same way.
    m_noteWindows[i] = m_noteWindows.last();
    m_noteWindows.removeLast();
    m_notes.remove(i);
    waveform->update();
}

// The windows are deleted first because they hold pointers to the records that m_notes.clear()
// drops.
void LaSubWindow::removeAllNotes()
{
    qDeleteAll(m_noteWindows);
    m_noteWindows.clear();
    m_notes.clear();
    waveform->update();
}

// Draws each note's mark in the waveform area's coordinates, with a line from the mark to the
// note's window while the note is visible. The marked rectangle doesn't depend on the visible
// flag.
void LaSubWindow::paintNotes(QPainter &p)
{
    const QRect wave = waveform->waveRect();
    for (int i = 0; i < m_notes.count(); ++i) {
        const COMMENT_INFO &c = m_notes.at(i).info;
        const LaNoteMark m = laNoteMark(c, waveform->viewStart(), waveform->viewStart() + waveform->span(),
                                        -waveform->rowScrollOffset(),
                                        wave.left(), wave.right(), wave.height());
        QPen pen(laPaletteColor(c.iColorIdx), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        p.setPen(pen);
        if (c.iVisible && i < m_noteWindows.size()) {
            // Window geometry is relative to the page, while the painter works in the area, hence
            // the mapping.
            const QPointF centre = waveform->mapFrom(this, m_noteWindows[i]->geometry().center());
            const QLineF link(m.anchor, centre);
            // The arrow head's strokes are 15 long, so a link that is no longer than this is drawn
            // without a head.
            if (link.length() > 15) {
                // Both strokes start at the anchor, run along the link and are turned by 15
                // degrees to either side. setLength and setAngle keep the line's first point, so
                // the tip stays on the mark.
                for (double a : {15.0, -15.0}) {
                    QLineF head = QLineF(m.anchor, centre);
                    head.setLength(15);
                    head.setAngle(head.angle() + a);
                    p.drawLine(head);
                }
            }
            p.drawLine(link);
        }
        if (m.drawRect)
            p.drawRect(m.rect);
    }
}

// Builds the windows again from the records. Going up from index 0 keeps m_noteWindows in step
// with m_notes.
void LaSubWindow::reloadNoteWindows()
{
    qDeleteAll(m_noteWindows);
    m_noteWindows.clear();
    for (int i = 0; i < m_notes.count(); ++i)
        createNoteWindow(i, false);
}

// Hands the notes to the area as pairs of record and data bytes, the form that takeNotesFromArea
// reads back.
void LaSubWindow::putNotesIntoArea()
{
    std::vector<la::files::WaveformNote> out;
    for (const auto &r : m_notes.records())
        out.push_back({r.first, r.second});
    waveform->setFileNotes(std::move(out));
}

// Replaces the page's notes by those the area holds. Returns false and fills error, if given, when
// the records can't be read.
bool LaSubWindow::takeNotesFromArea(QString *error)
{
    QVector<QPair<QByteArray, QByteArray>> in;
    for (const la::files::WaveformNote &n : waveform->fileNotes())
        in << qMakePair(n.record, n.data);
    // Decoded into a separate list, so that damaged records leave the present notes and their
    // windows untouched.
    LaNoteList loaded;
    QString why;
    if (!loaded.setRecords(in, &why)) {
        if (error)
            *error = tr("The notes are damaged: %1").arg(why);
        return false;
    }
    // The old windows point into m_notes and must be gone before the assignment; the new ones are
    // created once the loaded records are in place.
    removeAllNotes();
    m_notes = loaded;
    reloadNoteWindows();
    return true;
}

// ---- capture settings block ------------------------------------------------------------------

LaCaptureSettings LaSubWindow::captureSettings() const
{
    // Collects the settings from the capture controller and the page into one value.
    // applyCaptureSettings is the counterpart, so a field added here usually needs a line there
    // too.
    LaCaptureSettings s;
    s.workMode = qint32(capture->workMode());
    LaCaptureInfo info;
    capture->getCaptureInfo(info);
    s.threshold[0] = qint32(info.threshold0);
    s.threshold[1] = qint32(info.threshold1);
    s.memorySize = capture->memorySize();
    s.clockMode = capture->clockMode();
    std::memcpy(&s.trigger, &capture->trigRecord(), sizeof s.trigger);
    // The argument selects the rate: false gives the one that is set, true the one the stored data
    // was captured with. They differ once the user changes the rate after a capture.
    s.sampleRate = capture->sampleRate(false);
    s.capturedRate = capture->sampleRate(true);
    std::memcpy(s.glitch.channels, capture->glitchFilterBlock(), 16);
    s.glitch.value = capture->glitchFilterValue();
    s.swFilter = m_swFilter;
    std::memcpy(s.savedTriggers.records(), capture->savedTriggers().records(),
                sizeof(TRIG_RECORD) * size_t(kLaTrigTypeCount));
    s.startTime = capture->captureStartTime();
    capture->getCaptureTimes(&s.stopTime, &s.trigTime);
    s.stopWithTime = capture->stopWithTime();
    s.stopTimeMs = qint32(capture->stopTimeMs());
    s.portMapping = capture->portMapping();
    // The oscilloscope's channels the page shows (the last stacked capture's,
    // or a loaded file's), in channel pairs.
    s.dso = capture->session()->dsoWaveforms();
    // An odd number of entries is filled up with an empty one: three channels become four entries
    // and dsoPairs is 2.
    if (s.dso.size() % 2)
        s.dso.append(DsoWaveEntry());
    s.dsoPairs = qint32(s.dso.size() / 2);
    return s;
}

// Brings a whole settings value into the controller and the page. The software filter's settings
// are just stored here; no filter run is started.
void LaSubWindow::applyCaptureSettings(const LaCaptureSettings &s)
{
    capture->setLaMode(quint32(s.workMode));
    capture->setThreshold(s.threshold[0], 0);
    capture->setThreshold(s.threshold[1], 1);
    capture->setMemorySize(s.memorySize);
    capture->setClockMode(s.clockMode);
    capture->setSampleRate(s.sampleRate);
    // Written directly over the controller's record, which announces nothing by itself; the call
    // to announceCaptureInfo at the end makes the change known.
    std::memcpy(&capture->trigRecord(), &s.trigger, sizeof s.trigger);
    capture->setCapturedRate(s.capturedRate);
    capture->setGlitchFilter(s.glitch.channels, s.glitch.value);
    m_swFilter = s.swFilter;
    std::memcpy(capture->savedTriggers().records(), s.savedTriggers.records(),
                sizeof(TRIG_RECORD) * size_t(kLaTrigTypeCount));
    // The order is start, trigger, stop, whereas getCaptureTimes delivers the stop time before the
    // trigger time.
    capture->setCaptureTimes(s.startTime, s.trigTime, s.stopTime);
    capture->setStopWithTime(s.stopWithTime, quint32(s.stopTimeMs));
    capture->setPortMapping(s.portMapping);
    // A file's oscilloscope channels are shown again (the page's analog
    // rows draw them); a settings block without any leaves the page's own.
    if (!s.dso.isEmpty())
        capture->session()->setDsoWaveforms(s.dso);
    // The summary text belongs to the page, so it has to be rebuilt here just as after the
    // hardware filter dialog.
    m_glitchSummary = glitchFilterSummary(TimingClockOf(quint64(qMax<qint64>(0, s.sampleRate))), s.glitch);
    // The setters above announced the record the page had before; the ribbon
    // shows the trigger the settings brought.
    capture->announceCaptureInfo();
}

// Serializes the current settings into a byte block that loadCaptureSettingsBlock can read.
QByteArray LaSubWindow::captureSettingsBlock(bool settingsOnly) const
{
    QByteArray bytes;
    cBinStream out(&bytes, QIODevice::WriteOnly);
    writeLaSettings(out, captureSettings(), settingsOnly);
    out.finish();
    return bytes;
}

// Reads a block and applies it. An empty block counts as success and changes nothing.
bool LaSubWindow::loadCaptureSettingsBlock(const QByteArray &block, QString *error)
{
    if (block.isEmpty())
        return true;
    // The stream takes a pointer to a modifiable array, so it works on a copy of the caller's
    // const block.
    QByteArray bytes = block;
    cBinStream in(&bytes, QIODevice::ReadOnly);
    // Reading starts from the current settings, so values that the reader doesn't set keep what
    // the page has now. Nothing reaches the controller until the whole block has been read.
    LaCaptureSettings s = captureSettings();
    QString why;
    if (!readLaSettings(in, s, &why)) {
        if (error)
            *error = tr("The capture settings are damaged: %1").arg(why);
        return false;
    }
    applyCaptureSettings(s);
    return true;
}

// ---- the waveform area's label operations, label sets, CSV import and notes --------------

namespace {

// A yes/no question box in the program's style; true for the yes button.
bool askYesNo(QWidget *parent, const QString &title, const QString &text, const QString &yes, const QString &no,
              const QString &yesIcon, const QString &noIcon)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    box.setFont(QFont(QStringLiteral("Arial"), 9));
    QPushButton *y = box.addButton(yes, QMessageBox::YesRole);
    QPushButton *n = box.addButton(no, QMessageBox::NoRole);
    y->setIcon(QIcon(yesIcon));
    n->setIcon(QIcon(noIcon));
    y->setMinimumWidth(80);
    n->setMinimumWidth(80);
    execMessageBox(&box);
    // Closing the box in another way than with the yes button counts as no.
    return box.clickedButton() == y;
}

void warn(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    execMessageBox(&box);
}

} // namespace

// Gives the waveform area the page's functions for work that the area doesn't do itself, such as
// dialogs, files, label sets and notes. The functions capture the page, so the area must not call
// them after the page is gone.
void LaSubWindow::installAreaHooks()
{
    WaveformAreaHooks h;
    h.mergeSelectedRows = [this](WaveformArea &a, int target) { mergeSelectedRows(a, target); };
    h.decomposeBus = [this](WaveformArea &a, int row) { decomposeBusRow(a, row); };
    h.importLabelsFromCsv = [this](WaveformArea &a) {
        // The dialog opens in the folder of the last import of this page, or in the proposed file
        // folder before the first one.
        const QString start = m_csvFolder.isEmpty() ? proposedFileFolder(fileName(), isUntitled()) : m_csvFolder;
        const QString path = QFileDialog::getOpenFileName(this, tr("Import from CSV"), start,
                                                          tr("Comma Separated Values (*.csv)"));
        if (!path.isEmpty())
            importLabelsFromCsv(a, path);
    };
    h.fillLabelSetMenu = [this](WaveformArea &a, QMenu *menu) { fillLabelSetMenu(a, menu); };
    h.editBusSettings = [this](WaveformArea &, CHINFO &record) { return editBusSettings(record); };
    // m_noteType was set by the note menu before it armed the rubber band; the area reports just
    // the box.
    h.finishAddComment = [this](WaveformArea &, QRect box) { addNote(m_noteType, box); };
    h.paintNotes = [this](WaveformArea &, QPainter &p) { paintNotes(p); };
    h.fillNoteMenu = [this](WaveformArea &a, QMenu *menu) { fillNoteMenu(a, menu); };
    h.noteCount = [this](WaveformArea &) { return noteCount(); };
    h.removeAllNotes = [this](WaveformArea &) { removeAllNotes(); };
    h.openChannelSettings = [this](WaveformArea &a, int row, QPoint globalPos) {
        openChannelSettings(a, row, globalPos);
    };
    waveform->setHooks(h);
    // A confirmed QuickSet adds its decoder's rows (quietly) to the area.
    setQuickSetProtocolAdder([this](const QString &decoder, bool port, bool overwrite) {
        waveform->addQuickSetProtocol(decoder, port, overwrite);
    });
}

// Opens the settings popup of one row at a global screen position. It returns without waiting for
// the user, and gives null for a row outside the table.
LaChannelSetting *LaSubWindow::openChannelSettings(WaveformArea &a, int row, QPoint globalPos)
{
    if (row < 0 || row >= a.labelCount())
        return nullptr;
    // The popup is given a pointer to the row's record in the area's table, so changes reach the
    // area through that record and the signals connected below.
    auto *popup = new LaChannelSetting(&a.labelTable()[row], a.labelBackup(row), a.deviceChannelCount(),
                                       a.devicePodCount(), a.podBMapping(), a.mixedSignal(), &a);
    // The menu offers port names just when a port is mapped and names for it exist; a negative
    // begin means no mapping.
    popup->buildChannelMenu(a.mappedPortBegin() >= 0 && !a.mappedPortNames().isEmpty(), a.mappedPortNames(),
                            a.mappedPortBegin());
    popup->setEnabled(!a.isCapturing());
    popup->move(globalPos);
    connect(popup, &LaChannelSetting::sig_OnChInfoChanged, &a, &WaveformArea::onLabelUpdate);
    connect(popup, &LaChannelSetting::sig_bnLaProtocolSetting_clicked, &a, &WaveformArea::onbnProtocolSettingClicked,
            Qt::QueuedConnection);
    // Lets the area close the popup from its side.
    connect(&a, &WaveformArea::sig_CloseChSetting, popup, &LaChannelSetting::on_ForceClose);
    popup->show();
    popup->setFocus();
    m_channelPopup = popup;
    return popup;
}

// Returns null when no popup is remembered or the remembered object is of another type.
LaChannelSetting *LaSubWindow::channelSettingsPopup() const
{
    return qobject_cast<LaChannelSetting *>(m_channelPopup.data());
}

// Merges the selected rows into the target row, which becomes a bus with the channels of all
// planned rows. The plan is made from plain lists of kinds and selection flags, so nothing changes
// before the user has confirmed.
void LaSubWindow::mergeSelectedRows(WaveformArea &a, int target)
{
    QVector<quint32> kinds;
    QVector<bool> selected;
    for (int i = 0; i < a.labelCount(); ++i) {
        kinds << a.label(i).iLabelType;
        selected << a.isRowSelected(i);
    }
    const LaMergePlan plan = laMergePlan(kinds, selected, target);
    if (plan.status() == LaLabelOpStatus::Nothing)
        return;
    if (plan.status() == LaLabelOpStatus::RefusedKind) {
        warn(this, tr("Label Merge"), tr("Can't merge Decode or DSO channels"));
        return;
    }
    if (!askYesNo(this, tr("Warning"), tr("Do you wish to combine the selected labels?"), tr("Yes"), tr("No"),
                  QStringLiteral(":/icon/res/RYX_BTN_OK.png"), QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")))
        return;
    // Gathered in a separate list before setChannels replaces the target's own one. The channels
    // follow the order of plan.rows, and a channel that occurs in two rows is listed twice.
    QVector<qint32> channels;
    for (int r : plan.rows) {
        const CHINFO &row = a.label(r);
        for (int k = 0; k < row.iChCount && row.piChList; ++k)
            channels << row.piChList[k];
    }
    CHINFO &t = a.labelTable()[target];
    t.iLabelType = 1;
    t.setChannels(channels.constData(), channels.size());
    t.uFlags |= kLaRowFlagUserList;
    int at = target;
    a.setBatchMode(true);
    // Entry 0 of the plan is not deleted. The others go from the end of the list backwards, so
    // with ascending rows the indexes still to come stay valid. Each deletion above the target
    // moves it up by one: with target 5 and rows 3 and 1 deleted, at goes from 5 to 4 to 3.
    for (int k = plan.rows.size() - 1; k >= 1; --k) {
        if (k == 1)
            a.setBatchMode(false);   // the last deletion announces the change
        a.onDelLabel(plan.rows[k]);
        if (plan.rows[k] < at)
            --at;
    }
    // Needed when the loop didn't run, as with a plan of a single row; batch mode would stay on
    // otherwise.
    a.setBatchMode(false);
    for (int i = 0; i < a.labelCount(); ++i)
        a.setRowSelected(i, i == at);
    a.restackRows();
    a.update();
}

// Replaces a bus row by one row for each of its channels, placed where the bus was. Rows of
// another kind are refused with a message.
void LaSubWindow::decomposeBusRow(WaveformArea &a, int row)
{
    if (row < 0 || row >= a.labelCount())
        return;
    const CHINFO &bus = a.label(row);
    if (bus.iLabelType != 1) {
        warn(this, tr("Label Decompose"), tr("Can't decompose Channel, Protocol or DSO labels"));
        return;
    }
    const int n = bus.piChList ? bus.iChCount : 0;
    // The new rows are added before the bus row is deleted, so for a moment the table holds both.
    // A bus of 8 channels among 10 rows therefore needs kLaMaxRows to be above 18.
    if (n + a.labelCount() >= kLaMaxRows) {
        warn(this, tr("Label Decompose"), tr("Exceeded maximum Label count!"));
        return;
    }
    // qstrnlen stops at the end of the array, so a name that fills it without a closing zero is
    // still read correctly.
    const QByteArray base(bus.szLabelName, int(qstrnlen(bus.szLabelName, sizeof bus.szLabelName)));
    const QVector<qint32> channels(bus.piChList, bus.piChList + n);
    const int height = EnvSetting::value(EnvSetting::DefaultLabelHeight).toInt();
    a.setBatchMode(true);
    for (qint32 c : channels) {
        CHINFO rec = laDecomposedChannelRecord(base, c, height > 0 ? height : bus.iHeight);
        a.onAddLabel(&rec);
        rec.clear();
    }
    // The new rows are now the last n of the table, and the selection is how moveSelectedRows
    // finds them. With 5 rows and a 3-channel bus at row 1 there are 8 rows after adding and 7
    // after the deletion; rows 4 to 6 are selected and moved to row 1.
    a.onDelLabel(row);
    for (int i = 0; i < a.labelCount(); ++i)
        a.setRowSelected(i, i >= a.labelCount() - n);
    a.moveSelectedRows(row);
    a.setBatchMode(false);
    a.emitLabelUpdate();
}

// Reads labels from a CSV file and replaces or extends the present rows. One faulty line is enough
// to refuse the whole file, and up to that decision the rows are unchanged.
bool LaSubWindow::importLabelsFromCsv(WaveformArea &a, const QString &path)
{
    // Both kinds of separator are accepted, and the later one ends the folder. The folder is
    // remembered even if the file turns out to be unreadable.
    const int slash = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    if (slash >= 0)
        m_csvFolder = path.left(slash + 1);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        warn(this, tr("Import from CSV"), tr("The file %1 cannot be read.").arg(path));
        return false;
    }
    // At most 16 MiB are read; whatever follows in a longer file is not looked at.
    const LaCsvImport csv = laReadCsvLabels(f.read(16 << 20));
    if (csv.tooMany) {
        showLabelMessage(tr("File format error"),
                         tr("Detect %1 rows. The maximum limit is %2").arg(csv.lines.size()).arg(kLaCsvMaxLines));
        return false;
    }
    for (int i = 0; i < csv.failedLines.size(); ++i) {
        if (!showLabelMessage(tr("File format errors, in row %1").arg(csv.failedLines[i]), csv.failedHtml[i]))
            break;   // Cancel stops the report
    }
    if (!csv.failedLines.isEmpty())
        return false;
    const bool remove = askYesNo(this, tr("Warning"), tr("Do you wish to remove all exist labels?"), tr("Yes (Remove)"),
                                 tr("No (Append)"), QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png"),
                                 QStringLiteral(":/icon/res/AddCross.png"));
    // Deleting from the bottom up keeps the remaining indexes valid. Batch mode is left on here,
    // and addLabelRecords ends it.
    if (remove) {
        a.setBatchMode(true);
        for (int i = a.labelCount() - 1; i >= 0; --i)
            a.onDelLabel(i);
    }
    const int height = EnvSetting::value(EnvSetting::DefaultLabelHeight).toInt();
    // Without a positive default height in the settings, the rows get a height of 40.
    addLabelRecords(a, csv.records(height > 0 ? height : 40));
    return true;
}

// Adds the rows in batch mode and announces them with a single label update at the end, not one
// for each row.
void LaSubWindow::addLabelRecords(WaveformArea &a, const QVector<LaLabelRecord> &rows)
{
    a.setBatchMode(true);
    for (const LaLabelRecord &r : rows) {
        CHINFO rec = r.toChInfo();
        a.onAddLabel(&rec);
        rec.clear();
    }
    a.setBatchMode(false);
    a.emitLabelUpdate();
    a.restackRows();
    a.update();
}

// Shows a message that can stop a series of messages: false means Cancel. Title and detail are
// displayed as rich text, so plain text with markup characters has to be escaped by the caller.
bool LaSubWindow::showLabelMessage(const QString &title, const QString &detail)
{
    QMessageBox box(QMessageBox::Warning, title, QString(), QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setTextFormat(Qt::RichText);
    box.setText(title + QStringLiteral("<br><br>") + detail);
    return execMessageBox(&box) != QMessageBox::Cancel;
}

// Builds the menu anew from the sets found in the working directory. If the list can't be read,
// the error text is the only entry, and it is disabled.
void LaSubWindow::fillLabelSetMenu(WaveformArea &a, QMenu *menu)
{
    LabelSetStore store(EnvSetting::workingDirectory());
    QString error;
    const QStringList names = store.listNames(&error);
    menu->clear();
    if (!error.isEmpty()) {
        menu->addAction(error)->setEnabled(false);
        return;
    }
    // At the limit a new set can't be saved; the entries for deleting and recalling are still
    // offered.
    if (names.size() >= kLabelSetMaxSets) {
        menu->addAction(tr("Save Slot Full"))->setEnabled(false);
    } else {
        connect(menu->addAction(tr("Save Label Settings")), &QAction::triggered, this, [this, &a] {
            bool ok = false;
            const QString name = QInputDialog::getText(this, tr("Label Save/Recall"), tr("Label Save Name"),
                                                       QLineEdit::Normal, QString(), &ok);
            if (ok)
                saveLabelSet(a, name, true);
        });
    }
    QMenu *del = menu->addMenu(tr("Delete Label Settings"));
    // The actions fire after this method has returned, so they capture the name by value and open
    // a store of their own.
    for (const QString &n : names)
        connect(del->addAction(n), &QAction::triggered, this, [n] {
            QString why;
            LabelSetStore(EnvSetting::workingDirectory()).removeSet(n, &why);
        });
    connect(del->addAction(tr("Clear All Settings")), &QAction::triggered, this, [this] {
        if (askYesNo(this, tr("Label Save/Recall"), tr("Clear All Settings ?"), tr("OK"), tr("Cancel"),
                     QStringLiteral(":/icon/res/RYX_BTN_OK.png"), QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")))
            LabelSetStore(EnvSetting::workingDirectory()).clearAll();
    });
    for (const QString &n : names)
        connect(menu->addAction(n), &QAction::triggered, this, [this, &a, n] { recallLabelSet(a, n); });
}

// Saves the rows and their decoder settings under a name. An empty name returns false without a
// message; with askOverwrite false an existing set is replaced without a question.
bool LaSubWindow::saveLabelSet(WaveformArea &a, const QString &name, bool askOverwrite)
{
    if (name.isEmpty())
        return false;
    LabelSetStore store(EnvSetting::workingDirectory());
    QString error;
    if (store.listNames(&error).contains(name)) {
        if (askOverwrite && !askYesNo(this, tr("Label Save/Recall"), tr("Overwrite ?"), tr("OK"), tr("Cancel"),
                                      QStringLiteral(":/icon/res/RYX_BTN_OK.png"),
                                      QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")))
            return false;
        store.removeSet(name, &error);
    }
    if (!store.saveLabels(a.labelTable(), a.labelCount(), name, &error)) {
        if (!error.isEmpty())
            warn(this, tr("Label Save/Recall"), error);
        return false;
    }
    for (int i = 0; i < a.labelCount(); ++i) {
        if (!a.decodeHandler(i))
            continue;
        // The row index is the key of a decoder block, and recallLabelSet asks for it with the
        // same index. Rows without a decode handler store no block.
        if (!store.saveDecodeSettings(labelSetDecoderBlock(a.decoderSettings(i)), i, name, &error)) {
            // A set is kept whole or not at all: its rows go again.
            QString ignored;
            // Uses its own string, so that the removal can't overwrite the error that is about to
            // be shown.
            store.removeSet(name, &ignored);
            warn(this, tr("Label Save/Recall"), error.isEmpty() ? tr("The decoder settings cannot be stored.") : error);
            return false;
        }
    }
    return true;
}

// Replaces the present rows by a stored set. Everything is read first; a read error ends the
// method with a message while the old rows are still there.
bool LaSubWindow::recallLabelSet(WaveformArea &a, const QString &name)
{
    LabelSetStore store(EnvSetting::workingDirectory());
    QVector<LaLabelRecord> rows;
    QString error;
    if (!store.recallLabels(name, &rows, &error)) {
        warn(this, tr("Label Save/Recall"), error);
        return false;
    }
    // The decoder settings of the set's protocol rows, read before anything
    // changes: a damaged settings file recalls nothing.
    QHash<int, QByteArray> blocks;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].info.iLabelType != kLaRowProtocol)
            continue;
        QByteArray block;
        // A block of a different size that came without an error is left out silently, and its row
        // is recalled without stored decoder settings.
        if (store.recallDecodeSettings(i, name, &block, &error) && block.size() == int(sizeof(LaDecoderContext)))
            blocks.insert(i, block);
        else if (!error.isEmpty()) {
            warn(this, tr("Label Save/Recall"), error);
            return false;
        }
    }
    a.setBatchMode(true);
    a.setQuietDecode(true);   // hosts are only set up while the rows come in
    for (int i = a.labelCount() - 1; i >= 0; --i)
        a.onDelLabel(i);
    for (int i = 0; i < rows.size(); ++i) {
        CHINFO rec = rows[i].toChInfo();
        // The name decides which decoder is used, and the index is looked up again from it. The
        // last byte is set to zero first, because the text is read up to its terminator.
        if (rec.iLabelType == kLaRowProtocol) {
            // The catalogue's order may differ from the one the set was saved with.
            rec.szDecodeName[sizeof rec.szDecodeName - 1] = 0;
            rec.iDecodeIdx = WaveformArea::decoderIndexByName(QString::fromLatin1(rec.szDecodeName));
        }
        const bool added = a.onAddLabel(&rec);
        rec.clear();
        // The rows added so far stay, and the steps after the loop still run, so quiet and batch
        // mode are ended in this case too.
        if (!added)
            break;
        // The row just added is the last one. Its number in the table is used for the handler,
        // while i stays the key for the stored block.
        const int row = a.labelCount() - 1;
        a.startDecoders(row);
        LaDecodeHandler *h = a.decodeHandler(row);
        if (h && blocks.contains(i)) {
            LaDecoderContext c;
            // The copy can take sizeof c bytes because just blocks of exactly that size were put
            // into the hash.
            std::memcpy(static_cast<void *>(&c), blocks.value(i).constData(), sizeof c);
            h->copySettingsFrom(c);
        }
    }
    // Quiet mode has to end before startDecoders(-1), since the decoders were merely set up while
    // it was on.
    a.setQuietDecode(false);
    a.setBatchMode(false);
    a.startDecoders(-1);
    a.emitLabelUpdate();
    a.restackRows();
    a.update();
    return true;
}

// Builds the note menu: entries for adding, a submenu for each note and one for removing them all.
// The actions remember a note by its index and check it again when triggered, as the list may be
// shorter by then.
void LaSubWindow::fillNoteMenu(WaveformArea &a, QMenu *menu)
{
    menu->clear();
    for (int type = 0; type < 2; ++type) {
        QAction *add = menu->addAction(type == 0 ? tr("Add Text Note") : tr("Add Picture"));
        add->setEnabled(!m_notes.isFull());
        connect(add, &QAction::triggered, this, [this, &a, type] {
            // The type is kept until the user has drawn the band; the finishAddComment hook then
            // passes it to addNote. 0 is a text note and 1 a picture.
            m_noteType = type;
            a.armNoteRubberBand();
        });
    }
    menu->addSeparator();
    for (int i = 0; i < m_notes.count(); ++i) {
        QMenu *sub = menu->addMenu(m_notes.at(i).title());
        QAction *show = sub->addAction(tr("Show"));
        show->setCheckable(true);
        show->setChecked(m_notes.at(i).info.iVisible != 0);
        connect(show, &QAction::toggled, this, [this, i](bool on) {
            if (i >= m_notes.count())
                return;
            // Visibility is stored as 100 or 0, and the code here treats each value other than
            // zero as visible.
            m_notes.at(i).info.iVisible = on ? 100 : 0;
            // value(i) gives null for an index outside the list, so a missing window is skipped.
            if (LaUserComment *w = m_noteWindows.value(i))
                w->setVisible(on);
            waveform->update();
        });
        connect(sub->addAction(tr("Remove")), &QAction::triggered, this,
                [this, i] { removeNoteWindow(m_noteWindows.value(i)); });
        connect(sub->addAction(tr("Move to mark area")), &QAction::triggered, this, [this, i] {
            // Each time is halved before adding, so the sum can't overflow. The middle may come
            // out one unit low: 3 and 5 give 1 + 2 = 3.
            if (i < m_notes.count())
                waveform->ensureVisible(m_notes.at(i).info.i64StartTime / 2 + m_notes.at(i).info.i64EndTime / 2, false);
        });
        QMenu *colors = sub->addMenu(tr("Color"));
        colors->setStyleSheet(QStringLiteral("icon-size: 80px 20px;height: %1px; width: %2px;").arg(432).arg(84));
        for (int c = 0; c < 16; ++c) {
            QPixmap swatch(80, 20);
            swatch.fill(laPaletteColor(c));
            connect(colors->addAction(QIcon(swatch), QString()), &QAction::triggered, this, [this, i, c] {
                if (i < m_notes.count())
                    m_notes.at(i).info.iColorIdx = c;
                waveform->update();
            });
        }
    }
    menu->addSeparator();
    QAction *all = menu->addAction(tr("Remove all notes"));
    all->setEnabled(m_notes.count() > 0);
    connect(all, &QAction::triggered, this, &LaSubWindow::removeAllNotes);
}
