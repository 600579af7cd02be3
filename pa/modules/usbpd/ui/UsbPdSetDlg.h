#pragma once
// The USB PD settings panel: the CC1 and CC2 channels, the data rate, the
// threshold and the user's custom VDM definition file ("USBPD_VDM.txt" in
// the data folder), shown here and opened in the desktop's editor.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui {
class cUSB_PDSetDlg;
}

namespace pa::modules::usbpd {

class cUSB_PDParam;

// Writes the built-in definition file into the data folder when no file is
// there (a file the user has is never replaced); true when a file exists after.
bool UsbPdEnsureVdmFile();
QString UsbPdVdmFilePath();

class cUSB_PDSetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cUSB_PDSetDlg>
{
    Q_OBJECT
public:
    explicit cUSB_PDSetDlg(cUSB_PDParam *param, QWidget *parent = nullptr);
    QString vdmText() const;
    bool vdmControlsEnabled() const;

public slots:
    void SettingOK() override;
    void SettingDefault() override;
    void on_CustDlgClickOK() override {}
    void on_m_ckVDM_clicked(bool checked);
    void on_m_bnEditCustom_clicked();
    void on_m_bnRefreshCustom_clicked();

private:
    void enableVdm(bool on);
    bool showFile();

    cUSB_PDParam *m_param;
};

} // namespace pa::modules::usbpd
