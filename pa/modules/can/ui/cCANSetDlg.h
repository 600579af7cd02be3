#pragma once
// The CAN settings panel: port or LA channel, threshold, arbitration bit
// rate, CAN FD with its CRC kind and data-phase rate, sample point, written
// into the module's settings blob (the sample rate follows the rates).

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class cCANSetDlg; }

namespace pa::modules::can {

class cCANParam;

class cCANSetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cCANSetDlg>
{
    Q_OBJECT
public:
    explicit cCANSetDlg(cCANParam *param, QWidget *parent = nullptr);

public slots:
    void SettingOK() override;
    void SettingDefault() override;
    // Writes the controls into `param`'s blob.
    void Update(cCANParam *param);
    void on_m_cbCANFD_clicked(bool checked);
    void on_m_sdSamplePoint_sliderMoved(int position);

private:
    cCANParam *m_param;   // the module's, borrowed
};

} // namespace pa::modules::can
