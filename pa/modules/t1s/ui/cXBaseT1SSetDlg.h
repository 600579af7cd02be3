#pragma once
// The 10BASE-T1S settings panel: port or LA channel, threshold, the trigger
// conditions (errors, delimiters and PLCA events, a defined event), the
// preamble counts, the sample rate and the two reference points, written
// into the module's settings blob when the page confirms.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class cXBaseT1SSetDlg; }

namespace pa::modules::t1s {

class cXBaseT1SParam;

class cXBaseT1SSetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cXBaseT1SSetDlg>
{
    Q_OBJECT
public:
    explicit cXBaseT1SSetDlg(cXBaseT1SParam *param, QWidget *parent = nullptr);

public slots:
    void SettingOK() override;
    void SettingDefault() override;
    void on_gbAddrData_clicked(bool checked);
    // Opens "MII Trigger Settings" on the stored event; accepted, the event
    // and its defined flag are written at once and "Event Trigger" is checked.
    void on_btnEventTrig_clicked();
    void on_spPreambleMax_valueChanged(int maximum);

private:
    cXBaseT1SParam *m_param;   // the module's, borrowed
};

} // namespace pa::modules::t1s
