#pragma once
// The registry operations most protocol modules share: making the module's
// objects into a page's context, feeding a block of firmware words through
// the decoder, handing out a copy of the firmware parameter block, a fresh
// settings blob's capture fields, and the filter blobs of a module with two
// tables.
//
// A decoder used with FeedModule provides BeginDecode(bytes, trace) (a
// capture's first block), FinishDecode() (the capture's end: pending rows are
// emitted) and CaptureStarted(), besides the walker of cPAFWData.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"

#include <cstring>
#include <iterator>
#include <type_traits>

namespace pa::modules::common {

// The capture settings a module's fresh blob starts with: the lines the
// instrument reads (`port` 0 the probes, 1 the module's port, 2 the link
// port), the probe threshold in mV, the channels the module may use, and the
// trace recorded beside the rows.
inline void SetCaptureDefaults(quint8 *blob, quint8 port, quint16 thresholdMv, quint16 channelMask)
{
    blob[PAParam::PortFlag] = port;
    PASetLE<quint16>(blob, PAParam::ProbeThreshold, thresholdMv);
    blob[PAParam::TraceFlag] = 1;
    PASetLE<quint16>(blob, PAParam::ChannelMask, channelMask);
}

// The filter of a module's table `table` (0 or 1): the second table's where
// the module made one (ctx->filter2), else the first's.
inline cProtocolFilter *TableFilter(PAModuleCtx *ctx, int table)
{
    if (!ctx)
        return nullptr;
    return (table == 1 && ctx->filter2) ? ctx->filter2 : ctx->filter;
}

// The filter-blob operations of a module with two tables, each table with its filter.
inline qint32 GetTableFilter(PAModuleCtx *ctx, void *buffer, qint32 capacity, int table)
{
    cProtocolFilter *f = TableFilter(ctx, table);
    return f ? f->CopyFilterBlob(buffer, capacity) : 0;
}

inline bool SetTableFilter(PAModuleCtx *ctx, const void *blob, qint32 available, int table)
{
    cProtocolFilter *f = TableFilter(ctx, table);
    return f && f->LoadFilter(blob, available);
}

// Whether the filter of table `table` is applied, and its verdict on a row
// (1 shows it; a table without a filter shows every row).
inline bool TableFilterApplied(PAModuleCtx *ctx, int table)
{
    cProtocolFilter *f = TableFilter(ctx, table);
    return f && f->FilterApplied();
}

inline quint8 TableRowPredicate(PAModuleCtx *ctx, qint64 row, int table)
{
    cProtocolFilter *f = TableFilter(ctx, table);
    return f ? f->RowPredicate(row, table) : 1;
}

// The operations of a module with two tables: each table's statistics, sink,
// filter blob and row verdicts.
inline void UseTwoTables(ProtocolModuleOps &ops)
{
    ops.Statistics = PAOps::Statistics2;
    ops.SetSinks = PAOps::SetSinks2;
    ops.GetFilter = GetTableFilter;
    ops.SetFilter = SetTableFilter;
    ops.RowPredicate = TableRowPredicate;
}

// Clears both tables' statistics trees.
inline void ResetStatTrees(PAModuleCtx *ctx)
{
    if (ctx->stat)
        ctx->stat->ResetTree();
    if (ctx->stat2)
        ctx->stat2->ResetTree();
}

// Makes `table` (0-terminated) the page's column list unless it is that
// already, and with `tellDecoder` hands its column count to the decoder (a
// module whose tables differ in their number of columns).
inline void UseColumnTable(PAModuleCtx *ctx, const PAColumnDesc *table, bool tellDecoder)
{
    if (!ctx || !ctx->columns)
        return;
    if (!ctx->columns->EqualsTable(table)) {
        ctx->columns->Assign(table);
        PublishColumnList(ctx, ctx->columns, 0);
    }
    if (tellDecoder && ctx->decoder)
        ctx->decoder->SetColumnCount(ctx->columns->Count());
}

// The SetParam operation of a module whose settings pick more than the blob
// holds (a column table): loads the stored blob (null: the defaults) into the
// context's settings and, when they loaded, calls then(settings).
template <class Param, class Then> bool LoadParamThen(PAModuleCtx *ctx, const void *blob, qint32 available, Then then)
{
    auto *p = ctx ? static_cast<Param *>(ctx->param) : nullptr;
    if (!p || !p->LoadParam(blob, available))
        return false;
    then(*p);
    return true;
}

// Makes the column list from `columns` (0-terminated), the decoder, the
// settings (defaults), statistics and filter objects of a module into `ctx`,
// writes `id` into the settings blob and sets the column-order array.
template <class Decoder, class Param, class Stat, class Filter, size_t N>
qint32 CreateModule(PAModuleCtx *ctx, qint32 id, const PAColumnDesc *columns, const int (&order)[N])
{
    if (!ctx)
        return 0;
    ctx->columns = new PAColumnList(columns);
    PublishColumnList(ctx, ctx->columns, 0);
    ctx->decoder = new Decoder(ctx, ctx->columns->Count());
    auto *param = new Param;
    ctx->param = param;
    ctx->stat = new Stat(ctx);
    ctx->filter = new Filter(ctx);
    PASetLE<qint32>(param->Blob(), PAParam::ProtocolId, id);
    ctx->resultColumns.assign(std::begin(order), std::end(order));
    return 1;
}

// Whether a decoder walks a block's events itself (WalkBlockEvents(), defined
// beside its OnEvent as WalkEvents<Decoder, Decoder::kEventFields>(*this), so
// that the event step is compiled into the walk).
template <class D, class = void> struct HasEventWalk : std::false_type {};
template <class D> struct HasEventWalk<D, std::void_t<decltype(std::declval<D &>().WalkBlockEvents())>> : std::true_type {};

// Feeds one block (mode 3 the capture's first, 2 running, 1 after the stop,
// 0 the last). Every event word goes to the decoder's OnEvent; the final
// block's words are decoded before the pending rows are emitted, so none of
// them is left behind. Answers the data-lost count (0 for no words). With
// HoldStats false the walk holds no statistics mutex (a decoder that counts
// into the statistics of both tables).
template <class Decoder, bool HoldStats = true>
qint32 FeedModule(PAModuleCtx *ctx, const quint32 *words, qint32 bytes, qint32 mode)
{
    if (!ctx || !ctx->decoder || !ctx->param || !ctx->stat || bytes < 0 || mode < 0 || mode > 3)
        return 0;
    auto *dec = static_cast<Decoder *>(ctx->decoder);
    const bool hasWords = words && bytes >= 4;
    if (mode == 3 || (hasWords && !dec->CaptureStarted()))
        dec->BeginDecode(bytes, ctx->param->Blob()[PAParam::TraceFlag] != 0);
    dec->ResetWalker();
    if (hasWords && dec->SetInput(words, bytes)) {
        // The block's rows are built in the store and counted at its end, under
        // one hold of the table's mutex.
        dec->BeginStaging();
        if constexpr (HasEventWalk<Decoder>::value) {
            // The block's counting steps under one hold of the statistics' mutex.
            if constexpr (HoldStats)
                dec->HoldStatistics(ctx->stat);
            dec->WalkBlockEvents();
            if constexpr (HoldStats)
                dec->HoldStatistics(nullptr);
        } else {
            while (dec->NextEvent())
                dec->OnEvent();
        }
        dec->FlushRows();
        dec->FlushTrace();
    }
    if (mode == 0)
        dec->FinishDecode();
    return hasWords ? qint32(dec->DataLostCount()) : 0;
}

// Copies a decoder's name into a name slot of the decode settings (where given).
inline void CopyLabel(char *dst, const char *text)
{
    if (dst)
        std::memcpy(dst, text, std::strlen(text) + 1);
}

// A new copy of a firmware parameter block through `out` (the caller frees
// it); answers its size, 0 without a block.
inline qint32 CopyFwBlock(const quint8 *block, qint32 size, quint8 **out)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!block || size <= 0)
        return 0;
    *out = new quint8[size_t(size)];
    std::memcpy(*out, block, size_t(size));
    return size;
}

// A statistics item with its key and counters; `children` sub-items follow it.
inline PTC_STAT MakeStatItem(qint16 id, const char *name, qint32 v1, qint32 v2, qint32 v3, qint16 children = 0)
{
    PTC_STAT s;
    s.id = id;
    s.childCount = children;
    if (name && *name)
        s.SetName(name);   // a new item's name is empty
    s.v1 = v1;
    s.v2 = v2;
    s.v3 = v3;
    return s;
}

// Names an item `prefix` and the value in upper-case hexadecimal of at least
// `digits` digits (as "%0*X" prints it: "Data: 0A"), written in place (a
// capture names an item the first time its value comes).
inline void SetHexName(PTC_STAT &item, const char *prefix, quint32 value, int digits)
{
    char *text = item.name;
    std::memset(text, 0, sizeof(item.name));
    size_t at = 0;
    while (prefix[at] && at + 9 < sizeof(item.name)) {
        text[at] = prefix[at];
        ++at;
    }
    int n = qBound(1, digits, 8);
    while (n < 8 && (value >> (4 * n)) != 0)
        ++n;
    for (int d = n - 1; d >= 0; --d)
        text[at++] = "0123456789ABCDEF"[(value >> (4 * d)) & 15];
}

// The index after the subtree of item i of a statistics tree (a pre-order
// list whose items count their direct children).
inline int StatSubtreeEnd(const PTC_STAT_LIST &list, int i)
{
    int next = i + 1;
    for (int c = 0; c < list.at(i).childCount && next < list.size(); ++c)
        next = StatSubtreeEnd(list, next);
    return next;
}

// Appends a statistics row to an item's row list unless it is its last one.
inline void AddStatRow(PTC_STAT &item, qint32 row)
{
    if (item.rows.isEmpty() || item.rows.last() != row)
        item.rows.append(row);
}

} // namespace pa::modules::common
