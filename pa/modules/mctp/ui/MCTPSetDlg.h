#pragma once
// The MCTP settings panel (both MCTP modules): port or SCL/SDA channels,
// threshold, the SPDM start-up sizes and, through "Address Configuration",
// the MCTP endpoint and static I2C addresses the decoder classifies
// transfers by. It edits the module's cMCTPParam in place: the address
// bitmaps when the address dialog is accepted, everything else at SettingOK.
// Behind controls the page keeps hidden it also carries the OEM field editor
// ("mctp_oem.txt") and the MCTP packet trigger (the one-event I3C trigger
// dialog on the settings' packet-trigger record).

#include "pa/framework/ui/cCommonSetDlg.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace Ui {
class MCTPSetDlg;
}

namespace pa::modules::mctp {

class cMCTPParam;

// The packet-trigger button's text for a command value and its compare mask:
// "CMD:Any" for mask 0, else the bit pattern as value text ("CMD:A5h",
// "CMD:AXh", "CMD:XX0101XXb").
QString MctpPacketTriggerText(quint8 value, quint8 mask);

// Fills the settings' address bitmaps from "mctp_address.txt" (the transports stay).
void ImportMctpAddressFile(cMCTPParam &param);

// The "Address Configuration" dialog: one row per configured address with
// its type ("Static I2C", "MCTP (I3C)", "MCTP (I2C)").
class MCTPAddressDlg : public QDialog
{
    Q_OBJECT
public:
    explicit MCTPAddressDlg(cMCTPParam *param, QWidget *parent = nullptr);
    QTableWidget *table() const { return m_table; }
    QLabel *status() const { return m_status; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *okButton() const { return m_ok; }
    void addRow(int address, int type);
    // The rows into the settings (and "mctp_address.txt"), as OK does.
    void store();

public slots:
    void onAdd();
    void onRemove();

private:
    void fill();
    void updateStatus();
    QSpinBox *addressBox(int row) const;
    QComboBox *typeBox(int row) const;

    cMCTPParam *m_param;
    QTableWidget *m_table;
    QLabel *m_status;
    QPushButton *m_add, *m_remove, *m_ok, *m_cancel;
};

class MCTPSetDlg : public cCommonSetDlg, public PAModuleForm<Ui::MCTPSetDlg>
{
    Q_OBJECT
public:
    explicit MCTPSetDlg(cMCTPParam *param, QWidget *parent = nullptr);

    QPushButton *addressButton() const { return m_addressButton; }
    QPushButton *oemButton() const { return m_oemButton; }
    QLabel *addressSummary() const { return m_addressSummary; }
    QCheckBox *packetCheck() const;
    QPushButton *packetButton() const;
    QLineEdit *spdmEdit(int i) const { return (i >= 0 && i < 4) ? m_spdm[i] : nullptr; }

    // The OEM field table: filled from "mctp_oem.txt" (the default file is
    // written first when there is none), one row of widgets per entry, and
    // written back as a whole.
    void LoadOemTable(QTableWidget *table);
    void AddOemRow(QTableWidget *table, const QString &type, const QString &sel, const QString &name, qint64 byte,
                   qint64 bit, qint64 width, bool bigEndian);
    void SaveOemTable(QTableWidget *table);
    void UpdatePacketTriggerText();
    void UpdateAddressSummary();

public slots:
    void SettingOK() override;
    void SettingDefault() override;
    void on_CustDlgClickOK() override {}
    void AddDefaultOemRow();
    void on_ckI3Cpacket_clicked(bool checked);
    void on_bnI3Cpacket_clicked();

public:
    // The buttons are made in code after the form is set up, so these are
    // connected by hand; as slots, the form's name matching would look for
    // buttons of these names and warn.
    void on_btnMctpAddrDlg_clicked();
    void on_btnMctpOemDlg_clicked();

private:
    void BuildDecodeAddressGroup();
    void BuildSpdmGroup();
    void StoreSpdmValues();

    cMCTPParam *m_param;
    QPushButton *m_addressButton = nullptr;
    QPushButton *m_oemButton = nullptr;
    QLabel *m_addressSummary = nullptr;
    // The OEM dialog's table while that dialog is open.
    QTableWidget *m_oemTable = nullptr;
    QLineEdit *m_spdm[4] = {nullptr, nullptr, nullptr, nullptr};
};

} // namespace pa::modules::mctp
