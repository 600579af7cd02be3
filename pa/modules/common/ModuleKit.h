#pragma once
// A protocol module as a description: a traits struct names the module's
// id, classes, columns, firmware block and status texts, and ModuleEntry<T>()
// makes its registry entry (ProtocolModuleOps) from it. The entry stays the
// page-facing contract; a module only says what differs.
//
// A traits struct T declares:
//   static constexpr qint32 Id;                    the protocol id (its place in the registry's order)
//   using Decoder, Param, Stat, Filter;            the module's classes
//   static const PAColumnDesc *Columns();          the column table (0-terminated)
//   static constexpr int ResultColumns[];          the column-order array {n, c1 .. cn}
//   static constexpr int FwParamSize;              the size of Param::BuildFwBlock()'s block
//   static constexpr const char *StatusTexts[];    the texts of the status codes 0 .. n-1
// and may declare
//   static void Customize(ProtocolModuleOps &ops); further operations of the entry
//   static constexpr quint16 ErrorColours[2];     per table, the colour indexes (bit c:
//                                                 colour c) of its error rows (else colour 0)
//   static bool ErrorRow(const PAReportRecord &, int table);  error rows its colours do not tell
//   static bool RowDetail(PAModuleCtx *, const PAReportRecord &, int table, QString &out);
//                                                 the detail of a row told from the row (PAModuleCtx::rowDetail)
//
// The decoder provides BeginDecode(bytes, trace), FinishDecode() and
// CaptureStarted(); a decoder with its own walk over a block (WalkBlock())
// is fed through it, any other through the walker's loop (FeedModule).
//
// In the module's folder, PA_MODULE_REGISTRATION(T) defines the module's
// registerModule().

#include "pa/modules/common/ModuleOps.h"

#include <iterator>
#include <type_traits>

namespace pa::modules::common {

namespace detail {
template <class T, class = void> struct HasCustomize : std::false_type {};
template <class T> struct HasCustomize<T, std::void_t<decltype(T::Customize)>> : std::true_type {};
template <class T, class = void> struct HasErrorColours : std::false_type {};
template <class T> struct HasErrorColours<T, std::void_t<decltype(T::ErrorColours)>> : std::true_type {};
template <class T, class = void> struct HasErrorRow : std::false_type {};
template <class T> struct HasErrorRow<T, std::void_t<decltype(&T::ErrorRow)>> : std::true_type {};
template <class T, class = void> struct HasRowDetail : std::false_type {};
template <class T> struct HasRowDetail<T, std::void_t<decltype(&T::RowDetail)>> : std::true_type {};
template <class D, class = void> struct HasWalkBlock : std::false_type {};
template <class D> struct HasWalkBlock<D, std::void_t<decltype(std::declval<D &>().WalkBlock())>> : std::true_type {};
} // namespace detail

// Feeds one block to a decoder with its own walk: its rows and trace samples
// are flushed by the walk itself. Answers the data-lost count.
template <class Decoder> qint32 FeedOwnWalk(PAModuleCtx *ctx, const quint32 *words, qint32 bytes, qint32 mode)
{
    if (!ctx || !ctx->decoder || !ctx->param || !ctx->stat || bytes < 0 || (bytes > 0 && !words) || mode > 3)
        return 0;
    auto *dec = static_cast<Decoder *>(ctx->decoder);
    if (mode == 3 || (bytes > 0 && !dec->CaptureStarted()))
        dec->BeginDecode(bytes, ctx->param->Blob()[PAParam::TraceFlag] != 0);
    dec->ResetWalker();
    if (dec->SetInput(words, bytes))
        dec->WalkBlock();
    const qint32 lost = qint32(dec->DataLostCount());
    if (mode == 0)
        dec->FinishDecode();
    return lost;
}

template <class T> struct ModuleAdapter {
    static qint32 Create(PAModuleCtx *ctx, qint32 id)
    {
        const qint32 tables = CreateModule<typename T::Decoder, typename T::Param, typename T::Stat,
                                           typename T::Filter>(ctx, id, T::Columns(), T::ResultColumns);
        if constexpr (detail::HasErrorColours<T>::value) {
            if (ctx) {
                ctx->errorColours[0] = T::ErrorColours[0];
                ctx->errorColours[1] = T::ErrorColours[1];
            }
        }
        if constexpr (detail::HasErrorRow<T>::value) {
            if (ctx)
                ctx->errorRow = &T::ErrorRow;
        }
        if constexpr (detail::HasRowDetail<T>::value) {
            if (ctx)
                ctx->rowDetail = &T::RowDetail;
        }
        return tables;
    }
    static qint32 Feed(PAModuleCtx *ctx, const quint32 *words, qint32 bytes, qint32 mode)
    {
        if constexpr (detail::HasWalkBlock<typename T::Decoder>::value)
            return FeedOwnWalk<typename T::Decoder>(ctx, words, bytes, mode);
        else
            return FeedModule<typename T::Decoder>(ctx, words, bytes, mode);
    }
    static qint32 FwParam(PAModuleCtx *ctx, quint8 **out)
    {
        auto *p = ctx ? static_cast<typename T::Param *>(ctx->param) : nullptr;
        return CopyFwBlock(p ? p->BuildFwBlock() : nullptr, T::FwParamSize, out);
    }
    static void StatusText(QString &out, PAModuleCtx *, qint64 code)
    {
        constexpr qint64 n = qint64(std::size(T::StatusTexts));
        out = (code >= 0 && code < n) ? QString::fromLatin1(T::StatusTexts[code]) : QString();
    }
};

// The registry entry of the module T describes.
template <class T> ProtocolModuleOps ModuleEntry()
{
    using A = ModuleAdapter<T>;
    ProtocolModuleOps ops = PAOps::Defaults(T::Id);
    ops.Create = A::Create;
    ops.Feed = A::Feed;
    ops.BuildFwParam = A::FwParam;
    ops.StatusText = A::StatusText;
    if constexpr (detail::HasCustomize<T>::value)
        T::Customize(ops);
    return ops;
}

template <class T> void RegisterModule() { RegisterProtocolModule(ModuleEntry<T>()); }

} // namespace pa::modules::common

// The module's registerModule() (called by the build's module registration).
#define PA_MODULE_REGISTRATION(Traits) \
    void registerModule() { ::pa::modules::common::RegisterModule<Traits>(); }
