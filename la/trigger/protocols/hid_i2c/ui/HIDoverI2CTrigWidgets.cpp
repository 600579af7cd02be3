// The HID over I2C trigger dialog registers itself for trigger type 29.

#include "la/trigger/protocols/hid_i2c/ui/HIDoverI2C_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::hid_i2c::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigHIDoverI2C, [](TRIG_RECORD* record, int channels, bool portAvailable,
                                                  QWidget* parent) -> VirtualClauseTrig_UI* {
        auto* dlg = new HIDoverI2C_Trigger(record, 0, channels, parent);
        dlg->setPortAvailable(portAvailable);
        return dlg;
    });
}

} // namespace la::trigger::protocols::hid_i2c::ui
