#include "pa/modules/hid_i2c/ui/cHIDOverI2CSetDlg.h"

#include "pa/modules/hid_i2c/HidOverI2CModule.h"

#include "ui_cHIDOverI2CSetDlg.h"

namespace pa::modules::hid_i2c {

namespace P = HidParamField;

cHIDOverI2CSetDlg::cHIDOverI2CSetDlg(cHIDOverI2CParam *param, QWidget *parent)
    : cI2CBusSetDlg(param->Blob(), nullptr, 0, parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    ShowBus({ui->m_ChannelGridLayout, ui->m_ThresGridLayout, ui->m_CB_AddrMode},
            QStringLiteral("HID Over I2C Ver. 1.0"), false, 3);
    WatchChildWidgets(this);
}

void cHIDOverI2CSetDlg::SettingOK()
{
    StoreBus(BoundChannel(0), BoundChannel(1));
    m_param->SetField(P::AddressMode, qBound(0, ui->m_CB_AddrMode->currentIndex(), 2));
    m_param->SetSampleRate(50000000);
    m_param->Validate();
}

void cHIDOverI2CSetDlg::SettingDefault() { DefaultBus(); }

} // namespace pa::modules::hid_i2c
