// Registration of the SMBus module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/smbus/SMBusModule.h"
#include "pa/modules/smbus/ui/SMBusFilterWidget.h"
#include "pa/modules/smbus/ui/cSMBusSetDlg.h"

namespace pa::modules::smbus::ui {

PA_MODULE_WIDGETS(SMBusTraits, cSMBusSetDlg, SMBusFilterWidget)

} // namespace pa::modules::smbus::ui
