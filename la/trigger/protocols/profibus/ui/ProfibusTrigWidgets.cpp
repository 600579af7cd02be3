// The PROFIBUS trigger dialog registers itself for trigger type 13.

#include "la/trigger/protocols/profibus/ui/ProfiBus_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::profibus::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigPROFIBUS, [](TRIG_RECORD* record, int channels, bool portAvailable,
                                                QWidget* parent) -> VirtualClauseTrig_UI* {
        return new ProfiBus_Trigger(record, 0, channels, portAvailable, parent);
    });
}

} // namespace la::trigger::protocols::profibus::ui
