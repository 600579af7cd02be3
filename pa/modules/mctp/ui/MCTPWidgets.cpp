// Registration of the MCTP modules' widgets with both registry entries.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/mctp/ui/MCTPFilterWidget.h"
#include "pa/modules/mctp/ui/MCTPSetDlg.h"
#include "widgets/cChannelWidget.h"

namespace pa::modules::mctp::ui {

namespace {

QWidget *newSetDialog(PAModuleCtx *ctx)
{
    if (!ctx || !ctx->param)
        return nullptr;
    auto *dlg = new MCTPSetDlg(static_cast<cMCTPParam *>(ctx->param));
    dlg->channelPanel()->setDevice(ctx->deviceHandle);
    return dlg;
}

// Table 1 is the message table (its message-type variant); any other the packet table.
QWidget *newFilterWidget(PAModuleCtx *ctx, int table)
{
    if (!ctx)
        return nullptr;
    auto *filter = static_cast<cMCTPFilter *>(table == 1 ? ctx->filter2 : ctx->filter);
    if (!filter)
        return nullptr;
    return new MCTPFilterWidget(filter, table == 1 ? 1 : 0);
}

} // namespace

void registerModule()
{
    ProtocolWidgetOps ops;
    ops.CreateSetDialog = newSetDialog;
    ops.CreateFilterWidget = newFilterWidget;
    RegisterProtocolWidgets(MctpOverI2cId, ops);
    RegisterProtocolWidgets(MctpOverI3cId, ops);
}

} // namespace pa::modules::mctp::ui
