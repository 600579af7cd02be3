// Registration of the I3C module's widgets with its registry entry.

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/i3c/I3CModule.h"
#include "pa/modules/i3c/ui/I3CFilterWidget.h"
#include "pa/modules/i3c/ui/I3CSetDlg.h"

namespace pa::modules::i3c::ui {

PA_MODULE_WIDGETS(I3CTraits, I3CSetDlg, I3CFilterWidget)

} // namespace pa::modules::i3c::ui
