#pragma once
// The MDIO settings panel ("MDIO Settings"): the MDC and MDIO channels, the
// turnaround-error bypass, the sampling rate, the preamble length and the
// threshold, written into the module's settings blob.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class cMDIOSetDlg; }

namespace pa::modules::mdio {

class cMDIOParam;

class cMDIOSetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cMDIOSetDlg>
{
    Q_OBJECT
public:
    explicit cMDIOSetDlg(cMDIOParam *param, QWidget *parent = nullptr);

public slots:
    void SettingOK() override;
    void SettingDefault() override;

private:
    cMDIOParam *m_param;   // the module's, borrowed
};

} // namespace pa::modules::mdio
