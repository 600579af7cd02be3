// The logic-analyzer page's capture settings dialogs: the hardware glitch
// filter, the software glitch filter (and its runs over the page's store) and
// the bus settings of a label row.

#include "la/window/ui/LaSubWindow.h"

#include "la/capture/LaCapture.h"
#include "la/config/ui/GlitchFilterDlg.h"
#include "la/config/ui/LaBusSetting.h"
#include "la/config/ui/SWGlitchFilter.h"
#include "la/store/WfmList.h"
#include "la/trigger/TimingClock.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaToolBar.h"

#include "core/settings/EnvSetting.h"

#include <QCoreApplication>
#include <QReadLocker>

#include <cstring>

void LaSubWindow::wireConfigDialogs()
{
    connect(m_toolbar, &LaToolBar::sig_GlitchFilter_clicked, this,
            [this](QWidget *w) { openGlitchFilterDialog(w); });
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
