#pragma once
// The DP AUX settings panel: AUX and HPD channels (the HPD row with its
// check box), the protocol port, the data rate, the threshold, the report
// detail option and the DP / eDP version selector, written into the
// module's settings blob.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class cDP_AUXSetDlg; }

namespace pa::modules::dpaux {

class cDP_AUXParam;
class DpVerDlg;

class cDP_AUXSetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cDP_AUXSetDlg>
{
    Q_OBJECT
public:
    explicit cDP_AUXSetDlg(cDP_AUXParam *param, QWidget *parent = nullptr);
    DpVerDlg *versionSelector() const { return m_version; }

public slots:
    void SettingOK() override;
    void SettingDefault() override;

private:
    cDP_AUXParam *m_param;   // the module's, borrowed
    DpVerDlg *m_version;     // child
};

} // namespace pa::modules::dpaux
