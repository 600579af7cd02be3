// The SENT trigger dialog registers itself for trigger type 44.

#include "la/trigger/protocols/sent/ui/SENT_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::sent::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigSENT, [](TRIG_RECORD* record, int channels, bool,
                                            QWidget* parent) -> VirtualClauseTrig_UI* {
        return new SENT_Trigger(record, channels, parent);
    });
}

} // namespace la::trigger::protocols::sent::ui
