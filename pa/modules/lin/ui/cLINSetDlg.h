#pragma once
// The LIN settings panel ("LIN Settings"): the LIN channel and baud rate,
// polarity, checksum model, LIN version and threshold, written into the
// module's settings blob.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class cLINSetDlg; }

namespace pa::modules::lin {

class cLINParam;

class cLINSetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cLINSetDlg>
{
    Q_OBJECT
public:
    explicit cLINSetDlg(cLINParam *param, QWidget *parent = nullptr);

public slots:
    void SettingOK() override;
    void SettingDefault() override;

private:
    cLINParam *m_param;   // the module's, borrowed
};

} // namespace pa::modules::lin
