// Registration of the CAN module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/can/CANModule.h"
#include "pa/modules/can/ui/CANFilterWidget.h"
#include "pa/modules/can/ui/cCANSetDlg.h"
#include "widgets/cChannelWidget.h"

namespace pa::modules::can::ui {

namespace {
QWidget *newSetDlg(PAModuleCtx *ctx)
{
    if (!ctx || !ctx->param)
        return nullptr;
    auto *dlg = new cCANSetDlg(static_cast<cCANParam *>(ctx->param));
    dlg->channelPanel()->setDevice(ctx->deviceHandle);
    return dlg;
}

QWidget *newFilterWidget(PAModuleCtx *ctx, int table)
{
    if (!ctx || table != 0 || !ctx->filter)
        return nullptr;
    return new CANFilterWidget(static_cast<cCANFilter *>(ctx->filter));
}
} // namespace

void registerModule()
{
    ProtocolWidgetOps ops;
    ops.CreateSetDialog = newSetDlg;
    ops.CreateFilterWidget = newFilterWidget;
    RegisterProtocolWidgets(CANProtocolId, ops);
}

} // namespace pa::modules::can::ui
