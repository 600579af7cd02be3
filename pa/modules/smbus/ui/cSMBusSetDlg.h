#pragma once
// The SMBus settings panel: port or SCL/SDA channels, threshold, addressing
// mode, the PEC option and the clock-stretching checks. It edits the module's
// cSMBusParam in place: the clock-stretching sub-dialog and the immediate
// clears take effect before SettingOK.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui {
class cSMBusSetDlg;
} // namespace Ui

namespace pa::modules::smbus {

class cSMBusParam;

class cSMBusSetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cSMBusSetDlg>
{
    Q_OBJECT
public:
    explicit cSMBusSetDlg(cSMBusParam *param, QWidget *parent = nullptr);

public slots:
    void SettingOK() override;
    void SettingDefault() override;
    void on_ckClkStretching_clicked(bool checked);
    void on_bnClkStretching_clicked();

protected:
    // The panel of a bus of the SMBus family (PMBus): its version text and PEC box
    // text; its clock-stretching settings are those of the PMBus trigger.
    cSMBusSetDlg(cSMBusParam *param, const QString &info, const QString &pecText, QWidget *parent);

private:
    void clearStretchChecks();

    cSMBusParam *m_param;
    bool m_pmbus = false;
};

} // namespace pa::modules::smbus
