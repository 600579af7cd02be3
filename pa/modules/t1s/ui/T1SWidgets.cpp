// Registration of the 10BASE-T1S module's setting dialog and filter widget
// with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/t1s/T1SModule.h"
#include "pa/modules/t1s/ui/XBaseT1SFilterWidget.h"
#include "pa/modules/t1s/ui/cXBaseT1SSetDlg.h"

namespace pa::modules::t1s::ui {

PA_MODULE_WIDGETS(XBaseT1STraits, cXBaseT1SSetDlg, XBaseT1SFilterWidget)

} // namespace pa::modules::t1s::ui
