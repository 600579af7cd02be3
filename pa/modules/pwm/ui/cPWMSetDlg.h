#pragma once
// The PWM settings dialog: up to six signals "PWM #1" to "PWM #6", each with
// its pulse line and an optional direction line with its polarity, switched
// on one after another; the chart kind (duty, frequency or periods per
// second over time), the sample rate, an RS485 port line in place of the
// LA line of the first two signals, and the threshold. OK writes all of it
// into the module's settings blob.

#include "pa/framework/ui/cCommonSetDlg.h"

#include <array>

class KvSpinBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QButtonGroup;

namespace Ui { class cPWMSetDlg; }

namespace pa::modules::pwm {

class cPWMParam;

class cPWMSetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cPWMSetDlg>
{
    Q_OBJECT
public:
    explicit cPWMSetDlg(cPWMParam *param, QWidget *parent = nullptr);
    ~cPWMSetDlg() override;

    KvSpinBox *pulseBox(int row) const { return m_pulse.at(size_t(row)); }
    KvSpinBox *directionBox(int row) const { return m_dir.at(size_t(row)); }
    QGroupBox *rowBox(int row) const { return m_rows.at(size_t(row)); }
    QCheckBox *directionCheck(int row) const { return m_dirCheck.at(size_t(row)); }
    QComboBox *messageBox(int row) const { return m_message.at(size_t(row)); }

public slots:
    void SettingOK() override;
    void SettingDefault() override;
    void Update(cPWMParam *param);
    void on_m_GB_PWM1_clicked(bool checked) { rowClicked(0, checked); }
    void on_m_GB_PWM2_clicked(bool checked) { rowClicked(1, checked); }
    void on_m_GB_PWM3_clicked(bool checked) { rowClicked(2, checked); }
    void on_m_GB_PWM4_clicked(bool checked) { rowClicked(3, checked); }
    void on_m_GB_PWM5_clicked(bool checked) { rowClicked(4, checked); }
    void on_m_GB_PWM6_clicked(bool checked) { rowClicked(5, checked); }
    void on_m_CK_Dir1_clicked(bool checked) { directionClicked(0, checked); }
    void on_m_CK_Dir2_clicked(bool checked) { directionClicked(1, checked); }
    void on_m_CK_Dir3_clicked(bool checked) { directionClicked(2, checked); }
    void on_m_CK_Dir4_clicked(bool checked) { directionClicked(3, checked); }
    void on_m_CK_Dir5_clicked(bool checked) { directionClicked(4, checked); }
    void on_m_CK_Dir6_clicked(bool checked) { directionClicked(5, checked); }
    void on_m_CK_RS485_TX_clicked(bool checked);
    void on_m_CK_RS485_RX_clicked(bool checked);
    void on_cbPodSel_currentIndexChanged(int index);

private:
    void rowClicked(int row, bool checked);
    void directionClicked(int row, bool checked);

    cPWMParam *m_param;   // the module's, borrowed
    QButtonGroup *m_charts;
    std::array<KvSpinBox *, 6> m_pulse{}, m_dir{};
    std::array<QGroupBox *, 6> m_rows{};
    std::array<QCheckBox *, 6> m_dirCheck{};
    std::array<QComboBox *, 6> m_message{};
};

} // namespace pa::modules::pwm
