// Registration of the HID over I2C module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/hid_i2c/HidOverI2CModule.h"
#include "pa/modules/hid_i2c/ui/HIDOverI2CFilterWidget.h"
#include "pa/modules/hid_i2c/ui/cHIDOverI2CSetDlg.h"

namespace pa::modules::hid_i2c::ui {

PA_MODULE_WIDGETS(HidOverI2CTraits, cHIDOverI2CSetDlg, HIDOverI2CFilterWidget)

} // namespace pa::modules::hid_i2c::ui
