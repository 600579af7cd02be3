// Registration of the DP AUX module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/dpaux/DPAUXModule.h"
#include "pa/modules/dpaux/ui/DP_AUXFilterWidget.h"
#include "pa/modules/dpaux/ui/cDP_AUXSetDlg.h"

namespace pa::modules::dpaux::ui {

PA_MODULE_WIDGETS(DPAUXTraits, cDP_AUXSetDlg, DP_AUXFilterWidget)

} // namespace pa::modules::dpaux::ui
