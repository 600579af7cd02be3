// The BiSS-C trigger dialog registers itself for trigger type 45.

#include "la/trigger/protocols/bissc/ui/BissC_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::bissc::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigBissC, [](TRIG_RECORD* record, int channels, bool,
                                             QWidget* parent) -> VirtualClauseTrig_UI* {
        return new BissC_Trigger(record, channels, parent);
    });
}

} // namespace la::trigger::protocols::bissc::ui
