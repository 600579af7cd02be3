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

    // Besides the base's boxes: a serial data length that is not a whole
    // number from 0 to 255.
    QString invalidField() override;

public slots:
    void SettingOK() override;
    void SettingDefault() override;

private:
    static constexpr int kMaxLength = 255;
    QString lengthProblem() const;

    cBissCParam *m_param;   // the module's, borrowed
};

} // namespace pa::modules::bissc
