// Registration of the SPI module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/spi/SPIModule.h"
#include "pa/modules/spi/ui/SPIFilterWidget.h"
#include "pa/modules/spi/ui/cSPISetDlg.h"

namespace pa::modules::spi::ui {

PA_MODULE_WIDGETS(SPITraits, cSPISetDlg, SPIFilterWidget)

} // namespace pa::modules::spi::ui
