// Registration of the MDIO module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/mdio/MDIOModule.h"
#include "pa/modules/mdio/ui/MDIOFilterWidget.h"
#include "pa/modules/mdio/ui/cMDIOSetDlg.h"

namespace pa::modules::mdio::ui {

PA_MODULE_WIDGETS(MDIOTraits, cMDIOSetDlg, MDIOFilterWidget)

} // namespace pa::modules::mdio::ui
