// The LIN trigger dialog registers itself for trigger type 11.

#include "la/trigger/protocols/lin/ui/LIN_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::lin::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigLIN, [](TRIG_RECORD* record, int channels, bool,
                                           QWidget* parent) -> VirtualClauseTrig_UI* {
        return new LIN_Trigger(record, channels, parent);
    });
}

} // namespace la::trigger::protocols::lin::ui
