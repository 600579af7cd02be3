// The UART trigger dialog registers itself for trigger type 15.

#include "la/trigger/protocols/uart/ui/UART_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::uart::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigUART, [](TRIG_RECORD* record, int channels, bool portAvailable,
                                            QWidget* parent) -> VirtualClauseTrig_UI* {
        return new UART_Trigger(record, channels, portAvailable, parent);
    });
}

} // namespace la::trigger::protocols::uart::ui
