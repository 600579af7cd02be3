// Registration of the LTPI module's widgets with its registry entry: the
// settings dialog, and the filter panel of the table the page asks for.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "pa/modules/ltpi/ui/LTPIFilterWidget.h"
#include "pa/modules/ltpi/ui/LTPISetDlg.h"

namespace pa::modules::ltpi::ui {

namespace {

QWidget *filterWidget(PAModuleCtx *ctx, int table)
{
    if (!ctx)
        return nullptr;
    cProtocolFilter *f = (table == 1 && ctx->filter2) ? ctx->filter2 : ctx->filter;
    return f ? new LTPIFilterWidget(static_cast<cLTPIFilter *>(f)) : nullptr;
}

} // namespace

void registerModule()
{
    ProtocolWidgetOps ops;
    ops.CreateSetDialog = ::pa::framework::ui::NewSetDialog<LTPITraits, LTPISetDlg>;
    ops.CreateFilterWidget = filterWidget;
    RegisterProtocolWidgets(LTPITraits::Id, ops);
}

} // namespace pa::modules::ltpi::ui
