#pragma once
// The Modbus settings panel ("RS485 Settings"): channels, port and baud rate,
// framing, character format, RS-485 wiring and the two-wire time-out,
// written into the module's settings blob.

#include "pa/modules/common/ui/cSerialBusSetDlg.h"

namespace Ui { class cMODBUSSetDlg; }

namespace pa::modules::modbus {

class cMODBUSParam;

class cMODBUSSetDlg : public common::ui::cSerialBusSetDlg, public PAModuleForm<Ui::cMODBUSSetDlg>
{
    Q_OBJECT
public:
    explicit cMODBUSSetDlg(cMODBUSParam *param, QWidget *parent = nullptr);

    // Switches the time-out controls (on exactly with two-wire wiring).
    void EnableTimeoutControls(bool on);
    // The channel panel's reactions, connected in the constructor.
    void on_ExtPortSelect();
    void on_LAPortSelect();
    void on_SpinValueChanged();

public slots:
    void SettingOK() override;
    void SettingDefault() override;
    void on_cbInterface_currentIndexChanged(int index);
    void on_leTimeOut_textChanged(const QString &text);

private:
    cMODBUSParam *m_param;   // the module's, borrowed
};

} // namespace pa::modules::modbus
