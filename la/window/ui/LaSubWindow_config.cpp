// The logic-analyzer page's capture settings dialogs: the hardware glitch
// filter, the software glitch filter (and its runs over the page's store) and
// the bus settings of a label row.

#include "la/window/ui/LaSubWindow.h"

#include "la/capture/LaCapture.h"
#include "la/config/ui/GlitchFilterDlg.h"
#include "la/config/ui/LaBusSetting.h"
#include "la/config/ui/LaConfigDlg.h"
#include "la/config/ui/LaUserComment.h"
#include "la/config/ui/SWGlitchFilter.h"
#include "la/store/WfmList.h"
#include "la/trigger/TimingClock.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaToolBar.h"

#include "core/settings/EnvSetting.h"

#include <QCoreApplication>
#include <QPainter>
#include <QReadLocker>

#include <cstring>

void LaSubWindow::wireConfigDialogs()
{
    connect(m_toolbar, &LaToolBar::sig_GlitchFilter_clicked, this,
            [this](QWidget *w) { openGlitchFilterDialog(w); });
    // The ribbon's memory button opens "Memory Usage" through the capture controller.
    capture->setConfigDialogRunner([](QWidget *parent, LaCaptureConfig &config) {
        LaConfigDlg dlg(config, parent);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        config = dlg.config();
        return true;
    });
}

bool LaSubWindow::openGlitchFilterDialog(QWidget *parent)
{
    GlitchFilterData g;
    std::memcpy(g.channels, capture->glitchFilterBlock(), 16);
    g.value = capture->glitchFilterValue();
    const quint64 clock = TimingClockOf(quint64(qMax<qint64>(0, capture->sampleRate(false))));
    const int channels = qMax(1, podCount() * channelsPerPod());
    GlitchFilterDlg dlg(g, clock, channels, parent ? parent : this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const GlitchFilterData out = dlg.block();
    capture->setGlitchFilter(out.channels, out.value);
    quint8 marks[16];
    std::memcpy(marks, out.channels, 16);
    if (!glitchFilterActive(out))
        std::memset(marks, 0, sizeof marks);
    waveform->onUpdateChGlitchFilter(marks, 16, int(out.value & 0xFF));
    m_glitchSummary = glitchFilterSummary(clock, out);
    setModified(true);
    return true;
}

bool LaSubWindow::openSWGlitchFilterDialog(QWidget *parent)
{
    SWGlitchFilter dlg(parent ? parent : this);
    std::memcpy(dlg.fChEnable, m_swFilter.enables, 128);
    dlg.iType = m_swFilter.type;
    dlg.dValue = m_swFilter.width;
    dlg.setSettings(qMax(1, podCount() * channelsPerPod()), capture->sampleRate(false));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    std::memcpy(m_swFilter.enables, dlg.fChEnable, 128);
    m_swFilter.type = dlg.iType;
    m_swFilter.width = dlg.dValue;
    m_swFilter.widthValid = true;
    m_swFilterAccepted = true;
    setModified(true);
    if (!storeEmpty() && !capturing)
        runSoftwareGlitchFilter();
    return true;
}

void LaSubWindow::setSoftwareGlitchFilter(const SWFilterSettings &s)
{
    m_swFilter = s;
}

QString LaSubWindow::softwareGlitchFilterStem() const
{
    return QStringLiteral("SWFilter%1_%2").arg(QCoreApplication::applicationPid()).arg(quintptr(this), 0, 16);
}

void LaSubWindow::swFilterNewData()
{
    m_swOriginalSaved = false;
    if (swFilterIsOn(m_swFilter) && !m_livePage)
        runSoftwareGlitchFilter();
}

bool LaSubWindow::runSoftwareGlitchFilter()
{
    WFM_LIST *store = waveform ? waveform->store() : nullptr;
    if (!store || m_swThread)
        return false;
    // A store that never held the filter's unfiltered copy gets it now, also
    // when the filter is being switched off (then nothing was filtered).
    if (!m_swOriginalSaved && !swFilterIsOn(m_swFilter))
        return false;
    SWFilterJob job;
    job.store = store;
    std::memcpy(job.enable, m_swFilter.enables, 128);
    job.saveOriginal = !m_swOriginalSaved;
    job.channelCount = store->u16SampleBits;
    job.widthPs = swFilterWidthPs(m_swFilter, capture->capturedSampleRate());
    job.folder = EnvSetting::tempFolder();
    job.stem = softwareGlitchFilterStem();
    auto *thread = new SWFilterThread(job, this);
    m_swThread = thread;
    const bool on = swFilterIsOn(m_swFilter);
    onCaptureProgress(0, 17);
    connect(thread, &SWFilterThread::sig_Load_Processing, this, [this](double p) { onCaptureProgress(p, 18); },
            Qt::QueuedConnection);
    connect(thread, &SWFilterThread::Done, this, [this, thread, on] {
        const SWFilterResult r = thread->result();
        thread->wait();
        thread->deleteLater();
        m_swThread = nullptr;
        if (r.ok) {
            m_swOriginalSaved = true;
            m_swFilterAccepted = false;
            capture->buildBlockSummary();
        } else if (!r.error.isEmpty()) {
            waveform->on_ShowMsgHint(r.error);
        }
        waveform->onDataUpdate();
        waveform->update();
        onCaptureProgress(0, on ? 21 : 22);
        emit softwareGlitchFilterFinished(r.ok);
    }, Qt::QueuedConnection);
    thread->start();
    return true;
}

bool LaSubWindow::editBusSettings(CHINFO &row, QWidget *parent)
{
    LaBusSetting dlg(&row, qMax(1, podCount() * channelsPerPod()), podCount(), false, parent ? parent : this);
    return dlg.exec() == QDialog::Accepted;
}

// ---- notes -----------------------------------------------------------------------------------

namespace {
quint64 areaTimeAt(int x, void *ctx)
{
    return static_cast<WaveformArea *>(ctx)->xToTimestamp(x);
}
} // namespace

int LaSubWindow::addNote(int type, const QRect &band)
{
    if (m_notes.isFull())
        return -1;
    const int i = m_notes.add(type, band.left(), band.top(), band.right(), band.bottom(), 0, areaTimeAt, waveform);
    if (i < 0)
        return -1;
    createNoteWindow(i, true);
    return i;
}

void LaSubWindow::createNoteWindow(int i, bool areaPosition)
{
    LaNote &n = m_notes.at(i);
    // A new note's window position is given in the waveform area's coordinates.
    if (areaPosition) {
        const QPoint at = waveform->mapTo(this, QPoint(n.info.iWndX, n.info.iWndY));
        n.info.iWndX = at.x();
        n.info.iWndY = at.y();
    }
    LaUserComment *w = n.info.iType == 1 ? static_cast<LaUserComment *>(new LaUserComment_Pic(&n, this))
                                         : static_cast<LaUserComment *>(new LaUserComment_Text(&n, this));
    w->setTimeMapping([this](quint64 t) { return waveform->mapTo(this, QPoint(waveform->timestampToX(t), 0)).x(); },
                      [this](int x) { return waveform->xToTimestamp(waveform->mapFrom(this, QPoint(x, 0)).x()); });
    connect(w, &LaUserComment::sig_CommentDelete, this, &LaSubWindow::removeNoteWindow, Qt::QueuedConnection);
    connect(w, &LaUserComment::sig_DataChanged, waveform, [this] { waveform->update(); });
    connect(waveform, &WaveformArea::sig_DisplayRangeChange, w, &LaUserComment::onWfmAreaTSChanged);
    if (i >= m_noteWindows.size())
        m_noteWindows.resize(i + 1);
    m_noteWindows[i] = w;
    w->setVisible(n.info.iVisible != 0);
    w->raise();
}

void LaSubWindow::removeNoteWindow(QWidget *window)
{
    const int i = m_noteWindows.indexOf(static_cast<LaUserComment *>(window));
    if (i < 0)
        return;
    m_noteWindows[i]->close();
    delete m_noteWindows[i];
    m_noteWindows[i] = m_noteWindows.last();
    m_noteWindows.removeLast();
    m_notes.remove(i);
    waveform->update();
}

void LaSubWindow::removeAllNotes()
{
    qDeleteAll(m_noteWindows);
    m_noteWindows.clear();
    m_notes.clear();
    waveform->update();
}

void LaSubWindow::paintNotes(QPainter &p)
{
    const QRect wave = waveform->waveRect();
    for (int i = 0; i < m_notes.count(); ++i) {
        const COMMENT_INFO &c = m_notes.at(i).info;
        const LaNoteMark m = laNoteMark(c, waveform->viewStart(), waveform->viewStart() + waveform->span(), 0,
                                        wave.left(), wave.right(), wave.height());
        QPen pen(laPaletteColor(c.iColorIdx), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        p.setPen(pen);
        if (c.iVisible && i < m_noteWindows.size()) {
            const QPointF centre = waveform->mapFrom(this, m_noteWindows[i]->geometry().center());
            const QLineF link(m.anchor, centre);
            if (link.length() > 15) {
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

void LaSubWindow::reloadNoteWindows()
{
    qDeleteAll(m_noteWindows);
    m_noteWindows.clear();
    for (int i = 0; i < m_notes.count(); ++i)
        createNoteWindow(i, false);
}
