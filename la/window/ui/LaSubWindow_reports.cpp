// Report files of the logic-analyzer page: the name proposed for a report
// (made from the page's file name) and the synchronous report save of the
// main window's save-as with a report.

#include "la/window/ui/LaSubWindow.h"

#include "core/settings/SettingsPaths.h"
#include "core/settings/EnvSetting.h"
#include "la/decode/RptSaveSetting.h"
#include "la/report/LaRptSaveThread.h"
#include "la/report/ui/LaReportPane.h"
#include "la/waveform/ui/WaveformArea.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QMenu>
#include <QTableView>

namespace {

// Index just past the folder part of a path ('/' or '\'); 0 without one.
int nameStart(const QString &path)
{
    return qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

} // namespace

QString laReportFileStem(const QString &pageFile, bool untitled, const QString &workingDir)
{
    // Every page kind proposes its report's name alike.
    return pageReportFileStem(pageFile, untitled, workingDir);
}

QString laReportFileForCapture(const QString &captureFile, int kind)
{
    // The capture file's name without its extension (the text after the last
    // '.' of the name, never of a folder).
    const int start = nameStart(captureFile);
    const int dot = captureFile.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < start ? captureFile : captureFile.left(dot);
    return stem + (kind == LaReportPane::KindTiming ? QStringLiteral(".html") : QStringLiteral(".TXT"));
}

QString LaSubWindow::defaultReportFileName() const
{
    const int kind = m_reports ? m_reports->reportKind() : m_reportKind;
    return laReportFileStem(fileName(), isUntitled(), proposedFileFolder())
           + (kind == LaReportPane::KindTiming ? QStringLiteral(".html") : QStringLiteral(".csv"));
}

bool LaSubWindow::saveReportAs(const QString &captureFile, int option, int &errorCode)
{
    Q_UNUSED(option);
    errorCode = 0;
    QAbstractItemModel *model = nullptr;
    const int kind = m_reports ? m_reports->reportKind() : m_reportKind;
    if (m_reports) {
        if (kind == LaReportPane::KindTiming || kind == LaReportPane::KindMeasurement)
            model = m_reports->currentModel();
        else if (m_reports->decodeView())
            model = m_reports->decodeView()->model();
    }
    if (!model) {
        errorCode = 3;
        return false;
    }
    if (model->rowCount() == 0)
        return false;
    RptSaveSetting o;
    if (EnvSetting::value(EnvSetting::DisplayReportTimestamp).toInt() == 0)
        o.u64Options |= RptSaveSetting::OptSeconds | RptSaveSetting::OptUnit;
    if (kind == LaReportPane::KindNone || kind == LaReportPane::KindTransition)
        o.u64Options |= RptSaveSetting::OptRowNumbers | RptSaveSetting::OptTimeColumn;
    if (kind == LaReportPane::KindDecode)
        o.u64Options |= RptSaveSetting::OptTimeColumn;
    o.strFileName = laReportFileForCapture(captureFile, kind);
    int status = -1;
    const bool ok = saveLaReport(kind, model, o, &status);
    if (!ok)
        errorCode = 2;
    return ok;
}

void LaSubWindow::finishLoadReports()
{
    // A loaded capture shows the report it was saved with: the transition
    // report (the checked entry, all labels at first) for kinds 0 and 1 when no
    // decoders make their own reports, the measurement report for kind 3.
    // Kind 2 comes back through its decoders' reports; kind 4 shows none. The
    // kind is never changed here, so saving the page again writes it back.
    if (closing || !m_reports)
        return;
    m_reports->updateReportButtons(false);
    const int kind = m_reportKind;
    if (kind == LaReportPane::KindMeasurement) {
        m_reports->on_tbMeasRpt_clicked();
        return;
    }
    if ((kind != LaReportPane::KindNone && kind != LaReportPane::KindTransition) || waveform->hasDecoders())
        return;
    QMenu *transitions = m_reports->transitionMenu();
    const QList<QAction *> entries = transitions ? transitions->actions() : QList<QAction *>();
    QAction *entry = entries.value(0);
    for (QAction *a : entries)
        if (kind == LaReportPane::KindTransition && a->isChecked())
            entry = a;
    if (entry)
        m_reports->onTransRptMenuSel(entry);
}
