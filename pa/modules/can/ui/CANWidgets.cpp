// Registration of the CAN module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/can/CANModule.h"
#include "pa/modules/can/ui/CANFilterWidget.h"
#include "pa/modules/can/ui/cCANSetDlg.h"

namespace pa::modules::can::ui {

PA_MODULE_WIDGETS(CANTraits, cCANSetDlg, CANFilterWidget)

} // namespace pa::modules::can::ui
