// The protocol-analyzer page: its construction, the page base's operations,
// the module selection and the settings hooks. The capture, the views of the
// records, the files and the result windows are in the page's other files.

#include "pa/window/ui/PASubWindow.h"

#include "core/device/DrvLib.h"
#include "core/device/cMemManager.h"
#include "core/settings/EnvSetting.h"
#include "ethernet/report/ui/EthernetReportLauncher.h"
#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaCursorMeas.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/PARecordWindow.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/cPAFWData.h"
#include "pa/framework/ui/PAConfigDlg.h"
#include "pa/framework/ui/PARecordTableView.h"
#include "pa/framework/ui/cCommonSetDlg.h"
#include "pa/framework/ui/cRecordList.h"
#include "pa/window/ui/PADeviceDlg.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "ui_PASubWindow.h"
#include "widgets/GuiHelpers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QIntValidator>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <climits>

namespace {

constexpr const char *kGreen = "border:1px solid grey; border-radius: 5px;background:rgb(204, 255, 204)";
constexpr const char *kBlue = "border:1px solid grey; border-radius: 5px;background:rgb(153, 204, 255);";
constexpr int kRefreshEvent = 1007;   // VirtualSubWindow::postRefreshEvent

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

int PAShownColumnWidth(const QTableView *view, int moduleWidth, const QString &title, bool timeColumn,
                       const QSize &marks, bool withDate)
{
    if (moduleWidth <= 0)
        return moduleWidth;
    // The header's text whole (with room for the sort mark), and the time
    // column's longest usual text: a time of day, a duration and the date
    // the first row and every twentieth one carry. A time column shown
    // without room for the date takes no room for its long title either.
    // Measured in the fonts the page's style gives the view and its header.
    view->ensurePolished();
    view->horizontalHeader()->ensurePolished();
    int width = moduleWidth;
    if (!timeColumn || withDate)
        width = qMax(width, view->horizontalHeader()->fontMetrics().horizontalAdvance(title) + 24);
    if (timeColumn) {
        // As the view lays a cell out (the style's item layout and margins:
        // the row marks, then the text), with room for the grid.
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        option.fontMetrics = view->fontMetrics();
        option.features = QStyleOptionViewItem::HasDisplay;
        if (marks.isValid()) {
            option.features |= QStyleOptionViewItem::HasDecoration;
            option.decorationSize = marks;
            option.decorationPosition = QStyleOptionViewItem::Left;
        }
        option.text = withDate ? QStringLiteral("00:00:00.000.000.000 000.000ms (Mmm-00-0000)")
                               : QStringLiteral("00:00:00.000.000.000 000.000ms");
        const int laidOut = view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width();
        // Room to spare after the text; a column kept narrow has the grid's only.
        width = qMax(width, qMax(laidOut, view->fontMetrics().horizontalAdvance(option.text)) + (withDate ? 24 : 8));
    }
    return width;
}

void registerPaPageFactories()
{
    for (int kind : {PageKinds::ProtocolAnalyzer, PageKinds::Exerciser})
        VirtualSubWindow::registerFactory(kind, [](PageHost *host, int k) -> VirtualSubWindow * {
            return new PASubWindow(host, k);
        });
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

bool PATraceCarriesLevels(qint32 id) { return id != 0x1100514; }

// ---- construction ------------------------------------------------------------------------------

PASubWindow::PASubWindow(PageHost *host, int kind) : VirtualSubWindow(host), ui(new Ui::PASubWindow)
{
    m_pageKind = kind == PageKinds::Exerciser ? PageKinds::Exerciser : PageKinds::ProtocolAnalyzer;
    m_protocolId = 100;
    // The session keeps the page's data; the page base keeps the device
    // slots and the protocol id, which the session reads through the page.
    m_session = std::make_unique<PACaptureSession>(m_pageKind);
    m_session->setDeviceQuery([this] { return m_slots[0]; });
    m_session->setProtocolAccess([this] { return m_protocolId; }, [this](qint32 id) { m_protocolId = id; });
    if (m_host)
        m_session->setMemoryManager(m_host->memoryManager());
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
        // A row is one line high: a text is never wrapped onto a second line
        // the row cannot show.
        view->setWordWrap(false);
        view->setMouseTracking(true);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
    ui->tableView->setCornerButtonEnabled(true);
    // Only the current table's header stands out (its style sheet): a
    // selected row does not embolden the other table's header.
    for (int t = 0; t < 2; ++t)
        recordView(t)->horizontalHeader()->setHighlightSections(false);

    setUpTableActions();
    ui->tableView_2->hide();

    // The views show a bounded window of each table's filtered rows.
    for (int t = 0; t < 2; ++t) {
        m_windows[t] = new PARecordWindow(this);
        m_windows[t]->setSourceModel(proxy(t));
        connect(recordView(t), &PARecordTableView::topRowChanged, this, [this, t] { notePlace(t); });
        connect(recordView(t), &PARecordTableView::currentRowChanged, this, [this, t] { notePlace(t); });
    }

    // The ribbon.
    m_toolbar = new LaToolBar(this);
    m_ribbon = m_toolbar;
    ui->toolBar->addWidget(m_toolbar);
    ui->toolBar->setMinimumHeight(m_toolbar->sizeHint().height());
    m_toolbar->buildPageMenus(m_pageKind);

    // The trace pane: the capture records the trace into its store.
    m_wave = new WaveformArea(m_pageKind, 16, 1, ui->waveArea);
    ui->waveArea->layout()->addWidget(m_wave);
    m_traceNote = new QLabel(tr("The 10BASE-T1S event words carry no line levels: no waveform is recorded."),
                             ui->waveArea);
    m_traceNote->setObjectName(QStringLiteral("traceNote"));
    m_traceNote->setAlignment(Qt::AlignCenter);
    m_traceNote->hide();
    ui->waveArea->layout()->addWidget(m_traceNote);
    m_wave->setPageCapturingQuery([this] { return isCapturing(); });
    m_wave->setMinimumHeight(120);
    m_session->setTraceQuery([this] { return m_wave->store(); }, [this] { return m_wave->blockSummary(); });

    setUpStatusBar();
    connectRibbon();
    connectSession();
    // The pane's cursors drive the ribbon's and the status bar's cursor readings.
    connect(m_wave, &WaveformArea::sig_CursorUpdate, m_toolbar, &LaToolBar::on_CursorUpdate);
    connect(m_wave, &WaveformArea::sig_CursorUpdate, m_cursorPanel, &LaCursorMeas::onCursorUpdate);
    connect(m_wave, &WaveformArea::sig_CursorMoved, m_cursorPanel, &LaCursorMeas::onCursorMoved);
    m_cursorPanel->onCursorUpdate(m_wave->cursorInfo());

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
    connect(ui->tableView, &QTableView::clicked, this, [this] {
        setFollow(false);
        onTableCurrentChanged(0);
    });
    // The second table: selecting in it makes it the current table; a
    // double-click in either table finds the record of the same time in the other.
    connect(ui->tableView_2, &QTableView::clicked, this, [this] { onTableCurrentChanged(1); });
    // Keys and jumps that change the current row show its record as a click does.
    connect(ui->tableView, &PARecordTableView::currentRowChanged, this, [this] { onTableCurrentChanged(0); });
    connect(ui->tableView_2, &PARecordTableView::currentRowChanged, this, [this] { onTableCurrentChanged(1); });
    connect(ui->tableView, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { TableViewDBClicked_Proc(index, 0); });
    connect(ui->tableView_2, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { TableViewDBClicked_Proc(index, 1); });
    connect(this, &PASubWindow::sig_TableView_Show, this, &PASubWindow::onTableView_Show);

    // The scroll bars: holding the slider stops following (and the row
    // announcements); releasing it at the bottom follows again.
    for (PARecordTableView *view : {ui->tableView, ui->tableView_2}) {
        QScrollBar *bar = view->recordScrollBar();
        connect(bar, &QScrollBar::sliderPressed, this, [this] {
            setFollow(false);
            model(moduleTable())->SetRowAnnouncements(false);
        });
        connect(bar, &QScrollBar::sliderReleased, this, [this, bar] {
            model(moduleTable())->SetRowAnnouncements(true);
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
        if (PALinkClicked(ctx(), nullptr, url.toString()))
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

    // The navigator's save button over the tree's lower right corner.
    m_navSaveButton = new QToolButton(ui->navTreeWidget);
    m_navSaveButton->setObjectName(QStringLiteral("navSaveButton"));
    m_navSaveButton->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_Save.png")));
    m_navSaveButton->setIconSize(QSize(20, 20));
    m_navSaveButton->setAutoRaise(true);
    m_navSaveButton->setToolTip(tr("Save the navigator as a CSV file"));
    connect(m_navSaveButton, &QToolButton::clicked, this, &PASubWindow::on_NavSaveBtnClicked);
    // The rows leave the button a strip of their right edge: it covers no column.
    connect(ui->navTreeWidget, &PANavigatorTree::rowsLaidOut, this, [this] { placeNavigatorSaveButton(); });
    ui->navTreeWidget->reserveRightStrip(m_navSaveButton->sizeHint().width() + 2);
    ui->navigatorWidget->installEventFilter(this);
    ui->navTreeWidget->installEventFilter(this);
    ui->statTreeWidget->installEventFilter(this);
    connect(ui->splitter, &QSplitter::splitterMoved, this, [this] { placeNavigatorSaveButton(); });
    placeNavigatorSaveButton();

    // The record toolbar: search, bookmarks, line box, following.
    ui->recordToolBar->installEventFilter(this);
    placeRecordToolBar();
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

    // Tables bound to the default module so an empty page shows its columns.
    ApplyProtocolSelection(m_protocolId);
    SetModel();
}

PASubWindow::~PASubWindow()
{
    m_closing = true;
    m_deviceTimer.stop();
    // The report window reads the tables through its provider: it goes first,
    // then the kept analysis is discarded.
    m_ethReport.reset();
    // A capture ends first: its worker writes the session's tables.
    m_session->requestStop();
    m_session->waitUntilStopped(10000);
    m_session->stopSearches();
    // The result windows ask the page for their cells: they go before the session.
    deleteResultWindows();
    delete m_filterWidget.data();
    for (int t = 0; t < 2; ++t) {
        recordView(t)->setRecordWindow(nullptr);
        delete m_windows[t];
        m_windows[t] = nullptr;
    }
    m_session.reset();
    delete ui;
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
    connect(m_toolbar, &LaToolBar::sig_bnSavePCAP_clicked, this, &PASubWindow::on_SavePCAP);
    connect(m_toolbar, &LaToolBar::sig_bnEthernetReport_clicked, this, &PASubWindow::onEthernetReport);
    connect(m_toolbar, &LaToolBar::sig_bnExportAvtpMedia_clicked, this, &PASubWindow::onExportAvtpMedia);
    connect(m_toolbar, &LaToolBar::sig_bnRcpSettings_clicked, this, &PASubWindow::onRcpSettings);
    connect(m_toolbar, &LaToolBar::sig_bnShowLatest_clicked, this, [this] {
        setFollow(true);
        followChart();
        ui->tableView->scrollToLastRow();
    });
    connect(m_toolbar, &LaToolBar::sig_bnPALineTextEdited, this, &PASubWindow::onPALineTextEdited);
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
    m_toolbar->setIncludeWaveformMode(0, false, false);
}

void PASubWindow::connectSession()
{
    PACaptureSession *s = m_session.get();
    connect(s, &PACaptureSession::moduleSelected, this, &PASubWindow::onModuleSelected);
    connect(s, &PACaptureSession::rowsPulled, this, &PASubWindow::UpdateDataModelUI);
    connect(s, &PACaptureSession::captureRunning, this, &PASubWindow::OnCaptureRunningUI);
    connect(s, &PACaptureSession::captureEnded, this, &PASubWindow::OnCaptureStoppedUI);
    connect(s, &PACaptureSession::sampleRateChanged, m_cursorPanel, &LaCursorMeas::SampleRateChanged);
    connect(s, &PACaptureSession::foundRecord, this, &PASubWindow::onFoundRecord);
    connect(s, &PACaptureSession::searchProgress, this, &PASubWindow::onShowFindingUI);
    connect(s, &PACaptureSession::searchHitsChanged, this, &PASubWindow::onShowFindItemsUI);
    // A finished filter pass: the bookmark window and the searches anew.
    connect(s, &PACaptureSession::filterFinished, this, [this](int table) {
        RebuildFilteredBookmarks(table);
        if (table >= 0 && table < 2 && m_recordToRestore[table] >= 0) {
            // The table shows the rows the pass accepted first.
            m_session->markRowsChanged();
            m_session->pullRows();
            restoreLoadedRecord(table);
        }
        restartSearch();
    });
}

QTableView *PASubWindow::tableView() const { return ui->tableView; }

int PASubWindow::recordCount() const
{
    int rows = 0;
    for (int t = 0; t < 2; ++t) {
        if (PADataModel *m = model(t))
            rows = qMax(rows, int(qMin<qint64>(m->LockedRowCount(), INT_MAX)));
    }
    return rows;
}
QTreeWidget *PASubWindow::navigatorTree() const { return ui->navTreeWidget; }
QTableView *PASubWindow::tableViewOf(int table) const { return table == 1 ? ui->tableView_2 : ui->tableView; }
PARecordTableView *PASubWindow::recordView(int table) const { return table == 1 ? ui->tableView_2 : ui->tableView; }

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

bool PASubWindow::isBusy() const { return isCapturing() || ethernetToolInUse(); }

void PASubWindow::startDeviceCheckTimer() { m_deviceTimer.start(1000); }
void PASubWindow::stopDeviceCheckTimer() { m_deviceTimer.stop(); }

qint64 PASubWindow::currentSampleRate() const { return m_session->sampleRate(); }

void PASubWindow::onEnvSettingChanged(QList<qint32> ids)
{
    for (qint32 id : ids) {
        if (id == EnvSetting::DefaultLabelHeight)
            m_wave->applyDefaultLabelHeight();
        else if (id == EnvSetting::DisplayReportTimestamp)
            m_session->reloadTimeDisplay();
        else if (id == EnvSetting::ReportDataDisplayByteNumber)
            m_session->setByteLimit(EnvSetting::value(EnvSetting::ReportDataDisplayByteNumber).toInt() * 8 + 8);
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
    keepTablePlaces();
    if (m_runtimeWidget)
        PARuntimeWidget(int(m_slots[0]), ctx(), this, 3);
    // The result lists show rows of the table emptied here.
    releaseResultWindows();
    m_session->releaseRows();
}

void PASubWindow::detachViews() {}

bool PASubWindow::reattachViews()
{
    // The page is on screen again: once its views have their size, the
    // tables go to the places the user left (the first time the rows came
    // back, the views' sizes were those of a page off screen).
    if (m_placesComingBack)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_placesComingBack)
                    restoreTablePlaces(true);
            },
            Qt::QueuedConnection);
    return true;
}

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
    // An Ethernet tool reads the rows: the page stays until it is done.
    if (ethernetToolInUse()) {
        e->ignore();
        return;
    }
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
    if (watched == ui->recordToolBar && event->type() == QEvent::Resize)
        placeRecordToolBar();
    if ((watched == ui->navigatorWidget || watched == ui->navTreeWidget || watched == ui->statTreeWidget) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        placeNavigatorSaveButton();
        if (watched == ui->navTreeWidget)
            fitNavigatorTitles(ui->navTreeWidget);
    }
    const bool table = watched == ui->tableView || watched == ui->tableView_2;
    if (table && event->type() == QEvent::Resize) {
        // The view keeps its top row inside its rows as it is resized: that
        // is no move of the user's.
        const int t = watched == ui->tableView_2 ? 1 : 0;
        m_viewResizing[t] = true;
        QMetaObject::invokeMethod(this, [this, t] { m_viewResizing[t] = false; }, Qt::QueuedConnection);
    }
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

void PASubWindow::resizeEvent(QResizeEvent *e)
{
    VirtualSubWindow::resizeEvent(e);
    placeNavigatorSaveButton();
}

void PASubWindow::placeRecordToolBar()
{
    // The search and the record groups side by side while the bar has room
    // for both, else the record group on a row of its own: at the smallest
    // window the search box keeps its width instead of shrinking to nothing.
    auto *grid = static_cast<QGridLayout *>(ui->recordToolBar->layout());
    const QMargins margins = grid->contentsMargins();
    const int spacing = qMax(0, grid->horizontalSpacing());
    // The bar asks for the room of the wider group only, so that the window
    // may become as narrow as two rows allow.
    ui->recordToolBar->setMinimumWidth(margins.left() +
                                       qMax(ui->searchGroup->minimumSizeHint().width(),
                                            ui->recordGroup->minimumSizeHint().width()) +
                                       margins.right());
    const int separator = ui->separator1->isHidden() ? ui->separator1->sizeHint().width() + spacing : 0;
    const int both = margins.left() + ui->searchGroup->minimumSizeHint().width() + spacing +
                     ui->recordGroup->minimumSizeHint().width() + separator + margins.right();
    const bool oneRow = ui->recordToolBar->width() >= both;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(ui->recordGroup), &row, &column, &rows, &columns);
    if (row == (oneRow ? 0 : 1) && column == (oneRow ? 1 : 0))
        return;
    grid->removeWidget(ui->recordGroup);
    grid->addWidget(ui->recordGroup, oneRow ? 0 : 1, oneRow ? 1 : 0, Qt::AlignLeft);
    ui->separator1->setVisible(oneRow);
}

void PASubWindow::placeNavigatorSaveButton()
{
    if (!m_navSaveButton)
        return;
    // The lower right corner of the tree's viewport, in the strip the rows
    // leave free at their right, clear of the scroll bars, and never outside
    // the tree.
    const QWidget *area = ui->navTreeWidget->viewport();
    const QPoint corner = area->mapTo(ui->navTreeWidget, QPoint(area->width(), area->height()));
    const QSize size = m_navSaveButton->sizeHint();
    const int x = qMax(0, corner.x() + ui->navTreeWidget->rightStrip() - size.width() - 1);
    const int y = qMax(0, corner.y() - size.height() - 2);
    m_navSaveButton->setGeometry(QRect(QPoint(x, y), size));
    m_navSaveButton->raise();
}

// ---- module, settings, initialisation ------------------------------------------------------------

bool PASubWindow::ApplyProtocolSelection(qint32 id) { return m_session->selectModule(id) > 0; }

void PASubWindow::onModuleSelected(qint32 id)
{
    // Another protocol's table starts at its left edge (its columns are others).
    if (id != m_shownProtocol) {
        m_shownProtocol = id;
        for (int t = 0; t < 2; ++t)
            tableViewOf(t)->horizontalScrollBar()->setValue(0);
    }
    // The run-time widget and the filter widget belonged to the module that
    // was replaced (also when the same protocol was selected again, as a load
    // does): the filter widget is made anew over the new module's filter,
    // which took the stored filter settings. The chart holds the capture of
    // a chart-mode protocol: it stays while that protocol is selected again
    // (a page swapped back in; its copy holds no chart), and the new module
    // takes its views and series when it is shown.
    if (id != m_chartProtocol)
        dropChart();
    if (m_runtimeWidget) {
        delete m_runtimeWidget.data();
        m_runtimeDock->hide();
    }
    ResetFilterSettings();
    setTableLabels(id);
    // The status bar names the protocol selected (however it was chosen).
    const int index = settings() ? settings()->IndexOf(id) : -1;
    if (index >= 0)
        m_protocolLabel->setText(settings()->NameAt(index));
    if (singleTable()) {
        emit sig_TableView_Show(1);
        emit sig_ChangeWindowMenu(QStringList());
    } else {
        emit sig_TableView_Show(0);
        QStringList names;
        TableNames(ctx(), 2, names);
        emit sig_ChangeWindowMenu(names);
    }
    // The Ethernet entries come with a module whose rows carry frames, before any capture.
    UpdatePacketExportActions();
}

void PASubWindow::SetFWID(qint32 id, bool secondary)
{
    m_protocolId = id;
    // The protocol limits which waveform the ribbon may include.
    m_toolbar->restrictIncludeWaveformMode(PAWaveformKindOf(id, secondary), id);
}

bool PASubWindow::DeviceOffersProtocols() { return m_session->deviceOffersProtocols(); }

QByteArray PASubWindow::storedParam() const { return m_session->storedParam(); }

bool PASubWindow::IsFilterActive() const { return m_session->filterActive(); }

bool PASubWindow::InitPage()
{
    const quint32 slot = m_slots[0];
    const PACaptureSession::InitResult result =
        m_session->initFromDevice(slot != kNoDevice ? queryDeviceModel(0) : 0);
    if (result == PACaptureSession::InitResult::Failed) {
        startDeviceCheckTimer();
        return false;
    }
    const int index = settings()->IndexOf(m_protocolId);
    m_protocolLabel->setText(index >= 0 ? settings()->NameAt(index) : QString());
    if (slot != kNoDevice)
        applyThresholds(1600, true);

    m_toolbar->setDeviceCount(m_deviceCount);
    m_toolbar->setDeviceInfo(slot != kNoDevice, slot != kNoDevice ? queryDeviceModel(0) : 0, m_deviceTexts[0].isEmpty());
    m_toolbar->setEnabled(true);
    SetModel();
    startDeviceCheckTimer();
    updateConnectionBadge(slot != kNoDevice, true, 0);
    UpdateStatusBar();
    return result == PACaptureSession::InitResult::Found;
}

void PASubWindow::SetModel(bool keepRows)
{
    m_session->bindTables(keepRows);
    // A row number typed or found among the rows that went means nothing
    // among the new ones.
    if (!keepRows)
        ui->bnPaLine->clear();
    refreshTableViews();
}

void PASubWindow::refreshTableViews()
{
    if (chartMode()) {
        // The module draws a chart in place of the tables.
        ui->tableView->hide();
        ui->tableView_2->hide();
        showChart();
        SetGraphModelConnect();
        return;
    }
    showChart();
    ui->tableView->show();
    for (int t = 0; t < 2; ++t) {
        if (recordView(t)->recordWindow() != m_windows[t])
            recordView(t)->setRecordWindow(m_windows[t]);
    }
    ui->tableView_2->setVisible(!singleTable());
    for (int t = 0; t < 2; ++t) {
        QTableView *view = tableViewOf(t);
        const int table = singleTable() ? 0 : t;
        for (int c = 0; c < ColumnCount(ctx(), table); ++c) {
            const int w = ColumnWidth(ctx(), c, table);
            // Two tables share the page's width: their time columns keep the
            // room of a time and its duration (the date a few rows add and
            // the long title are cut at the column's end), so that the
            // columns after them show.
            view->setColumnWidth(c, PAShownColumnWidth(view, w, ColumnTitle(ctx(), c, table), c == 0,
                                                       PADataModel::RowMarksSize(), singleTable()));
            view->setColumnHidden(c, w == 0);
        }
    }
    ResetFilterSettings();
    fillSearchFields();
    setResultColumns();
    showDetail();
}

void PASubWindow::SetGraphModelConnect()
{
    ResetFilterSettings();
    if (m_runtimeWidget)
        return;
    QObject *made = PARuntimeWidget(int(m_slots[0]), ctx(), this, 1);
    auto *w = qobject_cast<QWidget *>(made);
    if (!w) {
        delete made;
        return;
    }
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
}

void PASubWindow::on_ShowExtraRuntimeWnd(int index)
{
    if (index != 256 || !m_runtimeDock || !m_runtimeWidget)
        return;
    m_runtimeDock->setVisible(m_runtimeDock->isHidden());
}

void PASubWindow::onRuntimeWidgetSettingChanged()
{
    PARuntimeWidget(int(m_slots[0]), ctx(), this, 2);
    m_session->saveStoredParam(m_session->moduleParam());
}

void PASubWindow::onRuntimeWidgetUpdateFocusRow(int focusRow)
{
    const int view = viewRowOfSource(focusRow);
    if (view >= 0)
        onGotoRec(view);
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
    const int table = moduleTable();
    const QModelIndex current = tableViewOf(table)->currentIndex();
    if (!current.isValid()) {
        browser->clear();
        return;
    }
    // The row's detail comes from the module's data column, whichever cell
    // of the row was clicked.
    const int marked = FirstMarkedColumn(ctx(), table);
    const QModelIndex detailIndex = marked >= 0 ? current.sibling(current.row(), marked) : current;
    const QString text = (detailIndex.isValid() ? detailIndex : current).data(PARoleDetail).toString();
    if (text.isEmpty())
        browser->clear();
    else
        browser->setHtml(text);
}

void PASubWindow::storeCurrentSettings()
{
    if (!settings())
        return;
    on_IncludeWavefrom(m_toolbar->includeWaveformMode(), true, true);
    m_session->storeCaptureSettings(m_includeWaveform);
    chooseDetailDock();
    emit sig_FilterUpdate2UI();
}

void PASubWindow::onProtocolButton()
{
    if (isCapturing() || m_slots[0] == kNoDevice || !settings())
        return;
    BreakBackgroundThread();
    setHintsEnabled(false);
    // What a cancelled dialog gives back: the rows, the statistics trees and
    // the decoder's marks (the dialog re-creates the module either way); what an
    // accepted one carries over: the capture configuration (offsets 68..115).
    PTC_STAT_LIST keptStats[2];
    for (int t = 0; t < tableCount(); ++t) {
        if (const PTC_STAT_LIST *list = m_session->statistics(t))
            CopyStatTree(keptStats[t], *list);
    }
    QVector<qint32> keptMarks[2];
    if (ctx()->decoder)
        ctx()->decoder->ExchangeMarks(true, keptMarks[0], keptMarks[1]);
    const QByteArray keptConfig = storedParam().mid(68, 48);
    const qint32 before = m_protocolId;
    PAProtocolDlg dlg(this);
    // The dialog selects modules on the page's context and puts the page's
    // own back on Cancel; the table views follow each selection, but no table
    // is made the current one meanwhile: the headers keep the look they had
    // (the current table's header is marked when the user picks a record).
    m_suppressCurrentChange = true;
    const bool accepted = dlg.exec() == QDialog::Accepted;
    m_suppressCurrentChange = false;
    // The dialog binds the tables anew either way (a cancelled one keeps
    // their rows): the search over them starts afresh.
    clearSearch();
    if (accepted) {
        QByteArray stored = storedParam();
        if (keptConfig.size() == 48 && stored.size() >= 116) {
            stored.replace(68, 48, keptConfig);
            m_session->saveStoredParam(stored);
            m_session->setModuleParam(stored);
        }
        const int index = settings()->IndexOf(m_protocolId);
        m_protocolLabel->setText(index >= 0 ? settings()->NameAt(index) : QString());
        ui->detialEdit->clear();
        ui->detailEdit2->clear();
        if (index >= 0)
            settings()->ReleaseStats(index);
        m_session->useFileStatistics(false);
        ui->navTreeWidget->clear();
        ui->statTreeWidget->clear();
        // A page whose protocol changed is a new document: the file it came
        // from keeps the capture it holds (a save asks for a name).
        if (m_protocolId != before && !isUntitled())
            setUntitledName(pageNumber());
        setModified(true);
        showTitle();
        m_dataChanged = true;
        storeCurrentSettings();
        setResultColumns();
    } else if (m_protocolId == before) {
        // The module is new: the trees and marks it had are shown again.
        m_session->keepFileStatistics(keptStats);
        if (ctx()->decoder)
            ctx()->decoder->ExchangeMarks(false, keptMarks[0], keptMarks[1]);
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
    if (isCapturing() || !settings() || !settings()->HasParam(m_protocolId))
        return;
    QByteArray blob = storedParam();
    if (blob.size() < PAConfig::End)
        return;
    cMemManager *memory = m_session->memory();
    PAConfigDlg dlg(reinterpret_cast<quint8 *>(blob.data()), qint64(memory->refresh()), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_session->saveStoredParam(blob);
    // The memory limit the capture stops at follows the dialog's percent.
    memory->setMemoryPercent(PAGetLE<qint32>(blob.constData(), PAConfig::PCRAMPercent));
    m_session->setModuleParam(blob);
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
