#include "page/ribbon/LaToolBar.h"

#include "page/ribbon/RibbonRowScroller.h"

#include "page/ribbon/LaCursorMove.h"
#include "page/ribbon/LaThreshold.h"
#include "dso/ui/DsoActivityDlg.h"
#include "widgets/HintMsgWidget.h"
#include "ui_LaToolBar.h"

#include <cmath>

#include <QApplication>
#include <QLabel>
#include <QSpinBox>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <cstring>

namespace {

bool inRanges(qint32 code, std::initializer_list<std::pair<qint32, qint32>> ranges)
{
    for (const auto &r : ranges)
        if (code >= r.first && code <= r.second)
            return true;
    return false;
}

const char *const kPageFontSheet = "font-family: Arial;font-style: normal;font-size: 9pt";

} // namespace

LaToolBar::LaToolBar(QWidget *parent) : QWidget(parent), ui(new Ui::LaToolBar)
{
    for (int &t : m_thresholdsMv)
        t = 1600;
    ui->setupUi(this);
    // Each page's row scrolls in a window too narrow for it.
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        RibbonRowScroller::wrap(ui->tabWidget->widget(i));
    m_cursors.reset();
    m_thresholdPopup = new LaPopupScrollBar(this);
    m_thresholdPopup->setWindowFlags(Qt::Popup);
    m_thresholdPopup->hide();
    connect(m_thresholdPopup, &LaPopupScrollBar::sig_sliderMoved, this, &LaToolBar::on_LAThresSliderCtrlMoved);
    m_cursors.reset();

    m_openFileMenu = new QMenu(this);
    m_openFileMenu->addAction(tr("Open File..."));
    connect(m_openFileMenu, &QMenu::triggered, this, &LaToolBar::on_OpenFileMenuClicked);
    m_triggerMenu = new QMenu(this);
    connect(m_triggerMenu, &QMenu::triggered, this, &LaToolBar::on_TrigMenuClicked);
    m_helpMenu = new QMenu(this);
    m_helpMenu->addAction(tr("About"))->setData(0);
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(tr("User Manual"))->setData(1);
    connect(m_helpMenu, &QMenu::triggered, this, &LaToolBar::on_HelpMenuTriggered);
    const auto attach = [this](const char *name, QMenu *menu) {
        if (QToolButton *b = button(name)) {
            b->setMenu(menu);
            b->setPopupMode(QToolButton::InstantPopup);
        }
    };
    attach("bnHelp", m_helpMenu);
    m_moveToMenu = new QMenu(this);
    attach("bnMoveTo", m_moveToMenu);
    connect(m_moveToMenu, &QMenu::triggered, this, &LaToolBar::sig_MoveToAction);
    rebuildMoveToMenu();
    m_delCursorMenu = new QMenu(this);
    attach("bnDelCursor", m_delCursorMenu);
    connect(m_delCursorMenu, &QMenu::triggered, this, &LaToolBar::onbnDelCursorMenu_clicked);
    m_languageMenu = new QMenu(this);
    for (const char *picture : {":/image/res/english.png", ":/image/res/tw.png", ":/image/res/cn.png"})
        m_languageMenu->addAction(new MyWidgetAction(QPixmap(QLatin1String(picture)), 85, 22, m_languageMenu));
    attach("pbLanguage", m_languageMenu);
    connect(m_languageMenu, &QMenu::triggered, this, &LaToolBar::onbnLanguageMenu_clicked);
    // Hidden until the device or the page kind asks for them.
    for (const char *name : {"bnImport", "bnBatchCvt", "bnAutoThres", "bnMsoConfig", "bnLiveMode", "bnTimingCheck"})
        if (QToolButton *b = button(name))
            b->hide();
    // Texts of the form that are not translated; the computed ones replace them later.
    static const struct { const char *name; const char *text; } kInitial[] = {
        {"bnTrigger", "Free Run"}, {"bnLiveMode", "Live"}, {"bnSampleRate", "16CH@200MHz (5ns)"},
        {"bnMsoConfig", "Capture Settings"}, {"pbPhaseDelay", "0 ps"}, {"pbExtClkMode", "Async. Mode\n(Default)"},
    };
    for (const auto &t : kInitial)
        if (QToolButton *b = button(t.name))
            b->setText(QLatin1String(t.text));
    applyFormTexts();
    refreshThresholdText();
    for (const char *name : {"bnSsdUtility", "bnPhaseSet"})
        if (QToolButton *b = button(name))
            b->hide();
    setupExternalClock();
    on_LaRecLengthUpdate(QStringLiteral("%1 MB").arg(250), QString(), QString());
    connectButtons();
    setupPaControls();
    refreshStartStopButtons();
    updateButtonStates();
    on_CursorUpdate(nullptr);
}

LaToolBar::~LaToolBar()
{
    delete m_packetMetrics;
    delete ui;
}

QToolButton *LaToolBar::button(const char *objectName) const
{
    return findChild<QToolButton *>(QLatin1String(objectName));
}

QTabWidget *LaToolBar::tabWidget() const
{
    return ui->tabWidget;
}

QStringList LaToolBar::tabTitles() const
{
    QStringList titles;
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        titles << ui->tabWidget->tabText(i);
    return titles;
}

QString LaToolBar::tabObjectName(int index) const
{
    QWidget *w = ui->tabWidget->widget(index);
    return w ? w->objectName() : QString();
}

void LaToolBar::connectButtons()
{
    const auto on = [this](const char *name, void (LaToolBar::*sig)()) {
        if (QToolButton *b = button(name))
            connect(b, &QToolButton::clicked, this, sig);
    };
    on("bnLaStart", &LaToolBar::sig_bnStartCapture_clicked);
    on("bnPaStart", &LaToolBar::sig_bnStartCapture_clicked);
    on("bnLaRepeatStart", &LaToolBar::sig_bnRepeatCapture_clicked);
    on("bnLaStop", &LaToolBar::sig_bnStopCapture_clicked);
    on("bnPaStop", &LaToolBar::sig_bnStopCapture_clicked);
    on("bnConnectDevLa", &LaToolBar::sig_bnConnectDevice_clicked);
    on("bnConnectDevPa", &LaToolBar::sig_bnConnectDevice_clicked);
    on("bnSaveFile", &LaToolBar::sig_bnSaveFile_clicked);
    on("bnSaveAsFile", &LaToolBar::sig_bnSaveAsFile_clicked);
    on("bnSaveAllFile", &LaToolBar::sig_bnSaveAllFile_clicked);
    on("bnSaveRpt", &LaToolBar::sig_bnSaveRptClicked);
    on("bnNewLA", &LaToolBar::sig_bnAddLA_clicked);
    on("bnNewPA", &LaToolBar::sig_bnAddPA_clicked);
    on("bnEnvSetting", &LaToolBar::sig_bnEnvSettingClicked);
    on("bnFontSetting", &LaToolBar::sig_bnFontSettingClicked);
    on("bnAddLabel", &LaToolBar::sigAddLabel_clicked);
    on("bnAddCursor", &LaToolBar::sigAddCursor_clicked);
    on("bnImport", &LaToolBar::sig_bnImportClicked);
    on("bnBatchCvt", &LaToolBar::sig_bnBatchCvt_Clicked);
    on("bnTimingCheck", &LaToolBar::sig_bnTimingCheckClicked);
    on("bnAutoThres", &LaToolBar::sig_bnAutoThresClicked);
    if (QToolButton *b = button("bnCvtToLA"))
        connect(b, &QToolButton::clicked, this, [this] { emit sig_bnCvtToLa_clicked(false); });
    if (QToolButton *b = button("bnStackDSO"))
        connect(b, &QToolButton::clicked, this, [this] { emit sig_bnCvtToLa_clicked(true); });
    if (QToolButton *b = button("bnLaMemory"))
        connect(b, &QToolButton::clicked, this, [this] {
            emit sig_bnLaMemory_clicked(this);
            rebuildSampleRateMenu();
        });
    if (QToolButton *b = button("bnGlitchFilter"))
        connect(b, &QToolButton::clicked, this, [this] { emit sig_GlitchFilter_clicked(this); });
    if (QToolButton *b = button("bnSWGlitchFilter"))
        connect(b, &QToolButton::clicked, this, [this] { emit sig_SWGlitchFilter_clicked(this); });
    if (QToolButton *b = button("bnPhaseSet"))
        connect(b, &QToolButton::clicked, this, [this] { emit sig_PhaseSet_clicked(this); });
    if (QToolButton *b = button("pbConnectDSO"))
        connect(b, &QToolButton::clicked, this, [this] {
            if (m_pageKind == 1)
                emit sigConnectDSO_Clicked();
        });
    // "DSO Activity": the stack's monitor of this window, opened once.
    if (auto *b = findChild<QPushButton *>(QStringLiteral("bnDsoActivity"))) {
        b->setToolTip(tr("Show which command the DSO stack is on right now, and interrupt it. Stays on top and keeps working "
                         "while the rest of the application is busy."));
        connect(b, &QPushButton::clicked, this, [this] { DsoActivityDlg::open(this); });
    }
    on("bnVISAMonitor", &LaToolBar::sig_bnVISAMonitorClicked);
    on("bnSsdUtility", &LaToolBar::sig_bnSsdUtilityClicked);
    for (const char *name : {"tbHide", "tbHide_2", "tbHide_3", "tbHide_4", "tbHide_5"})
        on(name, &LaToolBar::sig_bnHideToolBar);
}

void LaToolBar::applyFormTexts()
{
    // Text, tooltip (null: not set).
    static const struct { const char *name; const char *text; const char *tip; } kTexts[] = {
        {"bnOpenFile", QT_TR_NOOP("Open"), QT_TR_NOOP("Open")},
        {"bnSaveFile", QT_TR_NOOP("Save"), QT_TR_NOOP("Save")},
        {"bnSaveAsFile", QT_TR_NOOP("Save As..."), QT_TR_NOOP("Save As...")},
        {"bnSaveAllFile", QT_TR_NOOP("Save All"), QT_TR_NOOP("Save All")},
        {"bnSaveRpt", QT_TR_NOOP("Save Report"), QT_TR_NOOP("Save Report")},
        {"bnSaveAnalog", QT_TR_NOOP("Save Analog Data"), QT_TR_NOOP("Save Analog Data")},
        {"bnSaveAsNTV", QT_TR_NOOP("Save VR File"), QT_TR_NOOP("Convert to a Data Generator File")},
        {"bnImport", QT_TR_NOOP("Import CSV"), QT_TR_NOOP("Import CSV")},
        {"bnBatchCvt", QT_TR_NOOP("Batch Rpt. Save"), QT_TR_NOOP("Batch Report Save")},
        {"bnNewPA", QT_TR_NOOP("Add PA"), QT_TR_NOOP("Add Protocol Analyzer Page")},
        {"bnNewLA", QT_TR_NOOP("Add LA"), QT_TR_NOOP("Add Logic Analyzer Page")},
        {"bnCvtToLA", QT_TR_NOOP("Convert to LA"), QT_TR_NOOP("Convert to Logic Analyzer")},
        {"bnStackDSO", QT_TR_NOOP("Stack DSO"), QT_TR_NOOP("Convert to Logic Analyzer to stack with DSO")},
        {"pbLanguage", nullptr, QT_TR_NOOP("Language")},
        {"bnEnvSetting", QT_TR_NOOP("Options"), QT_TR_NOOP("Options")},
        {"bnFontSetting", QT_TR_NOOP("Font Settings"), QT_TR_NOOP("Font Settings")},
        {"bnHelp", QT_TR_NOOP("Help"), QT_TR_NOOP("About")},
        {"bnConnectDevPa", QT_TR_NOOP("Connect"), QT_TR_NOOP("Connect")},
        {"bnPaProtocol", QT_TR_NOOP("Protocol"), QT_TR_NOOP("Protocol")},
        {"bnPaMemory", QT_TR_NOOP("Configuration"), QT_TR_NOOP("Configuration")},
        {"bnPaWaveform", QT_TR_NOOP("Waveform"), nullptr},
        {"bnPaStart", QT_TR_NOOP("Go"), QT_TR_NOOP("Go")},
        {"bnPaStop", QT_TR_NOOP("Stop"), QT_TR_NOOP("Stop")},
        {"bnWindow", QT_TR_NOOP("Window"), nullptr},
        {"bnConnectDevLa", QT_TR_NOOP("Connect"), QT_TR_NOOP("Connect")},
        {"bnQuickEnv", QT_TR_NOOP("Quick Settings"), QT_TR_NOOP("Quick Settings")},
        {"bnLiveMode", nullptr, QT_TR_NOOP("Trigger features are disabled in live mode")},
        {"bnLaMemory", nullptr, QT_TR_NOOP("Memory")},
        {"bnMsoConfig", nullptr, nullptr},
        {"bnAutoThres", QT_TR_NOOP("Auto Threshold"), nullptr},
        {"bnLaStart", QT_TR_NOOP("Go"), nullptr},
        {"bnLaRepeatStart", QT_TR_NOOP("Repeat"), nullptr},
        {"bnLaStop", QT_TR_NOOP("Stop"), nullptr},
        {"tbZoomWnd", QT_TR_NOOP("Zoom"), nullptr},
        {"bnPaSearchUp", "...", QT_TR_NOOP("Find previous")},
        {"bnPaSearchDown", "...", QT_TR_NOOP("Find next")},
        {"bnPaShowLatest", QT_TR_NOOP("To bottom"), QT_TR_NOOP("To bottom")},
        {"bnPaSaveCSV", QT_TR_NOOP("Save to text"), QT_TR_NOOP("Save to text")},
        {"bnPaSavePCAP", QT_TR_NOOP("Save as PCAP"), QT_TR_NOOP("Save as PCAP")},
        {"bnStackDSO2", QT_TR_NOOP("Stack\nEXT DSO"), QT_TR_NOOP("Convert to Logic Analyzer to stack with DSO")},
        {"tbTunningTest", QT_TR_NOOP("Tunning"), nullptr},
        {"bnEaDevPtc", QT_TR_NOOP("Protocol: I3C"), nullptr},
        {"bnEaSettings", QT_TR_NOOP("Topology"), nullptr},
        {"bnDcOutput", QT_TR_NOOP("Power Supply"), nullptr},
        {"bnEaMemMap", QT_TR_NOOP("Memory Map"), nullptr},
        {"bnEaFifoMgr", QT_TR_NOOP("FIFO"), nullptr},
        {"bnEaRunPA", QT_TR_NOOP("Go"), nullptr},
        {"bnEaStopPA", QT_TR_NOOP("Stop"), nullptr},
        {"bnExitATEMode", QT_TR_NOOP("Exit ATE Mode"), nullptr},
        {"bnBrowsePrev", "<", QT_TR_NOOP("Previous Waveform")},
        {"bnBrowseNext", ">", QT_TR_NOOP("Next Waveform")},
        {"bnHwEngTest", QT_TR_NOOP("Hw Eng Test"), nullptr},
        {"bnWindowJX", QT_TR_NOOP("Window"), nullptr},
        {"bnJxShowLatest", QT_TR_NOOP("To bottom"), QT_TR_NOOP("To bottom")},
        {"bnEaSearchUp", "...", QT_TR_NOOP("Find previous")},
        {"bnEaSearchDown", "...", QT_TR_NOOP("Find next")},
        {"bnJxSaveCSV", QT_TR_NOOP("Save to text"), QT_TR_NOOP("Save to text")},
        {"pbExtClkMode", nullptr, QT_TR_NOOP("Configure asynchronous mode")},
        {"bnGlitchFilter", QT_TR_NOOP("Glitch Filter"), QT_TR_NOOP("Glitch filter")},
        {"bnSWGlitchFilter", QT_TR_NOOP("SWFilter"), QT_TR_NOOP("Glitch filter by software")},
        {"bnPhaseSet", QT_TR_NOOP("Channel Deskew"), nullptr},
        {"bnVISAMonitor", QT_TR_NOOP("KvVISA\nManager"), QT_TR_NOOP("KvVISA Manager")},
        {"bnSsdUtility", QT_TR_NOOP("SSD Utility"), QT_TR_NOOP("SSD Utility")},
        {"pbConnectDSO", QT_TR_NOOP("Stack\nEXT DSO"), nullptr},
        {"bnTimingCheck", QT_TR_NOOP("Timing Check"), QT_TR_NOOP("Import timing check specificiation")},
        {"bnAddLabel", QT_TR_NOOP("Add Label"), QT_TR_NOOP("Add Label")},
        {"bnDelLabel", QT_TR_NOOP("Delete Label"), QT_TR_NOOP("Delete Label")},
        {"bnAddCursor", QT_TR_NOOP("Add Cursor"), QT_TR_NOOP("Add Cursor")},
        {"bnDelCursor", QT_TR_NOOP("Delete Cursor "), QT_TR_NOOP("Delete Cursor")},
        {"bnMoveTo", QT_TR_NOOP("Move To"), QT_TR_NOOP("Move To")},
    };
    for (const auto &t : kTexts) {
        QToolButton *b = button(t.name);
        if (!b)
            continue;
        if (t.text)
            b->setText(tr(t.text));
        if (t.tip)
            b->setToolTip(tr(t.tip));
    }
    // Labels, boxes and the group of the protocol-analyzer and exerciser pages.
    static const struct { const char *name; const char *text; const char *tip; } kLabels[] = {
        {"lbViewerMode", QT_TR_NOOP("Viewer Mode"), QT_TR_NOOP("Topology must be reconfirmed before start new acquisition")},
        {"lbATEDisplayName", QT_TR_NOOP("ATE Mode"), QT_TR_NOOP("Topology must be reconfirmed before start new acquisition")},
        {"lbMonitorMode", QT_TR_NOOP("Monitor Mode"), QT_TR_NOOP("Protocol analyzer is in Monitor capture mode")},
    };
    for (const auto &t : kLabels)
        if (QLabel *l = findChild<QLabel *>(QLatin1String(t.name))) {
            l->setText(tr(t.text));
            l->setToolTip(tr(t.tip));
        }
    for (const char *name : {"bnPaSearchSelect", "bnEaSearchSelect"})
        if (QWidget *w = findChild<QWidget *>(QLatin1String(name)))
            w->setToolTip(tr("Select field to find"));
    for (const char *name : {"bnPaSearchEdit", "bnEaSearchEdit"})
        if (QWidget *w = findChild<QWidget *>(QLatin1String(name)))
            w->setToolTip(tr("Search string to find"));
    ui->gbBrowse->setTitle(tr("Waveform Browse"));
    ui->spBrowse->setSuffix(QStringLiteral(" / %1").arg(m_browseCount));
    for (int i = 0; i < ui->tabWidget->count(); ++i) {
        const QString name = ui->tabWidget->widget(i)->objectName();
        ui->tabWidget->setTabText(i, name == QLatin1String("tbFile")          ? tr("File")
                                     : name == QLatin1String("AdvCaptureTab") ? tr("Adv. Capture")
                                     : name == QLatin1String("tbTag")         ? tr("Cursor")
                                                                              : tr("Capture"));
    }
}

void LaToolBar::retranslateTexts()
{
    const auto secondLine = [this](const char *name) {
        QToolButton *b = button(name);
        const QString text = b ? b->text() : QString();
        const int cut = text.indexOf(QLatin1Char('\n'));
        return cut < 0 ? QString() : text.mid(cut + 1);
    };
    const QString glitch = secondLine("bnGlitchFilter");
    const QString software = secondLine("bnSWGlitchFilter");
    applyFormTexts();
    if (QToolButton *b = button("bnGlitchFilter"))
        b->setText(tr("Glitch Filter") + QLatin1Char('\n') + glitch);
    if (QToolButton *b = button("bnSWGlitchFilter"))
        b->setText(tr("SWFilter") + QLatin1Char('\n') + software);
    setEaProtocolText(QString());
    if (m_pageKind == 2)
        applyWaveformButton();
    if (m_cursorMove)
        m_cursorMove->retranslate();
    if (m_podCount == 1)
        refreshThresholdText();
    else if (QToolButton *b = button("bnLaThreshold"))
        b->setText(tr("Threshold"));
    on_LaRecLengthUpdate(m_memoryText, m_channelText, QString());
    if (m_pageKind == 2 || m_pageKind == 3)
        buildReportListMenu();
    if (m_clockMenu) {
        const int checked = checkedClockMode();
        refreshClockNames();
        if (QToolButton *b = button("pbExtClkMode"))
            b->setText(clockShortName(checked < 0 ? 0 : checked));
    }
    rebuildTriggerMenu();
    refreshLanguagePicture();
    if (m_zoomMenu) {
        const QList<QAction *> a = m_zoomMenu->actions();
        const char *const kZoom[] = {QT_TR_NOOP("Disable"), nullptr, QT_TR_NOOP("1 Label"), QT_TR_NOOP("2 Labels"),
                                     QT_TR_NOOP("3 Labels"), QT_TR_NOOP("4 Labels"), QT_TR_NOOP("Selected Labels"), nullptr,
                                     QT_TR_NOOP("Overlapped All Waveform")};
        for (int i = 0; i < a.size() && i < 9; ++i)
            if (kZoom[i])
                a[i]->setText(tr(kZoom[i]));
    }
}

void LaToolBar::buildPageMenus(int kind)
{
    if (kind != 2 && kind != 3)
        kind = 1;
    m_pageKind = kind;
    QList<QString> removed;
    QString selected;
    QList<const char *> hidden;
    if (kind == 3) {
        removed = QList<QString>{QStringLiteral("tbLACapture"), QStringLiteral("tbPACapture"), QStringLiteral("AdvCaptureTab")};
        selected = QStringLiteral("tbEACapture");
        hidden = {"bnSaveAsNTV", "bnImport", "bnSaveRpt", "bnBatchCvt", "bnSaveAnalog", "bnNewPA", "bnCvtToLA", "bnStackDSO"};
    } else if (kind == 2) {
        removed = QList<QString>{QStringLiteral("tbLACapture"), QStringLiteral("tbEACapture"), QStringLiteral("AdvCaptureTab")};
        selected = QStringLiteral("tbPACapture");
        hidden = {"bnSaveAsNTV", "bnImport", "bnSaveRpt", "bnBatchCvt", "bnSaveAnalog"};
        ui->gbBrowse->hide();
    } else {
        removed = QList<QString>{QStringLiteral("tbPACapture"), QStringLiteral("tbEACapture")};
        selected = QStringLiteral("tbLACapture");
        hidden = {"bnImport", "bnBatchCvt", "bnCvtToLA", "bnStackDSO", "bnSaveAnalog"};
        ui->gbBrowse->hide();
    }
    // From the last page to the first: the page moving into a removed one's
    // place is examined too.
    for (int i = ui->tabWidget->count() - 1; i >= 0; --i) {
        QWidget *page = ui->tabWidget->widget(i);
        if (removed.contains(page->objectName()))
            ui->tabWidget->removeTab(i);
        else
            page->setStyleSheet(QLatin1String(kPageFontSheet));
    }
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        if (ui->tabWidget->widget(i)->objectName() == selected)
            ui->tabWidget->setCurrentIndex(i);
    for (const char *name : hidden)
        if (QToolButton *b = button(name))
            b->hide();
    if (kind == 1) {
        buildPhaseDelayMenu();
        buildClockModeMenu();
        buildZoomWindowMenu();
        buildCursorMovePanel();
        on_LaRecLengthUpdate(m_memoryText, m_channelText, QString());
        if (!m_quickSetMenu) {
            m_quickSetMenu = new QMenu(this);
            rebuildQuickSetMenu();
            connect(m_quickSetMenu, &QMenu::triggered, this, &LaToolBar::on_QuickSetSelected);
            if (QToolButton *b = button("bnQuickEnv")) {
                b->setMenu(m_quickSetMenu);
                b->setPopupMode(QToolButton::InstantPopup);
            }
            if (QToolButton *b = button("bnSaveAsNTV"))
                connect(b, &QToolButton::clicked, this, &LaToolBar::sig_bnSaveAsNTVFile_Clicked);
        }
    } else {
        const auto windowMenu = [this](const char *name, void (LaToolBar::*slot)(QAction *)) {
            auto *menu = new QMenu(this);
            menu->setFont(QFont(QStringLiteral("Arial"), 9));
            menu->setStyleSheet(QLatin1String(
                "QMenu::item:checked{   selection-color: black;   selection-background-color: rgb(100, 160, 160);   "
                "background: rgb(141, 201, 201);}QMenu::item:selected{   background-color: rgb(144, 185, 183);}"));
            if (QToolButton *b = button(name)) {
                b->setMenu(menu);
                b->setPopupMode(QToolButton::InstantPopup);
            }
            connect(menu, &QMenu::triggered, this, slot);
            return menu;
        };
        if (!m_windowMenu)
            m_windowMenu = windowMenu("bnWindow", &LaToolBar::on_WindowMenuSelected);
        if (kind == 3 && !m_windowJxMenu)
            m_windowJxMenu = windowMenu("bnWindowJX", &LaToolBar::on_WindowJxMenuSelected);
        buildReportListMenu();
        if (kind == 3)
            buildDisplayLayoutMenu();
        if (kind == 2) {
            rebuildWaveformTableMenu();
            applyWaveformButton();
        }
    }
    rebuildSampleRateMenu();
    rebuildMoveToMenu();
    updateButtonStates();
}

void LaToolBar::setCurrentTab(int index)
{
    if (index >= 0 && index < ui->tabWidget->count())
        ui->tabWidget->setCurrentIndex(index);
}

void LaToolBar::setRunning(bool running)
{
    m_running = running;
    if (!running)
        m_stopEnabled = true;
    refreshStartStopButtons();
    if (running)
        setCurrentTab(1);
    updateButtonStates();
}

void LaToolBar::setStopEnabled(bool on)
{
    m_stopEnabled = on;
    updateButtonStates();
}

void LaToolBar::setDeviceCount(int count)
{
    m_multiDevice = count > 1;
    setDeviceInfo(m_deviceConnected, m_modelCode, m_noDeviceIdentity);
}

void LaToolBar::setDeviceInfo(bool connected, int modelCode, bool noIdentity)
{
    m_deviceConnected = connected;
    m_noDeviceIdentity = noIdentity;
    m_modelCode = modelCode;
    // The demonstration instrument has no identity text (the pages mark it
    // so) yet is one connected device: stacking applies to it as well.
    m_singleDeviceMode = (!noIdentity || connected) && !m_multiDevice;
    m_importAllowed = m_batchConvertAllowed = m_autoThresholdAvailable = false;
    m_timingCheckAllowed = inRanges(modelCode, {{200, 201}, {210, 211}, {220, 222}, {225, 227}, {270, 273}, {275, 278},
                                                {280, 285}, {290, 295}, {303, 303}, {313, 313}, {323, 323}, {333, 333},
                                                {400, 404}, {406, 407}, {410, 411}, {415, 416}, {420, 422}, {432, 434},
                                                {443, 443}, {500, 504}, {550, 552}, {554, 554}});
    if (inRanges(modelCode, {{100, 100}, {120, 120}, {-101, -100}, {-112, -112}, {-121, -120}}))
        m_singleDeviceMode = false;
    const bool importRow = inRanges(modelCode, {{200, 201}, {210, 211}, {220, 222}, {225, 227}, {270, 273}, {275, 278},
                                                {280, 285}, {290, 295}, {300, 305}, {311, 313}});
    const bool autoRow = inRanges(modelCode, {{400, 404}, {406, 407}, {410, 411}, {415, 416}, {420, 422}, {432, 434}, {443, 443}});
    if (importRow || autoRow)
        m_importAllowed = m_batchConvertAllowed = true;
    if (autoRow)
        m_autoThresholdAvailable = true;
    if (inRanges(modelCode, {{323, 323}, {333, 333}}))
        m_batchConvertAllowed = true;
    if (QToolButton *b = button("bnImport"))
        b->setVisible(m_pageKind == 1 && m_importAllowed && !inRanges(modelCode, {{320, 323}, {331, 333}}));
    if (QToolButton *b = button("bnBatchCvt"))
        b->setVisible(m_pageKind == 1 && m_batchConvertAllowed);
    m_thresholdPopup->setSecondPodVisible(inRanges(modelCode, {{130, 133}, {140, 143}, {-143, -140}, {-133, -130}}));
    updateButtonStates();
    refreshQuickSetAvailability();
    rebuildTriggerMenu();
    rebuildSampleRateMenu();
    rebuildQuickSetMenu();
}

void LaToolBar::setEnabledIf(const char *name, bool on)
{
    if (QWidget *w = findChild<QWidget *>(QLatin1String(name)))
        w->setEnabled(on);
}

void LaToolBar::updateButtonStates()
{
    const bool r = m_running;
    for (const char *name : {"bnNewPA", "bnNewLA", "bnOpenFile"})
        setEnabledIf(name, m_deviceConnected && !r);
    setEnabledIf("bnCvtToLA", m_cvtToLaEnabled && !r);
    setEnabledIf("bnStackDSO", m_singleDeviceMode && m_cvtToLaEnabled && !r);
    for (const char *name : {"pbConnectDSO", "pbPhaseDelay", "lbDSO_SN", "lbPhaseDelay"})
        setEnabledIf(name, m_singleDeviceMode && !r);
    setEnabledIf("bnStackDSO2", m_singleDeviceMode && m_cvtToLaEnabled && !r);
    for (const char *name : {"bnDsoActivity", "bnHelp", "bnVISAMonitor", "bnEnvSetting", "bnFontSetting"})
        setEnabledIf(name, true);
    setEnabledIf("bnImport", m_importAllowed && !m_noDeviceIdentity && !r);
    setEnabledIf("bnBatchCvt", m_batchConvertAllowed && !m_noDeviceIdentity && !r);
    setEnabledIf("bnTimingCheck", m_timingCheckAllowed && !r);
    if (QToolButton *b = button("bnAutoThres")) {
        b->setVisible(m_autoThresholdAvailable);
        b->setEnabled(!r && !m_multiDevice);
    }
    setEnabledIf("bnGlitchFilter", !r);
    for (const char *name : {"bnPaStop", "bnLaStop"})
        setEnabledIf(name, r && m_stopEnabled);
    for (const char *name : {"bnPaStart", "bnPaProtocol", "bnPaMemory", "bnPaWaveform", "bnConnectDevPa"})
        setEnabledIf(name, !r);
    for (const char *name : {"bnLaStart", "bnLaRepeatStart", "bnSampleRate", "bnLaMemory", "bnMsoConfig", "bnLiveMode",
                             "bnLaThreshold", "bnQuickEnv", "bnConnectDevLa", "pbExtClkMode", "tbZoomWnd", "bnEaDevPtc"})
        setEnabledIf(name, !r);
    setEnabledIf("bnTrigger", !r && m_laWorkMode != 3);
    for (const char *name : {"bnPaSaveCSV", "bnJxSaveCSV"})
        setEnabledIf(name, m_saveCsvEnabled && !r);
    setEnabledIf("bnPaSavePCAP", m_savePcapEnabled && !r);
    for (const char *name : {"bnPaSearchSelect", "bnPaSearchEdit", "bnPaSearchDown", "bnPaSearchUp", "bnEaSearchDown",
                             "bnEaSearchEdit", "bnEaSearchSelect", "bnEaSearchUp"})
        setEnabledIf(name, m_searchFieldsAvailable);
    for (const char *name : {"bnPaLine", "bnPaTotalLine"})
        setEnabledIf(name, m_packetCount > 0);
    for (const char *name : {"bnEaStopPA", "bnEaRunPA", "bnEaSettings", "bnEaMemMap", "bnEaFifoMgr", "bnDcOutput"})
        setEnabledIf(name, true);
    setEnabledIf("bnBrowsePrev", m_browseCount > 0 && m_browsePosition > 1);
    setEnabledIf("bnBrowseNext", m_browseCount > 0 && m_browsePosition < m_browseCount);
    setEnabledIf("spBrowse", m_browseCount > 0);
    if (m_pageKind == 3)
        ui->gbBrowse->setVisible(m_browseCount > 0);
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        if (i != 1)
            ui->tabWidget->widget(i)->setEnabled(!r);
    if (m_pageKind == 2)
        ui->tbTag->setEnabled(!r && m_includeWaveformMode != 0);
}

void LaToolBar::refreshStartStopButtons()
{
    const bool r = m_running;
    for (const char *name : {"bnPaStart", "bnLaStart", "bnEaRunPA"})
        if (QToolButton *b = button(name))
            b->setVisible(!r);
    for (const char *name : {"bnPaStop", "bnLaStop", "bnEaStopPA"})
        if (QToolButton *b = button(name))
            b->setVisible(r);
    if (QToolButton *b = button("bnLaRepeatStart"))
        b->setVisible(!r && m_laWorkMode != 3);
}

void LaToolBar::on_CursorUpdate(LPCURSOR_INFO lpCursorInfo)
{
    if (lpCursorInfo)
        std::memcpy(static_cast<void *>(&m_cursors), lpCursorInfo, sizeof m_cursors);
    rebuildDeleteCursorMenu();
    if (QToolButton *b = button("bnDelCursor"))
        b->setEnabled(m_delCursorMenu && m_delCursorMenu->actions().size() > 1);
    bool all = true;
    for (int i = 0; i < kLaCursorCount; ++i)
        all = all && m_cursors.isOn(i);
    if (QToolButton *b = button("bnAddCursor"))
        b->setEnabled(!(lpCursorInfo && all));
    refreshMoveToCursorEntries();
}

void LaToolBar::setThresholdMv(int pod, int millivolts)
{
    if (pod >= 0 && pod < 16)
        m_thresholdsMv[pod] = millivolts;
}

void LaToolBar::on_bnLaThreshold_clicked()
{
    QToolButton *b = button("bnLaThreshold");
    m_thresholdPwmMode = QApplication::keyboardModifiers() & Qt::ControlModifier;
    if (m_thresholdPwmMode) {
        // The raw (PWM) setting mode, 10.000 .. 10.255: the sliders start from
        // the stored values where they lie in that range, else from its bottom.
        const auto start = [](int mv) { return mv >= 10000 && mv <= 10255 ? mv / 1000.0 : 10.0; };
        m_thresholdPopup->setupSliders(10.255, 10, 0.001, start(m_thresholdsMv[0]), start(m_thresholdsMv[1]), -1,
                                       QStringLiteral("%1"), QStringLiteral("PWM"));
    } else {
        m_thresholdPopup->setupSliders(6, -6, 0.01, m_thresholdsMv[0] / 1000.0, m_thresholdsMv[1] / 1000.0, -1,
                                       QStringLiteral("%1"), QStringLiteral("V"));
    }
    m_thresholdPopup->adjustSize();
    if (b)
        m_thresholdPopup->move(b->mapToGlobal(b->rect().bottomLeft()));
    m_thresholdPopup->show();
}

void LaToolBar::on_LAThresSliderCtrlMoved()
{
    // Millivolts of whole slider steps: 1.4 V (1.39999... in binary) is 1400 mV.
    const auto mv = [](double volts) { return int(std::trunc(volts * 1000.0 + (volts >= 0 ? 1e-6 : -1e-6))); };
    const int values[2] = {mv(m_thresholdPopup->pod0Value()), mv(m_thresholdPopup->pod1Value())};
    for (int pod = 0; pod < 2; ++pod) {
        m_thresholdsMv[pod] = values[pod];
        emit sig_ThresholdChanged(values[pod], pod);
    }
    if (QToolButton *b = button("bnLaThreshold")) {
        const auto shortest = [](double v) { return QString::number(v, 'g', 6); };
        if (values[0] == values[1])
            b->setText(QStringLiteral("%1\n%2 V").arg(tr("Threshold"), shortest(m_thresholdPopup->pod0Value())));
        else
            b->setText(QStringLiteral("%1\n%2 V, %3 V")
                           .arg(tr("Threshold"), shortest(m_thresholdPopup->pod0Value()), shortest(m_thresholdPopup->pod1Value())));
    }
}
