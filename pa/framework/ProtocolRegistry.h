#pragma once
// The static protocol registry: one entry of C-callable operations per
// protocol id, the per-page module context, the column descriptors, and the
// host functions through which the framework calls the selected module.

#include "pa/framework/ProtocolBases.h"

#include <QByteArray>
#include <QModelIndex>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <vector>

class QObject;
class QWidget;
class cPAFWData;
#include "pa/framework/PARowStoreFwd.h"
struct WFM_LIST;

// One table column.
struct PAColumnDesc {
    qint32 kind;          // value kind (1 time, 2 text, 3 data bytes, 6 hex byte, 10 status code ...)
    qint32 format;        // display format
    char title[32];
    qint32 width;         // pixels, 0 hides the column
    quint8 dataColumn;    // set on the column that holds the row's data bytes
    quint8 pad[3];
};
static_assert(sizeof(PAColumnDesc) == 48, "column descriptors are 48-byte records");

// A column table written as a base table and its differences: a column left
// out (title null) or given another title and width. The result ends with the
// base's terminator, so it stands wherever a descriptor array does (.data()).
struct PAColumnChange {
    int column;            // index in the base table
    const char *title;     // null: the column is left out
    qint32 width;
};
std::vector<PAColumnDesc> PAColumnsFrom(const PAColumnDesc *base, std::initializer_list<PAColumnChange> changes);

// An owned copy of a module's descriptor array (terminator excluded).
class PAColumnList {
public:
    explicit PAColumnList(const PAColumnDesc *table);
    PAColumnList(const PAColumnList &other) = default;
    int Count() const { return int(m_cols.size()); }
    const PAColumnDesc &At(int i) const { return m_cols[size_t(i)]; }
    PAColumnDesc &At(int i) { return m_cols[size_t(i)]; }
    bool EqualsTable(const PAColumnDesc *table) const;
    bool operator==(const PAColumnList &other) const;
    void Assign(const PAColumnDesc *table);

private:
    std::vector<PAColumnDesc> m_cols;
};

// The column lists a page's row stores match against: copies, replaced whole
// under the lock, so a search keeps the list it took while a newer one is
// published (PublishColumnList, PAReportRecord.h).
struct PAPublishedColumns {
    QMutex lock;
    std::shared_ptr<const PAColumnList> lists[2];
};

// One page's module context.
struct PAModuleCtx {
    PAColumnList *columns = nullptr;
    cPAFWData *decoder = nullptr;
    cProtocolParam *param = nullptr;
    cProtocolStat *stat = nullptr;
    cProtocolFilter *filter = nullptr;
    std::vector<int> resultColumns;    // {n, c1 .. cn}
    std::vector<int> resultColumns2;
    PAColumnList *columns2 = nullptr;
    cProtocolStat *stat2 = nullptr;
    cProtocolFilter *filter2 = nullptr;
    quint8 statResetRequest = 0;
    qint32 registryIndex = 0;
    // Device slot (0..31, 32 = none) of the page: the framework sets it before
    // it has the module make a dialog, filter or runtime widget, which hand
    // it to their channel panels.
    qint32 deviceHandle = 32;
    // Per table, the colour indexes (bit c: colour c) of the rows the module
    // flags as errors: colour 0 unless the module says otherwise when it is
    // created.
    static constexpr quint16 DefaultErrorColours = 1u << 0;
    quint16 errorColours[2] = {DefaultErrorColours, DefaultErrorColours};
    // A module whose error rows carry no colour of their own tells them by
    // their cells (null: the colours alone).
    bool (*errorRow)(const PAReportRecord &row, int table) = nullptr;
    // A module that explains each row from the row itself (its frame decoded,
    // an error row's error named) gives the detail here: true with the HTML
    // text; null, or false for a row, leaves the detail to the data cell.
    bool (*rowDetail)(PAModuleCtx *ctx, const PAReportRecord &row, int table, QString &out) = nullptr;
    std::shared_ptr<PAPublishedColumns> published = std::make_shared<PAPublishedColumns>();
};

// One registry entry. A null operation means the module does not provide it.
// A module describes its entry by name, starting from the framework's
// defaults (PAOps::Defaults) and setting the operations it provides.
struct ProtocolModuleOps {
    qint32 protocolId;
    qint32 (*Create)(PAModuleCtx *ctx, qint32 id);
    void (*Release)(PAModuleCtx *ctx);
    qint32 (*Feed)(PAModuleCtx *ctx, const quint32 *words, qint32 bytes, qint32 mode);
    qint32 (*BuildFwParam)(PAModuleCtx *ctx, quint8 **out);
    QWidget *(*CreateSetDialog)(PAModuleCtx *ctx);
    QWidget *(*CreateFilterWidget)(PAModuleCtx *ctx, int table);
    qint32 (*GetParam)(PAModuleCtx *ctx, void *buffer, qint32 capacity);
    bool (*SetParam)(PAModuleCtx *ctx, const void *blob, qint32 available);
    void *(*ParamBlob)(PAModuleCtx *ctx);
    bool (*PortOption)(PAModuleCtx *ctx, void *buffer, qint32 capacity);
    PTC_STAT_LIST *(*Statistics)(PAModuleCtx *ctx, int table);
    void (*SetSinks)(PAModuleCtx *ctx, PARowStore *main, WFM_LIST *trace, int index, PARowStore *second);
    qint32 (*GetFilter)(PAModuleCtx *ctx, void *buffer, qint32 capacity, int table);
    bool (*SetFilter)(PAModuleCtx *ctx, const void *blob, qint32 available, int table);
    bool (*FilterApplied)(PAModuleCtx *ctx, int table);
    quint8 (*RowPredicate)(PAModuleCtx *ctx, qint64 row, int table);
    void (*StatusText)(QString &out, PAModuleCtx *ctx, qint64 code);
    qint32 (*LaConfigBlocks)(PAModuleCtx *ctx, void *buffer, qint32 capacity, char **decoderNames, char *displayName);
    cPAFWData *(*FWData)(PAModuleCtx *ctx);
    qint32 (*ChartSetup)(PAModuleCtx *ctx, void *chart);
    void (*ModuleText)(QString &out, PAModuleCtx *ctx, const QByteArray &bytes);
    bool (*Detail)(PAModuleCtx *ctx, PARowStore *store, quint32 address, const QByteArray &data,
                   const QModelIndex &cell, QString &out);
    void (*Reset)(PAModuleCtx *ctx);
    void (*Reserved23)();
    qint32 (*Capabilities)(PAModuleCtx *ctx);
    QObject *(*RuntimeWidget)(PAModuleCtx *ctx, QWidget *page, int mode);
    void (*Reserved26)();
    void (*TableName)(QString &out, PAModuleCtx *ctx, int table);
    qint32 optionMask;
    bool (*LinkClicked)(PAModuleCtx *ctx, void *unused, const QString &link);
};

constexpr int PARegistryCount = 23;
// The 23 entries (in the fixed order of the registry's table of ids) and the
// all-zero end entry: ProtocolRegistry[i].
struct PARegistryView {
    const ProtocolModuleOps &operator[](int i) const;
};
extern const PARegistryView ProtocolRegistry;

// A module's registerModule() hands its entry here: it takes the place of
// the entry with the same protocol id (the order of the entries is fixed by
// the registry's table of ids). False when the id has no place there.
bool RegisterProtocolModule(const ProtocolModuleOps &ops);
// Whether a module registered the id (the other places are "unavailable").

bool ProtocolRegistered(qint32 id);

int FindProtocolIndex(qint32 id);   // -1 when not registered
qint32 MapLegacyProtocolId(qint32 id);
// False for an unregistered id and for an entry whose module is not part of
// this build; true when the option mask is 0 or shares a bit with options.
bool ProtocolAllowed(qint32 id, qint32 options);
bool ProtocolAvailable(qint32 id);

// The user data folder (the working directory with a trailing separator,
// created when missing); protocol modules keep their own files there.
QString GetUserDataDir();

// ---- host operations --------------------------------------------------------
qint32 SelectProtocol(PAModuleCtx *ctx, qint32 id);
void CloseModule(PAModuleCtx *ctx);
void FreeModule(PAModuleCtx *ctx);

qint32 PAFeed(PAModuleCtx *ctx, const quint32 *words, qint32 bytes, qint32 mode);
qint32 PABuildFwParam(PAModuleCtx *ctx, quint8 **out);
QWidget *PACreateSetDialog(int deviceHandle, PAModuleCtx *ctx);
QWidget *PACreateFilterWidget(int deviceHandle, PAModuleCtx *ctx, int table);
qint32 PAGetParam(PAModuleCtx *ctx, void *buffer, qint32 capacity);
bool PASetParam(PAModuleCtx *ctx, const void *blob, qint32 available);
void *PAParamBlobOf(PAModuleCtx *ctx);
bool PAPortOption(PAModuleCtx *ctx, void *buffer, qint32 capacity);
PTC_STAT_LIST *PAStatistics(PAModuleCtx *ctx, int table);
void PASetSinks(PAModuleCtx *ctx, PARowStore *main, WFM_LIST *trace, int index, PARowStore *second);
qint32 PAGetFilter(PAModuleCtx *ctx, void *buffer, qint32 capacity, int table);
bool PASetFilter(PAModuleCtx *ctx, const void *blob, qint32 available, int table);
bool PAFilterApplied(PAModuleCtx *ctx, int table);
quint8 PARowPredicate(PAModuleCtx *ctx, qint64 row, int table);
// PARowPredicate for rows first .. first + count - 1, into out (a filter pass
// asks for a batch of rows at once).
void PARowPredicates(PAModuleCtx *ctx, qint64 first, qint64 count, int table, quint8 *out);
QString PAStatusText(PAModuleCtx *ctx, qint64 code);
qint32 PALaConfigBlocks(PAModuleCtx *ctx, void *buffer, qint32 capacity, char **decoderNames, char *displayName);
cPAFWData *PAFWData(PAModuleCtx *ctx);
qint32 PAChartSetup(PAModuleCtx *ctx, void *chart);
QString PAModuleText(PAModuleCtx *ctx, const QByteArray &bytes);
bool PADetail(PAModuleCtx *ctx, PARowStore *store, quint32 address, const QByteArray &data, const QModelIndex &cell,
              QString &out);
void PAReset(PAModuleCtx *ctx);
QObject *PARuntimeWidget(int deviceHandle, PAModuleCtx *ctx, QWidget *page, int mode);
bool PALinkClicked(PAModuleCtx *ctx, void *unused, const QString &link);
bool IsFilterResizable(PAModuleCtx *ctx, int deviceHandle);
bool HasEthernetFrames(PAModuleCtx *ctx);
void TableNames(PAModuleCtx *ctx, int count, QStringList &list);

// ---- columns ----------------------------------------------------------------
void SetColumnLayout(PAModuleCtx *ctx, const PAColumnDesc *table, const int *resultColumns);
const PAColumnList *ColumnList(const PAModuleCtx *ctx, int table);
int ColumnCount(const PAModuleCtx *ctx, int table);
int ColumnKind(const PAModuleCtx *ctx, int column, int table);
int ColumnFormat(const PAModuleCtx *ctx, int column, int table);
QString ColumnTitle(const PAModuleCtx *ctx, int column, int table);
int ColumnWidth(const PAModuleCtx *ctx, int column, int table);
const std::vector<int> &ResultColumns(const PAModuleCtx *ctx, int table);
int FirstMarkedColumn(const PAModuleCtx *ctx, int table);

// ---- data cells ---------------------------------------------------------------
QByteArray MakeRawBytesBlob(const quint8 *bytes, int n);
QByteArray MakeRawBytesBlob2(const quint8 *first, const quint8 *second, int n);
QByteArray FirstChannelBytes(const QByteArray &cell);

struct PAEthernetFrame {
    quint64 destination = 0;
    quint64 source = 0;
    quint32 etherType = 0;
    QByteArray payload;
};
bool PARowToEthernetPacket(const QVariant *cells, int destinationColumn, int sourceColumn, int etherTypeColumn,
                           int dataColumn, bool withData, PAEthernetFrame &out);

// ---- default operations (for module entries) ---------------------------------------
namespace PAOps {
// The entry of a module that sets nothing: the default operations below where
// there are defaults, no creation, feed, firmware parameters, dialogs or the
// optional operations.
ProtocolModuleOps Defaults(qint32 protocolId);
void Release(PAModuleCtx *ctx);
qint32 GetParam(PAModuleCtx *ctx, void *buffer, qint32 capacity);
bool SetParam(PAModuleCtx *ctx, const void *blob, qint32 available);
void *ParamBlob(PAModuleCtx *ctx);
bool PortOption(PAModuleCtx *ctx, void *buffer, qint32 capacity);
PTC_STAT_LIST *Statistics(PAModuleCtx *ctx, int table);
PTC_STAT_LIST *Statistics2(PAModuleCtx *ctx, int table);
void SetSinks(PAModuleCtx *ctx, PARowStore *main, WFM_LIST *trace, int index, PARowStore *second);
void SetSinks2(PAModuleCtx *ctx, PARowStore *main, WFM_LIST *trace, int index, PARowStore *second);
qint32 GetFilter(PAModuleCtx *ctx, void *buffer, qint32 capacity, int table);
bool SetFilter(PAModuleCtx *ctx, const void *blob, qint32 available, int table);
bool FilterApplied(PAModuleCtx *ctx, int table);
quint8 RowPredicate(PAModuleCtx *ctx, qint64 row, int table);
void StatusText(QString &out, PAModuleCtx *ctx, qint64 code);
qint32 LaConfigBlocks(PAModuleCtx *ctx, void *buffer, qint32 capacity, char **decoderNames, char *displayName);
cPAFWData *FWData(PAModuleCtx *ctx);
void Reset(PAModuleCtx *ctx);
} // namespace PAOps

