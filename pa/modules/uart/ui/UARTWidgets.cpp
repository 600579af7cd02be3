// Registration of the UART module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/uart/UARTModule.h"
#include "pa/modules/uart/ui/UARTFilterWidget.h"
#include "pa/modules/uart/ui/cUARTSetDlg.h"

namespace pa::modules::uart::ui {

PA_MODULE_WIDGETS(UARTTraits, cUARTSetDlg, UARTFilterWidget)

} // namespace pa::modules::uart::ui
