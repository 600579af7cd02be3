#include "app/WynRibbonLinks.h"

#include "app/WYNMainWindow.h"
#include "pa/window/ui/PASubWindow.h"
#include "la/files/CaptureFile.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/window/ui/PADeviceDlg.h"

// The ribbon of a logic- or protocol-analyzer page (they share LaToolBar).
static LaToolBar *pageRibbon(VirtualSubWindow *page)
{
    if (auto *la = qobject_cast<LaSubWindow *>(page))
        return la->ribbon();
    if (auto *pa = qobject_cast<PASubWindow *>(page))
        return pa->ribbon();
    return nullptr;
}

void linkLaPageRibbon(WYNMainWindow *win, VirtualSubWindow *page)
{
    LaToolBar *bar = pageRibbon(page);
    if (!bar || !win)
        return;
    LaRibbonQueries q = bar->queries();
    q.recentFiles = [win] {
        QStringList list;
        win->systemEnv().loadRecentFromSystemEnv(list);
        return list;
    };
    q.fileKind = [](const QString &path) { return probeCaptureFileKind(path); };
    q.languageIndex = [win] { return WYNMainWindow::languageList().indexOf(win->currentLanguage()); };
    bar->setQueries(q);

    // The window's capture flag follows the page's own capture state (a
    // capture that ends by itself clears it too).
    QObject::connect(page, &VirtualSubWindow::sig_CaptureEnable, win, [win](bool on) {
        if (on)
            win->on_actionRun_triggered();
        else
            win->on_actionStop_triggered();
    });
    QObject::connect(bar, &LaToolBar::sig_bnImportClicked, win, &WYNMainWindow::onImportSetting);
    QObject::connect(bar, &LaToolBar::sig_bnSaveAnalogClicked, win, &WYNMainWindow::onSaveAnalog_triggered);
    QObject::connect(bar, &LaToolBar::sig_bnVISAMonitorClicked, win, &WYNMainWindow::onVISAMonitorClicked);
    QObject::connect(bar, &LaToolBar::sig_bnSaveFile_clicked, win, [win] { win->onSave_triggered(); });
    QObject::connect(bar, &LaToolBar::sig_bnSaveAsFile_clicked, win, &WYNMainWindow::onSaveAs_triggered);
    QObject::connect(bar, &LaToolBar::sig_bnSaveAllFile_clicked, win, [win] { win->onSaveAll_triggered(false); });
    QObject::connect(bar, &LaToolBar::sig_bnOpenFile_clicked, win, &WYNMainWindow::on_actionOpen_triggered);
    QObject::connect(bar, &LaToolBar::sig_bnOpenSelFile, win, &WYNMainWindow::slot_actionOpenSelFile_triggered);
    QObject::connect(bar, &LaToolBar::sig_bnAddLA_clicked, win, &WYNMainWindow::onAddLA_triggered);
    QObject::connect(bar, &LaToolBar::sig_bnAddPA_clicked, win, &WYNMainWindow::onAddPA_triggered);
    QObject::connect(bar, &LaToolBar::sig_bnCh2Language, win, [win](QString &name) { win->on_actionCh2Language(name); });
    QObject::connect(bar, &LaToolBar::sig_bnEnvSettingClicked, win, &WYNMainWindow::onEnvSettingClicked);
    QObject::connect(bar, &LaToolBar::sig_bnFontSettingClicked, win, &WYNMainWindow::onFontSettingClicked);
    QObject::connect(bar, &LaToolBar::sig_bnHelpAboutTriggered, win, &WYNMainWindow::onHelpMenuAbout);
    QObject::connect(bar, &LaToolBar::sig_bnHelpSupportTriggered, win, &WYNMainWindow::onHelpMenuSupport);
}

void installLaDeviceDialog()
{
    LaSubWindow::setDeviceDialogRunner([](VirtualSubWindow *page, QWidget *parent) {
        PADeviceDlg dialog(0, page, parent);
        dialog.exec();
    });
}
