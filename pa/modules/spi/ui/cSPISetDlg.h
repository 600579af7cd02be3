#pragma once
// The SPI settings panel: the four channels, clock edge, data bits, bit
// order, chip-select polarity, sample rate, word wrap and threshold, written
// into the module's settings blob. The idle-time controls exist but are hidden.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class cSPISetDlg; }

namespace pa::modules::spi {

class cSPIParam;

// The idle-time unit texts: "us", "ns".
extern const char *const SpiIdleUnits[2];

class cSPISetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cSPISetDlg>
{
    Q_OBJECT
public:
    explicit cSPISetDlg(cSPIParam *param, QWidget *parent = nullptr);

    // The slider position of an idle time in ns, and its unit (1 "ns" up to 1000 ns, else 0 "us").
    static int GetIdleValue(int iValue);
    static int GetIdleUnit(int iValue);
    // The idle time the controls show, in ns.
    int IdleValue() const;

public slots:
    void SettingOK() override;
    void SettingDefault() override;
    void on_m_btnIdleUnit_clicked();
    void on_m_SL_Idle_valueChanged(int value);

private:
    cSPIParam *m_param;   // the module's, borrowed
};

} // namespace pa::modules::spi
