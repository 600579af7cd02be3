#pragma once
// The I3C settings panel: port or SCL/SDA channels, threshold, startup
// mode, the error and packet triggers and the custom static address list
// kept in "I3C_CustomStaticAddr.bin" (with "I3C_StatAddr.bin" beside it).
// It edits the module's cI3CParam in place: the packet trigger changes when
// its dialog is accepted, everything else at SettingOK.

#include "pa/framework/ui/cCommonSetDlg.h"

#include <QList>

class QCheckBox;
class QPushButton;

namespace Ui {
class I3CSetDlg;
}

namespace pa::modules::i3c {

class cI3CParam;

class I3CSetDlg : public cCommonSetDlg, public PAModuleForm<Ui::I3CSetDlg>
{
    Q_OBJECT
public:
    explicit I3CSetDlg(cI3CParam *param, QWidget *parent = nullptr);

    QList<int> CheckedStaticAddresses() const;
    const QList<QCheckBox *> &StaticAddressBoxes() const { return m_boxes; }
    QPushButton *packetButton() const;

public slots:
    void SettingOK() override;
    void SettingDefault() override;
    void on_CustDlgClickOK() override {}
    void on_bnI3Cpacket_clicked();
    void on_ckI3Cpacket_clicked(bool checked);

public:
    // The buttons are made in code after the form is set up, so these are
    // connected by hand; as slots, the form's name matching would look for
    // buttons of these names and warn.
    void on_btnSelectAllI2C_clicked();
    void on_btnClearAllI2C_clicked();

private:
    void BuildStaticAddressList();
    void LoadCustomStaticAddresses();
    void SaveCustomStaticAddresses();
    void SaveStaticAddressFile();
    void UpdatePacketButtonText();

    cI3CParam *m_param;
    QList<QCheckBox *> m_boxes;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_clearAll = nullptr;
};

// The packet button's text for a command value and mask ("CMD:A5", "CMD:AX", "CMD:Any").
QString I3cPacketButtonText(quint8 value, quint8 mask);

} // namespace pa::modules::i3c
