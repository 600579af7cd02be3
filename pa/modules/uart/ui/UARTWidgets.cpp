// Registration of the UART module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/uart/UARTModule.h"
#include "pa/modules/uart/ui/UARTFilterWidget.h"
#include "pa/modules/uart/ui/cUARTSetDlg.h"
#include "widgets/cChannelWidget.h"

namespace pa::modules::uart::ui {

namespace {
QWidget *newSetDlg(PAModuleCtx *ctx)
{
    if (!ctx || !ctx->param)
        return nullptr;
    auto *dlg = new cUARTSetDlg(static_cast<cUARTParam *>(ctx->param));
    dlg->channelPanel()->setDevice(ctx->deviceHandle);
    return dlg;
}

QWidget *newFilterWidget(PAModuleCtx *ctx, int table)
{
    if (!ctx || table != 0 || !ctx->filter)
        return nullptr;
    return new UARTFilterWidget(static_cast<cUARTFilter *>(ctx->filter));
}
} // namespace

void registerModule()
{
    ProtocolWidgetOps ops;
    ops.CreateSetDialog = newSetDlg;
    ops.CreateFilterWidget = newFilterWidget;
    RegisterProtocolWidgets(UARTProtocolId, ops);
}

} // namespace pa::modules::uart::ui
