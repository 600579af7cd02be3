// Registration of the I2S module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/i2s/I2SModule.h"
#include "pa/modules/i2s/ui/I2SFilterWidget.h"
#include "pa/modules/i2s/ui/cI2SSetDlg.h"

namespace pa::modules::i2s::ui {

PA_MODULE_WIDGETS(I2STraits, cI2SSetDlg, I2SFilterWidget)

} // namespace pa::modules::i2s::ui
