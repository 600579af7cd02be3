#pragma once
// The I2C settings panel: port and SCL/SDA channels, threshold, sample rate,
// addressing mode and the clock-stretching checks. It edits the module's
// cI2CParam in place: the clock-stretching sub-dialog and the immediate
// clears take effect before SettingOK.

#include "pa/modules/common/ui/cI2CBusSetDlg.h"

namespace Ui {
class cI2CSetDlg;
} // namespace Ui

namespace pa::modules::i2c {

class cI2CParam;

class cI2CSetDlg : public common::ui::cI2CBusSetDlg, public PAModuleForm<Ui::cI2CSetDlg>
{
    Q_OBJECT
public:
    explicit cI2CSetDlg(cI2CParam *param, QWidget *parent = nullptr);

    static const quint64 kRates[6];

public slots:
    void SettingOK() override;
    void SettingDefault() override;

private:
    cI2CParam *m_param;
};

} // namespace pa::modules::i2c
