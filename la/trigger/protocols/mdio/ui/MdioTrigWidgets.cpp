// The MDIO trigger dialog registers itself for trigger type 12.

#include "la/trigger/protocols/mdio/ui/MDIO_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::mdio::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigMDIO, [](TRIG_RECORD* record, int channels, bool,
                                            QWidget* parent) -> VirtualClauseTrig_UI* {
        return new MDIO_Trigger(record, channels, parent);
    });
}

} // namespace la::trigger::protocols::mdio::ui
