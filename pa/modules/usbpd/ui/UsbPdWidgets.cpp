// Registration of the USB PD module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/usbpd/UsbPdModule.h"
#include "pa/modules/usbpd/ui/UsbPdFilterWidget.h"
#include "pa/modules/usbpd/ui/UsbPdSetDlg.h"

namespace pa::modules::usbpd::ui {

PA_MODULE_WIDGETS(UsbPdTraits, cUSB_PDSetDlg, cUSB_PDFilterWidget)

} // namespace pa::modules::usbpd::ui
