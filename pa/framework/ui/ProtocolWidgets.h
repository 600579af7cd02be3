#pragma once
// How a module's widget folder (pa/modules/<name>/ui) adds its setting
// dialog, filter widget and runtime widget to the module's registry entry.
// Its registerModule() runs after every engine module registered
// (registerAllModuleWidgets, core/base/ModuleRegistry.h) and calls this.

#include "pa/framework/ProtocolRegistry.h"
#include "widgets/cChannelWidget.h"

struct ProtocolWidgetOps {
    QWidget *(*CreateSetDialog)(PAModuleCtx *ctx) = nullptr;
    QWidget *(*CreateFilterWidget)(PAModuleCtx *ctx, int table) = nullptr;
    QObject *(*RuntimeWidget)(PAModuleCtx *ctx, QWidget *page, int mode) = nullptr;
};

// Sets the given (non-null) operations in the entry of `protocolId`; false
// when no engine module registered that id.
bool RegisterProtocolWidgets(qint32 protocolId, const ProtocolWidgetOps &ops);

// ---- the widgets of a module described by its traits -------------------------------
// A module's widget folder names its setting dialog (made from the module's
// settings object, a cCommonSetDlg with a channel panel) and its filter widget
// (made from the module's filter object, for the main table):
//   PA_MODULE_WIDGETS(Traits, SetDlg, FilterWidget)
// defines the folder's registerModule().

namespace pa::framework::ui {

template <class Traits, class SetDlg> QWidget *NewSetDialog(PAModuleCtx *ctx)
{
    if (!ctx || !ctx->param)
        return nullptr;
    auto *dlg = new SetDlg(static_cast<typename Traits::Param *>(ctx->param));
    dlg->channelPanel()->setDevice(ctx->deviceHandle);
    return dlg;
}

template <class Traits, class FilterWidget> QWidget *NewFilterWidget(PAModuleCtx *ctx, int table)
{
    if (!ctx || table != 0 || !ctx->filter)
        return nullptr;
    return new FilterWidget(static_cast<typename Traits::Filter *>(ctx->filter));
}

template <class Traits, class SetDlg, class FilterWidget> bool RegisterWidgets()
{
    ProtocolWidgetOps ops;
    ops.CreateSetDialog = NewSetDialog<Traits, SetDlg>;
    ops.CreateFilterWidget = NewFilterWidget<Traits, FilterWidget>;
    return RegisterProtocolWidgets(Traits::Id, ops);
}

} // namespace pa::framework::ui

#define PA_MODULE_WIDGETS(Traits, SetDlg, FilterWidget)                                                             \
    void registerModule() { ::pa::framework::ui::RegisterWidgets<Traits, SetDlg, FilterWidget>(); }
