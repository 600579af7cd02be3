#pragma once
// The BiSS-C settings panel: the MA and SLO channels, the threshold and the
// serial data length, written into the module's settings blob.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class cBissCSetDlg; }

namespace pa::modules::bissc {

class cBissCParam;

class cBissCSetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cBissCSetDlg>
{
    Q_OBJECT
public:
    explicit cBissCSetDlg(cBissCParam *param, QWidget *parent = nullptr);

public slots:
    void SettingOK() override;
    void SettingDefault() override;

private:
    cBissCParam *m_param;   // the module's, borrowed
};

} // namespace pa::modules::bissc
