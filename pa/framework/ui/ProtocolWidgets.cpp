#include "pa/framework/ui/ProtocolWidgets.h"

bool RegisterProtocolWidgets(qint32 protocolId, const ProtocolWidgetOps &widgets)
{
    const int index = FindProtocolIndex(protocolId);
    if (index < 0 || !ProtocolRegistered(protocolId))
        return false;
    ProtocolModuleOps ops = ProtocolRegistry[index];
    if (widgets.CreateSetDialog)
        ops.CreateSetDialog = widgets.CreateSetDialog;
    if (widgets.CreateFilterWidget)
        ops.CreateFilterWidget = widgets.CreateFilterWidget;
    if (widgets.RuntimeWidget)
        ops.RuntimeWidget = widgets.RuntimeWidget;
    return RegisterProtocolModule(ops);
}
