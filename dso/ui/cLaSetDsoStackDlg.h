#pragma once
// "Stack External DSO Settings": the oscilloscope brand, its USB or TCP/IP
// connection, a connection test, the route dialog ("Advanced Settings"), and
// for the generic stack the channel count and sample format overrides.
// Connect runs on a session worker of its own while the dialog keeps
// answering. The generic route's test closes its connection again; the
// dedicated route's Connect leaves the brand driver's connection standing
// (currentStackDso) for the capture controller to take over, and shows the
// connect report when the driver could not open an instrument.

#include "dso/DsoSessionRunner.h"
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
    // What the user has chosen so far (brand, connection, address), taken
    // over by the dialog that opens again after a route switch: the switch
    // changes the route, not the oscilloscope.
    StackDsoSettings choice() const;
    void resumeChoice(const StackDsoSettings &choice);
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
    // The line under the connection status: what a capture will show with
    // the brand chosen (none for "Emulation", none before a Connect).
    void updateStackHint(int brand);
    void editOctet(int field, const QString &text);
    bool probeGenericStack();
    bool connectDso();
    DsoStackV2::DsoConnectParams connectParams(int brand) const;
    // Runs a connect on a worker of its own, the dialog kept answering; the
    // worker's state after it, the device released (standing) or closed.
    DsoStackV2::DsoSessionSnapshot runConnect(const DsoStackV2::DsoConnectParams &p, bool keepStanding);
    int octet(int field) const;
    // A failure box's text, with the way to a simulated oscilloscope of the
    // brand when no instrument answered.
    QString withSimulatorHint(const QString &message, int brand, bool notFound) const;

    Ui::cLaSetDsoStackDlg *ui;
    StackDsoSettings m_settings;
    bool m_routeSwitched = false;
    bool m_settingsChanged = false;
    // The brand whose oscilloscope answered a Connect (or stood connected
    // when the dialog opened); -1 for none.
    int m_connectedBrand = -1;
};
