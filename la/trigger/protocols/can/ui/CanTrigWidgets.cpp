// The CAN trigger dialog registers itself for trigger type 8.

#include "la/trigger/protocols/can/ui/CAN_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::can::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigCAN, [](TRIG_RECORD* record, int channels, bool portAvailable,
                                           QWidget* parent) -> VirtualClauseTrig_UI* {
        auto* dlg = new CAN_Trigger(record, channels, parent);
        dlg->setPortAvailable(portAvailable);
        return dlg;
    });
}

} // namespace la::trigger::protocols::can::ui
