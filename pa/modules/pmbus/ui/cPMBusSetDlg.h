#pragma once
// The PMBus settings panel: the SMBus panel (port or SCL/SDA channels,
// threshold, addressing mode, PEC, clock-stretching checks) on the PMBus
// settings, whose blob has the same layout.

#include "pa/modules/smbus/ui/cSMBusSetDlg.h"

namespace pa::modules::pmbus {

class cPMBusParam;

class cPMBusSetDlg : public smbus::cSMBusSetDlg
{
    Q_OBJECT
public:
    explicit cPMBusSetDlg(cPMBusParam *param, QWidget *parent = nullptr);
};

} // namespace pa::modules::pmbus
