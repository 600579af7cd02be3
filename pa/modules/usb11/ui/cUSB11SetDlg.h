#pragma once
// The USB 1.1 settings panel: the LA channels of D+ and D-, the data rate
// (full or low speed) and the logic threshold, written into the module's
// settings blob.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class cUSB11SetDlg; }

namespace pa::modules::usb11 {

class cUSB11Param;

class cUSB11SetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cUSB11SetDlg>
{
    Q_OBJECT
public:
    explicit cUSB11SetDlg(cUSB11Param *param, QWidget *parent = nullptr);

public slots:
    void SettingOK() override;
    void SettingDefault() override;

private:
    cUSB11Param *m_param;   // the module's, borrowed
};

} // namespace pa::modules::usb11
