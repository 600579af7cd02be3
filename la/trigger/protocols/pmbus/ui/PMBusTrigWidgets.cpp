// The PMBus trigger dialog registers itself for trigger type 28.

#include "la/trigger/protocols/pmbus/ui/PMBus_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::pmbus::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigPMBus, [](TRIG_RECORD* record, int channels, bool portAvailable,
                                             QWidget* parent) -> VirtualClauseTrig_UI* {
        auto* dlg = new PMBus_Trigger(record, 0, channels, parent);
        dlg->setPortAvailable(portAvailable);
        return dlg;
    });
}

} // namespace la::trigger::protocols::pmbus::ui
