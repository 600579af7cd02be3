// The protocol-analyzer page's capture controls: Run and Stop, the
// repetition, the stop conditions, the row pull's view work, the device
// check and the status bar. The capture itself runs in the page's session.

#include "pa/window/ui/PASubWindow.h"

#include "core/device/DrvLib.h"
#include "core/device/cMemManager.h"
#include "core/settings/EnvSetting.h"
#include "la/waveform/ui/WaveformArea.h"
#include "pa/framework/ui/KvGraphicContainer.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/ui/PARecordTableView.h"
#include "pa/framework/ui/PAWaitStopDlg.h"
#include "pa/framework/ui/cCommonSetDlg.h"
#include "ui_PASubWindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QTextBrowser>
#include <QTreeWidget>

namespace {

constexpr const char *kGreen = "border:1px solid grey; border-radius: 5px;background:rgb(204, 255, 204)";
constexpr const char *kOrange = "border:1px solid grey; border-radius: 5px;background:rgb(255, 204, 153);";

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

QString hms(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

void PASubWindow::AddMessageRow(const QString &text)
{
    if (chartMode())
        return;
    m_session->addMessageRow(text);
    setModified(true);
    m_dataChanged = true;
}

void PASubWindow::onCaptureStart()
{
    BreakBackgroundThread();
    m_autoSaveCounter = 0;
    StartCapture();
}

void PASubWindow::StartCapture()
{
    if (m_slots[0] >= kNoDevice || isCapturing() || !settings())
        return;
    m_savedTimeText.clear();
    m_packetLabel->setStyleSheet(QString::fromLatin1(kGreen));
    // The module records the trace in the ribbon's include-waveform mode.
    on_IncludeWavefrom(m_toolbar->includeWaveformMode(), true, true);
    PACaptureSession::StartOptions options;
    options.traceMode = m_includeWaveform;
    options.repeatNumber = repeatCounter();
    options.demonstration = m_deviceTexts[0].isEmpty();
    if (!m_session->prepareCapture(options))
        return;
    // A new capture starts the chart's series empty: their times restart.
    if (chartMode() && chart())
        chart()->ClearPoints();
    // The views of the tables the session has bound and emptied.
    refreshTableViews();
    chooseDetailDock();
    emit sig_FilterUpdate2UI();
    m_statRows.clear();
    ui->detialEdit->clear();
    ui->detailEdit2->clear();
    ui->navTreeWidget->clear();
    ui->statTreeWidget->clear();

    m_toolbar->setRunning(true);
    emit sig_DataChange();
    emit sig_SetEnableCaptureBtn(false);
    warnDemoCapture(true, false, 0);
    m_wave->onStartCapture();

    setFollow(true);
    setModified(true);
    m_dataChanged = true;
    m_captureActive = true;
    m_session->launchCapture();
    emit sig_CaptureEnable(true);
}

void PASubWindow::OnCaptureRunningUI()
{
    if (!chartMode())
        restartSearch();
    if (IsFilterActive())
        OnFilterApply();
    emit sig_SetEnableCaptureBtn(true);
}

void PASubWindow::OnCaptureStoppedUI()
{
    m_wave->onStopCapture();
    // A capture that ended by itself (a driver failure, a lost queue) leaves
    // the page's stop to do.
    if (!m_session->stopRequested() && m_captureActive && !m_closing)
        QMetaObject::invokeMethod(this, &PASubWindow::StopCapture, Qt::QueuedConnection);
}

void PASubWindow::StopCapture()
{
    if (!m_captureActive)
        return;
    ui->tableView->setEnabled(false);
    m_toolbar->setStopEnabled(false);
    m_session->setStopRequested(true);
    const bool worker = m_session->hasWorker();
    m_session->requestStop();
    // The stop dialog keeps the page responsive while the capture drains,
    // unless a repetition is under way (its next acquisition follows at
    // once); a page off screen (closing, swapped out) waits without it.
    if (worker && repeatCounter() == 0 && !m_closing && isVisible()) {
        PageWait wait;
        wait.hasCaptureWorker = true;
        PACaptureSession *session = m_session.get();
        wait.captureRunning = [session] { return !session->threadStopped(); };
        wait.statusUpdate = [this] { emit sig_UpdateStatusBar(); };
        PAWaitStopDlg dlg(wait, this);
        dlg.exec();
    }
    m_session->waitUntilStopped(30000);
    m_captureActive = false;
    m_toolbar->setRunning(false);
    warnDemoCapture(false, false, 0);
    AddMessageRow(PACaptureSession::enoughDiskSpace() ? QStringLiteral("Capture Stopped")
                                                      : QStringLiteral("Disk space less then 100MB"));
    UpdateStatistics();
    // A repetitive capture stopped by the user keeps its acquisition too
    // (unless the run has saved as many as it was asked for).
    if (m_session->repetitiveOn() && !m_stoppingForRepeat && repeatCounter() != m_session->repeatCount() && m_host)
        m_host->autoSavePage(this);
    ui->tableView->setEnabled(true);
    m_session->setStopRequested(false);
    m_session->setCaptureEndMs(nowMs());
    // A capture that ended has no time left to estimate: the label keeps
    // how long it ran.
    if (m_session->captureStartMs() > 0)
        m_savedTimeText = hms(qMax<qint64>(0, nowMs() - m_session->captureStartMs())) + QStringLiteral(" / --:--:--");
    UpdateStatusBar();
    emit sig_CaptureEnable(false);
}

void PASubWindow::StopCaptureRunning(bool continueRun)
{
    if (!m_session->isRunning() && !m_captureActive)
        return;
    m_stoppingForRepeat = true;
    emit sig_StopCapture(false);   // stops the capture before it returns
    m_stoppingForRepeat = false;
    if (!m_session->repetitiveOn() || !continueRun || m_closing)
        return;
    const int before = repeatCounter();
    // The save raises the counter; a save that could not be made ends the run
    // (it would otherwise repeat without end).
    if (!m_host || !m_host->autoSavePage(this) || repeatCounter() == before)
        return;
    if (m_session->repeatCount() == 0 || repeatCounter() != m_session->repeatCount())
        StartCapture();
}

void PASubWindow::UpdateProgressVisibility()
{
    m_memoryBar->setVisible(m_session->hasWorker() && m_session->isRunning());
}

void PASubWindow::UpdateCaptureProgress()
{
    if (!m_session->hasWorker()) {
        UpdateProgressVisibility();
        return;
    }
    const PACaptureEstimate e = m_session->captureEstimate();
    m_memoryBar->setValue(int(e.percent));
    m_memoryBar->setToolTip(tr("Memory: %1 % of its limit\nRecords: %2 of %3")
                                .arg(qRound(m_session->memoryUsedShare()))
                                .arg(m_session->rowCount(0))
                                .arg(m_session->recordLimit()));
    UpdateProgressVisibility();
    switch (m_session->checkStopConditions()) {
    case PACaptureSession::StopCause::None:
        return;
    case PACaptureSession::StopCause::DiskFull:
        // A full disk ends a repetitive run as well: its next acquisition
        // could not be saved.
        QMetaObject::invokeMethod(this, [this] { StopCaptureRunning(false); }, Qt::QueuedConnection);
        return;
    case PACaptureSession::StopCause::Limit:
        // The stop runs from the event loop, not inside the status refresh that found it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_session->repetitiveOn())
                    StopCaptureRunning();
                else
                    emit sig_StopCapture(false);
                m_session->memory()->refresh();   // trims the working set
            },
            Qt::QueuedConnection);
        return;
    }
}

void PASubWindow::OnSetEnableCaptureBtn(bool on)
{
    if (m_captureActive)
        m_toolbar->setStopEnabled(on);
}

void PASubWindow::BreakBackgroundThread()
{
    m_session->breakSearches(true);
    m_session->pauseFilters();
}

void PASubWindow::setFollow(bool on)
{
    m_follow = on;
    if (ui->bnShowLatest->isChecked() != on) {
        const QSignalBlocker block(ui->bnShowLatest);
        ui->bnShowLatest->setChecked(on);
    }
}

void PASubWindow::UpdateDataModelUI()
{
    // The session has pulled the rows: the views follow them.
    if (m_follow)
        ui->tableView->scrollToLastRow();
    emit sig_UpdateStatistics();
    UpdateStatusBar();
}

// ---- device check ------------------------------------------------------------------------------

void PASubWindow::checkDeviceConnection()
{
    if (!m_deviceTimer.isActive())
        return;
    if (m_host && m_host->systemSuspended())
        return;
    m_deviceTimer.stop();
    quint32 &slot = m_slots[0];
    if (slot != kNoDevice) {
        if (!m_session->deviceResponds()) {
            // Lost: the capture ends and keeps its rows.
            if (m_captureActive) {
                StopCapture();
                AddMessageRow(QStringLiteral("Device disconnected"));
                emit sig_ShowWarning(tr("Protocol Analyzer"), tr("The device was disconnected; the capture was stopped."));
            }
            m_savedDeviceTexts[0] = m_deviceTexts[0];
            DrvLib::paDisConnectDev(slot, true);
            slot = kNoDevice;
        }
        UpdateStatusBar();
        if (m_dataChanged)
            setModified(true);
        m_toolbar->setEnabled(true);
    } else if (EnvSetting::value(EnvSetting::AutoReconnectDevice).toBool()) {
        QString text = m_savedDeviceTexts[0].isEmpty() ? m_deviceTexts[0] : m_savedDeviceTexts[0];
        quint32 newSlot = kNoDevice;
        if (!text.isEmpty() && reconnectDevice(0, newSlot, text, false, true)) {
            if (m_session->selectProtocolOnDevice()) {
                ApplyProtocolSelection(m_protocolId);
                m_deviceTimer.start(1000);
                InitPage();
                return;
            }
            DrvLib::unload();
            DrvLib::load();
        }
        UpdateStatusBar();
    } else {
        UpdateStatusBar();
    }
    m_deviceTimer.start(1000);
}

// ---- status bar ------------------------------------------------------------------------------------

qint64 PASubWindow::RecordCount() const { return m_session->recordCount(); }

QString PASubWindow::packetText() const { return m_packetLabel->text(); }
QString PASubWindow::timeText() const { return m_timeLabel->text(); }

void PASubWindow::updatePacketLine()
{
    // The lines of the current table (the message table of a two-table page too).
    const int rows = proxy(moduleTable())->rowCount();
    ui->packetCountLabel->setText(QStringLiteral("/ %1").arg(rows));
    // A row number beyond the rows (a new capture, a filter) is no row.
    bool ok = false;
    if (ui->bnPaLine->text().toInt(&ok) > rows && ok && !ui->bnPaLine->hasFocus())
        ui->bnPaLine->clear();
}

void PASubWindow::UpdateStatusBar()
{
    if (m_closing)
        return;
    if (m_slots[0] == kNoDevice) {
        updateConnectionBadge(false, false, 0);
        m_packetLabel->setText(QStringLiteral("Packet:---"));
        m_packetLabel->setStyleSheet(QString::fromLatin1(kOrange));
        m_timeLabel->setText(QStringLiteral("--- / ---"));
        m_memoryBar->reset();
        m_memoryBar->setEnabled(false);
    } else {
        const qint64 n = RecordCount();
        const qint64 errors = m_session->errorCount();
        m_packetLabel->setText(n > 0 ? QStringLiteral("Packet: %1").arg(n) + QStringLiteral(" (E:%1)").arg(errors)
                                     : QStringLiteral("Packet:---"));
        m_toolbar->setPacketCount(n > 0 ? proxy(moduleTable())->rowCount() : 0);
        m_toolbar->setSaveCsvEnabled(n > 0);
        m_packetLabel->setStyleSheet(QString::fromLatin1(kGreen));
        updateConnectionBadge(true, false, 0);
        UpdateCaptureProgress();
        if (m_captureActive && m_session->captureStartMs() > 0) {
            // The time so far, and the time left until the capture's first
            // stop (its memory or record limit) while it can be told.
            const qint64 elapsed = qMax<qint64>(0, nowMs() - m_session->captureStartMs());
            const qint64 left = m_session->captureEstimate().remainingMs;
            m_savedTimeText = hms(elapsed) + QStringLiteral(" / ") + (left < 0 ? QStringLiteral("--:--:--") : hms(left));
            m_timeLabel->setText(m_savedTimeText);
        } else {
            if (m_savedTimeText.isEmpty())
                m_savedTimeText = hms(0) + QStringLiteral(" / --:--:--");
            m_timeLabel->setText(m_savedTimeText);
        }
    }
    updatePacketLine();
    OnUpdateResultWinData();
    refreshSearchMessage();
    UpdatePacketExportActions();
    // Filter state and progress.
    if (m_filterWidget) {
        const bool pending = m_filterWidget->isEdited(0);
        ui->m_FilterApply->setStyleSheet(pending ? QString::fromLatin1(kGreen) : QString());
    }
    PAFilterModel *p = proxy(0);
    if (!p->IsFiltering()) {
        m_hideBar->hide();
    } else {
        const qint64 n = m_session->rowCount(0);
        const qint32 c = p->ExaminedRows();
        if (n > 0 && c < n) {
            m_hideBar->setValue(int(c * 100 / n));
            m_hideBar->setFormat(QStringLiteral("Hide Items: %1").arg(c));
            m_hideBar->show();
        } else {
            m_hideBar->hide();
        }
    }
}
