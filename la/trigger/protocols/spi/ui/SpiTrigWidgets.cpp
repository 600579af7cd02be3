// The SPI trigger dialog registers itself for trigger type 14.

#include "la/trigger/protocols/spi/ui/SPI_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

namespace la::trigger::protocols::spi::ui {

void registerModule()
{
    registerClauseTrigDialog(LaTrigSPI, [](TRIG_RECORD* record, int channels, bool,
                                           QWidget* parent) -> VirtualClauseTrig_UI* {
        return new SPI_Trigger(record, 0, channels, parent);
    });
}

} // namespace la::trigger::protocols::spi::ui
