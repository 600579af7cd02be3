#include "la/window/ui/LaSubWindow.h"

#include "la/store/LaCaptureSession.h"

#include "core/device/DrvLib.h"
#include "core/settings/EnvSetting.h"
#include "la/store/WfmList.h"
#include "la/capture/LaLiveStream.h"
#include "la/report/LaTransitionReport.h"
#include "la/report/ui/AdvSearchHandler.h"
#include "la/report/ui/LaReportPane.h"
#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaCursorMeas.h"
#include "page/ribbon/LaToolBar.h"
#include "core/settings/LabelFonts.h"
#include "page/PageHost.h"
#include "widgets/kVMessageBox.h"
#include "ui_LaSubWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QReadLocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QThreadPool>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int kEventZoomWindow = QEvent::User + 1;   // 1001
constexpr int kEventRepeatStep = QEvent::User + 5;   // 1005
constexpr qint32 kFontsChanged = 0x235690;           // sent after the font dialog

// "%1... %2.%3%": the hundredths truncated, not rounded.
QString percentA(const QString &word, double p)
{
    const qint64 hundredths = qint64(p * 10000.0);
    return QStringLiteral("%1... %2.%3%").arg(word).arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

QString percentB(const QString &word, double p)
{
    const qint64 hundredths = qint64(p * 10000.0);
    return word + QStringLiteral("... %1.%2%").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

// The program's percentage form: two decimals (more while it would read 0), one trailing zero dropped.
QString formatPercent(double ratio)
{
    const double v = ratio * 100.0;
    int decimals = 2;
    while (v > 0 && decimals < 8 && QString::number(v, 'f', decimals).toDouble() == 0)
        ++decimals;
    QString s = QString::number(v, 'f', decimals);
    if (s.contains(QLatin1Char('.')) && s.endsWith(QLatin1Char('0')))
        s.chop(1);
    return s + QStringLiteral("%");
}

} // namespace

namespace {
LaSubWindow::DeviceDialogRunner &deviceDialog()
{
    static LaSubWindow::DeviceDialogRunner runner;
    return runner;
}
} // namespace

void LaSubWindow::setDeviceDialogRunner(DeviceDialogRunner fn)
{
    deviceDialog() = std::move(fn);
}

void registerLaPageFactories()
{
    // What the remote control asks of the page (LaSubWindow_remote.cpp).
    installLaRemoteHooks();
    VirtualSubWindow::registerFactory(PageKinds::LogicAnalyzer,
                                      [](PageHost *host, int) -> VirtualSubWindow * { return new LaSubWindow(host, false); });
    VirtualSubWindow::registerFactory(kLaLivePageKind,
                                      [](PageHost *host, int) -> VirtualSubWindow * { return new LaSubWindow(host, true); });
}

LaSubWindow::LaSubWindow(PageHost *host, bool live)
    : VirtualSubWindow(host), m_session(new LaCaptureSession(this)), ui(new Ui::LaSubWindow), m_livePage(live)
{
    m_pageKind = PageKinds::LogicAnalyzer;
    setAccessibleName(QStringLiteral("VirtualSubWindow"));
    ui->setupUi(this);
    setWindowModality(Qt::NonModal);

    // Status bar: progress with the status text, the stop button, the connection badge.
    progressBar = new QProgressBar(this);
    progressBar->setRange(0, 10000);
    progressBar->setValue(0);
    progressBar->setTextVisible(true);
    progressBar->setFormat(QString());
    stopButton = new QToolButton(this);
    stopButton->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")));
    stopButton->hide();
    connect(stopButton, &QToolButton::clicked, this, &LaSubWindow::onStopButtonClicked);
    m_statusLabel = new QLabel(this);
    m_serialLabel = new QLabel(this);
    ui->statusbar->addWidget(progressBar, 5);
    ui->statusbar->addWidget(stopButton, 0);
    cursorPanel = new LaCursorMeas(this);
    cursorPanel->setValueFont(getLabelFont(6));
    ui->statusbar->addPermanentWidget(cursorPanel, 2);
    ui->statusbar->addPermanentWidget(m_statusLabel);
    ui->statusbar->addPermanentWidget(m_serialLabel);

    // The waveform area in the form's upper pane.
    waveform = new WaveformArea(1, 16, 1, ui->arWaveArea, m_session);
    waveform->setExportProgress(&m_progressValue);   // the busy dialog shows how far an export is
    if (QLayout *l = ui->arWaveArea->layout()) {
        while (QLayoutItem *item = l->takeAt(0))
            delete item;
        l->addWidget(waveform);
    }
    waveform->setPageCapturingQuery([this] { return capturing; });
    // At the smallest window the waveform keeps its ruler and a few rows and
    // leaves the report pane room for its table (with 200 pixels here the
    // table had a few pixels on a 600-pixel screen).
    waveform->setMinimumHeight(120);
    // The waveform takes what the report pane leaves (see resizeEvent for the
    // pane's first share on a page of real size).
    ui->splitter->setStretchFactor(0, 4);
    ui->splitter->setStretchFactor(1, 1);
    ui->splitter->setSizes({600, 150});
    connect(ui->splitter, &QSplitter::splitterMoved, this, [this] { m_splitterChosen = true; });

    capture = new LaCapture(this, m_session, this);
    if (live)
        capture->setStoreMode(3);
    waveform->setSampleRate(capture->sampleRate(false));

    // The ribbon over the page's toolbar.
    m_toolbar = new LaToolBar(this);
    m_ribbon = m_toolbar;
    ui->toolBar->addWidget(m_toolbar);
    wireRibbon();
    wireConfigDialogs();
    wireFilterButtons();
    wireGeneratorExport();
    m_toolbar->buildPageMenus(PageKinds::LogicAnalyzer);
    // The height of the ribbon pages this page keeps (the other kinds' are taller).
    ui->toolBar->setMinimumHeight(m_toolbar->sizeHint().height());

    connect(m_toolbar, &LaToolBar::sigAddLabel_clicked, waveform, [this] { waveform->onAddDefaultLabel(); });
    connect(m_toolbar, &LaToolBar::sigAddCursor_clicked, waveform, &WaveformArea::onAddNewCursor);
    connect(m_toolbar, &LaToolBar::sigDelCursor_clicked, waveform, &WaveformArea::onDelCursor);
    connect(m_toolbar, &LaToolBar::sigDelLabel_clicked, waveform, &WaveformArea::onDelLabelOptionClicked);
    connect(m_toolbar, &LaToolBar::sigOnChInfoChanged, waveform, &WaveformArea::onLabelUpdate);
    connect(m_toolbar, &LaToolBar::sig_bnLaProtocolSetting_clicked, waveform, &WaveformArea::onbnProtocolSettingClicked);
    connect(m_toolbar, &LaToolBar::sig_bnConnectDevice_clicked, this, &LaSubWindow::onConnectDevice);
    connect(m_toolbar, &LaToolBar::sig_bnStartCapture_clicked, this, &LaSubWindow::onStartCapture);
    connect(m_toolbar, &LaToolBar::sig_bnRepeatCapture_clicked, this, &LaSubWindow::onRepeatStartCapture);
    connect(m_toolbar, &LaToolBar::sig_bnStopCapture_clicked, this, qOverload<>(&LaSubWindow::onStopCapture));
    connect(m_toolbar, &LaToolBar::sig_bnHideToolBar, this, &VirtualSubWindow::on_ToolbarHide);
    connect(m_toolbar, &LaToolBar::sig_ThresholdChanged, capture, &LaCapture::setThreshold);
    connect(capture, &LaCapture::ClearRunning, this, &LaSubWindow::onEngineCleared);
    connect(capture, &LaCapture::UpdateCaptureProgress, this, &LaSubWindow::onCaptureProgress);
    connect(capture, &LaCapture::sigWaveError, waveform, &WaveformArea::onWaveErrorOccur);
    connect(capture, &LaCapture::UpdateTrigCursorPos, waveform, &WaveformArea::onTrigCursorPosChanged);
    connect(waveform, &WaveformArea::sig_CursorUpdate, m_toolbar, &LaToolBar::on_CursorUpdate);
    connect(waveform, &WaveformArea::sig_CursorUpdate, cursorPanel, &LaCursorMeas::onCursorUpdate);
    cursorPanel->onCursorUpdate(waveform->cursorInfo());
    connect(waveform, &WaveformArea::sig_CursorMoved, cursorPanel, &LaCursorMeas::onCursorMoved);
    connect(waveform, &WaveformArea::sig_ChannelMaskUpdate, capture,
            [this](quint64 mask) { capture->setChannelMask(qint64(mask)); });
    connect(waveform, &WaveformArea::sig_UpdateDecodeProgress, this, &LaSubWindow::onCaptureProgress);
    connect(waveform, &WaveformArea::sig_LiveThFinished, this, &LaSubWindow::on_LiveThFinished);
    connect(this, &VirtualSubWindow::sig_StopCapture, this, qOverload<bool>(&LaSubWindow::onStopCapture),
            Qt::DirectConnection);

    m_toolbar->setCurrentTab(1);
    installZoomWindow();
    for (QWidget *w : {static_cast<QWidget *>(ui->tbSaveReport), static_cast<QWidget *>(ui->tbMeasRpt),
                       static_cast<QWidget *>(ui->pbDecodeRpt), static_cast<QWidget *>(ui->tbTransReport),
                       static_cast<QWidget *>(ui->tbGoto)})
        w->setEnabled(false);
    ui->bnTimingMeas->hide();
    ui->cbReportSelect->hide();
    ui->tbTimingReport->hide();
    setupReportPane();
    m_reports->decodeView()->setFont(getLabelFont(5));

    connect(&deviceWatchTimer, &QTimer::timeout, this, &VirtualSubWindow::on_ChechVMConnect);
    connect(&activityTimer, &QTimer::timeout, this, &LaSubWindow::on_ChActivityTimer);
    m_toolbar->setEnabled(false);
    setFocusPolicy(Qt::StrongFocus);
    if (EnvSetting::value(EnvSetting::ShowChannelActivity).toBool())
        activityTimer.start(1000);
}

LaSubWindow::~LaSubWindow()
{
    closing = true;
    deviceWatchTimer.stop();
    emit sigStopSearchThread();
    if (m_swThread) {   // a software glitch filter run works on the area's store
        m_swThread->requestCancel();
        m_swThread->wait();
    }
    stopGeneratorExport();   // its thread reads the store
    if (m_reports)
        m_reports->finishSave();   // its writer reads the area's labels and the store
    if (capture && capture->isRunning())
        capture->stopCapture();
    if (waveform && waveform->isLiveMode())
        waveform->onStopLiveCapture();
    delete capture;   // before the session it writes
    capture = nullptr;
    // The page's widgets read the session and go with the page's children:
    // the session becomes the last child, so it goes after every one of them.
    m_session->setParent(nullptr);
    m_session->setParent(this);
    delete ui;
}

QString LaSubWindow::pageTitle() const
{
    QString name = m_fileName;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    name = name.split(QLatin1Char('\\')).last();
    return tr("Logic Analyzer-%1%2").arg(name, m_modified ? QStringLiteral("*") : QStringLiteral(" "));
}

QString LaSubWindow::pageIconPath() const
{
    return QStringLiteral(":/icon/res/RYX_LARpt.png");
}

bool LaSubWindow::isBusy() const
{
    return capturing || (capture && (capture->isRunning() || capture->isConverting()));
}

void LaSubWindow::startDeviceCheckTimer()
{
    deviceWatchTimer.start(1000);
}

void LaSubWindow::stopDeviceCheckTimer()
{
    deviceWatchTimer.stop();
}

void LaSubWindow::checkDeviceConnection()
{
    if (m_host && m_host->systemSuspended())
        return;
    deviceWatchTimer.stop();
    checkSettingsSnapshot();
    const int n = qBound(1, m_deviceCount, int(kSlots));
    if (m_resetRequested) {
        for (int i = 0; i < n; ++i) {
            setDeviceText(i, m_deviceTexts[i]);
            DrvLib::paDisConnectDev(m_slots[i], true);
            m_slots[i] = kNoDevice;
        }
        capture->setVMIndex(m_slots[0]);
        m_resetRequested = false;
        deviceWatchTimer.start(1000);
        return;
    }
    for (int i = n - 1; i >= 0; --i) {
        quint32 &slot = m_slots[i];
        if (slot != kNoDevice) {
            const qint32 answer = DrvLib::paIsConnectDev(slot);
            if (answer < 0) {
                // Lost: -4 leaves a running capture alone.
                if (answer != -4)
                    onStopCapture();
                m_savedDeviceTexts[i] = m_deviceTexts[i];
                DrvLib::laStop(slot);
                DrvLib::paDisConnectDev(slot, true);
                slot = kNoDevice;
            }
        } else if (!capturing) {
            QString text = m_deviceTexts[i];
            // A demonstration page connects the demonstration instrument again.
            const bool back = text.isEmpty() && m_savedDeviceTexts[i].isEmpty()
                                  ? DrvLib::connectDevice(&slot, -1, m_pageModelCode > 0 ? m_pageModelCode : 131,
                                                          DrvLib::deviceFamily())
                                  : reconnectDevice(i, slot, text, false, true);
            if (back) {
                if (!DrvLib::paSelectProtocol(m_slots[i], m_protocolId)) {
                    DrvLib::unload();
                    DrvLib::load();
                }
                DrvLib::paEnableDL_FW(1);
            }
        }
    }
    // The engine hears of its device (and tells the ribbon its settings) when
    // the device changed, not at every tick.
    if (capture->deviceSlot() != m_slots[0])
        capture->setVMIndex(m_slots[0]);
    UpdateConnectionState();
    m_toolbar->setEnabled(true);
    deviceWatchTimer.start(1000);
}

void LaSubWindow::on_ChActivityTimer()
{
    if (!EnvSetting::value(EnvSetting::ShowChannelActivity).toBool() || capturing || m_saving.loadAcquire() != 0 || !m_active ||
        QApplication::activeModalWidget() || m_deviceTexts[0].isEmpty())
        return;
    activityTimer.stop();
    capture->applyThresholds();
    quint64 zero[2] = {0, 0}, one[2] = {0, 0};
    const int perDevice = qMax(1, VirtualSubWindow::podCount(0) * VirtualSubWindow::channelsPerPod(0));
    for (int d = 0; d < qBound(1, m_deviceCount, int(kSlots)); ++d) {
        if (m_slots[d] == kNoDevice)
            continue;
        quint8 buffer[32] = {};
        if (!DrvLib::laGetChActivity(m_slots[d], buffer, 128))
            continue;
        for (int k = 0; k < 128; ++k) {
            const int n = d * perDevice + k;
            if (n >= 128)
                break;
            const int bits = (buffer[k / 4] >> (2 * (k % 4))) & 3;
            if (bits & 2)
                one[n / 64] |= quint64(1) << (n % 64);
            if (bits & 1)
                zero[n / 64] |= quint64(1) << (n % 64);
        }
    }
    waveform->onUpdateChActivity(zero[0], zero[1], one[0], one[1]);
    activityTimer.start(1000);
}

void LaSubWindow::UpdateStatusBar()
{
    onCaptureProgress(lastProgress, lastPhase);
}

qint64 LaSubWindow::currentSampleRate() const
{
    return capture ? capture->capturedSampleRate() : 0;
}

void LaSubWindow::onEnvSettingChanged(QList<qint32> changedIds)
{
    for (qint32 id : changedIds) {
        if (id >= EnvSetting::ShowChannelInformation && id <= EnvSetting::ShowChannelActivity) {
            if (EnvSetting::value(EnvSetting::ShowChannelActivity).toBool())
                activityTimer.start(1000);
            else
                activityTimer.stop();
            waveform->applyColumnSettings();
        }
        if (id == EnvSetting::MaxCursorMeasurementTabCount)
            cursorPanel->updateVisibleUnits();
        if (id == EnvSetting::DefaultLabelHeight)
            waveform->applyDefaultLabelHeight();
        if (id == EnvSetting::DisplayReportTimestamp) {
            waveform->resetDecodeReports();
            // The transition report re-reads the time display (its start and rate stay).
            if (m_reports && m_reports->transitionReport()) {
                const qint64 none = 0;
                m_reports->transitionReport()->setAbsoluteTime(&none, 0);
            }
        }
        if (id == EnvSetting::DisplayRowNumberInDecodeReport && m_reports)
            m_reports->decodeView()->verticalHeader()->setVisible(
                EnvSetting::value(EnvSetting::DisplayRowNumberInDecodeReport).toInt() != 0);
        if (id == kFontsChanged) {
            if (m_reports)
                m_reports->decodeView()->setFont(getLabelFont(5));
            cursorPanel->setValueFont(getLabelFont(6));
        }
    }
}

bool LaSubWindow::checkMemoryBudget(qint64 sampleCount)
{
    return sampleCount >= 0;
}

void LaSubWindow::setCaptureCallback(qint64, qint64, std::function<void(qint64)>)
{
}

void LaSubWindow::clearWaveform()
{
    waveform->onClearWaveform();
}

void LaSubWindow::forceStopDecode()
{
}

void LaSubWindow::releaseCaptureData()
{
    if (!isBusy())
        waveform->onClearWaveform();
}

bool LaSubWindow::InitPage()
{
    capture->setVMIndex(m_slots[0]);
    const qint32 model = m_slots[0] != kNoDevice ? VirtualSubWindow::queryDeviceModel(0) : 0;
    m_toolbar->setDeviceCount(m_deviceCount);
    m_toolbar->setDeviceInfo(m_slots[0] != kNoDevice, model, m_deviceTexts[0].isEmpty());
    waveform->setDeviceConnected(m_slots[0] != kNoDevice);
    const int pods = VirtualSubWindow::podCount(0);
    const int perDevice = qMax(1, pods * VirtualSubWindow::channelsPerPod(0));
    const int devices = qBound(1, m_deviceCount, int(kSlots));
    const int channels = perDevice * devices;
    const bool mixed = model >= 500 && model <= 554;
    waveform->updateAddMenus(channels, pods, mixed);
    // The first four channels of each device, once: a page that has rows keeps them.
    if (QThread::currentThread() == thread() && waveform->labelCount() == 0) {
        QList<int> first;
        for (int d = 0; d < devices; ++d)
            for (int k = 0; k < qMin(4, perDevice); ++k)
                first << d * perDevice + k;
        waveform->onAddLabels(first, {});
    }
    m_toolbar->on_DeviceTypeChanged(channels, pods);
    applyThresholds(1600, false);
    capture->resendTrigger();
    waveform->setSampleRate(capture->sampleRate(false));
    m_toolbar->setEnabled(true);
    startDeviceCheckTimer();
    updateConnectionBadge(m_slots[0] != kNoDevice, true, 0);
    return true;
}

void LaSubWindow::onConnectDevice()
{
    if (capturing)
        return;
    if (const DeviceDialogRunner &dialog = deviceDialog()) {
        // The device list: the user connects, disconnects or changes the instrument.
        dialog(this, parentWidget());
    } else {
        // No dialog: connect the page's instrument again (a demonstration
        // instrument stays as it is: a failed reconnection reloads the driver,
        // which would drop it).
        QString text = m_deviceTexts[0];
        if (!text.isEmpty() && reconnectDevice(0, m_slots[0], text, true, true))
            updateConnectionBadge(true, true, 0);
    }
    // The ribbon and the add menus follow the instrument the page has now.
    capture->setVMIndex(m_slots[0]);
    const bool connected = m_slots[0] != kNoDevice;
    refreshToolbarModel(connected);
    const int pods = VirtualSubWindow::podCount(0);
    m_toolbar->on_DeviceTypeChanged(pods * VirtualSubWindow::channelsPerPod(0), pods);
    const qint32 model = connected ? VirtualSubWindow::queryDeviceModel(0) : 0;
    m_toolbar->setDeviceMode(model, true);
    waveform->updateAddMenus(qMax(1, pods * VirtualSubWindow::channelsPerPod(0) * qBound(1, m_deviceCount, int(kSlots))),
                             pods, model >= 500 && model <= 554);
}

void LaSubWindow::setWatchDog(bool on)
{
    for (int i = 0; i < m_deviceCount && i < kSlots; ++i)
        if (m_slots[i] != kNoDevice)
            DrvLib::paSetWatchDog(m_slots[i], on);
}

bool LaSubWindow::storeEmpty() const
{
    return m_session->sampleCount() == 0;
}

double LaSubWindow::liveProgress()
{
    // A fraction like every progress of the page (the base's 100 read as 10000%).
    const LiveModeThreadHelper *helper = waveform->liveHelper();
    return helper ? qBound(0.0, helper->progress(), 1.0) : 1.0;
}

bool LaSubWindow::isLiveIdle()
{
    return !waveform->liveHelper() || waveform->liveHelper()->isDataReady();
}

// ---------------------------------------------------------------- capture

void LaSubWindow::onStartCapture()
{
    if (capturing)
        return;
    quietCapture = quietStartRequest;
    quietStartRequest = false;
    waveform->setQuietCapture(quietCapture);
    emit sigStopSearchThread();
    lastProgress = 0;
    lastPhase = 0;
    m_liveRun = capture->isLiveMode();
    ++captureCount;
    capturing = true;
    liveMemoryFull = false;
    stopRequested = false;
    // The decoders of the previous samples end before the samples are replaced.
    if (waveform->isDecodeBusy())
        waveform->onForceStopDecode();
    On_DataChange();
    On_LargeDataChange();
    capture->setVMIndex(m_slots[0]);
    capture->on_setRepeatCapture(repeatMode);
    m_toolbar->setRunning(true);
    lastPhase = 0;
    warnDemoCapture(true, repeatMode || quietCapture, 0);
    waveform->setSampleRate(capture->sampleRate(false));
    if (m_liveRun) {
        waveform->onPrepareLiveCapture();
        setWatchDog(false);
    } else {
        waveform->onStartCapture();
        waveform->onClearWaveform();
        m_session->resetStore(false);
        setWatchDog(false);
    }
    // The page's samples are the new capture's now, not a part of its file's.
    setHoldsPartOfFile(false);
    capture->startCapture();
    if (m_liveRun) {
        if (capture->isRunning())
            waveform->onStartLiveCapture(QThreadPool::globalInstance(), capture);
    }
    if (!capture->isRunning() && !capture->isWaitingForDso() && capturing && !capture->isConverting()) {
        // The engine refused to start (no device, no memory): end the run again.
        // A capture whose instrument waits for the stacked oscilloscope runs.
        onCaptureProgress(0, 28);
        onFinishedCapture();
        return;
    }
    emit sig_CaptureEnable(true);
}

void LaSubWindow::onRepeatStartCapture()
{
    repeatMode = true;
    m_autoSaveCounter = 0;
    onStartCapture();
}

void LaSubWindow::onStopCapture()
{
    repeatMode = false;
    capture->on_setRepeatCapture(false);
    capture->stopCapture();
    if (m_liveRun && capturing)
        waveform->onStopLiveCapture();
}

void LaSubWindow::onBreakCapture()
{
    capture->stopCapture();
}

void LaSubWindow::onStopButtonClicked()
{
    stopRequested = true;
    m_stopRequest.storeRelease(1);
    m_convertStop.store(1);
    emit sigStopSearchThread();
}

void LaSubWindow::onEngineCleared()
{
    // A live run ends when the area's live reader has finished.
    if (m_liveRun && waveform->liveHelper())
        return;
    onFinishedCapture();
}

void LaSubWindow::on_LiveThFinished()
{
    capture->stopDevice();
    onFinishedCapture();
}

void LaSubWindow::onFinishedCapture()
{
    if (!capturing)
        return;
    const bool live = m_liveRun;
    const int gap = EnvSetting::value(EnvSetting::RepeatAcquisitionBehavior).toInt();
    if (!repeatMode || gap != 0) {
        qint64 stopTime = 0, trigTime = 0;
        capture->getCaptureTimes(&stopTime, &trigTime);
        if (!repeatMode) {
            m_toolbar->setRunning(false);
            warnDemoCapture(false, true, 0);
        }
        // The decoders start with the new samples unless a filter pass is due
        // (it decodes when it is done), the page is closing or it streamed.
        const bool filterDue = !live && swFilterIsOn(m_swFilter) && !m_livePage;
        const bool runDecode = !(filterDue || closing || live);
        waveform->setSampleRate(capture->capturedSampleRate());
        waveform->onStopCaptureEx(runDecode);
        if (!live)
            swFilterNewData();
        cursorPanel->SampleRateChanged(quint64(capture->capturedSampleRate()));
        if (!repeatMode)
            setWatchDog(true);
    }
    capturing = false;
    m_liveRun = false;
    // The area's stop ran while the flag was still set, and left its label
    // buttons disabled; without a decoder to finish nothing else enables them.
    waveform->refreshLabelButtons();
    // "Save Waveform After Each Acquisition": the window saves the page under
    // a numbered name (after the capture flag is cleared: a capturing page is
    // busy and its save would wait for nothing).
    bool autoSaved = false;
    if (EnvSetting::value(EnvSetting::SaveWaveformAfterEachAcquisition).toInt() != 0 && m_host && !closing)
        autoSaved = m_host->autoSavePage(this);
    if (repeatMode) {
        repeatGapTimer.setSingleShot(true);
        repeatGapTimer.start(gap == 1 ? 1000 : gap == 2 ? 2000 : gap == 3 ? 5000 : 1);
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kEventRepeatStep)));
    } else {
        if (!autoSaved)
            emit sig_DataChange();
        emit sig_CaptureEnable(false);
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kEventZoomWindow)));
    }
    if (liveMemoryFull) {
        liveMemoryFull = false;
        if (!quietCapture)
            KvBoxResponder::ask(this, QMessageBox::Warning, tr("Warning") + QStringLiteral("!"),
                                tr("Streaming capture stopped on device memory full!") + QStringLiteral("\r\n") +
                                    tr("The DUT signal speed is faster than device's USB data throughput, please use "
                                       "Device RAM mode instead of Streaming mode to avoid unexpected memory full stop!"));
    }
}

QString LaSubWindow::statusText(double p, int flag, bool empty)
{
    const int phase = flag & 0xFFFF;
    switch (phase) {
    case 1: return percentA(tr("Data Transferring"), p);
    case 2: return tr("Data Processing..");
    case 3: return tr("Wait For DSO Capture..");
    case 4: return tr("Capture Finished!!");
    case 5: return percentA(tr("Analyzing"), p);
    case 6: return empty ? QString() : tr("Analysis Finished!!");
    case 7:
    case 8:
    case 9: {
        QString s = tr(phase == 7 ? "Pre-Trigger" : phase == 8 ? "Wait For Trigger" : "Post-Trigger") +
                    QStringLiteral("... ") + formatPercent(p);
        const int state = (flag >> 16) & 0xFF;
        if (state)
            s += QStringLiteral(" (") + tr("Trigger State") + QStringLiteral(" #") + QString::number(state) + QStringLiteral(")");
        if (flag & (1 << 24))
            s += QStringLiteral(" - ") + tr("Transitional Storage");
        if (flag & (1 << 25))
            s += QStringLiteral(" [") + tr("Force Triggered") + QStringLiteral("]");
        return s;
    }
    case 10: return tr("Wait For DSO Initial");
    case 11: return percentA(tr("Saving Report"), p);
    case 12: return tr("Report Save Finished!!");
    case 13: return QString();
    case 14: return percentA(tr("Decode Processing"), p);
    case 15: return percentA(tr("Searching Report"), p);
    case 16: return tr("Search Finished");
    case 17: return tr("SWFilter Start");
    case 18:
    case 19:
    case 20: return percentA(tr("SWFilter Processing"), p);
    case 21:
    case 22: return tr("SWFilter Finished");
    case 23: return percentB(tr("File Saving"), p);
    case 24: return tr("File Save Finished!!");
    case 25:
        return tr("Live Recording") + QStringLiteral("... (") + tr("Device Memory") + QStringLiteral(" - ") + formatPercent(p) +
               QStringLiteral(")");
    case 26: return tr("Live Recording Full") + QStringLiteral("!  ") + tr("Processing Remain Data") + QStringLiteral("...");
    case 27: return tr("Report Save Failed!!");
    case 28: return tr("Capture Failed!!");
    default: return percentA(tr("Capturing"), p);
    }
}

void LaSubWindow::onCaptureProgress(double dbProgress, int iCaptureFlag)
{
    lastProgress = dbProgress;
    lastPhase = iCaptureFlag;
    const int phase = iCaptureFlag & 0xFFFF;
    const int p = int(qBound(0.0, dbProgress, 1.0) * 10000.0);
    int value = p;
    bool stop = false;
    switch (phase) {
    case 2: case 4: case 6: case 12: case 13: case 16: case 21: case 22: case 24: case 27: value = 10000; break;
    case 17: case 28: value = 0; break;
    case 5: case 15: case 23: stop = true; break;
    default: break;
    }
    if (phase == 17)
        waveform->lockAndWait();
    if (phase == 26)
        liveMemoryFull = true;
    const QString text = statusText(dbProgress, iCaptureFlag, phase == 6 && storeEmpty());
    stopButton->setVisible(stop);
    progressBar->setFormat(text);
    progressBar->setValue(value);
    if (m_statusHistory.isEmpty() || m_statusHistory.last() != text)
        m_statusHistory << text;
    if (phase == 6)
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kEventZoomWindow)));
    if (phase == 21 || phase == 22) {
        // The filtered samples are shown; the decode and transition reports'
        // decoders decode them again.
        waveform->unlock();
        const int kind = m_reports ? m_reports->reportKind() : m_reportKind;
        if (kind == LaReportPane::KindNone || kind == LaReportPane::KindDecode)
            waveform->onRefreshDecode();
        else
            waveform->update();
    }
}

// ---------------------------------------------------------------- events

void LaSubWindow::applyDefaultSplit()
{
    // The lower pane holds the zoom window, the report buttons and the report
    // table: with a fifth of a tall page the table showed its header alone, so
    // a page of 500 pixels or more gives it two fifths, a lower one a fifth
    // (the waveform keeps its rows); once the user moves the splitter his
    // division stays.
    if (m_splitterChosen)
        return;
    const QList<int> sizes = ui->splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total <= 0)
        return;
    int lower = total >= 500 ? total * 2 / 5 : total / 5;
    // Never less than the pane needs for its buttons and a usable table.
    if (QWidget *pane = ui->splitter->widget(1))
        lower = qMin(total, qMax(lower, pane->minimumSizeHint().height()));
    const QSignalBlocker quiet(ui->splitter);
    ui->splitter->setSizes({total - lower, lower});
}

bool LaSubWindow::event(QEvent *e)
{
    if (e->type() == QEvent::Type(kEventZoomWindow)) {
        if (isVisible()) {
            applyDefaultSplit();
            onUpdateZoomWindow(m_zoomSelection);
            waveform->update();
        }
        return true;
    }
    if (e->type() == QEvent::Type(kEventRepeatStep)) {
        if (repeatGapTimer.isActive())
            QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kEventRepeatStep)));
        else if (repeatMode)
            onStartCapture();
        return true;
    }
    return VirtualSubWindow::event(e);
}

void LaSubWindow::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        onStopCapture();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        m_toolbar->handleEnterKey();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // Ctrl+F and F3: to the search bar's text.
    if ((e->key() == Qt::Key_F && (e->modifiers() & Qt::ControlModifier)) || e->key() == Qt::Key_F3) {
        if (m_reports && m_reports->search())
            m_reports->search()->focusSearchText();
        return;
    }
    e->ignore();
}

void LaSubWindow::resizeEvent(QResizeEvent *e)
{
    // Geometry is no content: a move or a resize leaves the page unmodified.
    VirtualSubWindow::resizeEvent(e);
    m_resizedSinceSnapshot = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kEventZoomWindow)));
}

void LaSubWindow::changeEvent(QEvent *e)
{
    VirtualSubWindow::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        retranslateToolbarButton();
        m_toolbar->retranslateTexts();
        cursorPanel->updateVisibleUnits();
        onCaptureProgress(lastProgress, lastPhase);
    }
}

void LaSubWindow::closeEvent(QCloseEvent *e)
{
    if (m_host && m_host->isCurrentPageBusy() && capturing) {
        // The page stays while it captures; the user is told why.
        waveform->on_ShowMsgHint(tr("The page is capturing: stop the capture before closing it."));
        e->ignore();
        return;
    }
    closing = true;
    capture->stopCapture();
    if (!confirmCloseWithChanges()) {
        closing = false;
        e->ignore();
        return;
    }
    deviceWatchTimer.stop();
    releaseDevicesOnClose();
    waveform->blockSignals(true);
    e->accept();
}
