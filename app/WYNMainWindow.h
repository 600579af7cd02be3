#pragma once
// WYNMainWindow: the application's one top-level window. Its central widget
// holds the page area (tabbed sub-windows, up to 32 pages), the start page and
// two hidden labels carrying the themes of the two page kinds. This file is
// the window's shell: form, construction, title, tab styling, language, the
// ordered close, suspend/resume, and the start-up (startApplication and
// OnStartupBuild, driven by cStartupThread behind the splash).
//
// Pages. The window knows a page only through ShellPage (page/PageHost.h; the
// page base implements it), a page its window through PageHost. Adding, opening and saving pages is the page management's
// and file code's: the window's PageOperations object; without one that
// takes the job a new-page button tells the user that the page kind is not
// available. File jobs run through the busy dialog PAWaitStopDlg.

#include "app/cSystemEnv.h"
#include "pa/framework/ui/WaitJobHost.h"
#include "page/PageHost.h"

#include <QAtomicInt>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTranslator>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QMdiArea;
class QDragEnterEvent;
class QDropEvent;
class QMdiSubWindow;
class QTabBar;
class QThreadPool;
class QAction;
class QDialog;
class QSystemTrayIcon;
struct SAVE_AS_OPTION;
class PAInitDlg;
class PageOperations;
class VirtualSubWindow;
class cDeviceManager;
class cMemManager;
class cStartupThread;
class wynNewPageWidget;
class wynStartMenu;
class Ui_WYNMainWindow;

struct ServerConfig {
    QString host;
    quint16 port = 0;
};

class WYNMainWindow : public QMainWindow, public PageHost, public WaitJobHost
{
    Q_OBJECT
public:
    // LogicAnalyzerDefault: the new-page strip's button (live when the last
    // logic-analyzer page was added live).
    enum PageKind { LogicAnalyzerDefault = 0, LogicAnalyzer = 1, ProtocolAnalyzer = 2, Exerciser = 3, LogicAnalyzerLive = 4 };
    static constexpr int kMaxPages = 32;
    static constexpr int kMaxNewPageButtonPages = 4;

    // Test seams of the start-up's fixed waits: the worker's first wait (3 s)
    // and the hold after each splash text (300 ms).
    static void setStartupWaits(int firstWaitMs, int textHoldMs);
    // Test-only switches of whole-program runs (app/TestSwitches.h).
    static void applyTestSwitches();
    void scheduleTestQuit();
    static int startupFirstWaitMs();

    explicit WYNMainWindow(const ServerConfig &config, QWidget *parent = nullptr);
    ~WYNMainWindow() override;

    // Start-up (called once by the entry function after the driver loaded).
    void startApplication();
    bool isStartupDone() const { return m_startupDone.load(std::memory_order_acquire); }
    void setStartupFile(const QString &path, bool reopenEnvironment);
    QString startupFile() const { return m_startupFile; }
    bool reopenEnvironment() const { return m_reopenEnvironment; }
    QMdiSubWindow *openStartupPage(const QString &path, int attempt);
    // Start-up worker: picks the first answering device (or demo mode) and
    // returns the splash texts for the devices chosen.
    QStringList chooseStartupDevices();
    // Opens one capture file into a page; seam for the file-open code.
    using PageLoader = std::function<QMdiSubWindow *(WYNMainWindow *, const QString &, int)>;
    static void setPageLoader(PageLoader loader);

    // The window's page operations (app/PageOperations.h): one object, owned by
    // the window. A new window gets its object from the factory the entry (or a
    // test) installed, else one that takes no job (the window's own behaviour).
    using PageOperationsFactory = std::function<std::unique_ptr<PageOperations>(WYNMainWindow *)>;
    static void setPageOperationsFactory(PageOperationsFactory factory);
    // Replaces this window's object (null: one that takes no job).
    void setPageOperations(std::unique_ptr<PageOperations> ops);
    PageOperations &pageOperations() const { return ops(); }
    // Test seam of the help buttons' hand-over of a web address to the desktop.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpener(UrlOpener opener);
    static QUrl supportUrl();

    // The logic-analyzer or the protocol-analyzer theme of the window (the
    // latter also for exerciser pages and the empty page area).
    void setModeStyle(bool pa);
    void updateWindowTitle();
    void applyFont();
    void applyToolTipStyle();
    void refreshPageTitle(QMdiSubWindow *win);
    void changeLanguage(const QString &name);
    void setLanguageByName(const QString &name);
    bool loadTranslator(QTranslator *translator, const QString &path);
    QString currentLanguage() const { return m_language; }
    static const QStringList &languageList();

    cSystemEnv &systemEnv() { return m_systemEnv; }
    cDeviceManager *deviceManager() const override { return m_deviceManager; }
    cMemManager *memManager() const { return m_memManager; }
    wynStartMenu *startPage() const { return m_startMenu; }
    wynNewPageWidget *newPageWidget() const { return m_newPage; }
    QMdiArea *pageArea() const;
    QTabBar *tabBar() const { return m_tabBar; }
    QThreadPool *threadPool() const { return m_threadPool; }
    PAInitDlg *splash() const { return m_splash; }

    int pageCount() const;
    ShellPage *pageAt(int index) const;
    static ShellPage *pageOf(QMdiSubWindow *win);
    QMdiSubWindow *addPageWidget(QWidget *page);
    // Adds a page (a ShellPage widget), shows it maximised and current.
    QMdiSubWindow *showNewPage(QWidget *page);

    bool isBusy() const { return m_busy; }
    bool isClosing() const { return m_closing; }
    int fileJobProgress() const { return m_fileJobProgress.loadAcquire(); }
    void setFileJobProgress(int value) { m_fileJobProgress.storeRelease(value); }
    bool reconnectAllDevices();
    void markTemplatePagesClosing();
    void emitSubWinClose() { emit sig_SubWinClose(); }
    bool saveLastEnvironment();
    void checkWorkingDirectory();
    bool askLoadCrashedPage(const QString &path);

    // Suspend and resume (the platform's sleep notice calls these).
    static bool isSystemSuspended();

    // ---- PageHost (what a page needs of its window) --------------------------------
    QWidget *hostWidget() override { return this; }
    bool hasRealDevice() const override;
    bool isCurrentPageBusy() const override;
    bool systemSuspended() const override { return isSystemSuspended(); }
    bool savePageWithHeader(VirtualSubWindow *page, const QString &fileName) override;
    bool savePageFile(VirtualSubWindow *page, const QString &fileName) override;
    void pageClosing() override { emitSubWinClose(); }
    void releaseDeviceProtocol(VirtualSubWindow *page, quint32 slot) override;
    bool autoSavePage(VirtualSubWindow *page) override;
    cMemManager *memoryManager() const override { return m_memManager; }
    bool savePageForUser(VirtualSubWindow *page) override;
    bool isClosingDown() const override { return m_closing; }

    // ---- WaitJobHost (what the busy dialog's jobs need of the window) --------------------
    void attachWaitDialog(PAWaitStopDlg *dlg) override;
    void detachWaitDialog(PAWaitStopDlg *dlg) override;
    void finishFileJob(VirtualSubWindow *page, const QString &text, QMdiSubWindow *okWin) override
    {
        OnFileProcFinish(page, text, okWin);
    }
    void finishLoadJob(const QString &text, int index) override { OnFileProcFinish(text, index); }
    void finishSwitchJob(QMdiSubWindow *win) override { OnFileProcFinish(win); }
    bool reconnectDevicesOfAllPages() override { return reconnectAllDevices(); }
    int currentFileJobProgress() const override { return fileJobProgress(); }
    void cancelTemplateLoading() override { markTemplatePagesClosing(); }

signals:
    void sig_OnToolBarSave();
    void sig_SubWinClose();
    void sig_OnFileProcFinish(VirtualSubWindow *page, const QString &text, QMdiSubWindow *pOKWin);
    void sig_OnFileProcFinish(const QString &text, int index);
    void sig_OnFileProcFinish(QMdiSubWindow *win);
    void sig_ForceStop();
    void sig_OnFileProcStart(bool fLoading, const QString &strFileName);
    void sig_OnFileNameChange(bool fLoading, const QString &strFileName);
    void sig_OnSetMsg2(const QString &strFileName);
    void exited();
    void storeResponse(quint32 uiJobId, quint32 uiCmdResult, quint32 uiStatus, const QByteArray &baResponse);
    void storeJSONResponse(quint32 uiJobId, quint32 uiCmdResult, quint32 uiStatus, const QString &strConfigType,
                           const QByteArray &baResponse);

public slots:
    void OnStartupBuild();
    void OnShowStartupText(const QString &text);
    void UpdateStatusBar() {}
    void onAddLA_triggered_Default();
    void onAddLA_triggered();
    void onAddLA_Live_triggered();
    void onAddPA_triggered();
    void on_actionClose_triggered();
    void on_actionClose_All_triggered();
    void on_actionRun_triggered() { m_captureRunning = true; }
    void on_actionPause_triggered() {}
    void on_actionStop_triggered() { m_captureRunning = false; }
    void on_actionOpen_triggered();
    void onResumeLast_triggered();
    bool onSave_triggered();
    bool onSave_triggered(QMdiSubWindow *win);
    void onSaveAs_triggered();
    bool onAutoSave_triggered();
    bool onAutoSave_triggered(QMdiSubWindow *pWin, bool fPALogger = true);
    bool onSaveAll_triggered(bool fClose);
    void on_actionConnect_triggered() {}
    void on_actionConfigure_triggered() {}
    void on_actionProtocol_triggered() {}
    void on_actionProtocol_Configuration_triggered() {}
    void on_subWindowActivated(QMdiSubWindow *pWin);
    void on_actionCh2Language(const QString &name) { changeLanguage(name); }
    void on_CheckToolbarEnable();
    void OnFileProcFinish(VirtualSubWindow *page, const QString &text, QMdiSubWindow *pOKWin);
    void OnFileProcFinish(const QString &text, int index);
    void OnFileProcFinish(QMdiSubWindow *w);
    void onSubWndSetCapture(bool fCapture);
    void onOpenFile(const QString &strFileName);
    // A file chosen in a page's recent-file menu.
    void slot_actionOpenSelFile_triggered(const QString &strFile);
    void onNewPageBtnClicked(bool) {}
    void onImportSetting() {}
    void onUpdateRecentFileList(const QStringList &list);
    // The ribbon toolbar's option and help buttons (every page connects them).
    void onEnvSettingClicked();
    void onFontSettingClicked();
    void onHelpMenuSupport();
    // Changed option ids (Options and Font Settings dialogs) to every page.
    void onEnvSettingsChanged(QList<qint32> ids);
    void receivedCommand(quint32 uiJobId, quint32 uiFnpIndex, quint32 uiFlag, const QStringList &iaPara,
                         const QStringList &iaRegExpStr);
    void receivedJSONFile(quint32 uiJobId, const QByteArray &szPayload);
    void requestJSONFile(quint32 uiJobId, qint32 iConfigType, qint64 i64Count);
    // The system is about to sleep / has woken up.
    void onSystemSuspend();
    void onSystemResume();

    // ---- remote-control monitor, tray icon, help pages, about boxes, save-as job
    // (app/WYNMainWindow_remote.cpp)
public:
    // The remote-control manager window. The remote control installs the
    // factory that builds it (with the main window as parent); without one the
    // monitor does not open. The window has the signals
    // saveCommand(QStringList) and saveConfig(quint32, QString, quint32).
    struct VisaMonitorWindow {
        QWidget *window = nullptr;
        std::function<void(quint32 hostType, const QString &address, quint16 port)> setHostConfig;
        std::function<void(const QStringList &commands)> addCommands;
    };
    using VisaMonitorFactory = std::function<VisaMonitorWindow(WYNMainWindow *)>;
    static void setVisaMonitorFactory(VisaMonitorFactory factory);
    QWidget *visaMonitor() const;
    // The protocol-analyzer about box (the protocol-analyzer page installs
    // the factory); without one the program's about box stands in.
    using AboutDialogFactory = std::function<QDialog *(QWidget *parent)>;
    static void setPAAboutFactory(AboutDialogFactory factory);
    // The tray icon a remote command creates; the window owns it from here.
    void setTrayIcon(QSystemTrayIcon *icon);
    QSystemTrayIcon *trayIcon() const;
    static QUrl exerciserLibraryUrl();

    // ---- remote-command dispatch (app/WYNMainWindow_dispatch.cpp) ----
    // 0 when the precondition bits of a command hold for the current page,
    // else the error code of the first that does not.
    quint32 checkRemotePreconditions(quint32 uiFlag) const;
    // True while a remote command's handler runs (a save then replaces an
    // existing file without asking, and no box waits for a person).
    bool isRemoteCommandRunning() const { return m_remoteCommandRunning; }
    void setRemoteCommandRunning(bool running) { m_remoteCommandRunning = running; }
    // The current page (the active page of the page area), or null.
    VirtualSubWindow *currentRemotePage() const;
    // Argument readers of the handlers.
    static bool parseRemoteNumber(const QString &text, qint64 &value);
    static int parseRemoteCategory(const QString &text);
    static qint64 parseRemoteTime(const QString &text, bool &unitGiven);
    static int parseCursorLetter(const QString &text);

public slots:
    void onVISAMonitorClicked();
    void on_VISAMonitorSaveCommand(const QStringList &strCommands);
    void on_VISAMonitorSaveConfig(quint32 uiHostType, const QString &strIP, quint32 uiPort);
    void onSysTrayIconMenuTrigger(QAction *pAction);
    void onHelpMenuAbout();
    void onHelpMenuJXLIB();
    void on_action_About_triggered();
    void onSaveAnalog_triggered() {}
    // The body of the save-as job (the busy dialog's worker thread).
    void OnFileProcFinishSaveAs(VirtualSubWindow *page, QMdiSubWindow *pOKWin, const SAVE_AS_OPTION &cSaveAsOption);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    PageOperations &ops() const;
    // The page Save and the automatic save act on.
    QMdiSubWindow *currentFilePage() const;
    void testQuitWhenReleased();
    // The window's size for pages (first start, after the start page).
    QSize pageWindowSize() const;
    void resizeForPages();
    // Gives the page area the minimum size of its largest page plus its tab
    // strip, so the window cannot become smaller than a page can be laid out.
    void fitPageAreaMinimum();
    // The page tabs as wide as their titles (while the window has room), the
    // new-page strip beside them.
    void fitTabStrip();
    static void openHelpUrl(const QUrl &url);
    void addPageOfKind(int kind);
    static QString windowTheme();
    static QString laTheme();
    static QString paTheme();

    cSystemEnv m_systemEnv;
    std::unique_ptr<PageOperations> m_pageOps;
    PAInitDlg *m_splash = nullptr;
    cDeviceManager *m_deviceManager = nullptr;
    QThreadPool *m_threadPool = nullptr;
    std::atomic<bool> m_startupDone{false};
    bool m_workDirCheckPending = true;
    QString m_startupFile;
    QTabBar *m_tabBar = nullptr;
    bool m_remoteCommandRunning = false;
    bool m_reopenEnvironment = false;
    bool m_closing = false;
    cMemManager *m_memManager = nullptr;
    bool m_captureRunning = false;
    Ui_WYNMainWindow *ui = nullptr;
    QTranslator m_translator;
    QString m_language;
    wynStartMenu *m_startMenu = nullptr;
    wynNewPageWidget *m_newPage = nullptr;
    bool m_busy = false;
    bool m_resizeGuard = false;
    bool m_recentre = true;
    int m_maximised = 2;
    QAtomicInt m_fileJobProgress{0};
    QStringList m_recentFiles;
    QPointer<QMdiSubWindow> m_lastStartupPage;
    QPointer<QWidget> m_visaMonitor;
    QPointer<QSystemTrayIcon> m_trayIcon;
};
