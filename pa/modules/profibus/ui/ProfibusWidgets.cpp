// Registration of the PROFIBUS module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/profibus/ProfibusModule.h"
#include "pa/modules/profibus/ui/ProfiBusFilterWidget.h"
#include "pa/modules/profibus/ui/cProfiBusSetDlg.h"

namespace pa::modules::profibus::ui {

PA_MODULE_WIDGETS(ProfiBusTraits, cProfiBusSetDlg, ProfiBusFilterWidget)

} // namespace pa::modules::profibus::ui
