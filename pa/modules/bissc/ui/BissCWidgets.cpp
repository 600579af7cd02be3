// Registration of the BiSS-C module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/bissc/BissCModule.h"
#include "pa/modules/bissc/ui/BissCFilterWidget.h"
#include "pa/modules/bissc/ui/cBissCSetDlg.h"

namespace pa::modules::bissc::ui {

PA_MODULE_WIDGETS(BissCTraits, cBissCSetDlg, BissCFilterWidget)

} // namespace pa::modules::bissc::ui
