// Registration of the USB 1.1 module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/usb11/USB11Module.h"
#include "pa/modules/usb11/ui/USB11FilterWidget.h"
#include "pa/modules/usb11/ui/cUSB11SetDlg.h"

namespace pa::modules::usb11::ui {

PA_MODULE_WIDGETS(USB11Traits, cUSB11SetDlg, USB11FilterWidget)

} // namespace pa::modules::usb11::ui
