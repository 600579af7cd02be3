// The I2S trigger dialog registers itself for trigger type 10 (a trigger
// without a program: la/trigger/ui/VirtualSimpleTrig_UI.h).

#include "la/trigger/protocols/i2s/ui/I2S_Trigger.h"

namespace la::trigger::protocols::i2s::ui {

void registerModule()
{
    registerSimpleTrigDialog(LaTrigI2S, [](TRIG_RECORD* record, int channels, QWidget* parent) -> VirtualSimpleTrig_UI* {
        return new I2S_Trigger(record, 0, channels, parent);
    });
}

} // namespace la::trigger::protocols::i2s::ui
