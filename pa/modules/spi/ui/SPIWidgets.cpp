// Registration of the SPI module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/spi/SPIModule.h"
#include "pa/modules/spi/ui/SPIFilterWidget.h"
#include "pa/modules/spi/ui/cSPISetDlg.h"
#include "widgets/cChannelWidget.h"

namespace pa::modules::spi::ui {

namespace {
QWidget *newSetDlg(PAModuleCtx *ctx)
{
    if (!ctx || !ctx->param)
        return nullptr;
    auto *dlg = new cSPISetDlg(static_cast<cSPIParam *>(ctx->param));
    dlg->channelPanel()->setDevice(ctx->deviceHandle);
    return dlg;
}

QWidget *newFilterWidget(PAModuleCtx *ctx, int table)
{
    if (!ctx || table != 0 || !ctx->filter)
        return nullptr;
    return new SPIFilterWidget(static_cast<cSPIFilter *>(ctx->filter));
}
} // namespace

void registerModule()
{
    ProtocolWidgetOps ops;
    ops.CreateSetDialog = newSetDlg;
    ops.CreateFilterWidget = newFilterWidget;
    RegisterProtocolWidgets(SPIProtocolId, ops);
}

} // namespace pa::modules::spi::ui
