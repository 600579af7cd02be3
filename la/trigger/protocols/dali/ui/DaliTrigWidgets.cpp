// The DALI trigger dialog registers itself for trigger type 31.

#include "la/trigger/protocols/dali/ui/DALI_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::dali::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigDALI, [](TRIG_RECORD* record, int channels, bool,
                                            QWidget* parent) -> VirtualClauseTrig_UI* {
        return new DALI_Trigger(record, channels, parent);
    });
}

} // namespace la::trigger::protocols::dali::ui
