// The main window's remote-control monitor settings, its tray icon, the help
// page of the exerciser library, the protocol-analyzer about box and the
// save-as job body.

#include "app/WYNMainWindow.h"

#include "app/MonitorSettings.h"
#include "app/WynPageOps.h"
#include "la/trigger/ui/AdvTrigSetting.h"
#include "platform/Desktop.h"
#include "widgets/AboutDlg.h"
#include "widgets/kVMessageBox.h"

#include <QAction>
#include <QDialog>
#include <QSystemTrayIcon>

#include <memory>

namespace {

WYNMainWindow::VisaMonitorFactory &visaMonitorFactory()
{
    static WYNMainWindow::VisaMonitorFactory factory;
    return factory;
}

WYNMainWindow::AboutDialogFactory &paAboutFactory()
{
    static WYNMainWindow::AboutDialogFactory factory;
    return factory;
}

} // namespace

void WYNMainWindow::setVisaMonitorFactory(VisaMonitorFactory factory)
{
    visaMonitorFactory() = std::move(factory);
}

void WYNMainWindow::setPAAboutFactory(AboutDialogFactory factory)
{
    paAboutFactory() = std::move(factory);
}

QWidget *WYNMainWindow::visaMonitor() const
{
    return m_visaMonitor;
}

void WYNMainWindow::onVISAMonitorClicked()
{
    if (m_visaMonitor) {
        m_visaMonitor->raise();
        m_visaMonitor->activateWindow();
        return;
    }
    if (!visaMonitorFactory())
        return;
    const VisaMonitorWindow monitor = visaMonitorFactory()(this);
    if (!monitor.window)
        return;
    m_visaMonitor = monitor.window;
    m_visaMonitor->setWindowTitle(tr("KvVISA Manager"));
    quint32 hostType = 0;
    QString address;
    quint16 port = 0;
    if (MonitorSettings::loadVisaServerConfig(hostType, address, port) && monitor.setHostConfig)
        monitor.setHostConfig(hostType, address, port);
    const QStringList commands = MonitorSettings::loadVisaCommandList();
    if (!commands.isEmpty() && monitor.addCommands)
        monitor.addCommands(commands);
    // The window's own signals, whatever class the remote control made it of.
    connect(m_visaMonitor, SIGNAL(saveCommand(QStringList)), this, SLOT(on_VISAMonitorSaveCommand(QStringList)));
    connect(m_visaMonitor, SIGNAL(saveConfig(quint32, QString, quint32)), this,
            SLOT(on_VISAMonitorSaveConfig(quint32, QString, quint32)));
    m_visaMonitor->show();
}

void WYNMainWindow::on_VISAMonitorSaveCommand(const QStringList &strCommands)
{
    MonitorSettings::saveVisaCommandList(strCommands);
}

void WYNMainWindow::on_VISAMonitorSaveConfig(quint32 uiHostType, const QString &strIP, quint32 uiPort)
{
    MonitorSettings::saveVisaServerConfig(uiHostType, strIP, uiPort);
}

void WYNMainWindow::setTrayIcon(QSystemTrayIcon *icon)
{
    if (m_trayIcon && m_trayIcon != icon)
        delete m_trayIcon;
    m_trayIcon = icon;
}

QSystemTrayIcon *WYNMainWindow::trayIcon() const
{
    return m_trayIcon;
}

void WYNMainWindow::onSysTrayIconMenuTrigger(QAction *)
{
    // Called from the icon's own menu: the icon goes once that call is over.
    if (m_trayIcon) {
        m_trayIcon->hide();
        m_trayIcon->deleteLater();
        m_trayIcon = nullptr;
    }
    show();
}

QUrl WYNMainWindow::exerciserLibraryUrl()
{
    return QUrl(QStringLiteral("https://www.tavik.com/support/exerciser-library/"));
}

void WYNMainWindow::onHelpMenuJXLIB()
{
    openHelpUrl(exerciserLibraryUrl());
}

void WYNMainWindow::onHelpMenuAbout()
{
    int answer = 0;
    if (KvBoxResponder::answer(tr("About "), KvAbout::productName(), {tr("Close")}, 0, answer))
        return;
    KvAbout::setHiddenSettingsOpener([](QWidget *owner) {
        AdvTrigSetting settings(owner);
        settings.exec();
    });
    auto about = std::make_unique<KvAbout>(this);
    about->exec();
}

void WYNMainWindow::on_action_About_triggered()
{
    if (!paAboutFactory()) {
        // Until the protocol-analyzer about box exists, the program's own stands in.
        onHelpMenuAbout();
        return;
    }
    std::unique_ptr<QDialog> about(paAboutFactory()(this));
    if (about)
        about->exec();
}

void WYNMainWindow::OnFileProcFinishSaveAs(VirtualSubWindow *page, QMdiSubWindow *pOKWin,
                                           const SAVE_AS_OPTION &cSaveAsOption)
{
    WynPageOps::of(this)->saveAsJob(page, pOKWin, cSaveAsOption);
}
