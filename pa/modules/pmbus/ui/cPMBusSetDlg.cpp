/*
 * Opens the SMBus settings panel on PMBus settings, passing the base class two PMBus texts.
 */
#include "pa/modules/pmbus/ui/cPMBusSetDlg.h"

#include "pa/modules/pmbus/PMBusModule.h"

namespace pa::modules::pmbus {

cPMBusSetDlg::cPMBusSetDlg(cPMBusParam *param, QWidget *parent)
    : cSMBusSetDlg(param, QStringLiteral("PMBus Rev. 1.3.1"), QStringLiteral("PMBus PEC"), parent)
{
}

} // namespace pa::modules::pmbus
