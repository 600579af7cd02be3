#include "app/Entry.h"
#include "app/WynRibbonLinks.h"

#include "core/base/ModuleRegistry.h"
#include "core/base/UserNotice.h"

#include "core/settings/EnvSetting.h"
#include "core/base/Helpers.h"
#include "core/settings/SettingsPaths.h"
#include "widgets/GuiHelpers.h"
#include "app/KvApplication.h"
#include "app/PageOperations.h"
#include "app/RemoteHandlers.h"
#include "app/ScriptedPresses.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "la/window/ui/LaSubWindow.h"
#include "pa/window/ui/PASubWindow.h"
#include "pa/framework/ui/PAAboutDlg.h"
#include "core/base/ZkaFwTrigInfo.h"
#include "core/settings/cKeyFile.h"
#include "core/logging/cSystemLog.h"
#include "core/logging/KvLogger.h"
#include "remote/KvVISA.h"
#include "widgets/myStyle.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

// The driver binding is linked in when it exists; until then the start-up
// ends after choosing its start-up file (see loadDriver below).
#if __has_include("core/device/DrvLib.h")
#include "core/device/DrvLib.h"
#define PELLUCAST_HAVE_DRVLIB 1
#else
#define PELLUCAST_HAVE_DRVLIB 0
#endif

namespace {

void logLine(const char *text) { writeSystemLog(1, QString::fromUtf8(text)); }

// Step 16 and 19: the driver library.
bool loadDriver()
{
#if PELLUCAST_HAVE_DRVLIB
    return DrvLib::load();
#else
    logLine("Device driver binding not built in; ending start-up");
    return false;
#endif
}

void storeWindowHandle(QWidget *mainWindow)
{
    const qint64 handle = qint64(mainWindow->winId());
#if PELLUCAST_HAVE_DRVLIB
    DrvLib::setWindowHandle(handle);
#else
    Q_UNUSED(handle)
#endif
}

void unloadDriver()
{
#if PELLUCAST_HAVE_DRVLIB
    DrvLib::unload();
#endif
}

// The command line's standard handling (help, version, errors), answered by
// returning instead of ending the process, so the application object and
// its single-instance block are released normally. -1: carry on.
int handleCommandLine(QCommandLineParser &parser, const QStringList &arguments)
{
    if (!parser.parse(arguments)) {
        const QString message = QCoreApplication::applicationName() + QStringLiteral(": ") + parser.errorText()
                                + QLatin1Char('\n');
        std::fputs(qPrintable(message), stderr);
        return EXIT_FAILURE;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        const QString text = QCoreApplication::applicationName() + QLatin1Char(' ')
                             + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        std::fputs(qPrintable(text), stdout);
        return EXIT_SUCCESS;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return EXIT_SUCCESS;
    }
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(arguments); // prints the help with Qt's own options and ends
    return -1;
}

} // namespace

namespace {

// The program's page operations: WynPageOps of the window (made when first
// asked), which takes every job.
class WynPageOperations : public PageOperations
{
public:
    explicit WynPageOperations(WYNMainWindow *win) : m_win(win) {}

    bool addPage(int kind) override
    {
        switch (kind) {
        case WYNMainWindow::LogicAnalyzerDefault: ops()->onAddLA_triggered_Default(); break;
        case WYNMainWindow::LogicAnalyzerLive: ops()->onAddLA_Live_triggered(); break;
        case WYNMainWindow::ProtocolAnalyzer: ops()->onAddPA_triggered(); break;
        default: ops()->onAddLA_triggered(); break;
        }
        return true;
    }
    bool openFile(const QString &path) override { return ops()->onOpenFile(path), true; }
    bool openDialog() override { return ops()->on_actionOpen_triggered(), true; }
    bool resumeLast() override { return ops()->onResumeLast_triggered(), true; }
    std::optional<bool> saveAll(bool close) override { return ops()->onSaveAll_triggered(close); }
    std::optional<bool> saveLastEnvironment() override { return ops()->saveLastEnvironment(); }
    std::optional<bool> reconnectAll() override { return ops()->reconnectAllDevices(); }
    bool activate(QMdiSubWindow *sub) override { return ops()->switchActivePage(sub), true; }
    bool cancelLoading() override { return ops()->markTemplatePagesClosing(), true; }
    std::optional<bool> save(QMdiSubWindow *sub) override { return ops()->onSave_triggered(sub); }
    bool saveAs() override { return ops()->onSaveAs_triggered(), true; }
    QMdiSubWindow *currentPage() override { return ops()->currentSubWindow(); }
    std::optional<bool> autoSave(QMdiSubWindow *sub) override { return ops()->onAutoSave_triggered(sub); }
    bool closePage() override { return ops()->closeActivePage(), true; }
    std::optional<bool> acceptDrop() override { return ops()->canAcceptDrop(true); }
    bool busy() override { return ops()->isBusy(); }
    bool dropFiles(const QList<QUrl> &urls) override { return ops()->dropFiles(urls), true; }
    bool saveJob(VirtualSubWindow *page, const QString &name, QMdiSubWindow *sub) override
    {
        return ops()->saveJob(page, name, sub), true;
    }
    bool loadJob(const QString &path, int index) override { return ops()->loadJob(path, index), true; }
    bool switchJob(QMdiSubWindow *sub) override { return ops()->pageSwitchJob(sub), true; }

private:
    WynPageOps *ops() const { return WynPageOps::of(m_win); }
    WYNMainWindow *m_win;
};

} // namespace

// The main window's page management and file operations (adding, opening,
// saving, switching and reconnecting pages) are WynPageOps'.
void installPageOperations()
{
    WynPageOps::installStartupLoader();
    WYNMainWindow::setPageOperationsFactory(
        [](WYNMainWindow *win) -> std::unique_ptr<PageOperations> { return std::make_unique<WynPageOperations>(win); });
}

bool removeStaleTempFiles()
{
    // This program never creates these names (they are the temporary files
    // of earlier program versions), so no running instance holds them.
    const QString folder = QDir::tempPath();
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        {QStringLiteral("Tavik Skeldor.*"), QStringLiteral("Tavik Logic Analyzer.*")},
        QDir::Files | QDir::Readable | QDir::Writable | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    bool ok = true;
    for (const QFileInfo &e : entries) {
        const QString path = folder + QLatin1Char('/') + e.fileName();
        if (QFile::exists(path))
            ok = QFile::remove(path) && ok;
    }
    return ok;
}

bool removeStaleTempFolderContents(const QString &folder)
{
    // Nothing of this process exists yet.
    return EnvSetting::removeUnusedTempFiles(folder, false);
}

bool removeTemporaryFilesAtStart()
{
    const bool staleOk = removeStaleTempFiles();
    const bool folderOk = removeStaleTempFolderContents(EnvSetting::tempFolder());
    if (staleOk && folderOk)
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("File Access Error"),
                    QStringLiteral("Unable to remove temporary file or directory, please check your environment "
                                   "settings and make sure the working directory is accessible!"),
                    QMessageBox::Ok);
    execMessageBox(&box);
    return false;
}

QString chooseStartupFile(const QStringList &positionalArguments, bool *reopenEnvironment)
{
    if (reopenEnvironment)
        *reopenEnvironment = false;
    if (!positionalArguments.isEmpty()) {
        logLine("Opening file specified on the command line");
        const QString path = positionalArguments.first();
        logLine("Command-line file loaded");
        return path;
    }
    logLine("Checking whether to reopen the last session");
    QString path;
    if (EnvSetting::value(EnvSetting::LoadLastEnvironmentOnStart).toInt() != 0) {
        cKeyFile lastEnvironment;
        if (lastEnvironment.open(EnvSetting::workingDirectory() + QStringLiteral("LastEnvironment.kvr")) == 0) {
            int pageCount = 0;
            lastEnvironment.readInt(QStringLiteral("ENV_PAGE_COUNT"), pageCount, 0);
            if (pageCount != 0) {
                QString first;
                lastEnvironment.readString(QStringLiteral("ENV_PAGE_%1").arg(0), first, QString());
                if (!first.isEmpty() && QFileInfo::exists(first)) {
                    path = first;
                    if (reopenEnvironment)
                        *reopenEnvironment = true;
                }
            }
        }
    }
    logLine("Startup file check complete");
    return path;
}

int pellucastMain(int argc, char *argv[])
{
    // 1-3: scaling, names, random seed. The screen's own scale factors, as
    // QT_DEVICE_PIXEL_RATIO=auto gave them, through the attribute that has the
    // same effect (the variable is deprecated: Qt warned at every start).
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setOrganizationName(QStringLiteral("tavik"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellucast"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.2.7"));
    std::srand(unsigned(std::time(nullptr)));

    // 4: the application object (a later instance runs as a secondary one).
    auto app = std::make_unique<KvApplication>(argc, argv);
    setNoticeHandler(showNoticeBox);      // boxes asked for below the widgets
    registerAllModules();
    registerAllModuleWidgets();
    WYNMainWindow::applyTestSwitches();   // test-only environment switches; nothing without them
    scriptedpresses::installFromEnvironment();

    // 5: the program logger writes nothing from here on.
    KvLogger::setLevel(KvLogger::Warning);
    KvLogger::setEnabled(false, KvLogger::All);
    KvLogger::setToFile(false, KvLogger::All);
    KvLogger::setToStandardOutput(false, KvLogger::All);

    // 6: the system log, published before anything is logged.
    auto log = std::make_unique<cSystemLog>(systemLogFilePath());
    setSystemLog(log.get());
    logLine("Application started");

    // 7: the command line.
    auto parser = std::make_unique<QCommandLineParser>();
    parser->setApplicationDescription(QStringLiteral("Pellucast"));
    parser->addVersionOption();
    parser->addHelpOption();
    parser->addOption(QCommandLineOption(QStringList{QStringLiteral("host")},
                                         QStringLiteral("Select KvVISA server host <type>"), QStringLiteral("type"),
                                         QString()));
    parser->addOption(QCommandLineOption(QStringList{QStringLiteral("port")},
                                         QStringLiteral("Select KvVISA host <port>"), QStringLiteral("port"),
                                         QString()));
    const int early = handleCommandLine(*parser, QCoreApplication::arguments());
    if (early >= 0) {
        setSystemLog(nullptr);
        return early;
    }
    ServerConfig server;
    server.host = parser->value(QStringLiteral("host"));
    bool portOk = false;
    const uint port = parser->value(QStringLiteral("port")).toUInt(&portOk, 10);
    server.port = portOk && port <= 0xFFFF ? quint16(port) : 0;

    // The page management and the page kinds come first: a window takes its
    // page operations from the factory when it is made.
    installPageOperations();
    installRemoteMonitor();
    registerLaPageFactories();
    installLaDeviceDialog();
    registerPaPageFactories();
    WYNMainWindow::setPAAboutFactory([](QWidget *parent) -> QDialog * { return new PAAboutDlg(parent); });

    // 8-10: the main window, wired to the remote-control server.
    auto mainWindow = std::make_unique<WYNMainWindow>(server);
    WYNMainWindow *w = mainWindow.get();
    QObject::connect(w, &WYNMainWindow::exited, app.get(), &QCoreApplication::quit);
    if (KvVISA *visa = app->visaServer()) {
        QObject::connect(visa, &KvVISA::receivedCommand, w, &WYNMainWindow::receivedCommand);
        QObject::connect(w, &WYNMainWindow::storeResponse, visa, &KvVISA::storeResponse);
        QObject::connect(visa, &KvVISA::receivedJSONFile, w, &WYNMainWindow::receivedJSONFile);
        QObject::connect(visa, &KvVISA::requestJSONFile, w, &WYNMainWindow::requestJSONFile);
        QObject::connect(w, &WYNMainWindow::storeJSONResponse, visa, &KvVISA::storeJSONResponse);
    }
    QApplication::setQuitOnLastWindowClosed(false);

    // 11: the record queued signals carry to the protocol-analyzer page.
    registerZkaFwTrigInfoType();

    // 12: style, icon; the window stays hidden until the start-up shows it.
    logLine("Preparing main window");
    QApplication::setWheelScrollLines(1);
    QApplication::setStyle(new myStyle);
    w->setWindowIcon(QIcon(QStringLiteral(":/icon/res/RYX_AP.png")));
    w->hide();

    // 13: temporary files of earlier runs.
    removeTemporaryFilesAtStart();

    // 14: what to open.
    bool reopen = false;
    const QString startupFile = chooseStartupFile(parser->positionalArguments(), &reopen);
    w->setStartupFile(startupFile, reopen);

    // 15-16: the driver library (it receives the main window's handle at load).
    storeWindowHandle(w);
    logLine("Initializing device manager");
    int exitCode = 0;
    if (loadDriver()) {
        // 17-19: start-up, event loop, driver unloaded.
        logLine("Device manager ready, starting main window");
        w->startApplication();
        logLine("Main window ready");
        w->scheduleTestQuit();
        exitCode = app->exec();
        logLine("Application closing, shutting down device manager");
        unloadDriver();
    }

    // 20: nothing is logged from here on; objects go in this order.
    setSystemLog(nullptr);
    mainWindow.reset();
    parser.reset();
    log.reset();
    app.reset();
    return exitCode;
}
