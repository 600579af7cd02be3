// Registration of the MODBUS module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/modbus/MODBUSModule.h"
#include "pa/modules/modbus/ui/MODBUSFilterWidget.h"
#include "pa/modules/modbus/ui/cMODBUSSetDlg.h"

namespace pa::modules::modbus::ui {

PA_MODULE_WIDGETS(MODBUSTraits, cMODBUSSetDlg, MODBUSFilterWidget)

} // namespace pa::modules::modbus::ui
