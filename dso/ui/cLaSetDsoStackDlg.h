#pragma once
// "Stack External DSO Settings": the oscilloscope brand, its USB or TCP/IP
// connection, a connection test, the route dialog ("Advanced Settings"), and
// for the generic stack the channel count and sample format overrides. The
// generic route's test runs on a session worker of its own while the dialog
// keeps answering; the dedicated drivers are not part of this build, so that
// route's Connect answers "Can't find the DSO!!".

#include "dso/DsoStackSettings.h"

#include <QDialog>

namespace Ui {
class cLaSetDsoStackDlg;
}

class cLaSetDsoStackDlg : public QDialog
{
    Q_OBJECT

public:
    explicit cLaSetDsoStackDlg(const StackDsoSettings &settings, QWidget *parent = nullptr);
    ~cLaSetDsoStackDlg() override;

    StackDsoSettings settings() const { return m_settings; }
    bool routeSwitched() const { return m_routeSwitched; }
    bool settingsChanged() const { return m_settingsChanged; }

private slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_cbDSOBrand_currentIndexChanged(int index);
    void on_rdUSB_clicked();
    void on_rdEthernet_clicked();
    void on_bnDsoConnect_clicked();
    void on_ckSampleFormatManual_toggled(bool fChecked);
    void on_bnDsoStackRoute_clicked();

private:
    int selectedBrand() const;
    void applyBrand(int brand, bool fromBrandChange);
    void updateChannelSpin(int brand);
    void updateSampleFormat(int brand);
    void showProbedChannels(int n);
    void editOctet(int field, const QString &text);
    bool probeGenericStack();
    int octet(int field) const;

    Ui::cLaSetDsoStackDlg *ui;
    StackDsoSettings m_settings;
    bool m_routeSwitched = false;
    bool m_settingsChanged = false;
};
