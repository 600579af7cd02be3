// Registration of the I2C module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/i2c/I2CModule.h"
#include "pa/modules/i2c/cI2CFilter.h"
#include "pa/modules/i2c/ui/I2CFilterWidget.h"
#include "pa/modules/i2c/ui/cI2CSetDlg.h"
#include "widgets/cChannelWidget.h"

namespace pa::modules::i2c::ui {

namespace {
QWidget *newSetDlg(PAModuleCtx *ctx)
{
    if (!ctx || !ctx->param)
        return nullptr;
    auto *dlg = new cI2CSetDlg(static_cast<cI2CParam *>(ctx->param));
    dlg->channelPanel()->setDevice(ctx->deviceHandle);
    return dlg;
}

QWidget *newFilterWidget(PAModuleCtx *ctx, int table)
{
    if (!ctx || table != 0 || !ctx->filter)
        return nullptr;
    return new I2CFilterWidget(static_cast<cI2CFilter *>(ctx->filter));
}
} // namespace

void registerModule()
{
    ProtocolWidgetOps ops;
    ops.CreateSetDialog = newSetDlg;
    ops.CreateFilterWidget = newFilterWidget;
    RegisterProtocolWidgets(I2CProtocolId, ops);
}

} // namespace pa::modules::i2c::ui
