// The main window's remote-control monitor (opened once, handed the saved
// configuration and commands, storing what it reports), the tray icon's
// "Show", the exerciser library's help page and the two about boxes.

#include "app/MonitorSettings.h"
#include "app/WYNMainWindow.h"
#include "core/settings/EnvSetting.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

// A stand-in of the remote control's manager window: its signals and what it
// was handed.
class FakeMonitor : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    quint32 hostType = 0;
    QString address;
    quint16 port = 0;
    // Counts the calls, since a host type of 0 and a port of 0 can't tell "never configured" from
    // "configured with zeros".
    int configs = 0;
    QStringList commands;

signals:
    void saveCommand(const QStringList &strCommandList);
    void saveConfig(quint32 uiHostType, const QString &strIP, quint32 uiPort);
};

namespace {

struct MainWindowRemoteTest : ::testing::Test {
    // Built before SetUp() and destroyed after TearDown(), so both reloads of EnvSetting run while
    // the folder object exists.
    testenv::ScopedTestFolder folder;
    int made = 0;
    void SetUp() override
    {
        EnvSetting::reload();
        // The factory is static state of WYNMainWindow and its lambda holds this fixture, so it
        // must not outlast the test; TearDown() clears it.
        WYNMainWindow::setVisaMonitorFactory([this](WYNMainWindow *win) {
            ++made;
            auto *monitor = new FakeMonitor(win);
            WYNMainWindow::VisaMonitorWindow w;
            w.window = monitor;
            w.setHostConfig = [monitor](quint32 type, const QString &ip, quint16 port) {
                monitor->hostType = type;
                monitor->address = ip;
                monitor->port = port;
                ++monitor->configs;
            };
            // Appends instead of assigning, so a list handed over twice shows up as doubled
            // entries.
            w.addCommands = [monitor](const QStringList &list) { monitor->commands += list; };
            return w;
        });
    }
    void TearDown() override
    {
        // Empty functions replace the lambdas, which capture the fixture or locals of a test body
        // that has already returned.
        WYNMainWindow::setVisaMonitorFactory({});
        WYNMainWindow::setPAAboutFactory({});
        WYNMainWindow::setUrlOpener({});
        EnvSetting::reload();
    }
};

TEST_F(MainWindowRemoteTest, MonitorGetsTheSavedSettingsAndOpensOnce)
{
    // Saved before the click, because the click is what hands the stored values to the monitor.
    MonitorSettings::saveVisaServerConfig(4, QStringLiteral("10.1.2.3"), 5030);
    MonitorSettings::saveVisaCommandList({QStringLiteral("*IDN?"), QStringLiteral(":RUN")});
    WYNMainWindow win(ServerConfig{});
    win.onVISAMonitorClicked();
    auto *monitor = qobject_cast<FakeMonitor *>(win.visaMonitor());
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->parentWidget(), &win);
    // The fake sets no title itself, so this one comes from the main window.
    EXPECT_EQ(monitor->windowTitle(), QStringLiteral("KvVISA Manager"));
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_FALSE(monitor->isModal());
    EXPECT_EQ(monitor->configs, 1);
    EXPECT_EQ(monitor->hostType, 4u);
    EXPECT_EQ(monitor->address, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(monitor->port, 5030);
    EXPECT_EQ(monitor->commands, QStringList({QStringLiteral("*IDN?"), QStringLiteral(":RUN")}));

    // A second click raises the same window.
    win.onVISAMonitorClicked();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(win.visaMonitor(), monitor);

    // What the window reports is stored.
    emit monitor->saveConfig(8, QStringLiteral("0.0.0.0"), 5041);
    emit monitor->saveCommand({QStringLiteral(":STOP")});
    quint32 type = 0;
    QString ip;
    quint16 port = 0;
    ASSERT_TRUE(MonitorSettings::loadVisaServerConfig(type, ip, port));
    EXPECT_EQ(type, 8u);
    EXPECT_EQ(ip, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(port, 5041);
    // The reported list replaces the stored one: "*IDN?" and ":RUN" from the start of the test are
    // gone.
    EXPECT_EQ(MonitorSettings::loadVisaCommandList(), QStringList{QStringLiteral(":STOP")});

    // Closed and gone: the next click makes a new one.
    delete monitor;
    // The window has to notice that its monitor was destroyed; raising the old pointer would touch
    // freed memory. The count goes from 1 to 2.
    win.onVISAMonitorClicked();
    EXPECT_EQ(made, 2);
}

TEST_F(MainWindowRemoteTest, MonitorWithoutSavedSettingsKeepsItsOwnDefaults)
{
    WYNMainWindow win(ServerConfig{});
    win.onVISAMonitorClicked();
    auto *monitor = qobject_cast<FakeMonitor *>(win.visaMonitor());
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->configs, 0);
    EXPECT_TRUE(monitor->commands.isEmpty());
    // The main window's own save slot stores only TCP and gRPC.
    win.on_VISAMonitorSaveConfig(2, QStringLiteral("10.0.0.1"), 5025);
    quint32 type = 0;
    QString ip;
    quint16 port = 0;
    // Type 2 was dropped and nothing was saved earlier in this test, so there is still no
    // configuration to load. Type 8, sent through the signal in the test above, is stored.
    EXPECT_FALSE(MonitorSettings::loadVisaServerConfig(type, ip, port));
}

TEST_F(MainWindowRemoteTest, NoMonitorWithoutTheRemoteControlsWindow)
{
    // Undoes the factory set in SetUp(); the click must then cope with an empty function and leave
    // the monitor null.
    WYNMainWindow::setVisaMonitorFactory({});
    WYNMainWindow win(ServerConfig{});
    win.onVISAMonitorClicked();
    EXPECT_EQ(win.visaMonitor(), nullptr);
}

TEST_F(MainWindowRemoteTest, TrayIconShowRemovesTheIconAndShowsTheWindow)
{
    WYNMainWindow win(ServerConfig{});
    win.hide();
    auto *icon = new QSystemTrayIcon(&win);
    // Turns null when the icon is destroyed, which the raw pointer can't show.
    QPointer<QSystemTrayIcon> guard(icon);
    win.setTrayIcon(icon);
    QAction show(QStringLiteral("Show"), nullptr);
    QObject::connect(&show, &QAction::triggered, &win, [&win, &show]() { win.onSysTrayIconMenuTrigger(&show); });
    show.trigger();
    EXPECT_EQ(win.trayIcon(), nullptr);
    EXPECT_TRUE(win.isVisible());
    // No event loop runs in this test, so a deletion posted with deleteLater() would stay pending;
    // it is delivered by hand before the guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(MainWindowRemoteTest, ExerciserLibraryHelpOpensItsPage)
{
    QList<QUrl> opened;
    WYNMainWindow::setUrlOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    WYNMainWindow win(ServerConfig{});
    win.onHelpMenuJXLIB();
    win.onHelpMenuSupport();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0), WYNMainWindow::exerciserLibraryUrl());
    EXPECT_EQ(opened.at(1), WYNMainWindow::supportUrl());
    // The expected addresses come from the window class itself, so this also rules out both menu
    // entries leading to one page.
    EXPECT_NE(opened.at(0), opened.at(1));
}

TEST_F(MainWindowRemoteTest, AboutActionRunsTheProtocolAnalyzerAboutBoxModally)
{
    QPointer<QDialog> shown;
    bool wasModal = false;
    WYNMainWindow::setPAAboutFactory([&shown](QWidget *parent) {
        auto *dlg = new QDialog(parent);
        dlg->setWindowTitle(QStringLiteral("About Protocol Analyzer"));
        shown = dlg;
        return dlg;
    });
    WYNMainWindow win(ServerConfig{});
    // Queued before the about box opens, because the call below blocks in the dialog's own event
    // loop. The timer fires inside that loop and rejects the dialog, which lets the call return.
    QTimer::singleShot(0, [&]() {
        QWidget *modal = QApplication::activeModalWidget();
        wasModal = modal && modal == shown.data();
        if (modal)
            static_cast<QDialog *>(modal)->reject();
    });
    win.on_action_About_triggered();
    EXPECT_TRUE(wasModal);
    // The parent window is still alive here, so the dialog was not merely destroyed along with it.
    EXPECT_TRUE(shown.isNull());   // destroyed after its run
}

} // namespace

#include "test_main_window_remote.moc"
