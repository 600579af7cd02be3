#include "pa/framework/ProtocolRegistry.h"

#include "core/base/ModuleRegistry.h"

#include "core/settings/EnvSetting.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/PAServices.h"
#include "pa/framework/cPAFWData.h"

#include <QRegularExpression>

#include <atomic>
#include <cstring>

// ---- default operations ------------------------------------------------------------

namespace PAOps {

void Release(PAModuleCtx *) {}

qint32 GetParam(PAModuleCtx *ctx, void *buffer, qint32 capacity)
{
    return (ctx && ctx->param) ? ctx->param->CopyParamBlob(buffer, capacity) : 0;
}

bool SetParam(PAModuleCtx *ctx, const void *blob, qint32 available)
{
    return ctx && ctx->param && ctx->param->LoadParam(blob, available);
}

void *ParamBlob(PAModuleCtx *ctx) { return (ctx && ctx->param) ? ctx->param->Blob() : nullptr; }

bool PortOption(PAModuleCtx *ctx, void *buffer, qint32 capacity)
{
    return ctx && ctx->param && ctx->param->WriteDeviceOption(buffer, capacity);
}

PTC_STAT_LIST *Statistics(PAModuleCtx *ctx, int)
{
    return (ctx && ctx->stat) ? ctx->stat->GetStatTree(ctx) : nullptr;
}

PTC_STAT_LIST *Statistics2(PAModuleCtx *ctx, int table)
{
    if (ctx && table == 1 && ctx->stat2)
        return ctx->stat2->GetStatTree(ctx);
    return Statistics(ctx, table);
}

void SetSinks(PAModuleCtx *ctx, PARowStore *main, WFM_LIST *trace, int index, PARowStore *)
{
    if (ctx && ctx->decoder)
        ctx->decoder->SetSinks(main, trace, index, nullptr);
}

void SetSinks2(PAModuleCtx *ctx, PARowStore *main, WFM_LIST *trace, int index, PARowStore *second)
{
    if (ctx && ctx->decoder)
        ctx->decoder->SetSinks(main, trace, index, second);
}

qint32 GetFilter(PAModuleCtx *ctx, void *buffer, qint32 capacity, int)
{
    return (ctx && ctx->filter) ? ctx->filter->CopyFilterBlob(buffer, capacity) : 0;
}

bool SetFilter(PAModuleCtx *ctx, const void *blob, qint32 available, int)
{
    return ctx && ctx->filter && ctx->filter->LoadFilter(blob, available);
}

bool FilterApplied(PAModuleCtx *ctx, int) { return ctx && ctx->filter && ctx->filter->FilterApplied(); }

quint8 RowPredicate(PAModuleCtx *ctx, qint64 row, int table)
{
    return (ctx && ctx->filter) ? ctx->filter->RowPredicate(row, table) : 1;
}

void StatusText(QString &out, PAModuleCtx *, qint64) { out.clear(); }

qint32 LaConfigBlocks(PAModuleCtx *ctx, void *buffer, qint32 capacity, char **names, char *display)
{
    return (ctx && ctx->param) ? ctx->param->BuildDecodeSettings(ctx, buffer, capacity, names, display) : 0;
}

cPAFWData *FWData(PAModuleCtx *ctx) { return ctx ? ctx->decoder : nullptr; }

void Reset(PAModuleCtx *ctx)
{
    if (!ctx)
        return;
    if (ctx->decoder)
        ctx->decoder->ResetRows();
    if (ctx->stat)
        ctx->stat->ResetTree();
}

} // namespace PAOps

// ---- the registry -------------------------------------------------------------------

namespace {

// Modules that are not part of this build: their entry answers 0 on creation
// and is not offered for selection.
qint32 UnavailableCreate(PAModuleCtx *, qint32) { return 0; }
qint32 UnavailableFeed(PAModuleCtx *, const quint32 *, qint32, qint32) { return 0; }
qint32 UnavailableFwParam(PAModuleCtx *, quint8 **out)
{
    if (out)
        *out = nullptr;
    return 0;
}
QWidget *NoSetDialog(PAModuleCtx *) { return nullptr; }
QWidget *NoFilterWidget(PAModuleCtx *, int) { return nullptr; }

// The place of a protocol that no module of this build registered.
ProtocolModuleOps UnavailableEntry(qint32 id)
{
    ProtocolModuleOps ops = PAOps::Defaults(id);
    ops.Create = UnavailableCreate;
    ops.Feed = UnavailableFeed;
    ops.BuildFwParam = UnavailableFwParam;
    ops.CreateSetDialog = NoSetDialog;
    ops.CreateFilterWidget = NoFilterWidget;
    return ops;
}

// The fixed order of the registry: one place per protocol id. A module's
// entry takes its place when the module registers (pa/modules/<name>/).
const std::vector<qint32> &RegistryOrder()
{
    static const std::vector<qint32> order = {
        104,          // CAN and CAN FD
        100,          // I2C
        102,          // UART
        103,          // MDIO
        110,          // LIN
        113,          // I2S
        117,          // Modbus
        112,          // PROFIBUS DP
        111,          // USB 1.1
        118,          // SMBus
        119,          // PMBus
        101,          // SPI
        121,          // HID over I2C
        116,          // PWM
        122,          // DALI
        115,          // BiSS-C
        124,          // USB Power Delivery
        125,          // I3C
        126,          // DisplayPort AUX
        0x01100514,   // 10BASE-T1S
        0x01100578,   // MCTP over SMBus/I2C
        0x011005AA,   // MCTP over I3C
        0x0110060E,   // LTPI
    };
    return order;
}

using ProtocolTable = ModuleTable<ProtocolModuleOps, &ProtocolModuleOps::protocolId>;

ProtocolTable &Table()
{
    static ProtocolTable table(RegistryOrder(), UnavailableEntry);
    return table;
}

const ProtocolModuleOps *entryOf(const PAModuleCtx *ctx)
{
    if (!ctx || ctx->registryIndex < 0 || ctx->registryIndex >= PARegistryCount)
        return nullptr;
    return &ProtocolRegistry[ctx->registryIndex];
}

} // namespace

const PARegistryView ProtocolRegistry;

const ProtocolModuleOps &PARegistryView::operator[](int i) const
{
    return Table().at(i);
}

bool RegisterProtocolModule(const ProtocolModuleOps &ops)
{
    return Table().add(ops);
}

bool ProtocolRegistered(qint32 id)
{
    return Table().isRegistered(id);
}

ProtocolModuleOps PAOps::Defaults(qint32 protocolId)
{
    ProtocolModuleOps ops{};
    ops.protocolId = protocolId;
    ops.Release = PAOps::Release;
    ops.GetParam = PAOps::GetParam;
    ops.SetParam = PAOps::SetParam;
    ops.ParamBlob = PAOps::ParamBlob;
    ops.PortOption = PAOps::PortOption;
    ops.Statistics = PAOps::Statistics;
    ops.SetSinks = PAOps::SetSinks;
    ops.GetFilter = PAOps::GetFilter;
    ops.SetFilter = PAOps::SetFilter;
    ops.FilterApplied = PAOps::FilterApplied;
    ops.RowPredicate = PAOps::RowPredicate;
    ops.StatusText = PAOps::StatusText;
    ops.LaConfigBlocks = PAOps::LaConfigBlocks;
    ops.FWData = PAOps::FWData;
    ops.Reset = PAOps::Reset;
    return ops;
}

int FindProtocolIndex(qint32 id)
{
    for (int i = 0; ProtocolRegistry[i].protocolId != 0; ++i) {
        if (ProtocolRegistry[i].protocolId == id)
            return i;
    }
    return -1;
}

qint32 MapLegacyProtocolId(qint32 id)
{
    switch (quint32(id)) {
    case 0x011005DCu: return 0x01100578;
    case 0x021005DCu: return 0x02100578;
    case 0x031005DCu: return 0x03100578;
    case 0x041005DCu: return 0x04100578;
    default: return id;
    }
}

bool ProtocolAvailable(qint32 id)
{
    const int i = FindProtocolIndex(id);
    return i >= 0 && ProtocolRegistry[i].Create != UnavailableCreate;
}

bool ProtocolAllowed(qint32 id, qint32 options)
{
    const int i = FindProtocolIndex(id);
    if (i < 0 || !ProtocolAvailable(id))
        return false;
    return ProtocolRegistry[i].optionMask == 0 || (ProtocolRegistry[i].optionMask & options) != 0;
}

QString GetUserDataDir()
{
    QString dir = EnvSetting::workingDirectory();
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// ---- host operations ------------------------------------------------------------------

qint32 SelectProtocol(PAModuleCtx *ctx, qint32 id)
{
    const int index = FindProtocolIndex(id);
    if (!ctx || index < 0)
        return 0;
    CloseModule(ctx);
    ctx->registryIndex = index;
    GetUserDataDir();   // makes sure the modules' data folder exists
    const qint32 tables = ProtocolRegistry[index].Create(ctx, id);
    PAReset(ctx);
    return tables;
}

void CloseModule(PAModuleCtx *ctx)
{
    if (!ctx)
        return;
    if (const ProtocolModuleOps *e = entryOf(ctx)) {
        if (e->Release)
            e->Release(ctx);
    }
    FreeModule(ctx);
}

template <typename T>
static void deleteAndClear(T *&object)
{
    delete object;
    object = nullptr;
}

void FreeModule(PAModuleCtx *ctx)
{
    if (!ctx)
        return;
    deleteAndClear(ctx->columns);
    deleteAndClear(ctx->columns2);
    deleteAndClear(ctx->decoder);
    deleteAndClear(ctx->param);
    deleteAndClear(ctx->stat);
    deleteAndClear(ctx->stat2);
    deleteAndClear(ctx->filter);
    deleteAndClear(ctx->filter2);
    ctx->resultColumns.clear();
    ctx->resultColumns2.clear();
    ctx->errorColours[0] = ctx->errorColours[1] = PAModuleCtx::DefaultErrorColours;
    ctx->errorRow = nullptr;
    ctx->rowDetail = nullptr;
}

#define PA_FORWARD(op, fallback, ...)                                 \
    const ProtocolModuleOps *e = entryOf(ctx);                        \
    if (!e || !e->op)                                                 \
        return fallback;                                              \
    return e->op(__VA_ARGS__)

qint32 PAFeed(PAModuleCtx *ctx, const quint32 *words, qint32 bytes, qint32 mode)
{
    PA_FORWARD(Feed, 0, ctx, words, bytes, mode);
}

qint32 PABuildFwParam(PAModuleCtx *ctx, quint8 **out)
{
    if (out)
        *out = nullptr;
    PA_FORWARD(BuildFwParam, 0, ctx, out);
}

QWidget *PACreateSetDialog(int deviceHandle, PAModuleCtx *ctx)
{
    if (ctx)
        ctx->deviceHandle = deviceHandle;
    PA_FORWARD(CreateSetDialog, nullptr, ctx);
}

QWidget *PACreateFilterWidget(int deviceHandle, PAModuleCtx *ctx, int table)
{
    if (ctx)
        ctx->deviceHandle = deviceHandle;
    PA_FORWARD(CreateFilterWidget, nullptr, ctx, table);
}

qint32 PAGetParam(PAModuleCtx *ctx, void *buffer, qint32 capacity)
{
    PA_FORWARD(GetParam, 0, ctx, buffer, capacity);
}

bool PASetParam(PAModuleCtx *ctx, const void *blob, qint32 available)
{
    PA_FORWARD(SetParam, false, ctx, blob, available);
}

void *PAParamBlobOf(PAModuleCtx *ctx) { PA_FORWARD(ParamBlob, nullptr, ctx); }

bool PAPortOption(PAModuleCtx *ctx, void *buffer, qint32 capacity)
{
    if (buffer && capacity > 0)
        std::memset(buffer, 0, size_t(capacity));
    PA_FORWARD(PortOption, false, ctx, buffer, capacity);
}

PTC_STAT_LIST *PAStatistics(PAModuleCtx *ctx, int table) { PA_FORWARD(Statistics, nullptr, ctx, table); }

void PASetSinks(PAModuleCtx *ctx, PARowStore *main, WFM_LIST *trace, int index, PARowStore *second)
{
    const ProtocolModuleOps *e = entryOf(ctx);
    if (e && e->SetSinks)
        e->SetSinks(ctx, main, trace, index, second);
}

qint32 PAGetFilter(PAModuleCtx *ctx, void *buffer, qint32 capacity, int table)
{
    PA_FORWARD(GetFilter, 0, ctx, buffer, capacity, table);
}

bool PASetFilter(PAModuleCtx *ctx, const void *blob, qint32 available, int table)
{
    PA_FORWARD(SetFilter, false, ctx, blob, available, table);
}

bool PAFilterApplied(PAModuleCtx *ctx, int table) { PA_FORWARD(FilterApplied, false, ctx, table); }

quint8 PARowPredicate(PAModuleCtx *ctx, qint64 row, int table) { PA_FORWARD(RowPredicate, 0, ctx, row, table); }

void PARowPredicates(PAModuleCtx *ctx, qint64 first, qint64 count, int table, quint8 *out)
{
    const ProtocolModuleOps *e = entryOf(ctx);
    if (e && e->RowPredicate == PAOps::RowPredicate && ctx->filter) {
        ctx->filter->RowPredicates(first, count, table, out);
        return;
    }
    for (qint64 i = 0; i < count; ++i)
        out[i] = (e && e->RowPredicate) ? e->RowPredicate(ctx, first + i, table) : 0;
}

QString PAStatusText(PAModuleCtx *ctx, qint64 code)
{
    QString out;
    const ProtocolModuleOps *e = entryOf(ctx);
    if (e && e->StatusText)
        e->StatusText(out, ctx, code);
    return out;
}

qint32 PALaConfigBlocks(PAModuleCtx *ctx, void *buffer, qint32 capacity, char **names, char *display)
{
    PA_FORWARD(LaConfigBlocks, 0, ctx, buffer, capacity, names, display);
}

cPAFWData *PAFWData(PAModuleCtx *ctx) { PA_FORWARD(FWData, nullptr, ctx); }

qint32 PAChartSetup(PAModuleCtx *ctx, void *chart) { PA_FORWARD(ChartSetup, 0, ctx, chart); }

QString PAModuleText(PAModuleCtx *ctx, const QByteArray &bytes)
{
    QString out;
    const ProtocolModuleOps *e = entryOf(ctx);
    if (e && e->ModuleText)
        e->ModuleText(out, ctx, bytes);
    return out;
}

bool PADetail(PAModuleCtx *ctx, PARowStore *store, quint32 address, const QByteArray &data, const QModelIndex &cell,
              QString &out)
{
    PA_FORWARD(Detail, false, ctx, store, address, data, cell, out);
}

void PAReset(PAModuleCtx *ctx)
{
    const ProtocolModuleOps *e = entryOf(ctx);
    if (e && e->Reset)
        e->Reset(ctx);
}

QObject *PARuntimeWidget(int deviceHandle, PAModuleCtx *ctx, QWidget *page, int mode)
{
    if (ctx)
        ctx->deviceHandle = deviceHandle;
    PA_FORWARD(RuntimeWidget, nullptr, ctx, page, mode);
}

bool PALinkClicked(PAModuleCtx *ctx, void *unused, const QString &link)
{
    if (!ctx)
        return false;
    PA_FORWARD(LinkClicked, false, ctx, unused, link);
}

bool IsFilterResizable(PAModuleCtx *ctx, int deviceHandle)
{
    if (ctx)
        ctx->deviceHandle = deviceHandle;
    const ProtocolModuleOps *e = entryOf(ctx);
    return e && e->Capabilities && (e->Capabilities(ctx) & 1);
}

bool HasEthernetFrames(PAModuleCtx *ctx)
{
    const ProtocolModuleOps *e = entryOf(ctx);
    return e && e->Capabilities && (e->Capabilities(ctx) & 2);
}

void TableNames(PAModuleCtx *ctx, int count, QStringList &list)
{
    list.clear();
    const ProtocolModuleOps *e = entryOf(ctx);
    if (!e || !e->TableName)
        return;
    for (int t = 0; t < count; ++t) {
        QString name;
        e->TableName(name, ctx, t);
        list.append(name);
    }
}


// ---- columns ------------------------------------------------------------------------------

std::vector<PAColumnDesc> PAColumnsFrom(const PAColumnDesc *base, std::initializer_list<PAColumnChange> changes)
{
    std::vector<PAColumnDesc> out;
    for (int i = 0;; ++i) {
        PAColumnDesc c = base[i];
        const bool end = c.kind == 0;   // the terminator
        bool keep = true;
        for (const PAColumnChange &change : changes) {
            if (change.column != i || end)
                continue;
            if (!change.title) {
                keep = false;
            } else {
                qstrncpy(c.title, change.title, sizeof c.title);
                c.width = change.width;
            }
        }
        if (keep)
            out.push_back(c);
        if (end)
            break;
    }
    return out;
}

PAColumnList::PAColumnList(const PAColumnDesc *table) { Assign(table); }

void PAColumnList::Assign(const PAColumnDesc *table)
{
    m_cols.clear();
    if (!table)
        return;
    for (int i = 0; table[i].kind != 0; ++i)
        m_cols.push_back(table[i]);
}

static bool sameDesc(const PAColumnDesc &a, const PAColumnDesc &b)
{
    return a.kind == b.kind && a.format == b.format && std::strncmp(a.title, b.title, sizeof(a.title)) == 0 &&
           a.width == b.width && a.dataColumn == b.dataColumn;
}

bool PAColumnList::EqualsTable(const PAColumnDesc *table) const
{
    int n = 0;
    while (table && table[n].kind != 0)
        ++n;
    if (n != Count())
        return false;
    for (int i = 0; i < n; ++i) {
        if (!sameDesc(m_cols[size_t(i)], table[i]))
            return false;
    }
    return true;
}

bool PAColumnList::operator==(const PAColumnList &other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i) {
        if (!sameDesc(At(i), other.At(i)))
            return false;
    }
    return true;
}

void SetColumnLayout(PAModuleCtx *ctx, const PAColumnDesc *table, const int *resultColumns)
{
    if (!ctx || !ctx->columns)
        return;
    delete ctx->columns;
    ctx->columns = new PAColumnList(table);
    ctx->resultColumns.clear();
    if (resultColumns)
        ctx->resultColumns.assign(resultColumns, resultColumns + 1 + qMax(0, resultColumns[0]));
}

const PAColumnList *ColumnList(const PAModuleCtx *ctx, int table)
{
    if (!ctx)
        return nullptr;
    if (table == 1 && ctx->columns2)
        return ctx->columns2;
    return ctx->columns;
}

int ColumnCount(const PAModuleCtx *ctx, int table)
{
    const PAColumnList *l = ColumnList(ctx, table);
    return l ? l->Count() : 0;
}

int ColumnKind(const PAModuleCtx *ctx, int column, int table)
{
    const PAColumnList *l = ColumnList(ctx, table);
    return (l && column >= 0 && column < l->Count()) ? l->At(column).kind : 0;
}

int ColumnFormat(const PAModuleCtx *ctx, int column, int table)
{
    const PAColumnList *l = ColumnList(ctx, table);
    return (l && column >= 0 && column < l->Count()) ? l->At(column).format : -1;
}

QString ColumnTitle(const PAModuleCtx *ctx, int column, int table)
{
    const PAColumnList *l = ColumnList(ctx, table);
    if (!l || column < 0 || column >= l->Count())
        return QString();
    const PAColumnDesc &d = l->At(column);
    return QString::fromLatin1(d.title, int(qstrnlen(d.title, sizeof(d.title))));
}

int ColumnWidth(const PAModuleCtx *ctx, int column, int table)
{
    const PAColumnList *l = ColumnList(ctx, table);
    return (l && column >= 0 && column < l->Count()) ? l->At(column).width : 0;
}

const std::vector<int> &ResultColumns(const PAModuleCtx *ctx, int table)
{
    static const std::vector<int> none;
    if (!ctx)
        return none;
    if (table == 1 && !ctx->resultColumns2.empty())
        return ctx->resultColumns2;
    return ctx->resultColumns;
}

int FirstMarkedColumn(const PAModuleCtx *ctx, int table)
{
    const PAColumnList *l = ColumnList(ctx, table);
    if (!l)
        return 0;
    for (int i = 0; i < l->Count(); ++i) {
        if (l->At(i).dataColumn)
            return i;
    }
    return 0;
}

// ---- data cells ----------------------------------------------------------------------------

QByteArray MakeRawBytesBlob(const quint8 *bytes, int n)
{
    QByteArray b;
    n = qMax(0, n);
    b.resize(1 + n);
    b[0] = 1;
    if (n && bytes)
        std::memcpy(b.data() + 1, bytes, size_t(n));
    return b;
}

QByteArray MakeRawBytesBlob2(const quint8 *first, const quint8 *second, int n)
{
    n = qBound(0, n, 65535);
    QByteArray b;
    b.resize(1 + 2 * n);
    b[0] = 2;
    if (n) {
        std::memcpy(b.data() + 1, first, size_t(n));
        std::memcpy(b.data() + 1 + n, second, size_t(n));
    }
    return b;
}

QByteArray FirstChannelBytes(const QByteArray &cell)
{
    if (cell.isEmpty())
        return QByteArray();
    switch (quint8(cell[0])) {
    case 1:
    case 4:
    case 5:
        return cell.mid(1);
    case 2:
        return cell.mid(1, (cell.size() - 1) / 2);
    case 3: {
        if (cell.size() < 7)
            return QByteArray();
        const QByteArray data = cell.mid(6);
        return quint8(cell[5]) == 2 ? data.left(data.size() / 2) : data;
    }
    default:
        return QByteArray();
    }
}

bool PARowToEthernetPacket(const QVariant *cells, int destinationColumn, int sourceColumn, int etherTypeColumn,
                           int dataColumn, bool withData, PAEthernetFrame &out)
{
    if (!cells)
        return false;
    auto cellAt = [cells](int i) { return (i >= 0 && i < PAReportCellCount) ? cells[i] : QVariant(); };
    auto address = [](QString t) {
        t.remove(QLatin1Char('-')).remove(QLatin1Char(':')).remove(QLatin1Char(' '));
        return t.toULongLong(nullptr, 16);
    };
    const QString dst = cellAt(destinationColumn).toString();
    const QString src = cellAt(sourceColumn).toString();
    if (dst.isEmpty() || src.isEmpty())
        return false;
    PAEthernetFrame f;
    f.destination = address(dst);
    f.source = address(src);
    // The EtherType text is a value, optionally followed by a blank and a name.
    QString type = cellAt(etherTypeColumn).toString().trimmed();
    const int cut = type.indexOf(QRegularExpression(QStringLiteral("[ (]")));
    if (cut >= 0)
        type.truncate(cut);
    f.etherType = type.toUInt(nullptr, 16);
    if (withData)
        f.payload = FirstChannelBytes(cellAt(dataColumn).toByteArray());
    out = f;
    return true;
}
