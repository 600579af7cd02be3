// The report area of the logic-analyzer page: the form's report buttons,
// tables and search strip handed to the report pane, which owns the reports.

#include "la/window/ui/LaSubWindow.h"

#include "la/report/ui/AdvSearchHandler.h"
#include "la/report/ui/LaReportPane.h"
#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaToolBar.h"
#include "ui_LaSubWindow.h"

void LaSubWindow::setupReportPane()
{
    LaReportPaneWidgets w;
    w.transButton = ui->tbTransReport;
    w.decodeButton = ui->pbDecodeRpt;
    w.refreshButton = ui->bnRefreshDecode;
    w.measButton = ui->tbMeasRpt;
    w.saveButton = ui->tbSaveReport;
    w.gotoButton = ui->tbGoto;
    w.measView = ui->tbMeasReport;
    w.timingView = ui->tbTimingReport;
    w.reportLayout = ui->verticalLayout;
    w.searchLayout = ui->hlNewSearch;
    m_reports = new LaReportPane(this, waveform, w, measurementReport());
    m_reports->setKindListener([this](int kind) { m_reportKind = kind; });
    m_reports->setCustomColumnsBridge([this] { return m_customReportColumns; },
                                      [this](const QByteArray &bytes) { m_customReportColumns = bytes; });
    m_reports->setSampleRateQuery([this] { return capture->capturedSampleRate(); });
    m_reports->setReportNameQuery([this] { return defaultReportFileName(); });
    m_reports->setLiveQuery([this] { return m_liveRun; });
    m_reports->setToolbarEnabler([this](bool on) {
        if (m_toolbar)
            m_toolbar->setEnabled(on);
    });
    ui->bnRefreshDecode->hide();
    ui->tbGoto->hide();
    // A capture start stops searches and calculations; its end refreshes the
    // reports (after the page's own handler has finished the capture).
    connect(this, &LaSubWindow::sigStopSearchThread, m_reports, [this] {
        if (!closing)
            m_reports->captureStarting();
    });
    connect(capture, &LaCapture::ClearRunning, m_reports, [this] {
        if (!capturing && !closing)
            m_reports->captureFinished();
    });
    connect(m_reports, &LaReportPane::progress, this, &LaSubWindow::onCaptureProgress);
    // The ribbon's "Save Report" saves the report shown, as the pane's own button does.
    connect(m_toolbar, &LaToolBar::sig_bnSaveRptClicked, m_reports, &LaReportPane::on_tbSaveReport_clicked);
    connect(m_reports, &LaReportPane::UpdateDisplayTS, this, &LaSubWindow::UpdateDisplayTS);
}
