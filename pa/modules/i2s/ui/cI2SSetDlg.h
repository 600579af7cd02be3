#pragma once
// The I2S settings panel: the CLK, WS and Data channels, the data format,
// clock range, latch edge, word length and bit order, and the threshold,
// written into the module's settings blob.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class cI2SSetDlg; }

namespace pa::modules::i2s {

class cI2SParam;

class cI2SSetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cI2SSetDlg>
{
    Q_OBJECT
public:
    explicit cI2SSetDlg(cI2SParam *param, QWidget *parent = nullptr);

public slots:
    void SettingOK() override;
    void SettingDefault() override;

private:
    cI2SParam *m_param;   // the module's, borrowed
};

} // namespace pa::modules::i2s
