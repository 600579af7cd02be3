#include "pa/window/ui/PASubWindow.h"

#include "core/device/DrvLib.h"
#include "core/device/cMemManager.h"
#include "core/settings/EnvSetting.h"
#include "core/storage/cBinStream.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaCursorMeas.h"
#include "la/window/ui/LaToolBar.h"
#include "pa/framework/PACapture.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PARecordWindow.h"
#include "pa/framework/ui/PARecordTableView.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/cPAFWData.h"
#include "pa/framework/ui/PAConfigDlg.h"
#include "pa/framework/ui/PAWaitStopDlg.h"
#include "pa/framework/ui/cCommonSetDlg.h"
#include "pa/framework/ui/cRecordList.h"
#include "pa/window/PATableText.h"
#include "pa/window/ui/PADeviceDlg.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "ui_PASubWindow.h"
#include "widgets/GuiHelpers.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutexLocker>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextStream>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kParamCapacity = PAParam::MaxBlobLength;   // 40,960
constexpr const char *kGreen = "border:1px solid grey; border-radius: 5px;background:rgb(204, 255, 204)";
constexpr const char *kOrange = "border:1px solid grey; border-radius: 5px;background:rgb(255, 204, 153);";
constexpr const char *kBlue = "border:1px solid grey; border-radius: 5px;background:rgb(153, 204, 255);";

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

constexpr int kRefreshEvent = 1007;   // VirtualSubWindow::postRefreshEvent

QString hms(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// At least 101 MiB free on the working directory's volume.
bool enoughDiskSpace()
{
    const QStorageInfo info(EnvSetting::value(EnvSetting::WorkingDirectory).toString());
    if (!info.isValid() || !info.isReady())
        return true;
    return info.bytesAvailable() / 1048576 > 100;
}

} // namespace

QString PAHintText(const QString &detail)
{
    int breaks = 0;
    for (int i = 0; i < detail.size(); ++i) {
        if (detail.at(i) == QLatin1Char('\n') && ++breaks == 21)
            return detail.left(i) + QStringLiteral("\n...");
    }
    return detail;
}

qint64 PARemainingCaptureMs(qint64 elapsedMs, double usedPercent)
{
    if (usedPercent > 100)
        return 0;
    if (usedPercent <= 0)
        return elapsedMs * 100;
    return qint64(double(elapsedMs) / usedPercent * (100 - usedPercent));
}

void registerPaPageFactories()
{
    for (int kind : {PageKinds::ProtocolAnalyzer, PageKinds::Exerciser})
        VirtualSubWindow::registerFactory(kind, [](PageHost *host, int k) -> VirtualSubWindow * {
            return new PASubWindow(host, k);
        });
}

// ---- construction ------------------------------------------------------------------------------

PASubWindow::PASubWindow(PageHost *host, int kind) : VirtualSubWindow(host), ui(new Ui::PASubWindow)
{
    m_pageKind = kind == PageKinds::Exerciser ? PageKinds::Exerciser : PageKinds::ProtocolAnalyzer;
    m_protocolId = 100;
    setAccessibleName(QStringLiteral("VirtualSubWindow"));
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowModality(Qt::NonModal);

    for (QTableView *view : {ui->tableView, ui->tableView_2}) {
        view->horizontalHeader()->setFont(QFont(QStringLiteral("Courier"), 10));
        view->horizontalHeader()->setFixedHeight(25);
        view->horizontalHeader()->setToolTip(QStringLiteral("headers"));
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        // Rows of 20 pixels (the style's minimum is larger): the header's
        // length in pixels is an int, and 10^8 rows of 25 pixels overflow it.
        view->verticalHeader()->setMinimumSectionSize(20);
        view->verticalHeader()->setDefaultSectionSize(20);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->setMouseTracking(true);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
    ui->tableView->setCornerButtonEnabled(true);

    setUpTableActions();
    ui->tableView_2->hide();

    // Models: table 0 with its own store, table 1 over the same context
    // borrowing table 0's store while the module has one table.
    m_models[0] = new PADataModel(&m_ctx, this, nullptr, 0);
    m_models[1] = new PADataModel(&m_ctx, this, m_models[0]->Store(), 1);
    for (int t = 0; t < 2; ++t) {
        m_proxies[t] = new PAFilterModel(this);
        // The views show a bounded window of the filtered rows.
        m_windows[t] = new PARecordWindow(this);
        m_windows[t]->setSourceModel(m_proxies[t]);
    }

    // The ribbon.
    m_toolbar = new LaToolBar(this);
    m_ribbon = m_toolbar;
    ui->toolBar->addWidget(m_toolbar);
    ui->toolBar->setMinimumHeight(m_toolbar->sizeHint().height());
    m_toolbar->buildPageMenus(m_pageKind);

    // The trace pane.
    m_wave = new WaveformArea(m_pageKind, 16, 1, ui->waveArea);
    ui->waveArea->layout()->addWidget(m_wave);
    m_wave->setPageCapturingQuery([this] { return isCapturing(); });
    m_wave->setMinimumHeight(120);

    setUpStatusBar();
    connectRibbon();
    // The pane's cursors drive the ribbon's and the status bar's cursor readings.
    connect(m_wave, &WaveformArea::sig_CursorUpdate, m_toolbar, &LaToolBar::on_CursorUpdate);
    connect(m_wave, &WaveformArea::sig_CursorUpdate, m_cursorPanel, &LaCursorMeas::onCursorUpdate);
    connect(m_wave, &WaveformArea::sig_CursorMoved, m_cursorPanel, &LaCursorMeas::onCursorMoved);
    m_cursorPanel->onCursorUpdate(m_wave->cursorInfo());

    // The row pull runs for the page's whole life: it also takes the filter
    // proxy's progress when a filter is applied after a capture.
    m_rowTimer.setInterval(500);
    connect(&m_rowTimer, &QTimer::timeout, this, &PASubWindow::UpdateDataModelUI);
    m_rowTimer.start();
    m_deviceTimer.setInterval(1000);
    connect(&m_deviceTimer, &QTimer::timeout, this, &VirtualSubWindow::on_ChechVMConnect);
    connect(this, &VirtualSubWindow::sig_StopCapture, this, &PASubWindow::onCaptureStopCheck, Qt::DirectConnection);
    connect(this, &PASubWindow::sig_UpdateStatusBar, this, &PASubWindow::UpdateStatusBar);
    connect(this, &PASubWindow::sig_UpdateStatistics, this, &PASubWindow::UpdateStatistics);
    connect(this, &PASubWindow::sig_SetEnableCaptureBtn, this, &PASubWindow::OnSetEnableCaptureBtn);
    connect(this, &PASubWindow::sig_ShowWarning, this,
            [this](const QString &title, const QString &text) {
                QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
                execMessageBox(&box);
            },
            Qt::QueuedConnection);
    connect(ui->navTreeWidget, &QTreeWidget::itemSelectionChanged, this, &PASubWindow::onNavTreeWidget_Changed);
    // A finished filter pass: the table's filtered bookmarks and the searches anew.
    for (int t = 0; t < 2; ++t) {
        connect(m_proxies[t], &PAFilterModel::sig_Finished, this, [this, t] {
            if (t > 0 && m_singleTable)
                return;
            RebuildFilteredBookmarks(t);
            restartSearch();
        });
    }
    connect(ui->tableView, &QTableView::clicked, this, [this] {
        setFollow(false);
        onTableCurrentChanged(0);
    });
    // The second table: selecting in it makes it the current table; a
    // double-click in either table finds the record of the same time in the other.
    connect(ui->tableView_2, &QTableView::clicked, this, [this] {
        onTableCurrentChanged(1);
    });
    // Keys and jumps that change the current row show its record as a click does.
    connect(ui->tableView, &PARecordTableView::currentRowChanged, this, [this] { onTableCurrentChanged(0); });
    connect(ui->tableView_2, &PARecordTableView::currentRowChanged, this, [this] { onTableCurrentChanged(1); });
    connect(ui->tableView, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { TableViewDBClicked_Proc(index, 0); });
    connect(ui->tableView_2, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { TableViewDBClicked_Proc(index, 1); });
    connect(this, &PASubWindow::sig_TableView_Show, this, &PASubWindow::onTableView_Show);
    connect(m_toolbar, &LaToolBar::sig_bnPaShowExtraRuntimeWnd_clicked, this, &PASubWindow::on_ShowExtraRuntimeWnd);
    connect(m_toolbar, &LaToolBar::sig_TableView_Show, this, &PASubWindow::onTableView_Show);
    connect(this, &PASubWindow::sig_ChangeWindowMenu, m_toolbar, &LaToolBar::on_ChangeWindowMenu);
    connect(m_toolbar, &LaToolBar::sig_bnShowSearchResult_clicked, this,
            [this](bool on) { showResultWindows(PAResultKind::Search, on); });
    connect(m_toolbar, &LaToolBar::sig_bnPaShowTrigger_clicked, this,
            [this](bool on) { showResultWindows(PAResultKind::Trigger, on); });
    connect(m_toolbar, &LaToolBar::sig_bnPaShowStatistic_clicked, this,
            [this](bool on) { showResultWindows(PAResultKind::Statistics, on); });
    connect(m_toolbar, &LaToolBar::sig_bnPaShowBookmark_clicked, this,
            [this](bool on) { showResultWindows(PAResultKind::Bookmark, on); });

    // The scroll bars: holding the slider stops following (and the row
    // announcements); releasing it at the bottom follows again.
    for (PARecordTableView *view : {ui->tableView, ui->tableView_2}) {
        QScrollBar *bar = view->recordScrollBar();
        connect(bar, &QScrollBar::sliderPressed, this, [this] {
            setFollow(false);
            m_models[m_singleTable ? 0 : m_currentTable]->SetRowAnnouncements(false);
        });
        connect(bar, &QScrollBar::sliderReleased, this, [this, bar] {
            m_models[m_singleTable ? 0 : m_currentTable]->SetRowAnnouncements(true);
            if (bar->value() == bar->maximum())
                setFollow(true);
        });
        connect(bar, &QScrollBar::actionTriggered, this, [this](int action) {
            if (action != QAbstractSlider::SliderNoAction)
                setFollow(false);
        });
    }

    // Hover hints: the detail text of the record under the mouse after 500 ms.
    m_hintTimer.setSingleShot(true);
    m_hintTimer.setInterval(500);
    connect(&m_hintTimer, &QTimer::timeout, this, &PASubWindow::on_TableViewHintTimer);
    connect(ui->tableView, &QTableView::entered, this, &PASubWindow::on_tableView_entered);
    connect(ui->detialEdit, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (PALinkClicked(&m_ctx, nullptr, url.toString()))
            showDetail();
    });

    // Docks: navigator, filter and the second detail dock behind the detail dock.
    tabifyDockWidget(ui->detailWidget, ui->navigatorWidget);
    tabifyDockWidget(ui->detailWidget, ui->filterWidget);
    tabifyDockWidget(ui->detailWidget, ui->detailWidget2);
    ui->detailWidget2->hide();
    ui->navigatorWidget->raise();
    setUpResultLists();
    watchResultListChoice();

    // The record toolbar: search, bookmarks, line box, following.
    connect(ui->searchEdit, &QLineEdit::textChanged, this, [this] { onSearchChange(); });
    connect(ui->searchField, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { onSearchChange(); });
    connect(ui->bnFindNext, &QToolButton::clicked, this, [this] { onSearchNext(true); });
    connect(ui->bnFindPrev, &QToolButton::clicked, this, [this] { onSearchNext(false); });
    connect(ui->bnBookmark, &QToolButton::clicked, this, &PASubWindow::toggleBookmark);
    connect(ui->bnNextBookmark, &QToolButton::clicked, this, [this] { gotoBookmark(true); });
    connect(ui->bnPrevBookmark, &QToolButton::clicked, this, [this] { gotoBookmark(false); });
    connect(ui->bnPaLine, &QLineEdit::returnPressed, this, [this] { onPALineTextEdited(ui->bnPaLine->text()); });
    ui->bnPaLine->setValidator(new QIntValidator(1, 2147483647, ui->bnPaLine));
    connect(ui->bnShowLatest, &QToolButton::toggled, this, [this](bool on) { setFollow(on); });
    ui->bnShowLatest->setChecked(true);

    // Range controls.
    for (QLineEdit *edit : {ui->rangeStartEdit, ui->rangeEndEdit}) {
        edit->setValidator(new QIntValidator(0, 2147483647, edit));
        edit->setEnabled(false);
        connect(edit, &QLineEdit::textChanged, this, [this] { m_rangeTimer.start(); });
        connect(edit, &QLineEdit::editingFinished, this, &PASubWindow::onRangeEditApply);
    }
    m_rangeTimer.setSingleShot(true);
    m_rangeTimer.setInterval(300);
    connect(&m_rangeTimer, &QTimer::timeout, this, &PASubWindow::onRangeEditApply);
    connect(ui->enableRangeCheckBox, &QCheckBox::toggled, this, &PASubWindow::onEnableRangeToggled);

    setUpSearches();

    // Tables bound to the default module so an empty page shows its columns.
    ApplyProtocolSelection(m_protocolId);
    SetModel();
}

PASubWindow::~PASubWindow()
{
    m_closing = true;
    m_deviceTimer.stop();
    m_rowTimer.stop();
    if (PACapture *w = m_worker.load()) {
        QMutexLocker lock(&m_workerLock);
        if (PACapture *again = m_worker.load())
            again->RequestStop();
        Q_UNUSED(w);
    }
    // Wait for a capture to end: its worker writes the page's stores.
    QElapsedTimer t;
    t.start();
    while (!m_threadStopped.load() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
    if (m_captureThread) {
        m_captureThread->quit();
        m_captureThread->wait(5000);
        delete m_captureThread.data();
    }
    stopSearch();
    // The result windows ask the page for their cells: they go before the models.
    deleteResultWindows();
    for (PAFilterModel *p : m_proxies) {
        if (p)
            p->EndWorker();
    }
    delete m_filterWidget.data();
    for (int t = 0; t < 2; ++t) {
        recordView(t)->setRecordWindow(nullptr);
        delete m_windows[t];
        m_windows[t] = nullptr;
    }
    for (PAFilterModel *&p : m_proxies) {
        delete p;
        p = nullptr;
    }
    if (m_ctx.decoder)
        m_ctx.decoder->AttachStores(nullptr, nullptr, nullptr, nullptr);
    for (PADataModel *&m : m_models) {
        delete m;
        m = nullptr;
    }
    FreeModule(&m_ctx);
    FreeStatTree(m_fileStats[0]);
    FreeStatTree(m_fileStats[1]);
    delete ui;
}

PTC_STAT_LIST *PASubWindow::statList(int table)
{
    if (m_useFileStats)
        return &m_fileStats[table & 1];
    return PAStatistics(&m_ctx, table);
}

void PASubWindow::setUpStatusBar()
{
    m_packetLabel = new QLabel(QStringLiteral("Packet:---"), this);
    m_packetLabel->setObjectName(QStringLiteral("packetLabel"));
    m_packetLabel->setStyleSheet(QString::fromLatin1(kGreen));
    m_statusLabel = new QLabel(this);
    m_protocolLabel = new QLabel(this);
    m_protocolLabel->setObjectName(QStringLiteral("protocolLabel"));
    m_serialLabel = new QLabel(this);
    m_timeLabel = new QLabel(QStringLiteral("---/---"), this);
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    m_timeLabel->setStyleSheet(QStringLiteral("border:1px solid grey; border-radius: 5px"));
    m_memoryBar = new QProgressBar(this);
    m_memoryBar->setRange(0, 100);
    m_memoryBar->setFixedWidth(150);
    m_memoryBar->setStyleSheet(QString::fromLatin1(kBlue));
    m_memoryBar->hide();
    m_hideBar = new QProgressBar(this);
    m_hideBar->setObjectName(QStringLiteral("hideItemsBar"));
    m_hideBar->setRange(0, 100);
    m_hideBar->setFixedWidth(150);
    m_hideBar->setStyleSheet(QString::fromLatin1(kBlue));
    m_hideBar->hide();
    ui->statusBar->addWidget(m_packetLabel);
    ui->statusBar->addWidget(m_statusLabel);
    ui->statusBar->addWidget(m_protocolLabel);
    ui->statusBar->addWidget(m_serialLabel);
    ui->statusBar->addWidget(m_timeLabel);
    ui->statusBar->addWidget(m_memoryBar);
    ui->statusBar->addWidget(m_hideBar);
    m_cursorPanel = new LaCursorMeas(ui->statusBar);
    ui->statusBar->addPermanentWidget(m_cursorPanel);
}

void PASubWindow::connectRibbon()
{
    connect(m_toolbar, &LaToolBar::sig_bnStartCapture_clicked, this, &PASubWindow::onCaptureStart);
    connect(m_toolbar, &LaToolBar::sig_bnStopCapture_clicked, this, &PASubWindow::StopCapture);
    // The exerciser's capture page has Go and Stop buttons of its own.
    connect(m_toolbar, &LaToolBar::sig_bnEaRunPa_clicked, this, &PASubWindow::onCaptureStart);
    connect(m_toolbar, &LaToolBar::sig_bnEaStopPa_clicked, this, &PASubWindow::StopCapture);
    connect(m_toolbar, &LaToolBar::sig_bnHideToolBar, this, &VirtualSubWindow::on_ToolbarHide);
    connect(m_toolbar, &LaToolBar::sig_bnSaveRptClicked, this, &PASubWindow::on_SaveCSV);
    if (QToolButton *b = m_toolbar->button("bnPaProtocol"))
        connect(b, &QToolButton::clicked, this, &PASubWindow::onProtocolButton);
    if (QToolButton *b = m_toolbar->button("bnPaMemory"))
        connect(b, &QToolButton::clicked, this, &PASubWindow::onMemoryButton);
    connect(m_toolbar, &LaToolBar::sig_bnConnectDevice_clicked, this, &PASubWindow::onConnectButton);
    // The ribbon's record controls drive the page's own.
    connect(m_toolbar, &LaToolBar::sig_bnIncludeWavefrom, this, &PASubWindow::on_IncludeWavefrom);
    connect(m_toolbar, &LaToolBar::sig_bnSearchChange, this, [this](QString, QLabel *, int) {
        QString text;
        int field = 0;
        m_toolbar->getSearchText(text, field);
        {
            const QSignalBlocker a(ui->searchEdit), b(ui->searchField);
            ui->searchEdit->setText(text);
            if (field >= 0 && field < ui->searchField->count())
                ui->searchField->setCurrentIndex(field);
        }
        onSearchChange();
    });
    connect(m_toolbar, &LaToolBar::sig_bnSearchNext, this, &PASubWindow::onSearchNext);
    connect(m_toolbar, &LaToolBar::sig_bnSaveCSV_clicked, this, &PASubWindow::on_SaveCSV);
    connect(m_toolbar, &LaToolBar::sig_bnShowLatest_clicked, this, [this] {
        setFollow(true);
        ui->tableView->scrollToLastRow();
    });
    connect(m_toolbar, &LaToolBar::sig_bnPALineTextEdited, this, &PASubWindow::onPALineTextEdited);
    m_toolbar->setIncludeWaveformMode(0, false, false);
}

QTableView *PASubWindow::tableView() const { return ui->tableView; }
QTreeWidget *PASubWindow::navigatorTree() const { return ui->navTreeWidget; }

// ---- page base operations ------------------------------------------------------------------

QString PASubWindow::pageTitle() const
{
    QString name = m_fileName;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    name = name.split(QLatin1Char('\\')).last();
    const QString kind = m_pageKind == PageKinds::Exerciser ? tr("Exerciser") : tr("Protocol Analyzer");
    return QStringLiteral("%1-%2%3").arg(kind, name, m_modified ? QStringLiteral("*") : QStringLiteral(" "));
}

QString PASubWindow::pageIconPath() const { return QStringLiteral(":/icon/res/RYX_PARpt.png"); }

bool PASubWindow::isBusy() const { return isCapturing(); }

void PASubWindow::startDeviceCheckTimer() { m_deviceTimer.start(1000); }
void PASubWindow::stopDeviceCheckTimer() { m_deviceTimer.stop(); }

qint64 PASubWindow::currentSampleRate() const
{
    QByteArray blob(kParamCapacity, '\0');
    const qint32 n = PAGetParam(const_cast<PAModuleCtx *>(&m_ctx), blob.data(), blob.size());
    return n >= PAParam::SampleRate + 8 ? qint64(PAGetLE<quint64>(blob.constData(), PAParam::SampleRate)) : 0;
}

void PASubWindow::onEnvSettingChanged(QList<qint32> ids)
{
    for (qint32 id : ids) {
        if (id == EnvSetting::DefaultLabelHeight) {
            m_wave->applyDefaultLabelHeight();
        } else if (id == EnvSetting::DisplayReportTimestamp) {
            for (PADataModel *m : m_models)
                m->ReloadTimeDisplay();
        } else if (id == EnvSetting::ReportDataDisplayByteNumber) {
            const int bytes = EnvSetting::value(EnvSetting::ReportDataDisplayByteNumber).toInt() * 8 + 8;
            for (PADataModel *m : m_models)
                m->SetByteLimit(bytes);
        }
    }
}

bool PASubWindow::checkMemoryBudget(qint64) { return true; }

void PASubWindow::clearWaveform()
{
    if (!m_wave)
        return;
    m_wave->lockAndWait();
    m_wave->onClearWaveform();
    m_wave->unlock();
}

void PASubWindow::releaseCaptureData()
{
    PADataModel *m = m_models[0];
    if (!m)
        return;
    if (m_runtimeWidget)
        PARuntimeWidget(int(m_slots[0]), &m_ctx, this, 3);
    // The result lists show rows of the store emptied here.
    releaseResultWindows();
    {
        QMutexLocker lock(m->Mutex());
        m->Store()->Clear();
    }
    m->ResetShownRows();
    PADataModel::ResetItemModel(m);
    if (m_proxies[0])
        m_proxies[0]->invalidate();
}

void PASubWindow::detachViews() {}
bool PASubWindow::reattachViews() { return true; }

bool PASubWindow::saveReport(int, int &errorCode)
{
    errorCode = 0;
    return false;
}

bool PASubWindow::event(QEvent *e)
{
    if (e->type() != QEvent::Type(kRefreshEvent))
        return VirtualSubWindow::event(e);
    if (m_layoutPending) {
        m_layoutPending = false;
        window()->restoreGeometry(m_loadedBody.geometry);
        restoreState(m_loadedBody.dockState, 0);
    }
    return true;
}

void PASubWindow::changeEvent(QEvent *e)
{
    VirtualSubWindow::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        retranslateToolbarButton();
        m_toolbar->retranslateTexts();
        setWindowTitle(pageTitle());
        retranslateResults();
    }
}

void PASubWindow::closeEvent(QCloseEvent *e)
{
    if (isCapturing() && m_host && m_host->isCurrentPageBusy()) {
        e->ignore();
        return;
    }
    m_closing = true;
    if (isCapturing())
        StopCapture();
    m_deviceTimer.stop();
    releaseDevicesOnClose();
    e->accept();
}

bool PASubWindow::eventFilter(QObject *watched, QEvent *event)
{
    const bool table = watched == ui->tableView || watched == ui->tableView_2;
    if ((table || watched == ui->tableView->viewport() || watched == ui->tableView_2->viewport()) &&
        event->type() == QEvent::Wheel)
        setFollow(false);
    if (table && event->type() == QEvent::KeyRelease) {
        // The view has moved already (Home to the first row, End to the
        // newest): End follows the newest rows, the other moves end following.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Home:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            setFollow(false);
            return true;
        case Qt::Key_End:
            setFollow(true);
            static_cast<PARecordTableView *>(watched)->scrollToLastRow();
            return true;
        default:
            break;
        }
    }
    return VirtualSubWindow::eventFilter(watched, event);
}

// ---- module, settings, initialisation ------------------------------------------------------------

bool PASubWindow::ApplyProtocolSelection(qint32 id)
{
    const qint32 tables = SelectProtocol(&m_ctx, id);
    if (tables <= 0)
        return false;
    // The run-time widget belonged to the module that was replaced.
    if (m_runtimeWidget) {
        delete m_runtimeWidget.data();
        m_runtimeDock->hide();
    }
    m_tableCount = tables >= 2 ? 2 : 1;
    setTableLabels(id);
    if (m_tableCount == 1) {
        m_singleTable = true;
        emit sig_TableView_Show(1);
        emit sig_ChangeWindowMenu(QStringList());
    } else {
        m_singleTable = false;
        emit sig_TableView_Show(0);
        QStringList names;
        TableNames(&m_ctx, 2, names);
        emit sig_ChangeWindowMenu(names);
    }
    return true;
}

QStringList PAStatisticsTitles(qint32 id, bool singleTable, int currentTable)
{
    // LTPI and its variants.
    const bool ltpi = id == 0x0110060E || id == 0x0210060E || id == 0x0310060E || id == 0x0410060E;
    QString first;
    if (ltpi && singleTable)
        first = QStringLiteral("Frame");
    else if (!singleTable && currentTable == 1)
        first = QStringLiteral("SubFrame");
    else
        first = ltpi ? QStringLiteral("Frame") : QStringLiteral("Txns");
    return {first, ltpi ? QStringLiteral("Error") : QStringLiteral("Bytes")};
}

int PAWaveformKindOf(qint32 id, bool secondary)
{
    static const qint32 noWaveform[] = {330, 850, 860, 1890, 2000, 2530, 2532, 2533, 2534, 3030};
    if (!secondary && std::find(std::begin(noWaveform), std::end(noWaveform), id) != std::end(noWaveform))
        return 2;
    if (secondary && (id == 310 || id == 340 || id == 320))
        return 1;
    return 0;
}

void PASubWindow::SetFWID(qint32 id, bool secondary)
{
    m_protocolId = id;
    // The protocol limits which waveform the ribbon may include.
    m_toolbar->restrictIncludeWaveformMode(PAWaveformKindOf(id, secondary), id);
}

bool PASubWindow::DeviceOffersProtocols()
{
    qint32 answer[8] = {};
    return m_slots[0] != kNoDevice && DrvLib::paGetInfo(m_slots[0], 1, answer) && answer[0] > 0;
}

QByteArray PASubWindow::storedParam() const
{
    if (!m_settings || !m_settings->HasParam(m_protocolId))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(m_settings->ParamBlobOf(m_protocolId)),
                      m_settings->ParamLength(m_protocolId));
}

bool PASubWindow::InitPage()
{
    m_settings.reset();
    struct Option {
        qint32 id;
        QString name;
    };
    QVector<Option> options;
    const bool exerciser = m_pageKind == PageKinds::Exerciser;
    const quint32 slot = m_slots[0];
    if (slot != kNoDevice) {
        qint32 count[8] = {};
        if (DrvLib::paGetInfo(slot, exerciser ? 31 : 1, count)) {
            for (qint32 i = 0; i < count[0] && i < PAProtocolSettingsStore::Capacity; ++i) {
                quint8 rec[64] = {};
                std::memcpy(rec, &i, 4);
                if (!DrvLib::paGetInfo(slot, exerciser ? 32 : 2, rec))
                    continue;
                char name[17] = {};
                std::memcpy(name, rec + 4, 16);
                qint32 id = 0;
                std::memcpy(&id, rec + 20, 4);
                if (!exerciser && id == 0x011005DC)
                    continue;
                QString text = QString::fromLatin1(name);
                if (!exerciser && id == 0x01100578)
                    text = QStringLiteral("MCTP over SMBus/I2C");
                options.push_back({id, text});
            }
        }
    }
    if (!exerciser) {
        auto offers = [&](qint32 id) {
            return std::any_of(options.begin(), options.end(), [id](const Option &o) { return o.id == id; });
        };
        if (offers(100) && !offers(0x01100578) && options.size() < PAProtocolSettingsStore::Capacity)
            options.push_back({0x01100578, QStringLiteral("MCTP over SMBus/I2C")});
        if (offers(125) && !offers(0x011005AA) && options.size() < PAProtocolSettingsStore::Capacity)
            options.push_back({0x011005AA, QStringLiteral("MCTP over I3C")});
    }
    m_settings = std::make_unique<PAProtocolSettingsStore>(&m_ctx, options.size());
    for (int i = 0; i < options.size(); ++i) {
        m_settings->SetId(i, options[i].id);
        m_settings->SetName(i, options[i].name);
    }
    m_settings->SetStamp(slot != kNoDevice ? queryDeviceModel(0) : 0);

    bool found = m_settings->IndexOf(m_protocolId) >= 0;
    if (!found) {
        const qint32 first = m_settings->IdAt(0);
        if (!ApplyProtocolSelection(first)) {
            startDeviceCheckTimer();
            return false;
        }
        m_protocolId = first;
    } else if (FindProtocolIndex(m_protocolId) != m_ctx.registryIndex || !m_ctx.decoder) {
        ApplyProtocolSelection(m_protocolId);
    }

    // Defaults: thresholds 1.6 V, a memory limit of 50 %, no trace.
    QByteArray blob(kParamCapacity, '\0');
    const qint32 n = PAGetParam(&m_ctx, blob.data(), blob.size());
    if (n >= PAParam::HeaderSize) {
        PASetLE<quint16>(blob.data(), PAParam::ProbeThreshold, 1600);
        PASetLE<quint16>(blob.data(), PAParam::PortThreshold, 1600);
        blob[84] = 1;
        PASetLE<qint32>(blob.data(), 88, 50);
        blob[PAParam::TraceFlag] = 0;
        m_settings->SaveParam(m_protocolId, blob.constData(), n);
        PASetParam(&m_ctx, blob.constData(), n);
    }
    QByteArray filter(PAProtocolSettingsStore::MaxFilterLength, '\0');
    const qint32 f = PAGetFilter(&m_ctx, filter.data(), filter.size(), 0);
    if (f > 0)
        m_settings->SaveFilter(m_protocolId, filter.constData(), f, 0);
    m_settings->SaveStats(m_protocolId, PAStatistics(&m_ctx, 0), 0);
    const int index = m_settings->IndexOf(m_protocolId);
    m_protocolLabel->setText(index >= 0 ? m_settings->NameAt(index) : QString());
    if (slot != kNoDevice)
        applyThresholds(1600, true);

    m_toolbar->setDeviceCount(m_deviceCount);
    m_toolbar->setDeviceInfo(slot != kNoDevice, slot != kNoDevice ? queryDeviceModel(0) : 0, m_deviceTexts[0].isEmpty());
    m_toolbar->setEnabled(true);
    SetModel();
    startDeviceCheckTimer();
    updateConnectionBadge(slot != kNoDevice, true, 0);
    UpdateStatusBar();
    return found;
}

void PASubWindow::SetModel()
{
    // Table 1 keeps the second table's records in a store of its own while
    // the module has two tables, and shows table 0's store otherwise.
    if (m_singleTable == m_models[1]->OwnsStore()) {
        ui->tableView_2->setRecordWindow(nullptr);
        m_proxies[1]->StopFilter();
        m_proxies[1]->setSourceModel(nullptr);
        m_proxies[1]->SetSourceStore(nullptr);
        if (m_ctx.decoder)
            m_ctx.decoder->AttachStores(nullptr, nullptr, nullptr, nullptr);
        clearSearches(1);   // it searches the model going
        delete m_models[1];
        m_models[1] = new PADataModel(&m_ctx, this, m_singleTable ? m_models[0]->Store() : nullptr, 1);
        m_models[1]->SetStartTime(m_models[0]->StartTime());
    }
    for (PADataModel *m : m_models)
        m->ClearRows();
    if (m_singleTable)
        m_models[1]->SetStore(m_models[0]->Store());
    if (m_singleTable)
        m_currentTable = 0;
    if (m_chartMode) {
        // The module draws a chart in place of the tables.
        ui->tableView->hide();
        ui->tableView_2->hide();
        SetGraphModelConnect();
        return;
    }
    ui->tableView->show();
    SetCurrProtocolFieldInfo();
    ResetFilterModel();
    if (ui->tableView->recordWindow() != m_windows[0])
        ui->tableView->setRecordWindow(m_windows[0]);
    if (ui->tableView_2->recordWindow() != m_windows[1])
        ui->tableView_2->setRecordWindow(m_windows[1]);
    ui->tableView_2->setVisible(!m_singleTable);
    SetModelConnect();
}

void PASubWindow::SetGraphModelConnect()
{
    ResetFilterSettings();
    if (!m_runtimeWidget) {
        QObject *made = PARuntimeWidget(int(m_slots[0]), &m_ctx, this, 1);
        if (auto *w = qobject_cast<QWidget *>(made)) {
            m_runtimeWidget = w;
            const QMetaObject *meta = w->metaObject();
            if (meta->indexOfSignal("sig_SettingChanged()") >= 0)
                connect(w, SIGNAL(sig_SettingChanged()), this, SLOT(onRuntimeWidgetSettingChanged()));
            if (meta->indexOfSignal("sig_MoveReportFocusRow(int)") >= 0)
                connect(w, SIGNAL(sig_MoveReportFocusRow(int)), this, SLOT(onRuntimeWidgetUpdateFocusRow(int)));
            if (!m_runtimeDock) {
                m_runtimeDock = new QDockWidget(this);
                m_runtimeDock->setObjectName(QStringLiteral("runtimeWidget"));
                addDockWidget(Qt::RightDockWidgetArea, m_runtimeDock);
            }
            m_runtimeDock->setWindowTitle(w->windowTitle());
            m_runtimeDock->setWindowIcon(w->windowIcon());
            m_runtimeDock->setWidget(w);
            m_runtimeDock->show();
        } else {
            delete made;
        }
    }
    // A chart needs only the trace: the worker and the decoder write no rows.
    if (PACapture *w = m_worker.load())
        w->SetOutputs(nullptr, nullptr, m_wave->store(), m_wave->blockSummary());
    PASetSinks(&m_ctx, nullptr, m_wave->store(), 0, nullptr);
}

void PASubWindow::on_ShowExtraRuntimeWnd(int index)
{
    if (index != 256 || !m_runtimeDock || !m_runtimeWidget)
        return;
    m_runtimeDock->setVisible(m_runtimeDock->isHidden());
}

void PASubWindow::onRuntimeWidgetSettingChanged()
{
    PARuntimeWidget(int(m_slots[0]), &m_ctx, this, 2);
    if (!m_settings)
        return;
    QByteArray blob(kParamCapacity, '\0');
    const qint32 n = PAGetParam(&m_ctx, blob.data(), blob.size());
    if (n > 0)
        m_settings->SaveParam(m_protocolId, blob.constData(), n);
}

void PASubWindow::onRuntimeWidgetUpdateFocusRow(int focusRow)
{
    const int view = viewRowOfSource(focusRow);
    if (view >= 0)
        onGotoRec(view);
}

void PASubWindow::SetCurrProtocolFieldInfo()
{
    for (int t = 0; t < 2; ++t) {
        const int table = m_singleTable ? 0 : t;
        QStringList titles;
        QVector<int> kinds;
        const int n = ColumnCount(&m_ctx, table);
        for (int c = 0; c < n; ++c) {
            titles << ColumnTitle(&m_ctx, c, table);
            kinds << ColumnKind(&m_ctx, c, table);
        }
        m_models[t]->SetColumns(titles, kinds);
        m_proxies[t]->SetColumns(titles);
        QStringList again;
        QVector<int> k;
        m_models[t]->GetColumns(again, k);   // publishes the columns for the record match
    }
}

void PASubWindow::ResetFilterModel()
{
    for (int t = 0; t < 2; ++t) {
        m_proxies[t]->StopFilter();
        m_proxies[t]->setSourceModel(m_models[t]);
        m_proxies[t]->setDynamicSortFilter(false);
        m_proxies[t]->SetSourceStore(m_models[t]->Store());
    }
    if (m_ctx.decoder)
        m_ctx.decoder->AttachStores(m_models[0]->Mutex(), m_singleTable ? nullptr : m_models[1]->Mutex(),
                                    m_models[0]->Store(), m_singleTable ? nullptr : m_models[1]->Store());
}

void PASubWindow::SetModelConnect()
{
    for (int t = 0; t < 2; ++t) {
        QTableView *view = t == 0 ? ui->tableView : ui->tableView_2;
        const int table = m_singleTable ? 0 : t;
        for (int c = 0; c < ColumnCount(&m_ctx, table); ++c) {
            const int w = ColumnWidth(&m_ctx, c, table);
            view->setColumnWidth(c, w);
            view->setColumnHidden(c, w == 0);
        }
    }
    ResetFilterSettings();
    if (PACapture *w = m_worker.load())
        w->SetOutputs(m_models[0], m_singleTable ? nullptr : m_models[1], m_wave->store(), m_wave->blockSummary());
    const int bytes = EnvSetting::value(EnvSetting::ReportDataDisplayByteNumber).toInt() * 8 + 8;
    for (PADataModel *m : m_models) {
        m->SetByteLimit(bytes);
        m->SetBookmarks(&activeBookmarks(m == m_models[0] ? 0 : 1));
    }
    PASetSinks(&m_ctx, nullptr, nullptr, 0, nullptr);
    for (PADataModel *m : m_models) {
        PADataModel::ResetItemModel(m);
        emit m->UpdateUI();
    }
    fillSearchFields();
    setResultColumns();
    showDetail();
}

void PASubWindow::chooseDetailDock()
{
    const QByteArray blob = storedParam();
    const bool second = blob.size() >= 120 && PAGetLE<qint32>(blob.constData(), 116) != 0;
    ui->detailWidget2->setVisible(second);
    ui->detailWidget->setVisible(!second);
}

void PASubWindow::showDetail()
{
    QTextBrowser *browser = ui->detailWidget2->isVisible() ? ui->detailEdit2 : ui->detialEdit;
    const int t = m_singleTable ? 0 : m_currentTable;
    const QModelIndex current = tableViewOf(t)->currentIndex();
    if (!current.isValid()) {
        browser->clear();
        return;
    }
    const QString text = current.data(PARoleDetail).toString();
    if (text.isEmpty())
        browser->clear();
    else
        browser->setHtml(text);
}

void PASubWindow::storeCurrentSettings()
{
    if (!m_settings)
        return;
    on_IncludeWavefrom(m_toolbar->includeWaveformMode(), true, true);
    QByteArray blob(kParamCapacity, '\0');
    const qint32 n = PAGetParam(&m_ctx, blob.data(), blob.size());
    if (n >= PAParam::HeaderSize) {
        // The module records the trace while the include-waveform mode is on.
        blob[PAParam::TraceFlag] = char(m_includeWaveform);
        PASetParam(&m_ctx, blob.constData(), n);
        QByteArray stored = storedParam();
        if (stored.size() > PAParam::ModuleByte) {
            stored[PAParam::ModuleByte] = blob[PAParam::ModuleByte];
            m_settings->SaveParam(m_protocolId, stored.constData(), stored.size());
        } else {
            m_settings->SaveParam(m_protocolId, blob.constData(), n);
        }
    }
    chooseDetailDock();
    QByteArray filter(PAProtocolSettingsStore::MaxFilterLength, '\0');
    const int f = m_settings->CopyFilter(m_protocolId, filter.data(), 0);
    if (f > 0)
        PASetFilter(&m_ctx, filter.constData(), f, 0);
    emit sig_FilterUpdate2UI();
}

void PASubWindow::onProtocolButton()
{
    if (isCapturing() || m_slots[0] == kNoDevice || !m_settings)
        return;
    BreakBackgroundThread();
    setHintsEnabled(false);
    // What a cancelled dialog gives back: the statistics trees and the
    // decoder's marks (the dialog re-creates the module either way); what an
    // accepted one carries over: the capture configuration (offsets 68..115).
    PTC_STAT_LIST keptStats[2];
    for (int t = 0; t < m_tableCount; ++t) {
        if (const PTC_STAT_LIST *list = statList(t))
            CopyStatTree(keptStats[t], *list);
    }
    QVector<qint32> keptMarks[2];
    if (m_ctx.decoder)
        m_ctx.decoder->ExchangeMarks(true, keptMarks[0], keptMarks[1]);
    const QByteArray keptConfig = storedParam().mid(68, 48);
    const qint32 before = m_protocolId;
    PAProtocolDlg dlg(this);
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (accepted) {
        QByteArray stored = storedParam();
        if (keptConfig.size() == 48 && stored.size() >= 116) {
            stored.replace(68, 48, keptConfig);
            m_settings->SaveParam(m_protocolId, stored.constData(), stored.size());
            PASetParam(&m_ctx, stored.constData(), stored.size());
        }
        const int index = m_settings->IndexOf(m_protocolId);
        m_protocolLabel->setText(index >= 0 ? m_settings->NameAt(index) : QString());
        ui->detialEdit->clear();
        ui->detailEdit2->clear();
        if (index >= 0)
            m_settings->ReleaseStats(index);
        m_useFileStats = false;
        ui->navTreeWidget->clear();
        ui->statTreeWidget->clear();
        m_modified = true;
        m_dataChanged = true;
        storeCurrentSettings();
        setResultColumns();
    } else if (m_protocolId == before) {
        // The module is new: the trees and marks it had are shown again.
        for (int t = 0; t < 2; ++t) {
            FreeStatTree(m_fileStats[t]);
            CopyStatTree(m_fileStats[t], keptStats[t]);
        }
        m_useFileStats = !m_fileStats[0].isEmpty();
        if (m_ctx.decoder)
            m_ctx.decoder->ExchangeMarks(false, keptMarks[0], keptMarks[1]);
        if (IsFilterActive())
            OnFilterApply();
        UpdateStatistics();
    }
    for (PTC_STAT_LIST &list : keptStats)
        FreeStatTree(list);
    setHintsEnabled(true);
}

void PASubWindow::onMemoryButton()
{
    if (isCapturing() || !m_settings || !m_settings->HasParam(m_protocolId))
        return;
    QByteArray blob = storedParam();
    if (blob.size() < PAConfig::End)
        return;
    PAConfigDlg dlg(reinterpret_cast<quint8 *>(blob.data()), qint64(memory()->refresh()), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_settings->SaveParam(m_protocolId, blob.constData(), blob.size());
    // The memory limit the capture stops at follows the dialog's percent.
    memory()->setMemoryPercent(PAGetLE<qint32>(blob.constData(), PAConfig::PCRAMPercent));
    PASetParam(&m_ctx, blob.constData(), blob.size());
}

void PASubWindow::onConnectButton()
{
    if (isCapturing())
        return;
    PADeviceDlg dlg(1, this, this);
    dlg.exec();
    // The ribbon follows the instrument now connected.
    const bool connected = m_slots[0] != kNoDevice;
    const qint32 model = connected ? queryDeviceModel(0) : 0;
    m_toolbar->setDeviceInfo(connected, model, m_deviceTexts[0].isEmpty());
    if (connected)
        m_toolbar->on_DeviceTypeChanged(podCount(0) * channelsPerPod(0), podCount(0));
    m_toolbar->setDeviceCount(m_deviceCount);
    UpdateStatusBar();
}

// ---- capture ---------------------------------------------------------------------------------------

void PASubWindow::AddMessageRow(const QString &text)
{
    if (m_chartMode)
        return;
    m_models[0]->AddMessageRow(text);
    if (!m_singleTable)
        m_models[1]->AddMessageRow(text);
    m_modified = true;
    m_dataChanged = true;
    UpdateDataModelUI();
}

void PASubWindow::StartCapture()
{
    if (m_slots[0] >= kNoDevice || isCapturing() || !m_settings)
        return;
    // The capture's time origin first: the status bar and the rows' wall-clock
    // times count from it (the demonstration notice below runs a nested loop).
    m_captureStartMs.store(nowMs());
    m_savedTimeText.clear();
    m_packetLabel->setStyleSheet(QString::fromLatin1(kGreen));
    clearSearches();

    auto *thread = new QThread;
    auto *worker = new PACapture(m_slots[0], &m_ctx);
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &PACapture::process);
    connect(worker, &PACapture::finished, thread, &QThread::quit);
    connect(worker, &PACapture::finished, worker, &QObject::deleteLater);
    connect(worker, &PACapture::finished, this, &PASubWindow::SetCaptureThreadStop);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(worker, &PACapture::SetRunning, this, &PASubWindow::SetCaptureRunning, Qt::DirectConnection);
    connect(worker, &PACapture::ClearRunning, this, &PASubWindow::ClearCaptureRunning, Qt::DirectConnection);
    connect(worker, &PACapture::ClearRunning, this, &PASubWindow::UpdateDataModelUI);
    connect(worker, &PACapture::ClearRunning, m_wave, &WaveformArea::onStopCapture);
    connect(worker, &PACapture::sigUpdateSampleRate, m_cursorPanel, &LaCursorMeas::SampleRateChanged);
    connect(worker, &PACapture::sigDataLost, this, &PASubWindow::OnDataLost);

    DrvLib::paSelectProtocol(m_slots[0], m_protocolId);
    m_threadStopped.store(false);
    {
        QMutexLocker lock(&m_workerLock);
        m_worker.store(worker);
    }
    SetModel();
    storeCurrentSettings();

    // Record limit from the stored capture configuration.
    const QByteArray stored = storedParam();
    m_recordLimit = 0x4200000;
    if (stored.size() >= PAConfig::End && stored[PAConfig::LineNumLimit]) {
        const quint32 choice = PAGetLE<quint32>(stored.constData(), PAConfig::LineNumMode);
        const qint64 custom = PAGetLE<quint32>(stored.constData(), PAConfig::LineNumCustom);
        m_recordLimit = choice == 1 ? 50000000 : choice == 2 ? 10000 : qMin<qint64>(custom, 50000000);
    }

    const QDateTime origin = QDateTime::fromMSecsSinceEpoch(m_captureStartMs.load());
    for (PADataModel *m : m_models) {
        m->ClearRows();
        m->SetStartTime(origin);
    }
    PAReset(&m_ctx);
    m_useFileStats = false;
    m_statRows.clear();
    ui->detialEdit->clear();
    ui->detailEdit2->clear();
    ui->navTreeWidget->clear();
    ui->statTreeWidget->clear();
    clearBookmarks();
    m_errorCount = 0;
    m_savedTimeText.clear();

    memory()->refresh();
    m_toolbar->setRunning(true);
    emit sig_DataChange();
    emit sig_SetEnableCaptureBtn(false);
    warnDemoCapture(true, false, 0);
    m_wave->onStartCapture();

    if (repetitiveOn())
        AddMessageRow(QStringLiteral("Repetitive %1 times").arg(repeatCounter() + 1));
    else
        AddMessageRow(QStringLiteral("Capture Started"));
    if (m_deviceTexts[0].isEmpty())
        AddMessageRow(QStringLiteral("Demo mode"));

    m_dataLost.store(0);
    setFollow(true);
    m_modified = true;
    m_dataChanged = true;
    m_captureThread = thread;
    thread->start();
    thread->setPriority(QThread::HighPriority);
    m_captureActive = true;
    emit sig_CaptureEnable(true);
}

void PASubWindow::SetCaptureRunning()
{
    // Capture thread: flags only (the time origin was taken at the start).
    m_running.store(true);
    m_stopRequested.store(false);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_chartMode)
                restartSearch();
            if (IsFilterActive())
                OnFilterApply();
            emit sig_SetEnableCaptureBtn(true);
        },
        Qt::QueuedConnection);
}

void PASubWindow::ClearCaptureRunning()
{
    // Capture thread: forget the worker under its lock, so a stop request
    // never reaches a worker that has finished.
    {
        QMutexLocker lock(&m_workerLock);
        m_worker.store(nullptr);
    }
    m_running.store(false);
    m_captureEndMs.store(nowMs());
    QMetaObject::invokeMethod(this, &PASubWindow::OnCaptureStoppedUI, Qt::QueuedConnection);
}

void PASubWindow::OnCaptureStoppedUI()
{
    if (m_settings) {
        m_settings->SaveStats(m_protocolId, PAStatistics(&m_ctx, 0), 0);
        if (!m_singleTable)
            m_settings->SaveStats(m_protocolId, PAStatistics(&m_ctx, 1), 1);
    }
    // A capture that ended by itself (a driver failure, a lost queue) leaves
    // the page's stop to do.
    if (!m_stopRequested.load() && m_captureActive && !m_closing)
        QMetaObject::invokeMethod(this, &PASubWindow::StopCapture, Qt::QueuedConnection);
}

void PASubWindow::SetCaptureThreadStop()
{
    m_threadStopped.store(true);
    m_running.store(false);
}

void PASubWindow::StopCapture()
{
    if (!m_captureActive)
        return;
    ui->tableView->setEnabled(false);
    m_toolbar->setStopEnabled(false);
    m_stopRequested.store(true);
    {
        QMutexLocker lock(&m_workerLock);
        if (PACapture *w = m_worker.load())
            w->RequestStop();
    }
    QElapsedTimer t;
    t.start();
    while (!m_threadStopped.load() && t.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(2);
    }
    m_captureActive = false;
    m_toolbar->setRunning(false);
    warnDemoCapture(false, false, 0);
    AddMessageRow(enoughDiskSpace() ? QStringLiteral("Capture Stopped") : QStringLiteral("Disk space less then 100MB"));
    UpdateStatistics();
    // A repetitive capture stopped by the user keeps its acquisition too
    // (unless the run has saved as many as it was asked for).
    if (repetitiveOn() && !m_stoppingForRepeat && repeatCounter() != repeatCount() && m_host)
        m_host->autoSavePage(this);
    ui->tableView->setEnabled(true);
    m_stopRequested.store(false);
    m_captureEndMs.store(nowMs());
    UpdateStatusBar();
    emit sig_CaptureEnable(false);
}

void PASubWindow::onCaptureStart()
{
    BreakBackgroundThread();
    m_autoSaveCounter = 0;
    StartCapture();
}

void PASubWindow::StopCaptureRunning(bool continueRun)
{
    if (!m_running.load() && !m_captureActive)
        return;
    m_stoppingForRepeat = true;
    emit sig_StopCapture(false);   // stops the capture before it returns
    m_stoppingForRepeat = false;
    if (!repetitiveOn() || !continueRun || m_closing)
        return;
    const int before = repeatCounter();
    // The save raises the counter; a save that could not be made ends the run
    // (it would otherwise repeat without end).
    if (!m_host || !m_host->autoSavePage(this) || repeatCounter() == before)
        return;
    if (repeatCount() == 0 || repeatCounter() != repeatCount())
        StartCapture();
}

cMemManager *PASubWindow::memory()
{
    if (m_host && m_host->memoryManager())
        return m_host->memoryManager();
    if (!m_ownMemory)
        m_ownMemory = std::make_unique<cMemManager>();
    return m_ownMemory.get();
}

bool PASubWindow::repetitiveOn() const
{
    const QByteArray stored = storedParam();
    return stored.size() > PAConfig::Repeat && stored[PAConfig::Repeat] != 0;
}

qint32 PASubWindow::repeatCount() const
{
    const QByteArray stored = storedParam();
    return stored.size() >= PAConfig::RepeatTimes + 4 ? PAGetLE<qint32>(stored.constData(), PAConfig::RepeatTimes) : 0;
}

void PASubWindow::UpdateProgressVisibility()
{
    m_memoryBar->setVisible(m_worker.load() != nullptr && m_running.load());
}

void PASubWindow::UpdateCaptureProgress()
{
    if (!m_worker.load()) {
        UpdateProgressVisibility();
        return;
    }
    cMemManager *mem = memory();
    if (mem->memoryPercent() > 0)
        m_memoryBar->setValue(qBound(0, int(mem->usedPercent() * 100 / mem->memoryPercent()), 100));
    UpdateProgressVisibility();
    // Stop conditions of a running capture.
    if (!m_running.load() || m_stopRequested.load())
        return;
    const QByteArray stored = storedParam();
    const bool memoryStop = stored.size() > PAConfig::PCRAMLimit && stored[PAConfig::PCRAMLimit] != 0;
    bool stop = mem->isFull() || (memoryStop && mem->isOverBudget());
    if (!enoughDiskSpace()) {
        // A full disk ends a repetitive run as well: its next acquisition
        // could not be saved.
        m_stopRequested.store(true);
        QMetaObject::invokeMethod(this, [this] { StopCaptureRunning(false); }, Qt::QueuedConnection);
        return;
    }
    if (m_models[0]->LockedRowCount() >= m_recordLimit)
        stop = true;
    if (!stop)
        return;
    m_stopRequested.store(true);
    // The stop runs from the event loop, not inside the status refresh that found it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (repetitiveOn()) {
                StopCaptureRunning();
            } else {
                emit sig_StopCapture(false);
            }
            memory()->refresh();   // trims the working set
        },
        Qt::QueuedConnection);
}

void PASubWindow::OnSetEnableCaptureBtn(bool on)
{
    if (m_captureActive)
        m_toolbar->setStopEnabled(on);
}

void PASubWindow::BreakBackgroundThread()
{
    breakSearches(true);
    for (PAFilterModel *p : m_proxies)
        p->PauseFilter();
}

void PASubWindow::setFollow(bool on)
{
    m_follow = on;
    if (ui->bnShowLatest->isChecked() != on) {
        const QSignalBlocker block(ui->bnShowLatest);
        ui->bnShowLatest->setChecked(on);
    }
}

void PASubWindow::UpdateDataModelUI()
{
    if (!m_dataChanged || !m_models[0])
        return;
    for (int t = 0; t < (m_singleTable ? 1 : 2); ++t) {
        emit m_models[t]->UpdateUI();
        m_proxies[t]->UpdateRecordSize();
        qint32 reported = 0, examined = 0;
        if (m_proxies[t]->TakeProgress(reported, examined) && examined != reported) {
            emit m_models[t]->UpdateDisplayUI(reported, examined - reported);
            m_proxies[t]->invalidate();
        }
    }
    if (m_follow)
        ui->tableView->scrollToLastRow();
    emit sig_UpdateStatistics();
    UpdateStatusBar();
}

// ---- device check ------------------------------------------------------------------------------

void PASubWindow::checkDeviceConnection()
{
    if (!m_deviceTimer.isActive())
        return;
    if (m_host && m_host->systemSuspended())
        return;
    m_deviceTimer.stop();
    quint32 &slot = m_slots[0];
    if (slot != kNoDevice) {
        if (DrvLib::paIsConnectDev(slot) < 0) {
            // Lost: the capture ends and keeps its rows.
            if (m_captureActive) {
                StopCapture();
                AddMessageRow(QStringLiteral("Device disconnected"));
                emit sig_ShowWarning(tr("Protocol Analyzer"), tr("The device was disconnected; the capture was stopped."));
            }
            m_savedDeviceTexts[0] = m_deviceTexts[0];
            DrvLib::paDisConnectDev(slot, true);
            slot = kNoDevice;
        }
        UpdateStatusBar();
        m_modified = m_modified || m_dataChanged;
        m_toolbar->setEnabled(true);
    } else if (EnvSetting::value(EnvSetting::AutoReconnectDevice).toBool()) {
        QString text = m_savedDeviceTexts[0].isEmpty() ? m_deviceTexts[0] : m_savedDeviceTexts[0];
        quint32 newSlot = kNoDevice;
        if (!text.isEmpty() && reconnectDevice(0, newSlot, text, false, true)) {
            if (DrvLib::paSelectProtocol(slot, m_protocolId)) {
                ApplyProtocolSelection(m_protocolId);
                m_deviceTimer.start(1000);
                InitPage();
                return;
            }
            DrvLib::unload();
            DrvLib::load();
        }
        UpdateStatusBar();
    } else {
        UpdateStatusBar();
    }
    m_deviceTimer.start(1000);
}

// ---- status bar and statistics ---------------------------------------------------------------------

qint64 PASubWindow::RecordCount() const
{
    if (m_chartMode || !m_models[0])
        return 0;
    const qint64 n = m_models[m_singleTable ? 0 : m_currentTable]->LockedRowCount();
    if (n == 0)
        return 0;
    return qMax<qint64>(0, n - m_errorCount - (m_captureActive ? 1 : 2));
}

QString PASubWindow::packetText() const { return m_packetLabel->text(); }
QString PASubWindow::timeText() const { return m_timeLabel->text(); }

void PASubWindow::updatePacketLine()
{
    const int shown = m_proxies[0]->rowCount();
    ui->packetCountLabel->setText(QStringLiteral("/ %1").arg(shown));
}

void PASubWindow::UpdateStatusBar()
{
    if (m_closing)
        return;
    if (m_slots[0] == kNoDevice) {
        updateConnectionBadge(false, false, 0);
        m_packetLabel->setText(QStringLiteral("Packet:---"));
        m_packetLabel->setStyleSheet(QString::fromLatin1(kOrange));
        m_timeLabel->setText(QStringLiteral("--- / ---"));
        m_memoryBar->reset();
        m_memoryBar->setEnabled(false);
    } else {
        const qint64 n = RecordCount();
        m_packetLabel->setText(n > 0 ? QStringLiteral("Packet: %1").arg(n) + QStringLiteral(" (E:%1)").arg(m_errorCount)
                                     : QStringLiteral("Packet:---"));
        m_toolbar->setPacketCount(n > 0 ? m_proxies[m_singleTable ? 0 : m_currentTable]->rowCount() : 0);
        m_toolbar->setSaveCsvEnabled(n > 0);
        m_packetLabel->setStyleSheet(QString::fromLatin1(kGreen));
        updateConnectionBadge(true, false, 0);
        UpdateCaptureProgress();
        if (m_captureActive && m_captureStartMs.load() > 0) {
            const qint64 elapsed = qMax<qint64>(0, nowMs() - m_captureStartMs.load());
            cMemManager *mem = memory();
            const double u = mem->memoryPercent() > 0 ? mem->usedPercent() * 100 / mem->memoryPercent() : 0;
            m_savedTimeText = hms(elapsed) + QStringLiteral(" / ") + hms(PARemainingCaptureMs(elapsed, u));
            m_timeLabel->setText(m_savedTimeText);
        } else {
            if (m_savedTimeText.isEmpty())
                m_savedTimeText = hms(0) + QStringLiteral(" / --:--:--");
            m_timeLabel->setText(m_savedTimeText);
        }
    }
    updatePacketLine();
    OnUpdateResultWinData();
    refreshSearchMessage();
    UpdatePacketExportActions();
    // Filter state and progress.
    if (m_filterWidget) {
        const bool pending = m_filterWidget->isEdited(0);
        ui->m_FilterApply->setStyleSheet(pending ? QString::fromLatin1(kGreen) : QString());
    }
    PAFilterModel *p = m_proxies[0];
    if (!p->IsFiltering()) {
        m_hideBar->hide();
    } else {
        const qint64 n = m_models[0]->LockedRowCount();
        const qint32 c = p->ExaminedRows();
        if (n > 0 && c < n) {
            m_hideBar->setValue(int(c * 100 / n));
            m_hideBar->setFormat(QStringLiteral("Hide Items: %1").arg(c));
            m_hideBar->show();
        } else {
            m_hideBar->hide();
        }
    }
}

void PASubWindow::fillTree(QTreeWidget *tree, const PTC_STAT_LIST *list, int parent)
{
    if (!list) {
        tree->clear();
        return;
    }
    auto valueText = [](qint32 v) { return v < 0 ? QString() : QString::number(v); };
    // Count of the tree's items (each with its descendants).
    int existing = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++existing;
    if (existing != list->size()) {
        // Rebuild, keeping the expansion of the items that stay (by their
        // place in the list); new items come unfolded.
        QVector<bool> expanded;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            expanded << (*it)->isExpanded();
        const QVariant selectedKey = tree->currentItem() ? tree->currentItem()->data(0, Qt::UserRole) : QVariant();
        const QSignalBlocker block(tree);
        tree->clear();
        int i = 0;
        std::function<QTreeWidgetItem *(int)> make = [&](int depth) -> QTreeWidgetItem * {
            const PTC_STAT &s = (*list)[i];
            auto *item = new QTreeWidgetItem;
            item->setText(0, QString::fromUtf8(s.name));
            item->setData(0, Qt::UserRole, (i << 16) | (parent & 0xFFFF));
            ++i;
            for (int c = 0; c < s.childCount && i < list->size() && depth < 64; ++c)
                item->addChild(make(depth + 1));
            return item;
        };
        while (i < list->size())
            tree->addTopLevelItem(make(0));
        int k = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it, ++k) {
            (*it)->setExpanded(k < expanded.size() ? expanded[k] : true);
            if (selectedKey.isValid() && (*it)->data(0, Qt::UserRole) == selectedKey)
                tree->setCurrentItem(*it);
        }
    }
    int i = 0;
    for (QTreeWidgetItemIterator it(tree); *it && i < list->size(); ++it, ++i) {
        (*it)->setText(1, valueText((*list)[i].v2));
        (*it)->setText(2, valueText((*list)[i].v3));
    }
}

PTC_STAT_LIST PASubWindow::rangeStatistics(const PTC_STAT_LIST &list) const
{
    PTC_STAT_LIST out;
    for (const PTC_STAT &s : list) {
        PTC_STAT c = s;
        c.subList = nullptr;
        c.rows.clear();
        for (qint32 r : s.rows) {
            if (m_rangeStart <= r + 1 && r + 1 <= m_rangeEnd)
                c.rows.push_back(r);
        }
        c.v2 = c.rows.size();
        c.v3 = -1;
        out.append(c);
    }
    return out;
}

PTC_STAT_LIST *PASubWindow::UpdateStatistics()
{
    if (!m_models[0] || m_models[0]->LockedRowCount() == 0)
        return nullptr;
    const QStringList titles = PAStatisticsTitles(qint32(m_protocolId), m_singleTable, m_currentTable);
    const QStringList headers = {QStringLiteral("Start"), tr(qPrintable(titles[0])), tr(qPrintable(titles[1])),
                                 QStringLiteral("Description")};
    ui->navTreeWidget->setHeaderLabels(headers);
    if (statisticsWindowFollows(m_currentTable))
        ui->navTreeWidget->clear();
    PTC_STAT_LIST *list = statList(m_singleTable ? 0 : m_currentTable);
    if (!list)
        return nullptr;
    if (rangeOn()) {
        const PTC_STAT_LIST ranged = rangeStatistics(*list);
        fillTree(ui->navTreeWidget, &ranged, -1);
    } else {
        fillTree(ui->navTreeWidget, list, -1);
    }
    return list;
}

void PASubWindow::onNavTreeWidget_Changed()
{
    ui->statTreeWidget->clear();
    QTreeWidgetItem *item = ui->navTreeWidget->currentItem();
    if (!item)
        return;
    PTC_STAT_LIST *list = statList(m_singleTable ? 0 : m_currentTable);
    const int key = item->data(0, Qt::UserRole).toInt();
    const int index = key >> 16;
    if (!list || index < 0 || index >= list->size())
        return;
    const PTC_STAT &s = (*list)[index];
    if (s.subList) {
        fillTree(ui->statTreeWidget, s.subList, index);
    } else if (s.childCount > 0) {
        // A module that keeps its items in one pre-order list: the item's
        // descendants (a slice of the list) stand for its sub-items.
        std::function<int(int, int)> subtree = [&](int i, int depth) {
            int used = 1;
            for (int c = 0; c < (*list)[i].childCount && i + used < list->size() && depth < 64; ++c)
                used += subtree(i + used, depth + 1);
            return used;
        };
        const int n = subtree(index, 0) - 1;
        PTC_STAT_LIST slice;
        for (int k = 0; k < n; ++k) {
            PTC_STAT copy = (*list)[index + 1 + k];
            copy.subList = nullptr;
            slice.append(copy);
        }
        fillTree(ui->statTreeWidget, &slice, index);
    }
    // The statistics list shows the item's records the table shows (and,
    // with the display range on, only those inside it; records count from 1).
    const int table = m_singleTable ? 0 : m_currentTable;
    m_statRows.clear();
    const bool ranged = rangeOn();
    for (qint32 r : s.rows) {
        if (ranged && !(m_rangeStart <= qint64(r) + 1 && qint64(r) + 1 <= m_rangeEnd))
            continue;
        if (!filterActiveOf(table) || viewRowOfRecord(table, r) >= 0)
            m_statRows << r;
    }
    if (cRecordList *stats = resultList(PAResultKind::Statistics)) {
        stats->Reset(true);
        OnUpdateResultWinData();
    }
    // The first record counted by the item.
    if (!s.rows.isEmpty()) {
        const int view = viewRowOfRecord(table, s.rows.first());
        if (view >= 0)
            onGotoRec(view, table);
    }
}

// ---- table navigation ----------------------------------------------------------------------------------

qint64 PASubWindow::sourceRowOfView(int viewRow) const
{
    const QModelIndex proxyIndex = m_proxies[0]->index(viewRow, 0);
    if (!proxyIndex.isValid())
        return -1;
    return m_proxies[0]->mapToSource(proxyIndex).row();
}

int PASubWindow::viewRowOfSource(qint64 sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= m_models[0]->rowCount())
        return -1;
    const QModelIndex index = m_proxies[0]->mapFromSource(m_models[0]->index(int(sourceRow), 0));
    return index.isValid() ? index.row() : -1;
}

int PASubWindow::currentViewRow() const { return int(ui->tableView->currentRow()); }

int PASubWindow::currentSourceRow() const
{
    const int view = currentViewRow();
    return view < 0 ? -1 : int(sourceRowOfView(view));
}

void PASubWindow::onGotoRec(int viewRow) { onGotoRec(viewRow, -1); }

// ---- filters ---------------------------------------------------------------------------------------

bool PASubWindow::IsFilterActive() const
{
    if (!m_settings)
        return false;
    const quint8 *blob = m_settings->FilterBlobOf(m_protocolId, m_singleTable ? 0 : m_currentTable);
    return blob && m_settings->FilterLength(m_protocolId, m_singleTable ? 0 : m_currentTable) > 4 && blob[4] != 0;
}

void PASubWindow::ResetFilterSettings()
{
    if (m_filterWidget) {
        disconnect(this, &PASubWindow::sig_FilterApplyClick, nullptr, nullptr);
        disconnect(this, &PASubWindow::sig_FilterClearClick, nullptr, nullptr);
        disconnect(this, &PASubWindow::sig_FilterApplyOnly, nullptr, nullptr);
        disconnect(this, &PASubWindow::sig_FilterUpdate2UI, nullptr, nullptr);
        delete m_filterWidget.data();
    }
    // The filter widget of the module table (the current table of a two-table module).
    QWidget *made = PACreateFilterWidget(int(m_slots[0]), &m_ctx, m_singleTable ? 0 : m_currentTable);
    m_filterWidget = qobject_cast<cCommonFilterDlg *>(made);
    if (!m_filterWidget) {
        delete made;
        ui->saFilterWidget->takeWidget();
        ui->m_FilterApply->setEnabled(false);
        ui->m_FilterClear->setEnabled(false);
        return;
    }
    ui->saFilterWidget->setWidget(m_filterWidget);
    ui->saFilterWidget->setWidgetResizable((IsFilterResizable(&m_ctx, int(m_slots[0]))));
    ui->m_FilterApply->setEnabled(true);
    ui->m_FilterClear->setEnabled(true);
    cCommonFilterDlg *w = m_filterWidget;
    connect(this, &PASubWindow::sig_FilterApplyClick, w, &cCommonFilterDlg::FilterApply, Qt::DirectConnection);
    connect(this, &PASubWindow::sig_FilterApplyClick, this, &PASubWindow::OnFilterApply, Qt::DirectConnection);
    connect(this, &PASubWindow::sig_FilterClearClick, this, &PASubWindow::OnFilterClear, Qt::DirectConnection);
    connect(this, &PASubWindow::sig_FilterClearClick, w, &cCommonFilterDlg::FilterClear, Qt::DirectConnection);
    connect(this, &PASubWindow::sig_FilterApplyOnly, w, &cCommonFilterDlg::FilterApply, Qt::DirectConnection);
    connect(this, &PASubWindow::sig_FilterUpdate2UI, w, &cCommonFilterDlg::FilterUpdate2UI, Qt::DirectConnection);
}

void PASubWindow::on_m_FilterApply_clicked()
{
    ui->m_FilterApply->setEnabled(false);
    QCoreApplication::processEvents();
    emit sig_FilterApplyClick();
    ui->m_FilterApply->setEnabled(true);
}

void PASubWindow::on_m_FilterClear_clicked() { emit sig_FilterClearClick(); }

void PASubWindow::OnFilterApply()
{
    const int table = m_singleTable ? 0 : m_currentTable;
    QByteArray filter(PAProtocolSettingsStore::MaxFilterLength, '\0');
    const qint32 n = PAGetFilter(&m_ctx, filter.data(), filter.size(), table);
    if (m_settings && n > 0)
        m_settings->SaveFilter(m_protocolId, filter.constData(), n, table);
    PAFilterApplied(&m_ctx, table);
    breakSearches(true);
    for (int t = 0; t < (m_singleTable ? 1 : 2); ++t)
        m_proxies[t]->StartFilter();
    RebuildFilteredBookmarks(table);
    breakSearches(false);
    m_dataChanged = true;
    UpdateDataModelUI();
    UpdatePacketExportActions();
}

void PASubWindow::OnFilterClear()
{
    const int table = m_singleTable ? 0 : m_currentTable;
    QByteArray filter(PAProtocolSettingsStore::MaxFilterLength, '\0');
    const qint32 n = PAGetFilter(&m_ctx, filter.data(), filter.size(), table);
    if (n <= 4 || filter.at(4) == 0) {
        UpdatePacketExportActions();
        return;
    }
    filter[4] = 0;
    if (m_settings)
        m_settings->SaveFilter(m_protocolId, filter.constData(), n, table);
    PASetFilter(&m_ctx, filter.constData(), n, table);
    breakSearches(true);
    for (int t = 0; t < (m_singleTable ? 1 : 2); ++t) {
        m_proxies[t]->StopFilter();
        m_proxies[t]->invalidate();
    }
    RebuildFilteredBookmarks(table);
    breakSearches(false);
    restartSearch();
    emit sig_DataChange();
    UpdatePacketExportActions();
}

// ---- display range -------------------------------------------------------------------------------

void PASubWindow::onEnableRangeToggled(bool checked)
{
    ui->rangeStartEdit->setEnabled(checked);
    ui->rangeEndEdit->setEnabled(checked);
    m_rangeTimer.stop();
    if (checked) {
        const qint64 n = RecordCount();
        {
            const QSignalBlocker a(ui->rangeStartEdit), b(ui->rangeEndEdit);
            ui->rangeStartEdit->setText(QStringLiteral("2"));
            ui->rangeEndEdit->setText(QString::number(n));
        }
        m_rangeStart = 2;
        m_rangeEnd = n;
    } else {
        const QSignalBlocker a(ui->rangeStartEdit), b(ui->rangeEndEdit);
        ui->rangeStartEdit->clear();
        ui->rangeEndEdit->clear();
        m_rangeStart = m_rangeEnd = 0;
    }
    ui->navTreeWidget->clear();
    UpdateStatistics();
}

void PASubWindow::onRangeEditApply()
{
    m_rangeTimer.stop();
    if (!ui->enableRangeCheckBox->isChecked())
        return;
    bool a = false, b = false;
    const qint64 start = ui->rangeStartEdit->text().toLongLong(&a);
    const qint64 end = ui->rangeEndEdit->text().toLongLong(&b);
    if (!a || !b || end < start || (start == m_rangeStart && end == m_rangeEnd))
        return;
    m_rangeStart = start;
    m_rangeEnd = end;
    UpdateStatistics();
}

// ---- exports --------------------------------------------------------------------------------------

QVector<int> PASubWindow::ExportColumns() const
{
    QVector<int> cols{0};
    const int table = m_singleTable ? 0 : m_currentTable;
    const int n = qMin(m_models[table]->columnCount(), ColumnCount(&m_ctx, table) - 1);
    for (int c = 1; c <= n && c < ColumnCount(&m_ctx, table); ++c) {
        if (ColumnWidth(&m_ctx, c, table) != 0)
            cols << c;
    }
    return cols;
}

bool PASubWindow::SaveTableText(const PATextExportOptions &o)
{
    // May run on the wait dialog's worker: the page and its models are read
    // in the GUI thread (the rows in batches, see PATableTextJob::readRows).
    PATableTextJob job;
    int total = 0;
    PAWaitStopDlg::runOnGuiThread([&] {
        job.model = m_proxies[0];
        job.columns = ExportColumns();
        job.dataColumn = FirstMarkedColumn(&m_ctx, 0);
        total = m_proxies[0]->rowCount();
    });
    job.readRows = PAWaitStopDlg::runOnGuiThread;
    job.rowsWritten = m_exportRowsWritten;
    job.csv = o.csv;
    job.splitDuration = o.splitDuration;
    job.advanced = o.advanced;
    job.limit = o.limitBytes;
    job.forceStop = &m_forceStop;
    job.progress = &m_progressValue;
    if (total == 0)
        return false;
    int first = 0, last = total - 1;
    if (o.rowRange) {
        first = o.rowFrom;
        last = o.rowTo;
    }
    if (o.columnRange) {
        const int from = qBound(0, o.columnFrom, job.columns.size() - 1);
        const int to = qBound(from, o.columnTo, job.columns.size() - 1);
        job.columns = job.columns.mid(from, to - from + 1);
    }
    PADataModel *m = m_models[0];
    int oldLimit = 0;
    PAWaitStopDlg::runOnGuiThread([&] {
        oldLimit = m->ByteLimit();
        m->SetByteLimit(0);
        m->SetLineBreaks(false);
    });
    const bool ok = WriteTextParts(job, o, first, last);
    PAWaitStopDlg::runOnGuiThread([&] {
        m->SetByteLimit(oldLimit);
        m->SetLineBreaks(true);
    });
    return ok;
}

bool PASubWindow::SaveNavigator(const QString &fileName)
{
    const PTC_STAT_LIST *list = statList(m_singleTable ? 0 : m_currentTable);
    if (!list || list->size() < 2)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    PAWriteNavigatorText(out, QString(), 0, list->size(), *list);
    return true;
}

// ---- the file body ----------------------------------------------------------------------------------

void PASubWindow::fillBodyForSave(PAPageBody &body)
{
    body.settings = m_settings.get();
    body.hasModel = m_models[0] != nullptr;
    body.singleTable = m_singleTable;
    body.tableCount = m_tableCount;
    for (int t = 0; t < 2; ++t) {
        PABodyTable &table = body.tables[t];
        QStringList titles;
        QVector<int> kinds;
        m_models[t]->GetColumns(titles, kinds);
        table.titles = titles;
        table.kinds = kinds;
        table.store = m_models[t]->Store();
        table.lock = m_models[t]->Mutex();
        table.stats = statList(t);
    }
    body.tables[0].currentRow = m_loadedBody.rowToRestore;
    saveResultState(body);
    body.elapsedText = m_savedTimeText;
    body.startMs = m_models[0]->StartTime().toMSecsSinceEpoch();
    body.currentTable = m_currentTable;
    body.progress = &m_progressValue;
    body.forceStop = &m_forceStop;
    // The layout is read in the GUI thread.
    PAWaitStopDlg::runOnGuiThread([this, &body] {
        saveResultWindowStates(body);
        // The geometry of the window that holds the page (the main window).
        body.geometry = window()->saveGeometry();
        body.dockState = saveState(0);
        body.docks.clear();
        for (QDockWidget *d : findChildren<QDockWidget *>())
            body.docks.push_back(PADockSize{d->width(), d->height(), d->x(), d->y(), d->objectName()});
        body.navigatorWidths.clear();
        for (int c = 0; c < ui->navTreeWidget->columnCount(); ++c)
            body.navigatorWidths << ui->navTreeWidget->columnWidth(c);
        body.statisticsWidths.clear();
        for (int c = 0; c < ui->statTreeWidget->columnCount(); ++c)
            body.statisticsWidths << ui->statTreeWidget->columnWidth(c);
    });
}

bool PASubWindow::SaveData(cBinStream &stream, bool swap, quint8 whole, int start, int end, void *)
{
    PAPageBody body;
    fillBodyForSave(body);
    m_forceStop.store(stopRequested());
    const int first = whole || swap ? -1 : start;
    const int last = whole || swap ? -1 : end;
    const bool ok = PASaveBody(stream, body, swap, first, last);
    if (swap && whole)
        releaseCaptureData();
    return ok;
}

bool PASubWindow::SaveSettings(cBinStream &stream)
{
    PAPageBody body;
    fillBodyForSave(body);
    return PASaveSettingsBody(stream, body);
}

void PASubWindow::applyLoadedSettings()
{
    if (!m_settings)
        return;
    ApplyProtocolSelection(m_protocolId);
    if (m_settings->HasParam(m_protocolId))
        PASetParam(&m_ctx, m_settings->ParamBlobOf(m_protocolId), m_settings->ParamLength(m_protocolId));
    QByteArray blob(kParamCapacity, '\0');
    const qint32 n = PAGetParam(&m_ctx, blob.data(), blob.size());
    if (n > 0)
        m_settings->SaveParam(m_protocolId, blob.constData(), n);
}

bool PASubWindow::Load(cBinStream &stream, bool swap)
{
    PAPageBody body;
    body.settings = m_settings.get();
    body.singleTable = m_singleTable;
    body.tableCount = m_tableCount;
    for (int t = 0; t < 2; ++t) {
        QStringList titles;
        QVector<int> kinds;
        m_models[t]->GetColumns(titles, kinds);
        body.tables[t].titles = titles;
        body.tables[t].kinds = kinds;
        body.tables[t].store = (t == 0 || !m_singleTable) ? m_models[t]->Store() : nullptr;
        body.tables[t].lock = m_models[t]->Mutex();
    }
    for (PAResultListState &r : body.resultLists)
        r.present = true;
    body.progress = &m_progressValue;
    body.forceStop = &m_forceStop;
    body.moduleColumnKind = [this](int c) { return ColumnKind(&m_ctx, c, 0); };
    body.moduleColumnFormat = [this](int c) { return ColumnFormat(&m_ctx, c, 0); };
    body.triggerMark = [this](int table, qint64 row) {
        if (m_ctx.decoder)
            table == 1 ? m_ctx.decoder->AppendMark2(qint32(row)) : m_ctx.decoder->AppendMark(qint32(row));
    };
    body.applyLoadedSettings = [this] { PAWaitStopDlg::runOnGuiThread([this] { applyLoadedSettings(); }); };
    for (int t = 0; t < 2; ++t) {
        FreeStatTree(m_fileStats[t]);
        body.tables[t].stats = &m_fileStats[t];
    }
    const bool ok = PALoadBody(stream, body, swap);
    m_useFileStats = !m_fileStats[0].isEmpty();
    if (body.settingsFormatChanged)
        m_settingsFormatChanged = true;
    m_loadedBody = body;
    m_loadedBody.settings = nullptr;
    m_loadedPending = true;
    PAWaitStopDlg::runOnGuiThread([this] { applyLoadedBody(m_loadedBody); });
    return ok;
}

void PASubWindow::applyLoadedBody(const PAPageBody &body)
{
    if (!m_loadedPending)
        return;
    m_loadedPending = false;
    // Columns read from the file.
    for (int t = 0; t < 2; ++t) {
        if (!body.tables[t].titles.isEmpty()) {
            m_models[t]->SetColumns(body.tables[t].titles, body.tables[t].kinds);
            m_proxies[t]->SetColumns(body.tables[t].titles);
        }
    }
    applyLoadedResults(body);
    if (body.startMs != 0)
        for (PADataModel *m : m_models)
            m->SetStartTime(QDateTime::fromMSecsSinceEpoch(body.startMs));
    m_savedTimeText = body.elapsedText;
    for (PADataModel *m : m_models) {
        m->ResetShownRows();
        PADataModel::ResetItemModel(m);
        emit m->UpdateUI();
    }
    for (PAFilterModel *p : m_proxies)
        p->invalidate();
    // The saved dock layout (a file without docks keeps the page's own).
    if (!body.docks.isEmpty() && !body.dockState.isEmpty()) {
        restoreState(body.dockState, 0);
        m_layoutPending = !body.geometry.isEmpty();
        // Each named dock first takes the size the file remembers; the sizes
        // are released after the layout has settled (on_UpdateDockWidgetGeo).
        for (const PADockSize &d : body.docks) {
            auto *dock = findChild<QDockWidget *>(d.name);
            if (!dock || d.width <= 0 || d.height <= 0 || d.width > 16777215 || d.height > 16777215)
                continue;
            dock->setMinimumSize(d.width, d.height);
            dock->setMaximumSize(d.width, d.height);
        }
        m_dockReleaseCountdown = 0;
        QMetaObject::invokeMethod(this, &PASubWindow::on_UpdateDockWidgetGeo, Qt::QueuedConnection);
    }
    for (QDockWidget *d : {ui->detailWidget, ui->navigatorWidget, ui->filterWidget, ui->waveWidget}) {
        if (d->isHidden() && !d->isFloating())
            d->show();
    }
    chooseDetailDock();
    for (int i = 0; i < body.navigatorWidths.size() && i < ui->navTreeWidget->columnCount(); ++i)
        ui->navTreeWidget->setColumnWidth(i, body.navigatorWidths[i]);
    {
        const QSignalBlocker block(ui->searchEdit);
        ui->searchEdit->setText(body.tables[0].searchText);
    }
    m_dataChanged = true;
    fillSearchFields();
    {
        const QSignalBlocker block(ui->searchField);
        const int field = body.tables[0].searchField;
        ui->searchField->setCurrentIndex(field >= 0 && field < ui->searchField->count() ? field : 0);
    }
    restartSearch();
    UpdateStatistics();
    UpdateStatusBar();
    if (body.rowToRestore >= 0 && body.rowToRestore < m_proxies[0]->rowCount())
        onGotoRec(body.rowToRestore);
    restoreResultWindowStates(body);
}

QTableView *PASubWindow::tableViewOf(int table) const { return table == 1 ? ui->tableView_2 : ui->tableView; }
PARecordTableView *PASubWindow::recordView(int table) const { return table == 1 ? ui->tableView_2 : ui->tableView; }

void PASubWindow::on_IncludeWavefrom(int mode, bool, bool)
{
    if (m_syncingRibbon)
        return;
    m_includeWaveform = mode;
    if (m_toolbar->includeWaveformMode() != mode) {
        // The ribbon shows the mode too (its change comes back here: ignored).
        m_syncingRibbon = true;
        m_toolbar->setIncludeWaveformMode(mode, false, false);
        m_syncingRibbon = false;
    }
    if (mode == 0)
        m_wave->onForceStopDecode();
    if (m_settings && m_settings->HasParam(m_protocolId)) {
        QByteArray stored = storedParam();
        if (stored.size() > PAParam::TraceFlag) {
            stored[PAParam::TraceFlag] = char(mode);
            m_settings->SaveParam(m_protocolId, stored.constData(), stored.size());
        }
        QByteArray blob(kParamCapacity, '\0');
        const qint32 n = PAGetParam(&m_ctx, blob.data(), blob.size());
        if (n > PAParam::TraceFlag) {
            blob[PAParam::TraceFlag] = char(mode);
            PASetParam(&m_ctx, blob.constData(), n);
        }
    }
    ui->waveWidget->setVisible(mode != 0);
    if (mode != 0)
        ui->waveWidget->raise();
}

void PASubWindow::on_UpdateDockWidgetGeo()
{
    if (m_dockReleaseCountdown < 0)
        return;
    if (m_dockReleaseCountdown > 0) {
        --m_dockReleaseCountdown;
        return;
    }
    for (QDockWidget *dock : findChildren<QDockWidget *>()) {
        dock->setMinimumSize(0, 0);
        dock->setMaximumSize(16777215, 16777215);
    }
    m_dockReleaseCountdown = -1;
}

void PASubWindow::onTableView_Show(int mode)
{
    switch (mode) {
    case 0:
        ui->tableView->show();
        ui->tableView_2->setVisible(!m_singleTable);
        break;
    case 1:
        ui->tableView->show();
        ui->tableView_2->hide();
        onTableCurrentChanged(0);
        break;
    case 2:
        if (m_singleTable)
            break;
        ui->tableView->hide();
        ui->tableView_2->show();
        onTableCurrentChanged(1);
        break;
    default:
        break;
    }
}

void PASubWindow::onTableCurrentChanged(int table)
{
    if (m_suppressCurrentChange || m_models[0]->LockedRowCount() == 0)
        return;
    if (m_singleTable)
        table = 0;
    const bool changed = table != m_currentTable;
    if (changed) {
        // The table left keeps its search text and its trees' state.
        TableViewState &left = m_tableState[m_currentTable & 1];
        left.searchText = ui->searchEdit->text();
        left.searchField = ui->searchField->currentIndex();
        saveTreeState(ui->navTreeWidget, left.navExpanded, left.navSelected);
        saveTreeState(ui->statTreeWidget, left.statExpanded, left.statSelected);
    }
    m_currentTable = table;
    // The current table's header stands out.
    tableViewOf(table)->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView { font-weight:bold; color:rgb(0, 0, 220);}"));
    if (!m_singleTable)
        tableViewOf(1 - table)->horizontalHeader()->setStyleSheet(QString());
    showDetail();
    if (changed) {
        m_proxies[1 - table]->PauseFilter();
        ResetFilterSettings();
        emit sig_FilterUpdate2UI();
        ui->navTreeWidget->clear();
        ui->statTreeWidget->clear();
        UpdateStatistics();
        fillSearchFields();
        // The table taken up gets back its search text and its trees' state.
        const TableViewState &taken = m_tableState[table & 1];
        {
            const QSignalBlocker a(ui->searchEdit), b(ui->searchField);
            ui->searchEdit->setText(taken.searchText);
            ui->searchField->setCurrentIndex(qBound(0, taken.searchField, qMax(0, ui->searchField->count() - 1)));
        }
        m_toolbar->setSearchText(taken.searchText, qMax(0, taken.searchField));
        restoreTreeState(ui->navTreeWidget, taken.navExpanded, taken.navSelected);
        restoreTreeState(ui->statTreeWidget, taken.statExpanded, taken.statSelected);
    }
}

void PASubWindow::saveTreeState(QTreeWidget *tree, QVector<bool> &expanded, int &selected)
{
    expanded.clear();
    selected = -1;
    int i = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++i) {
        expanded << (*it)->isExpanded();
        if ((*it)->isSelected())
            selected = i;
    }
}

void PASubWindow::restoreTreeState(QTreeWidget *tree, const QVector<bool> &expanded, int selected)
{
    const QSignalBlocker block(tree);
    int i = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++i) {
        if (i < expanded.size())
            (*it)->setExpanded(expanded[i]);
        (*it)->setSelected(i == selected);
    }
}

void PASubWindow::TableViewDBClicked_Proc(const QModelIndex &index, int table)
{
    if (!index.isValid())
        return;
    const int t = m_singleTable ? 0 : table;
    // The record's time centres the waveform pane.
    const qint64 display = recordView(table)->displayRowOf(index);
    const qint32 source = display < 0 ? -1 : m_proxies[t]->SourceRowOf(qint32(display));
    if (source < 0 || source >= m_models[t]->LockedRowCount())
        return;
    const qint64 time = m_models[t]->RowTime(source);
    if (time != PANoTime && time >= 0)
        m_wave->onSetCenterTimeStamp(quint64(time));
    setFollow(false);
    if (m_singleTable)
        return;
    // The other table: the record of that time (or the last one before it).
    const int other = 1 - t;
    if (m_models[other]->LockedRowCount() == 0)
        return;
    const qint64 found = m_models[other]->FindRowByTime(time);
    if (found < 0)
        return;
    const qint32 view = m_proxies[other]->ViewRowOf(qint32(found));
    if (view < 0)
        return;
    m_suppressCurrentChange = true;
    recordView(other)->setCurrentRow(view);
    m_suppressCurrentChange = false;
}

void PASubWindow::setHintsEnabled(bool on)
{
    m_hintsOff = !on;
    if (!on) {
        m_hintTimer.stop();
        QToolTip::hideText();
    }
}

void PASubWindow::on_tableView_entered(const QModelIndex &index)
{
    if (!isActiveWindow() || m_hintsOff)
        return;
    if (!m_hovered.isValid() || index.row() != m_hovered.row()) {
        m_hintTimer.start();
        QToolTip::hideText();
    }
    m_hovered = index;
}

QString PASubWindow::hoverHint(const QModelIndex &index) const
{
    PAFilterModel *proxy = m_proxies[0];
    // An index of the view (its window) or of the filtered rows.
    const qint64 row = index.model() == proxy || index.model() == m_windows[0] ? ui->tableView->displayRowOf(index) : -1;
    if (m_hintsOff || row <= 0 || row >= proxy->rowCount())
        return QString();
    const QString title = proxy->headerData(index.column(), Qt::Horizontal).toString();
    if (title != QLatin1String("Data") && title != QLatin1String("Data(h)"))
        return QString();
    const int marked = FirstMarkedColumn(&m_ctx, 0);
    const QModelIndex detailIndex = proxy->index(int(row), marked >= 0 ? marked : index.column());
    return PAHintText(detailIndex.data(PARoleDetail).toString());
}

void PASubWindow::on_TableViewHintTimer()
{
    m_hintTimer.stop();
    if (!isActiveWindow())
        return;
    const QString text = hoverHint(m_hovered);
    if (text.isEmpty())
        return;
    QToolTip::setFont(QFont(QStringLiteral("Courier"), 10));
    QToolTip::showText(QCursor::pos(), text, ui->tableView);
}

void PASubWindow::doCopyAction()
{
    const int table = m_singleTable ? 0 : m_currentTable;
    if (!m_models[table] || m_models[table]->LockedRowCount() == 0)
        return;
    QTableView *view = table == 0 ? ui->tableView : ui->tableView_2;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return;
    QString text;
    for (int c = 0; c < ColumnCount(&m_ctx, table); ++c)
        text += view->model()->index(current.row(), c).data().toString() + QStringLiteral(", ");
    QGuiApplication::clipboard()->setText(text);
}

bool PASubWindow::SaveResultListText(int kind, const QString &fileName, bool csv, int table)
{
    cRecordList *list = windowOf(kind, table);
    if (!list || list->RowCount() == 0)
        return false;
    PATableTextJob job;
    job.model = list->model();
    for (int c = 0; c < list->ColumnCount(); ++c)
        job.columns << c;
    job.csv = csv;
    job.forceStop = &m_forceStop;
    job.progress = &m_progressValue;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        emit sig_ShowWarning(QStringLiteral("Save to TXT/CSV file"), QStringLiteral("Failed to open file!"));
        return false;
    }
    QTextStream out(&file);
    if (!PAWriteTableTextFile(out, job, 0, list->RowCount())) {
        file.close();
        file.remove();
        emit sig_ShowWarning(QStringLiteral("Save to TXT/CSV file"), QStringLiteral("Failed to save the file!"));
        return false;
    }
    return true;
}
