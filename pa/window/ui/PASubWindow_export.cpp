// The page's text and CSV exports chosen in the report export dialog: the
// record table from the ribbon, a result list from its window.

#include "pa/window/ui/PASubWindow.h"

#include "core/settings/SettingsPaths.h"
#include "la/waveform/ui/WaveformArea.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/ui/PAWaitStopDlg.h"
#include "pa/framework/ui/cRecordList.h"
#include "pa/window/PATableText.h"
#include "widgets/cPASaveCSV.h"

#include <QDir>
#include <QFile>
#include <QTableView>
#include <QStandardItemModel>
#include <QTextStream>

// Splitting takes precedence over a range: when both fSaveSplit and fSaveRange are set, the range
// fields are left out and the whole table goes into the part files. With neither set, the split
// and range members keep the defaults of PATextExportOptions.
PATextExportOptions PASubWindow::exportOptionsOf(const cPASaveCSVDat &d)
{
    PATextExportOptions o;
    o.fileName = d.strFileName;
    o.csv = d.fCsv;
    o.splitDuration = d.fSplitDuration;
    o.advanced = d.fAdvReport;
    // -1 stands for no size limit, so iLimitBytes counts only while fLimitSize is set.
    o.limitBytes = d.fLimitSize ? d.iLimitBytes : -1;
    if (d.fSaveSplit) {
        // Part files of the whole table; ranges do not apply.
        o.split = true;
        // WriteTextParts steps through the rows by this number, so it has to be at least 1: a 0
        // from the dialog becomes one row per file.
        o.linesPerFile = qMax(1, d.iLinesPerFile);
    } else if (d.fSaveRange) {
        o.rowRange = d.fRowRange;
        o.rowFrom = d.iRangeFrom;
        o.rowTo = d.iRangeTo;
        o.columnRange = d.fColumnRange;
        o.columnFrom = d.iColumnFrom;
        o.columnTo = d.iColumnTo;
    }
    return o;
}

// The unit is state of the data models, so it is switched on before write() and off again after
// it, whatever write() returned. The second loop sets it to false rather than to an earlier value.
// A table without a model is skipped.
bool PASubWindow::writeExportWithUnit(const cPASaveCSVDat &options, const std::function<bool()> &write)
{
    // Durations in nanoseconds only while this export is written (in
    // either table: a result list may list the second).
    const bool ns = options.u64Options & cPASaveCSVDat::OptNanoseconds;
    for (int t = 0; t < 2; ++t) {
        if (PADataModel *m = model(t))
            m->SetNanosecondsOnly(ns);
    }
    const bool ok = write();
    for (int t = 0; t < 2; ++t) {
        if (PADataModel *m = model(t))
            m->SetNanosecondsOnly(false);
    }
    return ok;
}

QString PASubWindow::proposedReportStem() const
{
    return pageReportFileStem(fileName(), isUntitled(), proposedFileFolder(fileName(), isUntitled()));
}

// The dialog works from m_SaveCSVDat, so the choices of one export are the starting values of the
// next; the row count, column count, file name and cursor source are filled in anew each time.
// Nothing is opened when the table shows no rows.
void PASubWindow::on_SaveCSV()
{
    // The writer exports the rows the table shows (its filter proxy): the
    // current table of a two-table page.
    const int rows = proxy(moduleTable()) ? proxy(moduleTable())->rowCount() : 0;
    if (rows == 0)
        return;
    cPASaveCSVDat &d = m_SaveCSVDat;
    d.iTotalRows = rows;
    d.iColumnCount = ExportColumns().size();
    // The extension follows the format chosen last time, because fCsv still holds the earlier
    // choice when the dialog opens.
    d.strFileName = proposedReportStem() +
                    (d.fCsv ? QStringLiteral(".csv") : QStringLiteral(".txt"));
    d.SetSource(m_wave ? m_wave->cursorInfo()->fCursorOn : nullptr);
    cPASaveCSV dlg(d, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    d = dlg.m_SaveDat;
    if (d.strFileName.isEmpty())
        return;
    // The job gets its own copy, captured by value, so the options it writes with stay fixed even
    // if m_SaveCSVDat changes while the export runs.
    const cPASaveCSVDat job = d;
    runReportJob(job, QString(), [this, job] { return SaveTableText(exportOptionsOf(job)); });
}

// Returns true only if write() succeeded and the dialog was not cancelled. Both are needed:
// WriteTextParts also returns true for an export that was stopped, since the rows it wrote are
// kept.
bool PASubWindow::runReportJob(const cPASaveCSVDat &options, const QString &listTitle,
                               const std::function<bool()> &write)
{
    // The writer runs on the wait dialog's worker; the window keeps turning
    // and Stop ends the export at the row reached (whole rows only; no
    // further part file is written).
    m_forceStop.store(false);
    // The progress and the stop flag are members shared by successive exports. They are reset
    // before the job starts; a stop left over from the last export would otherwise end this one
    // early.
    m_progressValue.storeRelease(0);
    PAWaitStopDlg dlg(window());
    dlg.SetProcessingTitle(QStringLiteral(" - Save CSV file"));
    dlg.SetProgressSource(&m_progressValue);
    PAWaitStopDlg *shown = &dlg;
    const QString fileName = options.strFileName;
    const std::function<void(int)> batchHook = m_exportBatchHook;
    // The writer calls this with the number of rows written, from the worker. The text therefore
    // goes to the dialog as a queued call, which runs in the dialog's own thread, while batchHook
    // is called directly in the worker.
    m_exportRowsWritten = [shown, listTitle, batchHook](int rows) {
        QString text = tr("Process %1 lines").arg(rows);
        if (!listTitle.isEmpty())
            text += QStringLiteral(",  ") + listTitle;
        QMetaObject::invokeMethod(shown, "OnSetMsg2", Qt::QueuedConnection, Q_ARG(QString, text));
        if (batchHook)
            batchHook(rows);
    };
    bool ok = false;
    // The job captures ok, options and write by reference, so it has to end before this function
    // returns; ok is read once exec() is back. The last argument is the stop action: it only
    // raises m_forceStop, and the writing code has to look at that flag.
    dlg.SetCustomJob(
        PAWaitStopDlg::ReportJob, tr("Waiting..."),
        [&] {
            QMetaObject::invokeMethod(shown, "OnMainWndStartFileProc", Qt::QueuedConnection, Q_ARG(bool, false),
                                      Q_ARG(QString, fileName));
            ok = writeExportWithUnit(options, write);
        },
        true, [this] { m_forceStop.store(true); });
    dlg.exec();
    // The hook holds a pointer to the dialog on this stack, so it must not outlive this call.
    m_exportRowsWritten = nullptr;
    return ok && !dlg.cancelled();
}

void PASubWindow::on_SaveRptList(int iType, int iID, cPASaveCSVDat SaveDat)
{
    if (SaveDat.strFileName.isEmpty())
        return;
    // The statistics list is rebuilt while the page runs: the export writes
    // the items it shows now.
    std::shared_ptr<QStandardItemModel> snapshot;
    // Only the statistics list is copied; for other kinds the snapshot stays null and
    // SaveResultListReport reads the window's own model.
    if (iType == PAResultKind::Statistics) {
        if (cRecordList *list = windowOf(iType, iID))
            snapshot = snapshotOf(list->model(), list->RowCount(), list->ColumnCount());
    }
    // The lambda holds the shared pointer, which keeps the snapshot alive for the whole job
    // although SaveResultListReport receives only a raw pointer.
    runReportJob(SaveDat, PAResultKind::title(iType), [this, iType, iID, SaveDat, snapshot] {
        return SaveResultListReport(iType, SaveDat, iID, snapshot.get());
    });
}

// Copies the horizontal headers and the display text of each cell, no other roles. For 3 rows and
// 2 columns that is 2 headers and 6 cells. A null model gives a model of the requested size with
// empty cells.
std::shared_ptr<QStandardItemModel> PASubWindow::snapshotOf(const QAbstractItemModel *model, int rows, int columns)
{
    auto copy = std::make_shared<QStandardItemModel>(rows, columns);
    if (!model)
        return copy;
    for (int c = 0; c < columns; ++c)
        copy->setHeaderData(c, Qt::Horizontal, model->headerData(c, Qt::Horizontal, Qt::DisplayRole));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            copy->setData(copy->index(r, c), model->data(model->index(r, c), Qt::DisplayRole));
    }
    return copy;
}

bool PASubWindow::SaveResultListReport(int kind, const cPASaveCSVDat &options, int table,
                                       const QAbstractItemModel *snapshot)
{
    // May run on the wait dialog's worker: the result window is read in the
    // GUI thread (a snapshot is read there too: it lives there).
    PATableTextJob job;
    int total = 0;
    // The values filled in here are used right after the call, so it has to have finished when it
    // returns. If the window is gone, total stays 0 and the export ends below before a file is
    // created.
    PAWaitStopDlg::runOnGuiThread([&] {
        cRecordList *list = windowOf(kind, table);
        if (!list)
            return;
        total = snapshot ? snapshot->rowCount() : list->RowCount();
        job.model = snapshot ? snapshot : list->model();
        const int columns = snapshot ? snapshot->columnCount() : list->ColumnCount();
        for (int c = 0; c < columns; ++c)
            job.columns << c;
    });
    if (total == 0 || job.columns.isEmpty())
        return false;
    const PATextExportOptions o = exportOptionsOf(options);
    job.readRows = PAWaitStopDlg::runOnGuiThread;
    job.rowsWritten = m_exportRowsWritten;
    job.csv = o.csv;
    job.splitDuration = o.splitDuration;
    job.limit = o.limitBytes;
    job.forceStop = &m_forceStop;
    job.progress = &m_progressValue;
    int first = 0, last = total - 1;
    // Row numbers count from 0 and both ends are included. With 10 rows, 4 to 50 becomes 4 to 9. A
    // reversed range such as 8 to 3 becomes the single row 8, because the lower bound for last is
    // first.
    if (o.rowRange) {
        first = qBound(0, o.rowFrom, total - 1);
        last = qBound(first, o.rowTo, total - 1);
    }
    if (o.columnRange) {
        const int from = qBound(0, o.columnFrom, job.columns.size() - 1);
        const int to = qBound(from, o.columnTo, job.columns.size() - 1);
        job.columns = job.columns.mid(from, to - from + 1);
    }
    return WriteTextParts(job, o, first, last);
}

// The probe is bound to the name of the file being written and runs each time the writer calls
// freeBytes, so it reports the space at that moment. A probe set in m_freeSpaceProbe replaces
// PAFreeBytesFor.
void PASubWindow::watchFreeSpace(PATableTextJob &job, const QString &fileName) const
{
    const std::function<qint64(const QString &)> probe = m_freeSpaceProbe ? m_freeSpaceProbe : PAFreeBytesFor;
    job.freeBytes = [probe, fileName] { return probe(fileName); };
}

namespace {
// What a cancelled export tells the user: the file it ended in holds only
// part of the rows (a split export's finished parts hold all theirs).
QString cancelledExportNote(const QString &file, int partsDone, int rowsDone, int rowsOfFile, int total, bool split)
{
    const QString name = QDir::toNativeSeparators(file);
    if (!split)
        return PASubWindow::tr("Saving was cancelled: %1 holds the first %2 of the %3 rows only.")
            .arg(name)
            .arg(rowsDone)
            .arg(total);
    // The stop fell exactly between two parts: the current file is complete and the caller has
    // already counted it in partsDone, so no partial file is named.
    if (rowsDone == rowsOfFile)
        return PASubWindow::tr("Saving was cancelled after %1 complete part file(s); the later parts were not written.")
            .arg(partsDone);
    return PASubWindow::tr("Saving was cancelled after %1 complete part file(s); %2 holds the first %3 of its %4 "
                           "rows; the later parts were not written.")
        .arg(partsDone)
        .arg(name)
        .arg(rowsDone)
        .arg(rowsOfFile);
}
} // namespace

// Writes rows first to last, both included, into one file or a series of parts. A file that cannot
// be opened or written ends the export with a warning and false; parts finished before it stay on
// disk. A stop returns true.
bool PASubWindow::WriteTextParts(const PATableTextJob &job, const PATextExportOptions &o, int first, int last)
{
    // Without splitting, one file takes the whole range and the loop runs once. Rows 0 to 249 at
    // 100 per file start parts at 0, 100 and 200.
    const int perFile = o.split ? qMax(1, o.linesPerFile) : last - first + 1;
    for (int part = 0, row = first; row <= last; ++part, row += perFile) {
        const QString name = o.split ? SplitFileName(o.fileName, part) : o.fileName;
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            emit sig_ShowWarning(QStringLiteral("Save to TXT/CSV file"), QStringLiteral("Failed to open file!"));
            return false;
        }
        QTextStream out(&file);
        // Each part works on its own copy of the job, because the free space probe and the
        // rowsDone pointer belong to this one file.
        PATableTextJob watched = job;
        watchFreeSpace(watched, name);
        // The last part may be shorter: for row 200, last 249 and 100 per file, this is min(249,
        // 299) - 200 + 1 = 50.
        const int count = qMin(last, row + perFile - 1) - row + 1;
        int rowsDone = 0;
        watched.rowsDone = &rowsDone;
        if (!PAWriteTableTextFile(out, watched, row, count)) {
            // A failed file is removed, so no truncated export is left under the chosen name.
            file.close();
            file.remove();
            emit sig_ShowWarning(QStringLiteral("Save to TXT/CSV file"), QStringLiteral("Failed to save the file!"));
            return false;
        }
        // With 250 rows in parts of 100, a stop 40 rows into the second file reports 1 complete
        // part and 40 of 100 rows. A stop just as that file is full reports 2 complete parts. A
        // stop after the very last row gives no warning, as nothing is missing.
        if (m_forceStop.load()) {
            // Cancelled: the file ends at the row reached and no further
            // part is written. The user is told when rows are missing.
            if (rowsDone < count || row + perFile <= last)
                emit sig_ShowWarning(QStringLiteral("Save to TXT/CSV file"),
                                     cancelledExportNote(name, rowsDone < count ? part : part + 1, rowsDone, count,
                                                         last - first + 1, o.split));
            break;
        }
    }
    return true;
}

// ---- table text and the navigator ------------------------------------------------------------------

QVector<int> PASubWindow::ExportColumns() const
{
    // Column 0 is exported whatever its width; later columns are left out when their width is 0.
    // The result holds model column numbers and can have gaps.
    QVector<int> cols{0};
    const int table = moduleTable();
    const int n = qMin(model(table)->columnCount(), ColumnCount(ctx(), table) - 1);
    for (int c = 1; c <= n && c < ColumnCount(ctx(), table); ++c) {
        if (ColumnWidth(ctx(), c, table) != 0)
            cols << c;
    }
    return cols;
}

bool PASubWindow::SaveTableText(const PATextExportOptions &o)
{
    // May run on the wait dialog's worker: the page and its models are read
    // in the GUI thread (the rows in batches, see PATableTextJob::readRows).
    PATableTextJob job;
    int total = 0;
    int table = 0;
    PAWaitStopDlg::runOnGuiThread([&] {
        // The table the export names: the current one of a two-table page.
        table = moduleTable();
        job.model = proxy(table);
        job.columns = ExportColumns();
        job.dataColumn = FirstMarkedColumn(ctx(), table);
        total = proxy(table)->rowCount();
    });
    job.readRows = PAWaitStopDlg::runOnGuiThread;
    job.rowsWritten = m_exportRowsWritten;
    job.csv = o.csv;
    job.splitDuration = o.splitDuration;
    job.advanced = o.advanced;
    job.limit = o.limitBytes;
    job.forceStop = &m_forceStop;
    job.progress = &m_progressValue;
    // Leaving here is possible because the model's byte limit and line breaks have not been
    // changed yet.
    if (total == 0)
        return false;
    int first = 0, last = total - 1;
    if (o.rowRange) {
        first = o.rowFrom;
        last = o.rowTo;
    }
    // The range counts positions among the exported columns, not model columns. With columns 0, 1,
    // 3 and 5, the range 1 to 2 keeps 1 and 3.
    if (o.columnRange) {
        const int from = qBound(0, o.columnFrom, job.columns.size() - 1);
        const int to = qBound(from, o.columnTo, job.columns.size() - 1);
        job.columns = job.columns.mid(from, to - from + 1);
    }
    PADataModel *m = model(table);
    int oldLimit = 0;
    // These settings belong to the model itself, not to the job, so they are changed only around
    // the write and in the GUI thread. There must be no return between here and the restoring call
    // below.
    PAWaitStopDlg::runOnGuiThread([&] {
        oldLimit = m->ByteLimit();
        m->SetByteLimit(0);
        m->SetLineBreaks(false);
    });
    const bool ok = WriteTextParts(job, o, first, last);
    // Reached after a failed or stopped write too. The byte limit gets its earlier value back,
    // while line breaks are simply switched on.
    PAWaitStopDlg::runOnGuiThread([&] {
        m->SetByteLimit(oldLimit);
        m->SetLineBreaks(true);
    });
    return ok;
}

bool PASubWindow::SaveNavigator(const QString &fileName)
{
    const PTC_STAT_LIST *list = m_session->statistics(moduleTable());
    // Checked before the file is opened, since opening truncates: with fewer than two entries an
    // existing file of that name keeps its content.
    if (!list || list->size() < 2)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    PAWriteNavigatorText(out, QString(), 0, list->size(), *list);
    return true;
}

// Writes the whole list in the calling thread, without the wait dialog, ranges or part files. A
// missing window or an empty list returns false before the file is touched; a failure to open or
// write also shows a warning.
bool PASubWindow::SaveResultListText(int kind, const QString &fileName, bool csv, int table)
{
    cRecordList *list = windowOf(kind, table);
    if (!list || list->RowCount() == 0)
        return false;
    PATableTextJob job;
    job.model = list->model();
    for (int c = 0; c < list->ColumnCount(); ++c)
        job.columns << c;
    job.csv = csv;
    job.forceStop = &m_forceStop;
    job.progress = &m_progressValue;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        emit sig_ShowWarning(QStringLiteral("Save to TXT/CSV file"), QStringLiteral("Failed to open file!"));
        return false;
    }
    QTextStream out(&file);
    watchFreeSpace(job, fileName);
    if (!PAWriteTableTextFile(out, job, 0, list->RowCount())) {
        file.close();
        file.remove();
        emit sig_ShowWarning(QStringLiteral("Save to TXT/CSV file"), QStringLiteral("Failed to save the file!"));
        return false;
    }
    return true;
}
