// The remote-control manager as the main window's monitor window.

#include "app/RemoteHandlers.h"
#include "app/WYNMainWindow.h"
#include "remote/ui/KvVISAMonitorDlg.h"

void installRemoteMonitor()
{
    WYNMainWindow::setVisaMonitorFactory([](WYNMainWindow *win) {
        auto *dlg = new KvVISAMonitorDlg(win);
        WYNMainWindow::VisaMonitorWindow w;
        w.window = dlg;
        w.setHostConfig = [dlg](quint32 hostType, const QString &address, quint16 port) {
            dlg->setHostConfig(hostType, address, port);
        };
        w.addCommands = [dlg](const QStringList &commands) { dlg->addCommands(commands); };
        return w;
    });
}
