#pragma once
// WynPageOps: the main window's page management and file operations.
//
// One object per main window (a child of it, found with of()). It adds pages
// through the page factories (VirtualSubWindow::registerFactory), connects
// them to their instruments, locks the other pages while one captures,
// switches the active page (swapping inactive pages out to their temporary
// files), reconnects after a resume, and opens, saves, saves as and
// auto-saves capture files. Every file job runs in the busy dialog
// PAWaitStopDlg: the file work on its worker thread, everything that touches
// widgets back in the GUI thread (PAWaitStopDlg::runOnGuiThread).

#include "la/files/ui/SaveAsDlg.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QDateTime>
#include <QUrl>

#include <atomic>
#include <functional>

class PAWaitStopDlg;
class QMdiSubWindow;
class cBinStream;
class VirtualSubWindow;
class PASubWindow;
class WaveformArea;
class WYNMainWindow;

// Writes the capture-file container header for a page (kind 0: the page's own
// kind); block mode is switched on after the length field when requested.
bool writePAFileHeader(cBinStream &stream, VirtualSubWindow *page, int kind, bool blockMode);
// The program version "2.2.7" packed one byte per part: 0x020207.
qint32 versionNumber();
// The message of a load error code (1, 2, 3, 6); empty for 0.
QString loadErrorText(int code);
// The text of a save error code of the report export.
QString saveErrorText(int code);
// The message of a failed logger-file conversion (types 1 and 2; else empty).
QString loggerFileErrorText(int type);
// The start-up window's text while page `index` loads: "Load file #<index + 1> - "
// and the file name, its first 16 characters replaced by "..." when longer.
QString loadProgressText(int index, const QString &path);
// The automatic-save name for a page: the working directory, "PL_", the date,
// "_", the time, "_" and the counter, ".PLW". A name that exists gets "_1"
// after the extension, then "_2", ... until the name is free.
QString autoSaveFileName(const QString &workingDirectory, const QDateTime &now, int counter);

class WynPageOps : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxPages = 32;
    static constexpr int kMaxNewPageButtonPages = 4;

    // The operations of a main window (made on first use).
    static WynPageOps *of(WYNMainWindow *win);
    explicit WynPageOps(WYNMainWindow *win);

    // Test seam of the platform's file dialogs: when set, asked instead of
    // showing a dialog (save true: a save dialog); returns the chosen path.
    using FileDialogHook =
        std::function<QString(bool save, const QString &caption, const QString &start, const QString &filter)>;
    static void setFileDialogHook(FileDialogHook hook);

    WYNMainWindow *mainWindow() const { return m_win; }

    // ---- state ------------------------------------------------------------------------
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }
    bool isCaptureRunning() const { return m_captureRunning; }
    void setCaptureRunning(bool running) { m_captureRunning = running; }
    bool isReopeningEnvironment() const { return m_reopenEnvironment; }
    void setRemoteCommandRunning(bool running) { m_remoteCommand = running; }
    bool hasRealDevice() const { return m_realDevice; }
    int loadError() const { return m_loadError; }
    int fileVersion() const { return m_fileVersion; }
    bool saveResult() const { return m_saveResult; }
    int saveError() const { return m_saveError; }

    // ---- pages ------------------------------------------------------------------------
    int pageCount() const;
    QMdiSubWindow *currentSubWindow();
    VirtualSubWindow *currentPageWidget() const;
    VirtualSubWindow *pageWidget(int index) const;
    bool isCurrentPageBusy() const;

    bool checkPageLimit();
    void onAddLA_triggered();
    void onAddLA_Live_triggered();
    void onAddLA_triggered_Default();
    void onAddPA_triggered();
    bool connectPageDevice(QMdiSubWindow *win, int index, int kind, bool reconnect);
    void switchActivePage(QMdiSubWindow *win);
    void switchPageWithSwap(QMdiSubWindow *win);
    void activatePage(QMdiSubWindow *win = nullptr);
    void setActiveSubWindow(QMdiSubWindow *win);
    void refreshPages();
    // Body of the page-switch job: every other page deactivated, w activated.
    void pageSwitchJob(QMdiSubWindow *w);
    bool reconnectAllDevices();
    void releaseDeviceProtocol(VirtualSubWindow *page, quint32 slot);
    void markTemplatePagesClosing();
    void closeActivePage();
    bool isLiveMode() const { return m_liveMode; }
    // A page connected (serial text, channel count above 0) or dropped (empty
    // text) its stacked oscilloscope; the page that has one is its owner.
    void onDsoStackUpdate(VirtualSubWindow *sender, const QString &strSN, int iChNum);
    VirtualSubWindow *dsoOwnerPage() const;

    // ---- open ---------------------------------------------------------------------------
    void on_actionOpen_triggered();
    void onOpenFile(const QString &strFileName);
    void slot_actionOpenSelFile_triggered(const QString &strFile);
    bool canAcceptDrop(bool hasUrls) const;
    void dropFiles(const QList<QUrl> &urls);
    void onResumeLast_triggered();
    void resumeNextPage();
    // A logger recording (".log"): its conversion window, then the capture file
    // it chose to load (WynPageOps_logger.cpp). False when nothing was opened.
    static bool isLoggerRecording(const QString &path);
    bool openLoggerRecording(const QString &path);
    // A protocol-analyzer page's capture as a logic-analyzer page
    // (WynPageOps_convert.cpp): the page's convert command is linked when the
    // page is added; the conversion writes "<name>(LA).PLW" in the temporary
    // folder and opens it. False when nothing was opened.
    void linkPaConversion(VirtualSubWindow *page);
    bool onCvtToLA_triggered(PASubWindow *pSub, WaveformArea *pWfmArea, bool fStackDSO);
    static QString convertedLaFileName(const QString &pageFile, const QString &tempFolder);
    void openFile(const QString &path, int index, bool *success = nullptr);
    // Foreign logic-analyzer files (another family member's) only when
    // `allowForeign`; the file-open command and everything the user reaches
    // take native files only.
    QMdiSubWindow *loadFileIntoPage(const QString &path, int index, bool allowForeign = false);
    // Body of the load job: loadFileIntoPage between its log lines, then the end of the job.
    void loadJob(const QString &path, int index);
    QMdiSubWindow *openPageFileByKind(cBinStream &stream, const QString &path, qint64 fileSize,
                                      bool allowForeign = false);
    void setDeviceFamily(int family);
    // The start-up's open of one page: templates, load, keep the one that holds the file.
    QMdiSubWindow *openStartupPage(const QString &path, int index, bool allowForeign = false);
    // Lets the main window's start-up open its pages through openStartupPage.
    static void installStartupLoader();

    // ---- save ---------------------------------------------------------------------------
    bool onSave_triggered();
    bool onSave_triggered(QMdiSubWindow *win);
    bool onSaveAll_triggered(bool fClose = false);
    void onSaveAs_triggered();
    bool onAutoSave_triggered();
    bool onAutoSave_triggered(QMdiSubWindow *win);
    bool onAutoSave_triggered(QMdiSubWindow *win, bool fPALogger);
    bool runPageFileJob(VirtualSubWindow *page, const QString &name, QMdiSubWindow *win, const QString &caption);
    void saveAsPage(VirtualSubWindow *page, QMdiSubWindow *win, const SAVE_AS_OPTION &option);
    void saveJob(VirtualSubWindow *page, const QString &name, QMdiSubWindow *okWin);
    void saveAsJob(VirtualSubWindow *page, QMdiSubWindow *okWin, const SAVE_AS_OPTION &option);
    bool savePAFile(VirtualSubWindow *page, const QString &name, void *extra);
    bool savePAFileRange(VirtualSubWindow *page, const QString &name, int start, int end);
    bool savePageWithHeader(VirtualSubWindow *page, const QString &name);
    bool saveLastEnvironment();
    void clearPageModified(QMdiSubWindow *win);

private:
    bool autoSave(QMdiSubWindow *win);
    void addLaPage(bool live);
    void finishNewPage(PAWaitStopDlg &dlg, QMdiSubWindow *sub, VirtualSubWindow *page);
    QMdiSubWindow *addPage(VirtualSubWindow *page);
    void createTemplates();
    QMdiSubWindow *keepLoadedTemplate(bool *formatChanged);
    void deleteTemplates();
    void putRecent(const QString &path);
    QStringList recentFiles() const;
    QString askFileName(bool save, const QString &caption, const QString &start, const QString &filter);
    // A page holding only a part of its file's capture is never written over
    // that file; says so (unless a remote command asked) and answers true.
    bool refusesPartialOverwrite(VirtualSubWindow *page, const QString &name, bool quiet);
    bool writePage(VirtualSubWindow *page, const QString &name, bool settingsOnly, bool whole, int start, int end,
                   void *extra);

    WYNMainWindow *m_win;
    bool m_busy = false;
    bool m_captureRunning = false;
    bool m_reopenEnvironment = false;
    int m_resumeIndex = 0;
    // Written by the job bodies on the busy dialog's worker, read afterwards.
    std::atomic<int> m_loadError{0};
    QString m_loadDetail;   // why a header was refused (written by the load job, read after it)
    std::atomic<int> m_fileVersion{12};
    std::atomic<bool> m_saveResult{false};
    std::atomic<int> m_saveError{0};
    bool m_realDevice = false;
    bool m_remoteCommand = false;
    bool m_liveMode = false;
    int m_answeringCount = 0;
    QPointer<QMdiSubWindow> m_templates[3];
    QPointer<QMdiSubWindow> m_loadingPage;
    QPointer<QObject> m_dsoOwner;
};
