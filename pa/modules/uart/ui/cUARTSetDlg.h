#pragma once
// The UART settings panel ("RS485 Settings"): channels, port and baud rate,
// character format, threshold and the line-wrap rules, written into the
// module's settings blob.

#include "pa/modules/common/ui/cSerialBusSetDlg.h"

#include <QString>

namespace Ui { class cUARTSetDlg; }

namespace pa::modules::uart {

class cUARTParam;

class cUARTSetDlg : public common::ui::cSerialBusSetDlg, public PAModuleForm<Ui::cUARTSetDlg>
{
    Q_OBJECT
public:
    explicit cUARTSetDlg(cUARTParam *param, QWidget *parent = nullptr);

    // A pattern text as the edits keep it: hexadecimal digits only, at most
    // `digits` of them, upper case.
    static QString PatternText(const QString &typed, int digits);

public slots:
    void SettingOK() override;
    void SettingDefault() override;

public:
    // The form's reactions, connected in the constructor.
    void on_horizontalSlider_valueChanged(int value);
    void on_lineEdit_Changed(const QString &qsTmp);
    void on_lineEdit_2_Changed(const QString &qsTmp);
    void on_checkBox_Checked(bool fChecked);
    void on_groupBox_2_Checked(bool fChecked);
    void on_m_cb_DBits_Index_Checked(int iIdx);

private:
    int digits() const;

    cUARTParam *m_param;   // the module's, borrowed
    qint32 m_pattern1 = 0, m_pattern2 = 0;
};

} // namespace pa::modules::uart
