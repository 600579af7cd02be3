// The Modbus trigger dialog registers itself for trigger type 33.

#include "la/trigger/protocols/modbus/ui/ModBus_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::modbus::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigModbus, [](TRIG_RECORD* record, int channels, bool portAvailable,
                                              QWidget* parent) -> VirtualClauseTrig_UI* {
        return new ModBus_Trigger(record, channels, portAvailable, parent);
    });
}

} // namespace la::trigger::protocols::modbus::ui
