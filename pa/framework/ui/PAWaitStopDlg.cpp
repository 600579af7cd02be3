/*
 * Runs one blocking job on a worker thread while a modal dialog keeps the GUI thread handling
 * events. A job setter stores the job and its arguments; exec() then starts the worker, which goes
 * through runJob() or, for a page, through the polling in process(). Both threads share the
 * atomics m_cancel, m_busy and m_decodeDone, and the worker reaches the dialog's widgets through
 * queued signals. When the worker reports finished, the dialog closes and exec() returns, so the
 * job has to be set before exec(). Preparation mode starts no thread: its caller advances the bar
 * step by step.
 */
#include "pa/framework/ui/PAWaitStopDlg.h"

#include "core/base/Helpers.h"
#include "pa/framework/ui/WaitJobHost.h"
#include "widgets/KvBusyWidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>

namespace {
// Atomic because the worker reads it while another thread may set it. process() loads it once at
// its start, so a change applies to the next page wait, not to one under way.
std::atomic<int> g_pagePollMs{300};
}

void PAWaitStopDlg::setPagePollMs(int ms)
{
    g_pagePollMs = ms;
}

// Keeps the host twice: the interface pointer for calls, and a QPointer to the same object that
// turns null when the object is destroyed. currentHost() tests the second before it returns the
// first. A host that is not a QObject leaves the QPointer null, so currentHost() returns nullptr
// for it.
void PAWaitStopDlg::setHost(WaitJobHost *host)
{
    m_main = host;
    m_hostObject = dynamic_cast<QObject *>(host);
}

PAWaitStopDlg::PAWaitStopDlg(QWidget *parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    build();
    setHost(dynamic_cast<WaitJobHost *>(parent));
    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, &PAWaitStopDlg::OnProgressUpdateTimer);
}

PAWaitStopDlg::PAWaitStopDlg(const PageWait &page, QWidget *parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    build();
    setWindowFlags(windowFlags() & ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
    m_pageMode = true;
    m_pageWait = page;
    // With this number Cancel takes the default branch of on_m_bnCancel_clicked(); m_onCancel is
    // empty here, so the click only sets m_cancel, which process() polls.
    m_job = WaitJob;
}

void PAWaitStopDlg::build()
{
    setObjectName(QStringLiteral("PAWaitStopDlg"));
    resize(442, 173);
    QFont bold(QStringLiteral("Arial"));
    bold.setPointSize(10);
    bold.setBold(true);
    setFont(bold);
    QFont normal(QStringLiteral("Arial"));
    normal.setPointSize(10);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->addStretch();
    m_msg = new QLabel(tr("Waiting..."), this);
    m_msg->setObjectName(QStringLiteral("m_strMsg"));
    m_msg->setFont(normal);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("m_progressBar"));
    m_bar->setFont(normal);
    m_bar->setValue(24);
    m_msg2 = new QLabel(this);
    m_msg2->setObjectName(QStringLiteral("m_strMsg2"));
    m_msg2->setFont(normal);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_cancelButton = new QPushButton(QIcon(QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")), tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("m_bnCancel"));
    m_cancelButton->setMinimumWidth(80);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    // Cancel gives up the job under way: a click (or Space on the button)
    // presses it, a stray Return or Enter in the box does not.
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->setDefault(false);
    row->addStretch();
    row->addWidget(m_cancelButton);
    row->addStretch();
    layout->addWidget(m_msg);
    layout->addWidget(m_bar);
    layout->addStretch();
    layout->addWidget(m_msg2);
    layout->addLayout(row);
    layout->addStretch();
    // Connects on_m_bnCancel_clicked() by the button's object name, so the button must already
    // exist as a child named m_bnCancel. Renaming it would break Cancel without a compile error.
    QMetaObject::connectSlotsByName(this);

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("Processing"));
    m_cancelButton->hide();
}

PAWaitStopDlg::~PAWaitStopDlg()
{
    delete m_busyWidget;
}

// The page and window pointers are stored as given and used later on the worker, so both must
// outlive the job.
void PAWaitStopDlg::SetFileJob(WaitJobHost *main, VirtualSubWindow *page, const QString &fileName,
                               QMdiSubWindow *okWin)
{
    setHost(main);
    m_job = FileJob;
    m_page = page;
    m_fileName = fileName;
    m_okWin = okWin;
    m_cancelButton->hide();
}

void PAWaitStopDlg::SetMessageJob(WaitJobHost *main, const QString &fileName, int index)
{
    setHost(main);
    m_job = MessageJob;
    m_fileName = fileName;
    m_loadValue = index;
    m_msg->setText(tr("Waiting..."));
    m_cancelButton->show();
}

void PAWaitStopDlg::SetWaitJob(WaitJobHost *main, QMdiSubWindow *swapWin)
{
    setHost(main);
    m_job = WaitJob;
    m_swapWin = swapWin;
    m_msg->setText(tr("Waiting..."));
    m_cancelButton->hide();
}

void PAWaitStopDlg::SetResumeJob(WaitJobHost *main)
{
    setHost(main);
    m_job = ResumeJob;
    m_page = nullptr;
    m_okWin = nullptr;
    m_msg->setText(tr("System Resumed from suspend, reconnecting USB device") + QStringLiteral("..."));
    m_cancelButton->hide();
    m_progressTimer.start();
}

void PAWaitStopDlg::SetConvertToLaJob(WaitJobHost *main, std::function<void()> body)
{
    setHost(main);
    m_job = ConvertJob;
    m_body = std::move(body);
    m_msg->setText(tr("Converting Protocol Analyzer to Logic Analyzer..."));
    m_msg->show();
    m_cancelButton->hide();
    m_bar->show();
    m_bar->setRange(0, 10000);
    m_bar->setValue(0);
    m_bar->setFormat(QString());
    m_progressTimer.start();
}

// Leaves the host as the constructor set it. The job number must not be 0, 1, 2 or 6: runJob()
// sends those to the host and would never call the body. An empty message keeps the current label.
void PAWaitStopDlg::SetCustomJob(int job, const QString &message, std::function<void()> body, bool showCancel,
                                 std::function<void()> onCancel)
{
    m_job = job;
    m_body = std::move(body);
    m_onCancel = std::move(onCancel);
    if (!message.isEmpty())
        m_msg->setText(message);
    m_cancelButton->setVisible(showCancel);
}

void PAWaitStopDlg::SetPrepareJob(WaitJobHost *main, int index)
{
    setHost(main);
    static const char *const texts[] = {
        QT_TR_NOOP("Preparing the Logic Analyzer..."), QT_TR_NOOP("Preparing the Protocol Analyzer..."),
        QT_TR_NOOP("Converting Protocol Analyzer to Logic Analyzer..."),
        QT_TR_NOOP("Preparing the Protocol Dararidad...")};
    // An index outside 0..3 keeps the label as it was; the bar is still reset to ten steps.
    if (index >= 0 && index < 4)
        m_msg->setText(tr(texts[index]));
    m_bar->show();
    m_bar->setRange(0, 10);
    m_bar->setValue(0);
    m_bar->setFormat(QString());
}

void PAWaitStopDlg::SetProgress(int value)
{
    m_bar->setValue(value);
    // Preparation mode has no modal loop, so pending events are handled here to get the new value
    // painted. Other handlers may therefore run inside this call.
    QCoreApplication::processEvents();
}

void PAWaitStopDlg::SetProcessingTitle(const QString &text)
{
    m_title = text;
    setWindowTitle(QStringLiteral("Processing") + text);
}

void PAWaitStopDlg::SetTitle(const QString &text)
{
    m_title = text;
    setWindowTitle(text);
}

void PAWaitStopDlg::runOnGuiThread(const std::function<void()> &step)
{
    // A blocking queued call to the caller's own thread would deadlock, so the GUI thread runs the
    // step directly.
    if (!qApp || QThread::currentThread() == qApp->thread()) {
        step();
        return;
    }
    // Capturing the step by reference is sound because the worker blocks here until the step has
    // run. The GUI thread must be handling events meanwhile, which the modal loop does.
    QMetaObject::invokeMethod(qApp, [&step]() { step(); }, Qt::BlockingQueuedConnection);
}

int PAWaitStopDlg::exec()
{
    // A cancel left over from an earlier run would end the new wait at once.
    m_cancel = 0;
    if (m_pageMode && !m_pageWait.hasCaptureWorker)
        return 0;
    auto *thread = new QThread;
    auto *worker = new PAWaitStopThread(this);
    worker->moveToThread(thread);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(worker, &PAWaitStopThread::finished, thread, &QThread::quit);
    connect(worker, &PAWaitStopThread::finished, worker, &QObject::deleteLater);
    connect(worker, &PAWaitStopThread::finished, this, [this]() {
        // Must come before close(): closing a visible dialog goes through reject(), which refuses
        // while this flag is set.
        m_workerRunning = false;
        close();
    });
    connect(worker, &PAWaitStopThread::sig_EnableCancel, this, &PAWaitStopDlg::OnEnableCancel);

    if (m_pageMode) {
        if (m_pageWait.storeEmpty) {
            m_bar->setRange(0, 100);
            m_bar->setValue(0);
            m_bar->show();
            m_decodeDone = 0;
        } else {
            m_bar->hide();
            // With the flag already 1, process() skips its decoding phase.
            m_decodeDone = 1;
        }
        connect(thread, &QThread::started, worker, &PAWaitStopThread::process);
        m_msg2->clear();
        m_workerRunning = true;
        thread->start(QThread::InheritPriority);
        const int result = QDialog::exec();
        return result;
    }
    // A conversion keeps the bar and label its setter prepared. Other jobs show the busy widget
    // until OnMainWndStartFileProc() brings the bar back.
    if (m_job != ConvertJob) {
        m_bar->hide();
        m_msg->hide();
        delete m_busyWidget;
        m_busyWidget = new KvBusyWidget(this);
        m_busyWidget->show();
    }
    connect(thread, &QThread::started, worker, &PAWaitStopThread::processBusy);
    if (WaitJobHost *host = currentHost())
        host->attachWaitDialog(this);
    setCursor(Qt::WaitCursor);
    m_msg2->clear();
    // The job counts as running from here: a force stop that arrives before
    // the worker starts is not lost.
    m_busy = 1;
    m_workerRunning = true;
    thread->start(QThread::InheritPriority);
    QThread::yieldCurrentThread();
    const int result = QDialog::exec();
    // The worker may still be leaving its loop; it only touches this dialog
    // through queued signals, which die with the dialog.
    if (WaitJobHost *host = currentHost())
        host->detachWaitDialog(this);
    delete m_busyWidget;
    m_busyWidget = nullptr;
    return result;
}

void PAWaitStopDlg::runJob()
{
    switch (m_job) {
    case FileJob:
        if (WaitJobHost *host = currentHost())
            host->finishFileJob(m_page, m_fileName, m_okWin);
        break;
    case MessageJob:
        if (WaitJobHost *host = currentHost())
            host->finishLoadJob(m_fileName, m_loadValue);
        break;
    case WaitJob:
        if (WaitJobHost *host = currentHost())
            host->finishSwitchJob(m_swapWin);
        break;
    case ResumeJob:
        // Only the low byte is kept: a return of 0x103 gives 3, and -1 gives 255.
        if (WaitJobHost *host = currentHost())
            m_result = quint32(host->reconnectDevicesOfAllPages()) & 0xFFu;
        break;
    default:
        if (m_body)
            m_body();
        break;
    }
}

void PAWaitStopThread::process()
{
    PAWaitStopDlg *dlg = m_dlg;
    const PageWait &page = dlg->m_pageWait;
    // The clamp stops a negative setting from becoming a huge unsigned sleep.
    const unsigned long poll = static_cast<unsigned long>(qMax(0, g_pagePollMs.load()));
    emit sig_EnableCancel(false);
    while (page.captureRunning && page.captureRunning() && !dlg->cancelled()) {
        if (page.statusUpdate)
            page.statusUpdate();
        QThread::msleep(poll);
    }
    // Cancel is offered only in this phase. It ends when DecodeProcess() receives flag 6 or the
    // user cancels, checked every 10 ms.
    if (page.awaitDecoding && dlg->m_decodeDone.loadAcquire() == 0) {
        emit sig_EnableCancel(true);
        while (dlg->m_decodeDone.loadAcquire() == 0 && !dlg->cancelled())
            QThread::msleep(10);
    }
    emit sig_EnableCancel(false);
    if (page.statusUpdate)
        page.statusUpdate();
    QThread::msleep(poll);
    emit finished();
}

void PAWaitStopThread::processBusy()
{
    PAWaitStopDlg *dlg = m_dlg;
    // These two jobs show Cancel even if SetCustomJob() was told to hide it.
    if (dlg->m_job == PAWaitStopDlg::WindowJob || dlg->m_job == PAWaitStopDlg::ReportJob)
        emit sig_EnableCancel(true);
    dlg->runJob();
    // Every job ends with a force stop; the main window's bodies send their
    // own, this one covers a body that did not.
    QMetaObject::invokeMethod(dlg, &PAWaitStopDlg::OnForceStop, Qt::QueuedConnection);
    // A force stop that came while the body was still running has already cleared m_busy; it does
    // not interrupt the body, it only lets this loop end at once.
    while (dlg->m_busy.loadAcquire() != 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    emit finished();
}

void PAWaitStopDlg::reject()
{
    // The worker uses this dialog until it reports finished: Escape and the
    // window's close button wait for that.
    if (m_workerRunning)
        return;
    QDialog::reject();
}

// Does not close the dialog itself: clearing m_busy lets processBusy() leave its loop and report
// finished, which closes it.
void PAWaitStopDlg::OnForceStop()
{
    m_busy = 0;
    setCursor(Qt::ArrowCursor);
}

void PAWaitStopDlg::OnEnableCancel(bool fEnCancel)
{
    m_cancelButton->setVisible(fEnCancel);
}

void PAWaitStopDlg::DecodeProcess(double dbProgress, int iCaptureFlag)
{
    if (iCaptureFlag == 6) {
        m_decodeDone = 1;
        m_bar->setValue(100);
    } else {
        // The progress is a fraction turned into whole percent and truncated: 0.5 shows 50, 0.999
        // shows 99. Only flag 6 releases the waiting worker.
        m_bar->setValue(int(dbProgress * 100));
    }
}

QString PAWaitStopDlg::fileLabel(bool load, const QString &fileName) const
{
    return (load ? tr("Loading: ") : tr("Saving: ")) + elidePath(fileName, 32);
}

void PAWaitStopDlg::OnMainWndStartFileProc(bool fLoad, const QString &strFileName)
{
    m_bar->show();
    m_bar->setRange(0, 10000);
    m_bar->setValue(0);
    m_bar->setFormat(QString());
    m_msg->setText(fileLabel(fLoad, strFileName));
    m_msg->show();
    if (m_busyWidget)
        m_busyWidget->hide();
    m_progressTimer.start(100);
}

void PAWaitStopDlg::OnFileNameChange(bool fLoad, const QString &strFileName)
{
    m_msg->setText(fileLabel(fLoad, strFileName));
    m_msg->setToolTip(strFileName);
}

void PAWaitStopDlg::OnSetMsg2(const QString &strMsg)
{
    m_msg2->setText(strMsg);
}

void PAWaitStopDlg::OnProgressUpdateTimer()
{
    WaitJobHost *host = currentHost();
    // An explicit source wins over the host's progress; with neither, the bar keeps its own value.
    // Reaching the maximum, 10000 for a file job, stops the timer after this last update.
    const int value = m_progressSource ? m_progressSource->loadAcquire()
                      : host           ? host->currentFileJobProgress()
                                       : m_bar->value();
    if (value == m_bar->maximum())
        m_progressTimer.stop();
    m_bar->setValue(value);
}

void PAWaitStopDlg::on_m_bnCancel_clicked()
{
    // Only a request: the dialog stays open until the worker finishes. A message job tells the
    // host to stop loading and does not call m_onCancel.
    m_cancel = 1;
    switch (m_job) {
    case MessageJob:
        if (WaitJobHost *host = currentHost())
            host->cancelTemplateLoading();
        break;
    default:
        if (m_onCancel)
            m_onCancel();
        break;
    }
}
