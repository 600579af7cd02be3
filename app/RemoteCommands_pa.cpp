// Remote commands of the protocol-analyzer page (and of the exerciser page,
// a protocol-analyzer page of the third kind, for its report queries): start
// and stop a capture, the current and the offered protocols, the record table
// cell by cell, a row's detail, the statistics tree and the display filter.
// The dispatch has already made sure the current page is of the right kind.
// The records, statistics and settings are read from the page's capture
// session; the result lists and the buttons are the page's own.

#include "app/RemoteHandlers.h"
#include "app/WYNMainWindow.h"

#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PACaptureSession.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/ui/cRecordList.h"
#include "pa/window/ui/PASubWindow.h"

#include "core/device/DrvLib.h"
#include "remote/RemoteParams.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QSaveFile>
#include <QTableView>


namespace {

PASubWindow *paPage(RemoteCall &call)
{
    return qobject_cast<PASubWindow *>(call.page);
}

// The answer when the current page is not one these commands can read.
quint32 wrongPage(const RemoteCall &call)
{
    return call.page && call.page->pageKind() == PageKinds::Exerciser ? RemoteCode::NotExerciserPage
                                                                        : RemoteCode::NotPaPage;
}

quint32 text(RemoteCall &call, const QString &answer)
{
    call.answer = answer;
    return RemoteCode::Text;
}

bool readInt(const QString &text, int &value)
{
    return remoteReadInt(text, value);
}

// The record table as the page shows it (the filter applied).
QAbstractItemModel *table(PASubWindow *page)
{
    // (The view itself shows only a window of these rows.)
    PACaptureSession *session = page->session();
    if (QAbstractItemModel *filtered = session->proxy(0))
        return filtered;
    return session->model(0);
}

// What the report queries read: the result list the user has chosen, else
// the record table as shown.
struct ReportSource {
    QAbstractItemModel *model = nullptr;
    int rows = 0;
    int columns = 0;
    int resultList = -1;   // the chosen list's kind, -1 the record table
    int table = 0;         // the table the chosen list shows
};

ReportSource reportSource(PASubWindow *page)
{
    ReportSource s;
    s.resultList = page->currentResultListKind();
    s.table = page->currentResultListTable();
    if (cRecordList *list = page->currentResultList()) {
        s.model = list->model();
        s.rows = list->RowCount();
        s.columns = list->ColumnCount();
    } else {
        s.resultList = -1;
        s.model = table(page);
        s.rows = s.model ? s.model->rowCount() : 0;
        s.columns = s.model ? s.model->columnCount() : 0;
    }
    return s;
}

// ---------------------------------------------------------------- capture

quint32 captureStart(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    if (page->session()->isCapturing())
        return RemoteCode::CaptureRunning;
    emit page->ribbon()->sig_bnStartCapture_clicked();
    return RemoteCode::Done;
}

quint32 captureStop(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    if (!page->session()->isCapturing())
        return RemoteCode::CaptureNotRunning;
    emit page->ribbon()->sig_bnStopCapture_clicked();
    return RemoteCode::Done;
}

quint32 captureStatus(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    return text(call, QStringLiteral("%1,%2")
                          .arg(page->session()->isCapturing() ? QStringLiteral("Capturing") : QStringLiteral("Capture Finished"))
                          .arg(reportSource(page).rows));
}

// ---------------------------------------------------------------- protocols

quint32 protocolName(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    const PACaptureSession *session = page->session();
    PAProtocolSettingsStore *store = session->settings();
    const int at = store ? store->IndexOf(session->protocolId()) : -1;
    if (at < 0)
        return RemoteCode::NoEntry;
    return text(call, store->NameAt(at));
}

quint32 protocolList(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    PAProtocolSettingsStore *store = page->session()->settings();
    if (!store)
        return RemoteCode::NoEntry;
    QStringList names;
    for (int i = 0; i < store->Count(); ++i) {
        if (ProtocolRegistered(store->IdAt(i)))
            names << store->NameAt(i);
    }
    if (names.isEmpty())
        return RemoteCode::NoEntry;
    return text(call, names.join(QLatin1Char(',')));
}

// ---------------------------------------------------------------- record table

// ROWCOUNT? and COLUMNCOUNT?: one of the report source's counts.
template <int ReportSource::*Count>
quint32 reportCount(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    return text(call, QString::number(reportSource(page).*Count));
}

quint32 cell(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    if (call.para.size() < 2)
        return RemoteCode::InvalidParameter;
    const ReportSource source = reportSource(page);
    int row = 0, column = 0;
    if (!source.model || !readInt(call.para.at(0), row) || !readInt(call.para.at(1), column) || row < 0
        || row >= source.rows || column < 0 || column >= source.columns)
        return RemoteCode::BadCell;
    return text(call, source.model->index(row, column).data(Qt::DisplayRole).toString());
}

// The options of a table save read from the command's parameters after the
// file name.
PATextExportOptions reportSaveOptions(const QStringList &para, int rows, int columns)
{
    const RemoteTableSave r = remoteTableSaveOptions(para, rows, columns);
    PATextExportOptions o;
    o.fileName = r.fileName;
    o.csv = r.csv;
    o.splitDuration = r.splitDuration;
    o.advanced = r.advanced;
    o.rowRange = r.rowRange;
    o.rowFrom = r.rowFrom;
    o.rowTo = r.rowTo;
    o.columnRange = r.columnRange;
    o.columnFrom = r.columnFrom;
    o.columnTo = r.columnTo;
    o.split = r.split;
    o.linesPerFile = r.linesPerFile;
    return o;
}

quint32 saveReport(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    if (call.para.value(0).isEmpty())
        return RemoteCode::NoFile;
    const ReportSource source = reportSource(page);
    if (source.rows == 0)
        return RemoteCode::Done;   // nothing to save, as the page's own Save does
    const PATextExportOptions o = reportSaveOptions(call.para, source.rows, source.columns);
    const bool saved = source.resultList >= 0 ? page->SaveResultListText(source.resultList, o.fileName, o.csv, source.table)
                                              : page->SaveTableText(o);
    // A file that could not be written is no success.
    return saved ? RemoteCode::Done : RemoteCode::NoFile;
}

quint32 detail(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    if (call.para.isEmpty())
        return RemoteCode::NoStatisticsParameter;
    int row = 0;
    if (!readInt(call.para.first(), row) || row < 0)
        return RemoteCode::InvalidParameter;
    PACaptureSession *session = page->session();
    QAbstractItemModel *model = session->model(0);
    if (!model || row >= model->rowCount())
        return RemoteCode::BadCell;
    const int column = qMax(0, FirstMarkedColumn(session->moduleContext(), 0));
    // The row's detail text, as the detail view shows it.
    constexpr int kDetailRole = 258;
    return text(call, model->index(row, column).data(kDetailRole).toString());
}

// ---------------------------------------------------------------- statistics

// The main table's statistics as the navigator shows them (a loaded file's
// until the next capture).
const PTC_STAT_LIST *statistics(PASubWindow *page)
{
    return page->session()->statistics(0);
}

// The item (or its child) the parameters name; *parent gets the parent id
// (-1 for a top-level item). 0 or the error code.
quint32 statisticsItemAt(PASubWindow *page, const QStringList &para, const PTC_STAT **item, int *parent)
{
    if (para.isEmpty())
        return RemoteCode::NoStatisticsParameter;
    int index = 0, sub = -1;
    if (!readInt(para.at(0), index) || index < 0)
        return RemoteCode::InvalidParameter;
    if (para.size() > 1 && (!readInt(para.at(1), sub) || sub < -1))
        return RemoteCode::InvalidParameter;
    const PTC_STAT_LIST *list = statistics(page);
    if (!list || index >= list->size())
        return RemoteCode::OutOfRange;
    const PTC_STAT &top = list->at(index);
    if (sub < 0) {
        *item = &top;
        *parent = -1;
        return 0;
    }
    if (!top.subList || sub >= top.subList->size())
        return RemoteCode::OutOfRange;
    *item = &top.subList->at(sub);
    *parent = top.id;
    return 0;
}

int childCount(const PTC_STAT &item)
{
    return item.subList ? item.subList->size() : 0;
}

quint32 statisticsCount(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    if (call.para.isEmpty()) {
        const PTC_STAT_LIST *list = statistics(page);
        return text(call, QString::number(list ? list->size() : 0));
    }
    const PTC_STAT *item = nullptr;
    int parent = -1;
    if (const quint32 code = statisticsItemAt(page, call.para.mid(0, 1), &item, &parent))
        return code;
    return text(call, QString::number(childCount(*item)));
}

quint32 statisticsData(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    const PTC_STAT *item = nullptr;
    int parent = -1;
    if (const quint32 code = statisticsItemAt(page, call.para, &item, &parent))
        return code;
    const QString name = QString::fromLatin1(item->name, int(qstrnlen(item->name, sizeof item->name)));
    return text(call, QStringLiteral("%1,%2,%3,%4,%5,%6")
                          .arg(item->v2)
                          .arg(item->v3)
                          .arg(qint16(parent))
                          .arg(childCount(*item))
                          .arg(item->rows.size())
                          .arg(name));
}

quint32 statisticsRecords(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    if (call.para.size() < 2)
        return RemoteCode::NoStatisticsParameter;
    const PTC_STAT *item = nullptr;
    int parent = -1;
    if (const quint32 code = statisticsItemAt(page, call.para.mid(0, 2), &item, &parent))
        return code;
    int start = 0, count = 1000;
    if (call.para.size() > 2 && (!readInt(call.para.at(2), start) || start < 0))
        return RemoteCode::InvalidParameter;
    if (call.para.size() > 3 && (!readInt(call.para.at(3), count) || count < 0))
        return RemoteCode::InvalidParameter;
    count = qMin(count, 1000);
    QStringList numbers;
    for (int i = start; i < item->rows.size() && numbers.size() < count; ++i)
        numbers << QString::number(quint32(item->rows.at(i)));
    return text(call, numbers.join(QLatin1Char(',')));
}

// ---------------------------------------------------------------- result lists, filter

// The result list a command's first parameter names (search, trigger,
// statistics, bookmark) on the current protocol-analyzer page; 0 or the
// error code (a wrong page answers as every page command does).
quint32 resultListOf(RemoteCall &call, cRecordList **list)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    if (call.para.isEmpty())
        return RemoteCode::NoStatisticsParameter;
    const int category = WYNMainWindow::parseRemoteCategory(call.para.first());
    if (category < 0)
        return RemoteCode::InvalidParameter;
    *list = page->resultList(category);
    return *list ? 0 : RemoteCode::OutOfRange;
}

// COUNT? and COLUMNCOUNT? of a result list.
template <int (cRecordList::*Count)() const>
quint32 resultListSize(RemoteCall &call)
{
    cRecordList *list = nullptr;
    if (const quint32 code = resultListOf(call, &list))
        return code;
    return text(call, QString::number((list->*Count)()));
}

quint32 resultListHeader(RemoteCall &call)
{
    cRecordList *list = nullptr;
    if (const quint32 code = resultListOf(call, &list))
        return code;
    if (call.para.size() < 2)
        return RemoteCode::NoStatisticsParameter;
    int column = 0;
    if (!readInt(call.para.at(1), column) || column < 0 || column >= list->ColumnCount())
        return RemoteCode::BadCell;
    return text(call, list->ColumnTitle(column));
}

quint32 resultListData(RemoteCall &call)
{
    cRecordList *list = nullptr;
    if (const quint32 code = resultListOf(call, &list))
        return code;
    if (call.para.size() < 3)
        return RemoteCode::NoStatisticsParameter;
    int row = 0, column = 0;
    if (!readInt(call.para.at(1), row) || !readInt(call.para.at(2), column))
        return RemoteCode::InvalidParameter;
    if (row < 0 || row >= list->RowCount() || column < 0 || column >= list->ColumnCount() || !list->model())
        return RemoteCode::BadCell;
    return text(call, list->model()->index(row, column).data(Qt::DisplayRole).toString());
}

quint32 filterState(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    return text(call, page->session()->filterActive() ? QStringLiteral("1") : QStringLiteral("0"));
}

// ---------------------------------------------------------------- settings file, firmware parameters

// Imports a settings file's content into the page (the order of the tests is
// the order of the answers a client relies on).
quint32 importSettings(PASubWindow *page, const QByteArray &content)
{
    const RemotePaSettings doc = remoteReadPaSettings(content);
    if (!doc.accepted)
        return RemoteCode::JsonRejected;
    PACaptureSession *session = page->session();
    if (session->isCapturing())
        return RemoteCode::CaptureRunning;
    if (doc.code != RemoteCode::Done)
        return doc.code;
    PAProtocolSettingsStore *store = session->settings();
    if (!store)
        return RemoteCode::NoPage;
    QStringList names;
    for (int i = 0; i < store->Count(); ++i)
        names << store->NameAt(i);
    const int at = remotePaSettingsProtocol(doc.protocol, names, [store](qint32 id) { return store->IndexOf(id); });
    if (at < 0)
        return RemoteCode::InvalidParameter;
    const qint32 id = store->IdAt(at);
    if (!ProtocolRegistered(id))
        return RemoteCode::NoJsonExchange;
    if (doc.channels)
        return RemoteCode::NoJsonExchange;   // channel settings cannot be imported
    const qint32 current = session->protocolId();
    if (id != current) {
        const quint32 slot = session->deviceSlot();
        if (slot < PACaptureSession::kNoDevice && !DrvLib::paSelectProtocol(slot, id)) {
            DrvLib::paSelectProtocol(slot, current);
            return RemoteCode::NoHandler;
        }
        // As the protocol selection's OK does.
        if (!page->ApplyProtocolSelection(id))
            return RemoteCode::NoHandler;
        if (store->HasParam(id))
            PASetParam(session->moduleContext(), store->ParamBlobOf(id), store->ParamLength(id));
        page->SetFWID(id, false);
        page->SetModel();
    }
    const QByteArray blob = session->moduleParam();
    if (!blob.isEmpty())
        store->SaveParam(id, blob.constData(), blob.size());
    return RemoteCode::Done;
}

quint32 settingsLoad(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    if (call.para.isEmpty())
        return RemoteCode::NoStatisticsParameter;
    // A settings file is small; anything far larger is none.
    QByteArray content;
    if (const quint32 code = readRemoteDocument(call.para.first(), qint64(1) << 20, content))
        return code;
    return importSettings(page, content);
}

quint32 settingsSave(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    if (call.para.isEmpty())
        return RemoteCode::NoStatisticsParameter;
    const PACaptureSession *session = page->session();
    PAProtocolSettingsStore *store = session->settings();
    const int at = store ? store->IndexOf(session->protocolId()) : -1;
    if (at < 0)
        return RemoteCode::NoPage;
    QSaveFile file(call.para.first());
    if (!file.open(QIODevice::WriteOnly))
        return RemoteCode::NoFile;
    file.write(remotePaSettingsText(store->NameAt(at)));
    return file.commit() ? RemoteCode::Done : RemoteCode::NoFile;
}

quint32 firmwareParameters(RemoteCall &call)
{
    PASubWindow *page = paPage(call);
    if (!page)
        return wrongPage(call);
    PAModuleCtx *ctx = page->session()->moduleContext();
    quint8 *block = nullptr;
    const qint32 length = PABuildFwParam(ctx, &block);
    if (!block)
        return RemoteCode::NoJsonExchange;
    const qint64 magnitude = length < 0 ? -qint64(length) : qint64(length);
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(block), int(magnitude)).toHex().toUpper();
    delete[] block;
    return text(call, QStringLiteral("%1,%2,%3").arg(magnitude).arg(length < 0 ? 1 : 0).arg(QString::fromLatin1(hex)));
}

constexpr RemoteHandler kRowCount = reportCount<&ReportSource::rows>;
constexpr RemoteHandler kColumnCount = reportCount<&ReportSource::columns>;

const RemoteHandlerEntry kHandlers[] = {
    {0x3001, captureStart},     {0x3002, captureStop},    {0x3003, captureStatus},
    {0x3004, protocolName},     {0x3005, protocolList},   {0x3006, settingsLoad},
    {0x3007, settingsSave},     {0x3008, firmwareParameters},
    {0x3101, kRowCount},        {0x3102, kColumnCount},   {0x3103, saveReport},
    {0x3104, cell},             {0x3105, statisticsCount}, {0x3106, statisticsData},
    {0x3107, statisticsRecords}, {0x3108, detail},
    {0x3109, resultListSize<&cRecordList::RowCount>},
    {0x310A, resultListSize<&cRecordList::ColumnCount>},
    {0x310B, resultListHeader}, {0x310C, resultListData}, {0x310D, filterState},
    // The exerciser page's table: the same handlers.
    {0x4101, kRowCount},        {0x4102, kColumnCount},   {0x4103, saveReport},
    {0x4104, cell},
};

} // namespace

namespace remote_commands::pa {
void registerCommands()
{
    addRemoteHandlers(remoteTable(kHandlers));
}
} // namespace remote_commands::pa
