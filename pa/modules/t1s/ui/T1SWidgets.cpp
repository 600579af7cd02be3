// Registration of the 10BASE-T1S module's setting dialog with its registry
// entry (the module has no filter widget).

#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/modules/t1s/T1SModule.h"
#include "pa/modules/t1s/ui/cXBaseT1SSetDlg.h"

namespace pa::modules::t1s::ui {

void registerModule()
{
    ProtocolWidgetOps ops;
    ops.CreateSetDialog = ::pa::framework::ui::NewSetDialog<XBaseT1STraits, cXBaseT1SSetDlg>;
    RegisterProtocolWidgets(XBaseT1STraits::Id, ops);
}

} // namespace pa::modules::t1s::ui
