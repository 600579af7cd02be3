// The USB 1.1 trigger dialog registers itself for trigger type 16.

#include "la/trigger/protocols/usb11/ui/USB11_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::usb11::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigUSB11, [](TRIG_RECORD* record, int channels, bool,
                                             QWidget* parent) -> VirtualClauseTrig_UI* {
        return new USB11_Trigger(record, channels, parent);
    });
}

} // namespace la::trigger::protocols::usb11::ui
