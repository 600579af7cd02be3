// Registration of the MODBUS module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/modbus/MODBUSModule.h"
#include "pa/modules/modbus/ui/MODBUSFilterWidget.h"
#include "pa/modules/modbus/ui/cMODBUSSetDlg.h"
#include "widgets/cChannelWidget.h"

namespace pa::modules::modbus::ui {

namespace {
QWidget *newSetDlg(PAModuleCtx *ctx)
{
    if (!ctx || !ctx->param)
        return nullptr;
    auto *dlg = new cMODBUSSetDlg(static_cast<cMODBUSParam *>(ctx->param));
    dlg->channelPanel()->setDevice(ctx->deviceHandle);
    return dlg;
}

QWidget *newFilterWidget(PAModuleCtx *ctx, int table)
{
    if (!ctx || table != 0 || !ctx->filter)
        return nullptr;
    return new MODBUSFilterWidget(static_cast<cMODBUSFilter *>(ctx->filter));
}
} // namespace

void registerModule()
{
    ProtocolWidgetOps ops;
    ops.CreateSetDialog = newSetDlg;
    ops.CreateFilterWidget = newFilterWidget;
    RegisterProtocolWidgets(MODBUSProtocolId, ops);
}

} // namespace pa::modules::modbus::ui
