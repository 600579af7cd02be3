#pragma once
// The HID over I2C settings panel: port and SCL/SDA channels, threshold and
// addressing mode, written into the module's settings blob on OK.

#include "pa/modules/common/ui/cI2CBusSetDlg.h"

namespace Ui {
class cHIDOverI2CSetDlg;
} // namespace Ui

namespace pa::modules::hid_i2c {

class cHIDOverI2CParam;

class cHIDOverI2CSetDlg : public common::ui::cI2CBusSetDlg, public PAModuleForm<Ui::cHIDOverI2CSetDlg>
{
    Q_OBJECT
public:
    explicit cHIDOverI2CSetDlg(cHIDOverI2CParam *param, QWidget *parent = nullptr);

public slots:
    void SettingOK() override;
    void SettingDefault() override;

private:
    cHIDOverI2CParam *m_param;
};

} // namespace pa::modules::hid_i2c
