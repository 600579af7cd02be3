// Registration of the PMBus module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/pmbus/PMBusModule.h"
#include "pa/modules/pmbus/ui/PMBusFilterWidget.h"
#include "pa/modules/pmbus/ui/cPMBusSetDlg.h"

namespace pa::modules::pmbus::ui {

PA_MODULE_WIDGETS(PMBusTraits, cPMBusSetDlg, PMBusFilterWidget)

} // namespace pa::modules::pmbus::ui
