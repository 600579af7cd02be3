#pragma once
// KvVISAMonitorDlg ("KvVISA Manager"): runs the remote-control server on TCP
// or through the RPC library instead of the local socket, and sends commands
// by hand through the server's own in-process client (templates from the
// command tree), showing every stored result. It works on the one server of
// the process (KvVISA::instance()); without one its actions do nothing.

#include <QDialog>
#include <QStringList>

class KvVISA;
class QItemSelection;
namespace Ui { class KvVISAMonitorDlg; }

class KvVISAMonitorDlg : public QDialog
{
    Q_OBJECT
public:
    explicit KvVISAMonitorDlg(QWidget *parent = nullptr);
    ~KvVISAMonitorDlg() override;

    // Host type 4 selects TCP, 8 the RPC library; the address is chosen when
    // it is among the machine's (else the first); the port is clamped to 5025..5050.
    void setHostConfig(quint32 hostType, const QString &address, quint16 port);
    void addCommands(const QStringList &commands);

    // What a template entry shows: "\d+" written as "x".
    static QString templateText(const char *keyword);

signals:
    void saveConfig(quint32 uiHostType, const QString &strIP, quint32 uiPort);
    void saveCommand(const QStringList &strCommandList);

public slots:
    void on_btnStartStop_clicked();
    void on_btnWrite_clicked();
    void on_btnRead_clicked();
    void on_btnQuery_clicked();
    void on_cbTemplate_currentIndexChanged(int index);
    void on_btnClearResult_clicked();
    void on_btnClearLog_clicked();
    void on_ScrollResultToBottom();
    void on_ScrollHistoryToBottom();
    void on_ResultSelectionChanged(const QModelIndex &current, const QModelIndex &previous);

private:
    void fillIpList();
    void attachResultView();
    void attachHistoryView();
    void buildTemplateList();
    void updateHostControls();
    void rememberCommand();
    void showStartError(const QString &detail);

    Ui::KvVISAMonitorDlg *ui;
    KvVISA *m_engine = nullptr;
    bool m_templatesFilled = false;
};
