/*
 * Picks the text or CSV writer that fits a report model and calls it once per output file, either
 * on a worker thread or in the caller's own thread. Both routes cut the rows into ranges, put each
 * range into a private copy of the settings and pass it to writeLaReport(). The threaded route
 * publishes progress and status through atomics and a signal after each file, while the
 * synchronous one returns the result of the last writer.
 */
#include "la/report/LaRptSaveThread.h"

#include "la/decode/LaDecodeReport.h"
#include "la/report/LaMeasReport.h"
#include "la/report/LaTransitionReport.h"

bool writeLaReport(int kind, QAbstractItemModel *model, const QString &fileName, const RptSaveSetting &options,
                   double *progress, int *status)
{
    const bool csv = fileName.endsWith(QLatin1String("csv"), Qt::CaseInsensitive);
    bool ok = false;
    int st = -1;
    if (kind == LaReportKind::New || kind == LaReportKind::Transition) {
        if (auto *r = qobject_cast<LaTransitionReport *>(model)) {
            ok = csv ? LaTransitionReport::saveCsv(r, fileName, options, progress)
                     : LaTransitionReport::saveTxt(r, fileName, options, progress);
            st = r->saveStatus();
        }
    } else if (kind == LaReportKind::Decode) {
        if (auto *r = qobject_cast<LaDecodeReport *>(model)) {
            ok = csv ? LaDecodeReport::saveCsv(r, fileName, options, progress)
                     : LaDecodeReport::saveTxt(r, fileName, options, progress);
            st = r->saveStatus();
        }
    } else if (kind == LaReportKind::Measurement) {
        if (auto *r = qobject_cast<LaMeasReport *>(model)) {
            ok = csv ? r->saveCsv(fileName, progress) : r->saveTxt(fileName, progress);
            st = r->saveStatus();
        }
    }
    // A kind without a writer, or a model of another class, leaves st at -1; the caller's value
    // then stays as it was.
    if (status && st >= 0)
        *status = st;
    return ok;
}

LaRptSaveThread::LaRptSaveThread(QObject *page, int kind, QAbstractItemModel *model, const RptSaveSetting &options)
    : m_page(page), m_kind(kind), m_model(model), m_options(options)
{
}

void LaRptSaveThread::on_UpdateProgress() { emit sig_UpdateSaveProgress(m_progress.load(), 11); }

void LaRptSaveThread::run() { saveAll(); }

void LaRptSaveThread::saveAll()
{
    m_progress.store(0);
    if (!m_model)
        return;
    const qint64 rows = m_model->rowCount();
    const bool byRange = (m_options.iRangeKind & 0xF) != 0 && !(m_options.iRangeKind & 0x10) && m_options.rowRangeOn();
    qint64 start = 0, step = rows, span = rows;
    // iRangeTo is inclusive, so the span is one less than the step: with 1000 lines per file the
    // files cover rows 0..999, 1000..1999 and so on. qMax turns a line count of 0 into one row per
    // file.
    if (m_options.fSaveSplit) {
        step = qMax(1, m_options.iLinesPerFile);
        span = step - 1;
    } else if (byRange) {
        start = m_options.iRangeFrom;
        span = qint64(m_options.iRangeTo) - m_options.iRangeFrom;
        step = rows;
    }
    RptSaveSetting copy = m_options;
    for (int i = 0; start < rows; ++i) {
        double progress = 0;
        m_progress.store(0);
        const QString name = m_options.fSaveSplit ? SplitFileName(m_options.strFileName, i) : m_options.strFileName;
        // With the low four bits at 0, iRangeFrom and iRangeTo hold cursor letters, not rows, and
        // an unsplit save must hand them on untouched.
        if (m_options.fSaveSplit || (m_options.iRangeKind & 0xF) != 0) {
            copy.iRangeFrom = int(start);
            copy.iRangeTo = int(start + span);
        }
        // The writer adds to a plain value; the shared copy follows it per file.
        int status = -1;
        writeLaReport(m_kind, m_model, name, copy, &progress, &status);
        m_status.store(status);
        m_progress.store(progress);
        emit sig_UpdateSaveProgress(progress, 12);
        // Without splitting, the step is the whole row count, so the loop ends after one file.
        start += qMax<qint64>(step, 1);
    }
}

// An empty report, or a start row at or beyond the end, calls no writer: the result is then false
// and *status is not touched.
bool saveLaReport(int kind, QAbstractItemModel *model, RptSaveSetting &options, int *status)
{
    if (!model)
        return false;
    const qint64 rows = model->rowCount();
    qint64 start = 0, step = rows, span = rows;
    if (options.fSaveSplit) {
        step = qMax(1, options.iLinesPerFile);
        span = step - 1;
    } else if (options.rowRangeOn()) {
        start = options.iRangeFrom;
        span = qint64(options.iRangeTo) - options.iRangeFrom;
    }
    bool result = false;
    RptSaveSetting copy = options;
    for (int i = 0; start < rows; ++i) {
        double progress = 0;
        const QString name = options.fSaveSplit ? SplitFileName(options.strFileName, i) : options.strFileName;
        copy.iRangeFrom = int(start);
        copy.iRangeTo = int(start + span);
        result = writeLaReport(kind, model, name, copy, &progress, status);
        start += qMax<qint64>(step, 1);
    }
    return result;
}
