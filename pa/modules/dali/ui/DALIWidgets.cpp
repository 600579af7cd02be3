// Registration of the DALI module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/dali/DALIModule.h"
#include "pa/modules/dali/ui/DALIFilterWidget.h"
#include "pa/modules/dali/ui/cDALISetDlg.h"

namespace pa::modules::dali::ui {

PA_MODULE_WIDGETS(DALITraits, cDALISetDlg, DALIFilterWidget)

} // namespace pa::modules::dali::ui
