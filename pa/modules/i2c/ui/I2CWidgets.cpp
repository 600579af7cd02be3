// Registration of the I2C module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/i2c/I2CModule.h"
#include "pa/modules/i2c/cI2CFilter.h"
#include "pa/modules/i2c/ui/I2CFilterWidget.h"
#include "pa/modules/i2c/ui/cI2CSetDlg.h"

namespace pa::modules::i2c::ui {

PA_MODULE_WIDGETS(I2CTraits, cI2CSetDlg, I2CFilterWidget)

} // namespace pa::modules::i2c::ui
