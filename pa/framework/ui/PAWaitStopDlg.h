#pragma once
// PAWaitStopDlg: the small modal dialog that keeps the GUI responsive while
// one job of the main window runs on a worker thread (PAWaitStopThread).
//
// Job mode: construct with the main window (a WaitJobHost) as parent, set one
// job, exec().
// The worker runs the job body; the GUI thread stays in the dialog's modal
// loop. The body must not touch widgets: whatever it needs of them is
// collected before exec(), and steps that have to change widgets go back to
// the GUI thread through runOnGuiThread(). The job ends when the main window
// reports sig_ForceStop (the worker reports it too once the body returns).
//
// Preparation mode: SetPrepareJob, show() without a modal loop, SetProgress
// at each step, destroy.
//
// Page mode: a protocol-analyzer page that stops its capture or closes waits
// here until the capture has stopped and, when asked, until the waveform's
// decoding reports completion (DecodeProcess with flag 6); Cancel ends the
// wait. The page describes itself with PageWait.

#include <QAtomicInt>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

class QLabel;
class QMdiSubWindow;
class QProgressBar;
class QPushButton;
class KvBusyWidget;
class VirtualSubWindow;
class WaitJobHost;

class PAWaitStopDlg;

// What page mode needs of the page. captureRunning is polled from the worker
// thread, so it must read an atomic flag; statusUpdate is called there too
// (typically it emits the page's sig_UpdateStatusBar, a queued signal).
struct PageWait {
    bool hasCaptureWorker = false;
    bool storeEmpty = false;          // the capture worker's waveform store holds no sample yet
    bool awaitDecoding = false;       // waveform pane shown and decoders present
    std::function<bool()> captureRunning;
    std::function<void()> statusUpdate;
};

class PAWaitStopThread : public QObject
{
    Q_OBJECT
public:
    explicit PAWaitStopThread(PAWaitStopDlg *dlg) : m_dlg(dlg) {}

signals:
    void finished();
    void sig_EnableCancel(bool);

public slots:
    void process();
    void processBusy();

private:
    PAWaitStopDlg *m_dlg;
};

class PAWaitStopDlg : public QDialog
{
    Q_OBJECT
    friend class PAWaitStopThread;

public:
    // Job numbers.
    enum Job { FileJob = 0, MessageJob = 1, WaitJob = 2, WindowJob = 3, ReportJob = 4, ConvertJob = 5, ResumeJob = 6 };

    explicit PAWaitStopDlg(QWidget *parent);
    // Page mode (job 2).
    PAWaitStopDlg(const PageWait &page, QWidget *parent);
    ~PAWaitStopDlg() override;

    // Job 0: the main window finishes a page-file load or save.
    void SetFileJob(WaitJobHost *main, VirtualSubWindow *page, const QString &fileName, QMdiSubWindow *okWin);
    // Job 1: opening a capture file; Cancel stops the loading.
    void SetMessageJob(WaitJobHost *main, const QString &fileName, int index);
    // Job 2: the page switch.
    void SetWaitJob(WaitJobHost *main, QMdiSubWindow *swapWin);
    // Job 6: reconnecting every page's devices after a resume; result in resumeResult().
    void SetResumeJob(WaitJobHost *main);
    // Job 5: writing a converted logic-analyzer capture (`body` on the
    // worker); a bar of 0..10000 follows the main window's file progress.
    void SetConvertToLaJob(WaitJobHost *main, std::function<void()> body);
    // Any other job of the main window or of a page: `body` runs on the worker;
    // `onCancel` (may be empty) runs in the GUI thread when Cancel is pressed.
    void SetCustomJob(int job, const QString &message, std::function<void()> body, bool showCancel = false,
                      std::function<void()> onCancel = {});
    // The bar of a custom job follows `value` (0..10000) instead of the main
    // window's file progress once the job announces its file.
    void SetProgressSource(const QAtomicInt *value) { m_progressSource = value; }
    // Preparation mode: index 0 LA, 1 PA, 2 conversion, 3 exerciser.
    void SetPrepareJob(WaitJobHost *main, int index);
    void SetProgress(int value);
    void SetProcessingTitle(const QString &text);
    void SetTitle(const QString &text);

    quint32 resumeResult() const { return m_result; }
    bool cancelled() const { return m_cancel.loadAcquire() != 0; }
    int job() const { return m_job; }
    QLabel *messageLabel() const { return m_msg; }
    QLabel *messageLabel2() const { return m_msg2; }
    QProgressBar *progressBar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    KvBusyWidget *busyWidget() const { return m_busyWidget; }

    // Test seam: the pauses of page mode (300 ms).
    static void setPagePollMs(int ms);

    // Runs `step` in the GUI thread and waits for it (from the worker); runs it
    // at once when called in the GUI thread.
    static void runOnGuiThread(const std::function<void()> &step);

public slots:
    int exec() override;
    void OnForceStop();
    void OnEnableCancel(bool fEnCancel);
    void DecodeProcess(double dbProgress, int iCaptureFlag);
    void OnMainWndStartFileProc(bool fLoad, const QString &strFileName);
    void OnFileNameChange(bool fLoad, const QString &strFileName);
    void OnSetMsg2(const QString &strMsg);
    void OnProgressUpdateTimer();
    void on_m_bnCancel_clicked();

private:
    void build();
    void runJob();
    void reject() override;
    QString fileLabel(bool load, const QString &fileName) const;

    QAtomicInt m_busy{0};
    QAtomicInt m_decodeDone{1};
    bool m_pageMode = false;
    PageWait m_pageWait;
    bool m_workerRunning = false;
    QAtomicInt m_cancel{0};
    quint32 m_result = 0;
    int m_job = -1;
    WaitJobHost *currentHost() const { return m_hostObject ? m_main : nullptr; }
    void setHost(WaitJobHost *host);

    WaitJobHost *m_main = nullptr;      // valid while m_hostObject lives
    QPointer<QObject> m_hostObject;
    VirtualSubWindow *m_page = nullptr;
    QString m_fileName;
    QMdiSubWindow *m_okWin = nullptr;
    QMdiSubWindow *m_swapWin = nullptr;
    int m_loadValue = 0;
    std::function<void()> m_body;
    std::function<void()> m_onCancel;
    KvBusyWidget *m_busyWidget = nullptr;
    QString m_title;
    QLabel *m_msg = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_msg2 = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QTimer m_progressTimer;
    const QAtomicInt *m_progressSource = nullptr;
};
