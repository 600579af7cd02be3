// The SMBus trigger dialog registers itself for trigger type 27.

#include "la/trigger/protocols/smbus/ui/SMBus_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::smbus::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigSMBus, [](TRIG_RECORD* record, int channels, bool portAvailable,
                                             QWidget* parent) -> VirtualClauseTrig_UI* {
        auto* dlg = new SMBus_Trigger(record, 0, channels, parent);
        dlg->setPortAvailable(portAvailable);
        return dlg;
    });
}

} // namespace la::trigger::protocols::smbus::ui
