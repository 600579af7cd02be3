// The I2C trigger dialog registers itself for trigger type 9.

#include "la/trigger/protocols/i2c/ui/I2C_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::i2c::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigI2C, [](TRIG_RECORD* record, int channels, bool portAvailable,
                                           QWidget* parent) -> VirtualClauseTrig_UI* {
        auto* dlg = new I2C_Trigger(record, 0, channels, parent);
        dlg->setPortAvailable(portAvailable);
        return dlg;
    });
}

} // namespace la::trigger::protocols::i2c::ui
