// Remote commands of the logic-analyzer page's report pane: the decode and
// customised reports (choose, read cell by cell, save, and build a customised
// report from columns picked by name), the measurement report and the
// transition report. They act through the page's LaReportPane as its buttons
// and menus do. The dispatch has already made sure the current page is a
// logic-analyzer page and, for the queries, that the pane shows the report
// they read.

#include "app/RemoteHandlers.h"
#include "app/WYNMainWindow.h"

#include "la/decode/LaDecodeHandler.h"
#include "la/decode/RptSaveSetting.h"
#include "la/report/LaCustomizeRptHandler.h"
#include "la/report/LaMeasReport.h"
#include "la/report/LaTransitionReport.h"
#include "la/report/ui/LaReportPageSource.h"
#include "la/report/ui/LaReportPane.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "remote/RemoteParams.h"

#include <QAbstractItemModel>
#include <QMenu>
#include <QTableView>

#include <cstring>

namespace {

LaSubWindow *laPage(RemoteCall &call)
{
    return qobject_cast<LaSubWindow *>(call.page);
}

LaReportPane *paneOf(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    return page ? page->reports() : nullptr;
}

// While the pane writes a report on its thread, nothing may rebuild the
// reports (the page's buttons are disabled then too).
bool saving(LaReportPane *pane)
{
    return pane && pane->isSaving();
}

bool is(const QString &text, const char *word)
{
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

quint32 text(RemoteCall &call, const QString &answer)
{
    call.answer = answer;
    return RemoteCode::Text;
}

quint32 number(RemoteCall &call, qint64 value)
{
    return text(call, QString::number(value));
}

// Row and column of a cell query: both -1 with fewer than two parameters; a
// text that is no number counts as 0.
void cellOf(const QStringList &para, int &row, int &column)
{
    row = column = -1;
    if (para.size() >= 2) {
        row = para.at(0).toInt();
        column = para.at(1).toInt();
    }
}

bool inside(const QAbstractItemModel *m, int row, int column)
{
    return m && row >= 0 && row < m->rowCount() && column >= 0 && column < m->columnCount();
}

QString cellText(const QAbstractItemModel *m, int row, int column)
{
    return m->index(row, column).data(Qt::DisplayRole).toString();
}

QString headerText(const QAbstractItemModel *m, int column)
{
    return m->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// ---------------------------------------------------------------- report save options

using SaveChoice = RemoteReportSave;

SaveChoice readSaveOptions(const QStringList &para, int rows, bool cursors)
{
    return remoteReportSaveOptions(para, rows, cursors);
}

RptSaveSetting saveSetting(const QString &fileName, const SaveChoice &s)
{
    RptSaveSetting o;
    o.strFileName = fileName;
    o.fSaveRange = o.fRowRange = s.range;
    o.fNoHeader = !s.header;
    o.u64Options = (s.timestamps ? quint64(RptSaveSetting::OptTimeColumn) : quint64(0))
                   | (s.seconds ? quint64(RptSaveSetting::OptSeconds) : quint64(0));
    o.iRangeKind = (s.beginIsCursor ? 0 : 1) + (s.duration ? 16 : 0);
    o.iRangeFrom = s.begin;
    o.iRangeTo = s.end;
    o.i64Duration = s.durationPs;
    return o;
}

// Starts the pane's save thread; the file is written after the answer.
quint32 startSave(LaReportPane *pane, QAbstractItemModel *model, const RptSaveSetting &o)
{
    // One save at a time: a second one would write nothing.
    return pane->startReportSave(model, o) ? RemoteCode::Done : RemoteCode::Busy;
}

// Decode, customised and transition reports.
quint32 saveWithRange(RemoteCall &call, LaReportPane *pane, QAbstractItemModel *model)
{
    const SaveChoice s = readSaveOptions(call.para, model->rowCount(), true);
    if (!s.duration && s.beginIsCursor != s.endIsCursor)
        return RemoteCode::MixedRange;
    const QString fileName = call.para.value(0);
    if (fileName.isEmpty())
        return RemoteCode::NoFile;
    return startSave(pane, model, saveSetting(fileName, s));
}

// ---------------------------------------------------------------- decode and customised reports

QAbstractItemModel *decodeModel(LaReportPane *pane)
{
    return pane ? pane->decodeView()->model() : nullptr;
}

quint32 decodeName(RemoteCall &call)
{
    LaReportPane *pane = paneOf(call);
    if (!pane || !pane->decodeMenu())
        return RemoteCode::NoEntry;
    for (QAction *a : pane->decodeMenu()->actions()) {
        if (a->isChecked()) {
            QString name = a->text();
            if (name.endsWith(QLatin1String("...")))   // the menu's mark of an entry that opens a dialog
                name.chop(3);
            return text(call, name);
        }
    }
    return RemoteCode::NoEntry;
}

quint32 decodeCount(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page || !page->waveformArea())
        return RemoteCode::NotLaPage;
    return number(call, page->waveformArea()->decodeReportNames().size());
}

quint32 decodeSelect(RemoteCall &call)
{
    LaReportPane *pane = paneOf(call);
    if (!pane)
        return RemoteCode::NotLaPage;
    if (call.para.isEmpty())
        return RemoteCode::InvalidParameter;
    const int index = call.para.first().toInt();
    const QList<QAction *> entries = pane->decodeMenu()->actions();
    // The last entry (the customised report) opens its dialog: not chosen here.
    if (index < 0 || index >= entries.size() - 1)
        return RemoteCode::OutOfRange;
    if (saving(pane))
        return RemoteCode::Busy;
    // A decoder never set up asks for its settings in a dialog when it runs;
    // nobody answers a dialog here, so it takes its defaults.
    WaveformArea *area = laPage(call)->waveformArea();
    for (int row = 0, k = 0; area && row < area->labelCount(); ++row) {
        LaDecodeHandler *h = area->decodeHandler(row);
        if (!h || area->label(row).iLabelType != kLaRowProtocol)
            continue;
        if (k++ == index) {
            if (!h->isConfigured())
                h->applyDefaultSettings();
            break;
        }
    }
    pane->onDecodeRptMenuSel(entries.at(index));
    return RemoteCode::Done;
}

quint32 decodeRowCount(RemoteCall &call)
{
    const QAbstractItemModel *m = decodeModel(paneOf(call));
    return number(call, m ? m->rowCount() : 0);
}

quint32 decodeColumnCount(RemoteCall &call)
{
    const QAbstractItemModel *m = decodeModel(paneOf(call));
    return number(call, m ? m->columnCount() : 0);
}

quint32 decodeData(RemoteCall &call)
{
    const QAbstractItemModel *m = decodeModel(paneOf(call));
    int row, column;
    cellOf(call.para, row, column);
    if (!inside(m, row, column))
        return m ? RemoteCode::BadCell : RemoteCode::NotDecodeReport;
    return text(call, cellText(m, row, column));
}

quint32 decodeSave(RemoteCall &call)
{
    LaReportPane *pane = paneOf(call);
    QAbstractItemModel *m = decodeModel(pane);
    if (!m)
        return RemoteCode::NotDecodeReport;
    return saveWithRange(call, pane, m);
}

quint32 customHeader(RemoteCall &call)
{
    LaReportPane *pane = paneOf(call);
    const QAbstractItemModel *m = decodeModel(pane);
    const int column = call.para.isEmpty() ? -1 : call.para.first().toInt();
    if (!m || column < 0 || column >= m->columnCount())
        return pane ? RemoteCode::BadCell : RemoteCode::NotDecodeReport;
    return text(call, headerText(m, column));
}

// ---------------------------------------------------------------- customised report columns by name

// The columns a client can pick, with its picks; the page keeps it (as a
// child object) from the first PREPARE until the page closes.
class RemoteFetchList : public QObject
{
public:
    explicit RemoteFetchList(QObject *page) : QObject(page) { setObjectName(QStringLiteral("remoteFetchList")); }
    QList<LaCustRptColumn> columns;   // order: the selection order, -1 not selected
    qint32 counter = 0;
};

RemoteFetchList *fetchListOf(LaSubWindow *page)
{
    if (!page)
        return nullptr;
    QObject *child = page->findChild<QObject *>(QStringLiteral("remoteFetchList"), Qt::FindDirectChildrenOnly);
    return dynamic_cast<RemoteFetchList *>(child);
}

QString fixedText(const char *field, int size)
{
    return QString::fromUtf8(field, int(strnlen(field, size_t(size))));
}

QString labelOf(const LaCustRptColumn &c)
{
    return fixedText(c.labelName, int(sizeof c.labelName));
}

QString columnOf(const LaCustRptColumn &c)
{
    return fixedText(c.fieldName, int(sizeof c.fieldName));
}

quint32 fetchPrepare(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page || !page->waveformArea())
        return RemoteCode::NotLaPage;
    delete fetchListOf(page);
    auto *list = new RemoteFetchList(page);
    list->columns = LaCustomizeRptHandler::defaultColumns(customReportPage(page->waveformArea(), {}, 0, 0));
    for (LaCustRptColumn &c : list->columns)
        c.order = -1;
    return RemoteCode::Done;
}

quint32 fetchLabelList(RemoteCall &call)
{
    const RemoteFetchList *list = fetchListOf(laPage(call));
    if (!list)
        return RemoteCode::NoFetchList;
    QStringList labels;
    for (const LaCustRptColumn &c : list->columns) {
        const QString label = labelOf(c);
        if (!labels.contains(label))
            labels << label;
    }
    return text(call, labels.join(QLatin1Char(',')));
}

quint32 fetchColumnList(RemoteCall &call)
{
    const RemoteFetchList *list = fetchListOf(laPage(call));
    if (!list)
        return RemoteCode::NoFetchList;
    if (call.para.isEmpty())
        return RemoteCode::InvalidParameter;
    const QString &label = call.para.first();
    QStringList names;
    bool wholeRowSeen = false;
    for (const LaCustRptColumn &c : list->columns) {
        if (labelOf(c) != label)
            continue;
        if (c.isSignal())
            wholeRowSeen = true;
        else
            names << columnOf(c);
    }
    if (wholeRowSeen && names.isEmpty())
        return RemoteCode::WholeRowOnly;
    return text(call, names.join(QLatin1Char(',')));
}

quint32 fetchClearSelect(RemoteCall &call)
{
    RemoteFetchList *list = fetchListOf(laPage(call));
    if (!list)
        return RemoteCode::NoFetchList;
    for (LaCustRptColumn &c : list->columns)
        c.order = -1;
    list->counter = 0;
    return RemoteCode::Done;
}

quint32 fetchSelect(RemoteCall &call)
{
    RemoteFetchList *list = fetchListOf(laPage(call));
    if (!list)
        return RemoteCode::NoFetchList;
    if (call.para.isEmpty())
        return RemoteCode::InvalidParameter;
    // Each parameter picks one column; the first failure ends the command and
    // the picks before it stay.
    for (const QString &p : call.para) {
        const int colon = p.indexOf(QLatin1Char(':'));
        QString label = p, column;
        if (colon < 0) {
            if (label.isEmpty())
                return RemoteCode::InvalidParameter;
        } else {
            label = p.left(colon);
            column = p.mid(colon + 1);
            if (label.isEmpty() || column.isEmpty())
                return RemoteCode::EmptyNamePart;
        }
        LaCustRptColumn *found = nullptr;
        for (LaCustRptColumn &c : list->columns) {
            if (labelOf(c) == label && (colon < 0 || columnOf(c) == column)) {
                found = &c;
                break;
            }
        }
        if (!found)
            return RemoteCode::NoSuchColumn;
        if (found->order >= 0)
            return RemoteCode::AlreadySelected;
        found->order = list->counter++;
    }
    return RemoteCode::Done;
}

quint32 fetchApply(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    const RemoteFetchList *list = fetchListOf(page);
    if (!list)
        return RemoteCode::NoFetchList;
    // The picks in the list's order, not in the order they were picked.
    QList<LaCustRptColumn> chosen;
    for (const LaCustRptColumn &c : list->columns)
        if (c.order >= 0)
            chosen << c;
    // Refused while a decoder, an earlier build or a save runs: the client asks again.
    if (!page->reports() || saving(page->reports()) || !page->reports()->applyCustomColumns(chosen))
        return RemoteCode::Busy;
    return RemoteCode::Done;
}

// ---------------------------------------------------------------- measurement report

// The measurement and transition reports of the page's pane (null when it has none).
QAbstractItemModel *measurementOf(RemoteCall &call)
{
    LaReportPane *pane = paneOf(call);
    return pane ? pane->measurementReport() : nullptr;
}

QAbstractItemModel *transitionModelOf(RemoteCall &call)
{
    LaReportPane *pane = paneOf(call);
    return pane ? pane->transitionReport() : nullptr;
}

using ModelOf = QAbstractItemModel *(*)(RemoteCall &);

// ROWCOUNT? and COLUMNCOUNT? of a report; `Missing` when the page has none.
template <ModelOf Of, quint32 Missing, bool Rows>
quint32 countOf(RemoteCall &call)
{
    const QAbstractItemModel *m = Of(call);
    if (!m)
        return Missing;
    return number(call, Rows ? m->rowCount() : m->columnCount());
}

// COLUMNHEADER? of a report: the column (-1 without it) must lie within it.
template <ModelOf Of, quint32 Missing>
quint32 headerOf(RemoteCall &call)
{
    const QAbstractItemModel *m = Of(call);
    if (!m)
        return Missing;
    const int column = call.para.isEmpty() ? -1 : call.para.first().toInt();
    if (column < 0 || column >= m->columnCount())
        return RemoteCode::BadCell;
    return text(call, headerText(m, column));
}

quint32 measData(RemoteCall &call)
{
    LaReportPane *pane = paneOf(call);
    LaMeasReport *m = pane ? pane->measurementReport() : nullptr;
    if (!m)
        return RemoteCode::NotMeasurementReport;
    int row, column;
    cellOf(call.para, row, column);
    // No answer while the values are computed, nor for a row without a result.
    if (m->isCalculating() || !m->isResultValid(row))
        return RemoteCode::Busy;
    if (!inside(m, row, column))
        return RemoteCode::BadCell;
    return text(call, cellText(m, row, column));
}

quint32 measSave(RemoteCall &call)
{
    LaReportPane *pane = paneOf(call);
    LaMeasReport *m = pane ? pane->measurementReport() : nullptr;
    if (!m)
        return RemoteCode::NotMeasurementReport;
    const SaveChoice s = readSaveOptions(call.para, m->rowCount(), false);
    const QString fileName = call.para.value(0);
    if (fileName.isEmpty())
        return RemoteCode::NoFile;
    return startSave(pane, m, saveSetting(fileName, s));
}

quint32 measRefresh(RemoteCall &call)
{
    LaReportPane *pane = paneOf(call);
    if (!pane)
        return RemoteCode::NotLaPage;
    if (saving(pane))
        return RemoteCode::Busy;
    pane->on_tbMeasRpt_clicked();
    return RemoteCode::Done;
}

// ---------------------------------------------------------------- transition report

LaTransitionReport *transitionOf(RemoteCall &call)
{
    LaReportPane *pane = paneOf(call);
    return pane ? pane->transitionReport() : nullptr;
}

quint32 transData(RemoteCall &call)
{
    const LaTransitionReport *m = transitionOf(call);
    if (!m)
        return RemoteCode::NotTransitionReport;
    int row, column;
    cellOf(call.para, row, column);
    if (!inside(m, row, column))
        return RemoteCode::BadCell;
    return text(call, cellText(m, row, column));
}

quint32 transCursorPosition(RemoteCall &call)
{
    LaTransitionReport *m = transitionOf(call);
    if (!m)
        return RemoteCode::NotTransitionReport;
    if (call.para.isEmpty())
        return RemoteCode::NoStatisticsParameter;
    const QString &name = call.para.first();
    const int at = name.startsWith(QLatin1String("CURSOR"), Qt::CaseInsensitive) ? 6 : 0;
    const QChar letter = name.size() > at ? name.at(at).toUpper() : QChar();
    if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
        return RemoteCode::BadParameter;
    return number(call, reportRowAtCursor(m, laPage(call)->waveformArea()->cursorInfo(), char(letter.unicode())));
}

quint32 transSave(RemoteCall &call)
{
    LaReportPane *pane = paneOf(call);
    LaTransitionReport *m = pane ? pane->transitionReport() : nullptr;
    if (!m)
        return RemoteCode::NotTransitionReport;
    return saveWithRange(call, pane, m);
}

quint32 transSelect(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    LaReportPane *pane = paneOf(call);
    if (!pane || !page->waveformArea())
        return RemoteCode::NotLaPage;
    if (saving(pane))
        return RemoteCode::Busy;
    WaveformArea *area = page->waveformArea();
    std::vector<int> rows;
    if (!call.para.isEmpty()) {
        if (is(call.para.first(), "-ALL")) {
            for (int r = 0; r < area->labelCount(); ++r)
                rows.push_back(r);
        } else {
            // The first word only says that labels follow.
            for (int i = 1; i < call.para.size(); ++i) {
                int found = -1;
                for (int r = 0; r < area->labelCount() && found < 0; ++r)
                    if (area->label(r).name().compare(call.para.at(i), Qt::CaseInsensitive) == 0)
                        found = r;
                if (found < 0)
                    return RemoteCode::NoSuchLabel;   // the report keeps its rows
                rows.push_back(found);
            }
        }
    }
    pane->showTransitionReport(rows);
    return RemoteCode::Done;
}

const RemoteHandlerEntry kHandlers[] = {
    {0x2101, decodeName},        {0x2102, decodeCount},        {0x2107, decodeSelect},
    {0x2103, decodeRowCount},    {0x2167, decodeRowCount},     {0x2104, decodeColumnCount},
    {0x2168, decodeColumnCount}, {0x2105, decodeData},         {0x2169, decodeData},
    {0x2106, decodeSave},        {0x216A, decodeSave},         {0x216B, customHeader},
    {0x2161, fetchPrepare},      {0x2162, fetchLabelList},     {0x2163, fetchColumnList},
    {0x2164, fetchClearSelect},  {0x2165, fetchSelect},        {0x2166, fetchApply},
    {0x2141, countOf<measurementOf, RemoteCode::NotMeasurementReport, true>},
    {0x2142, countOf<measurementOf, RemoteCode::NotMeasurementReport, false>},
    {0x2146, headerOf<measurementOf, RemoteCode::NotMeasurementReport>},
    {0x2143, measData},          {0x2144, measSave},           {0x2145, measRefresh},
    {0x2121, countOf<transitionModelOf, RemoteCode::NotTransitionReport, true>},
    {0x2122, countOf<transitionModelOf, RemoteCode::NotTransitionReport, false>},
    {0x2126, headerOf<transitionModelOf, RemoteCode::NotTransitionReport>},
    {0x2123, transData},         {0x2127, transCursorPosition}, {0x2124, transSave},
    {0x2125, transSelect},
};

} // namespace

namespace remote_commands::lareport {
void registerCommands()
{
    addRemoteHandlers(remoteTable(kHandlers));
}
} // namespace remote_commands::lareport
