// Registration of the LIN module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/lin/LINModule.h"
#include "pa/modules/lin/ui/LINFilterWidget.h"
#include "pa/modules/lin/ui/cLINSetDlg.h"

namespace pa::modules::lin::ui {

PA_MODULE_WIDGETS(LINTraits, cLINSetDlg, LINFilterWidget)

} // namespace pa::modules::lin::ui
