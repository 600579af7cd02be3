#pragma once
// The PROFIBUS settings panel: the bus line (an LA channel or the
// instrument's RS-485 port), the baud rate, the start-bit polarity and the
// threshold, written into the module's settings blob.

#include "pa/framework/ui/cCommonSetDlg.h"

class QComboBox;

namespace Ui { class cProfiBusSetDlg; }

namespace pa::modules::profibus {

class cProfiBusParam;

class cProfiBusSetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cProfiBusSetDlg>
{
    Q_OBJECT
public:
    explicit cProfiBusSetDlg(cProfiBusParam *param, QWidget *parent = nullptr);

    QComboBox *polarityBox() const;

public slots:
    void SettingOK() override;
    void SettingDefault() override;
    void on_CustDlgClickOK() override {}

private:
    bool portOffered() const;

    cProfiBusParam *m_param;   // the module's, borrowed
};

} // namespace pa::modules::profibus
