// The USB PD trigger dialog registers itself for trigger type 25.

#include "la/trigger/protocols/usbpd/ui/USBPD_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::usbpd::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigUSBPD, [](TRIG_RECORD *record, int channels, bool,
                                             QWidget *parent) -> VirtualClauseTrig_UI * {
        return new USBPD_Trigger(record, channels, parent);
    });
}

} // namespace la::trigger::protocols::usbpd::ui
