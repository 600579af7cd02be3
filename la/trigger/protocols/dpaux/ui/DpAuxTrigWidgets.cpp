// The DP AUX trigger dialog registers itself for trigger type 34.

#include "la/trigger/protocols/dpaux/ui/DP_AUX_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::dpaux::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigDPAUX, [](TRIG_RECORD* record, int channels, bool portAvailable,
                                             QWidget* parent) -> VirtualClauseTrig_UI* {
        auto* dlg = new DP_AUX_Trigger(record, 0, channels, parent);
        dlg->setPortAvailable(portAvailable);
        return dlg;
    });
}

} // namespace la::trigger::protocols::dpaux::ui
