#pragma once
// The SMBus settings panel: port or SCL/SDA channels, threshold, addressing
// mode, the PEC option and the clock-stretching checks. It edits the module's
// cSMBusParam in place: the clock-stretching sub-dialog and the immediate
// clears take effect before SettingOK.

#include "pa/modules/common/ui/cI2CBusSetDlg.h"

namespace Ui {
class cSMBusSetDlg;
} // namespace Ui

namespace pa::modules::smbus {

class cSMBusParam;

class cSMBusSetDlg : public common::ui::cI2CBusSetDlg, public PAModuleForm<Ui::cSMBusSetDlg>
{
    Q_OBJECT
public:
    explicit cSMBusSetDlg(cSMBusParam *param, QWidget *parent = nullptr);

public slots:
    void SettingOK() override;
    void SettingDefault() override;

protected:
    // The panel of a bus of the SMBus family (PMBus): its version text and PEC box
    // text; its clock-stretching settings are those of the PMBus trigger.
    cSMBusSetDlg(cSMBusParam *param, const QString &info, const QString &pecText, QWidget *parent);

private:
    cSMBusParam *m_param;
};

} // namespace pa::modules::smbus
