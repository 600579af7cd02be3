// The 10BASE-T1S trigger dialog registers itself for trigger type 48.

#include "la/trigger/protocols/t1s/ui/XBaseT1S_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::t1s::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrig10BaseT1S, [](TRIG_RECORD* record, int channels, bool portAvailable,
                                                 QWidget* parent) -> VirtualClauseTrig_UI* {
        auto* dlg = new XBaseT1S_Trigger(record, channels, parent);
        dlg->setPortAvailable(portAvailable);
        return dlg;
    });
}

} // namespace la::trigger::protocols::t1s::ui
