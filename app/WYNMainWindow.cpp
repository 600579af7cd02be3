/*
 * Runs the main window: it swaps a start page with a tabbed area of analyzer pages, starts the
 * program behind a splash and stores its state in closeEvent. Jobs such as open, save and close
 * are offered to the page operations through ops() first; false or an empty optional means not
 * taken, and a plain fallback here runs instead. startApplication loads settings and language,
 * then a worker's signals lead to OnStartupBuild, which loads the pages. When pages come or go,
 * on_CheckToolbarEnable lays the window out from the sub-window list, m_maximised and m_closing.
 */
#include "app/WYNMainWindow.h"

#include "app/PageOperations.h"
#include "app/TestSwitches.h"
#include "core/device/cMemManager.h"
#include "core/storage/cBinStream.h"

#include "core/settings/EnvSetting.h"
#include "core/base/Helpers.h"
#include "core/settings/SettingsPaths.h"
#include "widgets/GuiHelpers.h"
#include "app/KvApplication.h"
#include "app/LabelFont.h"
#include "app/OptionsDlg.h"
#include "core/settings/RecentFiles.h"
#include "app/StartPage.h"
#include "page/VirtualSubWindow.h"
#include "app/WorkDirDlg.h"
#include "core/settings/cKeyFile.h"
#include "app/cStartupThread.h"
#include "core/logging/cSystemLog.h"
#include "app/ShellDevices.h"
#include "pa/framework/ui/PAInitDlg.h"
#include "pa/framework/ui/PAWaitStopDlg.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "remote/KvVISA.h"
#include "remote/RemoteCommandTree.h"
#include "widgets/HintMsgWidget.h"
#include "widgets/NewPageWidget.h"
#include "widgets/ReportToTavikDlg.h"
#include "widgets/kVMessageBox.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

// Atomic, like the suspend flag below, so that another thread can read them through the static
// getters without a lock.
std::atomic<int> g_firstWaitMs{3000};
std::atomic<bool> g_systemSuspended{false};

// The loader, the operations factory and the opener each live in a function's static: they are
// built at first use, so a setter may run before the other globals of the program are ready. Until
// a setter fills them they are empty, and the callers test for that.
WYNMainWindow::PageLoader &pageLoader()
{
    static WYNMainWindow::PageLoader loader;
    return loader;
}

WYNMainWindow::PageOperationsFactory &pageOperationsFactory()
{
    static WYNMainWindow::PageOperationsFactory factory;
    return factory;
}

WYNMainWindow::UrlOpener &urlOpener()
{
    static WYNMainWindow::UrlOpener opener;
    return opener;
}

void logLine(const char *text)
{
    writeSystemLog(3, QString::fromUtf8(text));
}

QString pageKindName(int kind)
{
    // Only these three kinds have a case of their own; every other value takes the default text.
    // addPageOfKind therefore turns LogicAnalyzerDefault into LogicAnalyzer before it asks for a
    // name.
    switch (kind) {
    case WYNMainWindow::LogicAnalyzer:
    case WYNMainWindow::LogicAnalyzerLive:
        return QCoreApplication::translate("WYNMainWindow", "Logic Analyzer");
    case WYNMainWindow::ProtocolAnalyzer:
        return QCoreApplication::translate("WYNMainWindow", "Protocol Analyzer");
    default:
        return QCoreApplication::translate("WYNMainWindow", "Protocol Dararidad");
    }
}

// A sheet colour "rgb(r, g, b)" as a colour (QColor reads names and #hex only).
QColor sheetColour(const QString &text)
{
    static const QRegularExpression rgb(QStringLiteral("^rgb\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)$"));
    const QRegularExpressionMatch m = rgb.match(text.trimmed());
    // "rgb(144, 185, 183)" gives the three captures 144, 185 and 183. Text of another form, such
    // as a name or "#90b9b7", goes to QColor's own parser.
    if (m.hasMatch())
        return QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return QColor(text);
}

// A sheet's minimum height replaces the one a form gives its widget (a table
// of 200 pixels could be squeezed to 20), and a theme change set it back to
// nothing. The themes' minimum heights therefore apply only to widgets that
// carry this property, given at a widget's first polish (before the style
// reads the sheet) when its form asked for no minimum height of its own.
const char kThemeHeightProperty[] = "themeMinimumHeight";

class ThemeHeightMarker : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the application and so sees the events of plain objects too; the
        // isWidgetType() test is what makes the cast below valid.
        if (event->type() != QEvent::Polish || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        // A minimum height of 0 is what a widget has when its form asked for none. The property is
        // given once: a widget that already carries it, with whatever value, is left alone.
        if (w->minimumHeight() == 0 && !w->property(kThemeHeightProperty).isValid()
            && (w->inherits("QAbstractItemView") || w->inherits("QLineEdit") || w->inherits("QAbstractSpinBox")
                || w->inherits("QComboBox") || w->inherits("QPushButton") || w->inherits("QMenu")))
            w->setProperty(kThemeHeightProperty, true);
        // False lets the event go on to the widget, which still has to be polished; the marker
        // only adds the property on the way.
        return false;
    }
};

// Once per program, before the first window's sheets are set.
void installThemeHeightMarker()
{
    QCoreApplication *app = QCoreApplication::instance();
    const QString name = QStringLiteral("themeHeightMarker");
    // The marker is found again by its object name among the application's direct children, so a
    // second window installs no second filter. The application owns it and deletes it.
    if (!app || app->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *marker = new ThemeHeightMarker(app);
    marker->setObjectName(name);
    app->installEventFilter(marker);
}

// `selectors` (comma-separated class names) each limited to the widgets the
// marker above gave the theme's minimum height.
QString themedHeight(const QString &selectors)
{
    // "QPushButton, QMenu" becomes two selectors, each with [themeMinimumHeight="true"] behind the
    // class name. The condition has to be on each part, because in a sheet a comma starts a new,
    // unconditional selector.
    QStringList out;
    for (const QString &s : selectors.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << s.trimmed() + QStringLiteral("[%1=\"true\"]").arg(QLatin1String(kThemeHeightProperty));
    return out.join(QStringLiteral(", "));
}

// The theme rules shared by the window's own sheet and the two page-kind
// sheets; they differ in colours only (and the page kinds add combo boxes).
QString themeSheet(const QString &base, const QString &selection, const QString &button, bool pageKind, bool docks)
{
    // pageKind moves QComboBox out of the common view rule into a rule of its own with 17 instead
    // of 14 pixels minimum height; docks adds QDockWidget to the widgets with the plain
    // background. The colours arrive as sheet text and go into the rules unchanged.
    QString s;
    s += QStringLiteral("QDialog, QMainWindow, QTabWidget, QTabBar, QToolBar, QMenuBar, QTreeWidget, QSplitter, QScrollArea%1"
                        " { background-color: %2; }\n")
             .arg(docks ? QStringLiteral(", QDockWidget") : QString(), base);
    // The item views by name: QHeaderView is an item view too, and with this
    // padding and border its sections were cut off. No minimum width here: a
    // sheet's minimum replaces the one each form gives its widgets (a search
    // box of 180 pixels became 20), and every widget of these classes is
    // wider than 14 pixels by its own size hint anyway. The minimum heights
    // go only to widgets whose form gives none (ThemeHeightMarker).
    const QString views = QStringLiteral("QListView, QTreeView, QTableView, QColumnView, QLineEdit, QDoubleSpinBox, QMenu%1")
                              .arg(pageKind ? QString() : QStringLiteral(", QComboBox"));
    s += QStringLiteral("%1 {"
                        " background-color: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 white);"
                        " color: black; selection-color: black; selection-background-color: %3;"
                        " border: 1px solid grey; padding: 2px; border-radius: 3px; }\n")
             .arg(views, base, selection);
    s += QStringLiteral("%1 { min-height: 14px; }\n").arg(themedHeight(views));
    if (pageKind) {
        s += QStringLiteral("QComboBox {"
                            " background-color: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 white);"
                            " color: black; selection-background-color: %2; border: 1px solid grey; padding: 2px;"
                            " border-radius: 3px; }\n")
                 .arg(base, selection);
        s += QStringLiteral("%1 { min-height: 17px; }\n").arg(themedHeight(QStringLiteral("QComboBox")));
    }
    s += QStringLiteral("%1 { min-height: 18px; }\n").arg(themedHeight(QStringLiteral("QPushButton")));
    // The pressed colour is worked out from the selection colour, which needs a real QColor:
    // sheetColour parses the rgb() text, darker(115) darkens it and name() writes it back as
    // #rrggbb, a form the sheet reads.
    s += QStringLiteral("QPushButton, QToolButton { background-color: %1; padding: 2px; border-radius: 3px; }\n"
                        "QPushButton { border: 1px solid rgb(150, 170, 170); padding-left: 8px; padding-right: 8px; }\n"
                        "QPushButton:hover, QToolButton:hover { background-color: %2; }\n"
                        "QPushButton:pressed, QToolButton:pressed { background-color: %3; }\n"
                        "QPushButton:disabled { color: rgb(140, 140, 140); }\n"
                        "QCheckBox, QRadioButton { spacing: 5px; }\n")
             .arg(button, selection, sheetColour(selection).darker(115).name());
    return s;
}

} // namespace

// ---------------------------------------------------------------- form

class Ui_WYNMainWindow
{
public:
    QAction *actionNew, *actionOpen, *actionSave, *actionClose, *actionClear, *actionExit, *actionConnect,
        *actionConfigure, *action_About, *actionRun, *actionStop, *actionExport, *actionClose_All, *actionProtocol,
        *actionProtocol_Configuration, *actionPause, *actionSSD_Utility;
    QWidget *centralWidget;
    QGridLayout *gridLayout;
    QMdiArea *mdiArea;
    QLabel *lbLAModeStyleCarrier;
    QLabel *lbPAModeStyleCarrier;

    // Builds the actions, the page area and the two style carriers. The window must already be of
    // its final class here, which holds in the body of its constructor, because connectSlotsByName
    // at the end looks through that class's slots.
    void setupUi(QMainWindow *w, const QString &windowSheet, const QString &laSheet, const QString &paSheet)
    {
        if (w->objectName().isEmpty())
            w->setObjectName(QStringLiteral("WYNMainWindow"));
        w->resize(1080, 670);
        w->setWindowIcon(QIcon(QStringLiteral(":/icon/res/RYX_AP.png")));
        w->setToolButtonStyle(Qt::ToolButtonIconOnly);
        w->setStyleSheet(windowSheet);
        // The object name is more than a label: connectSlotsByName matches it with slot names, so
        // the action "actionClose" is tied to a slot called on_actionClose_triggered. Renaming one
        // without the other drops the connection. The window is the parent and deletes the
        // actions.
        auto make = [w](const char *name, const char *icon) {
            auto *a = new QAction(w);
            a->setObjectName(QLatin1String(name));
            if (icon)
                a->setIcon(QIcon(QLatin1String(icon)));
            return a;
        };
        actionNew = make("actionNew", ":/icon/res/RYX_New.png");
        actionOpen = make("actionOpen", ":/icon/res/RYX_Open.png");
        actionSave = make("actionSave", ":/icon/res/RYX_Save.png");
        actionClose = make("actionClose", ":/icon/res/RYX_Close.png");
        actionClear = make("actionClear", ":/icon/res/RYX_Clear.png");
        actionExit = make("actionExit", nullptr);
        actionConnect = make("actionConnect", ":/icon/res/RYX_Connect.png");
        actionConfigure = make("actionConfigure", ":/icon/res/RYX_Option.png");
        action_About = make("action_About", ":/icon/res/RYX_About.png");
        actionRun = make("actionRun", ":/icon/res/RYX_Run.png");
        actionStop = make("actionStop", ":/icon/res/RYX_Stop.png");
        actionExport = make("actionExport", nullptr);
        actionClose_All = make("actionClose_All", nullptr);
        actionProtocol = make("actionProtocol", ":/icon/res/RYX_Protocol.png");
        actionProtocol_Configuration = make("actionProtocol_Configuration", ":/icon/res/RYX_ProtocolCfg.png");
        actionPause = make("actionPause", ":/icon/res/RYX_Pause.png");
        actionSSD_Utility = make("actionSSD_Utility", nullptr);

        centralWidget = new QWidget(w);
        centralWidget->setObjectName(QStringLiteral("centralWidget"));
        gridLayout = new QGridLayout(centralWidget);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setSpacing(6);
        gridLayout->setContentsMargins(11, 11, 11, 11);
        gridLayout->setContentsMargins(0, 0, 0, 0);
        gridLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
        mdiArea = new QMdiArea(centralWidget);
        mdiArea->setObjectName(QStringLiteral("mdiArea"));
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(10);
        f.setWeight(QFont::Normal);
        mdiArea->setFont(f);
        mdiArea->setMouseTracking(true);
        mdiArea->setAcceptDrops(true);
        mdiArea->setToolTip(QString());
        mdiArea->setStyleSheet(QString());
        mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tabbed view makes the area create a tab bar of its own. There is no accessor for it
        // here, so applyFont searches for it among the window's children.
        mdiArea->setViewMode(QMdiArea::TabbedView);
        mdiArea->setDocumentMode(true);
        mdiArea->setTabsClosable(true);
        mdiArea->setTabsMovable(true);
        mdiArea->setTabShape(QTabWidget::Triangular);
        mdiArea->setTabPosition(QTabWidget::South);
        gridLayout->addWidget(mdiArea, 0, 0, 2, 1);
        // The two labels are never read as labels: they only store the sheets of the two page
        // kinds. The constructor hides them, and setModeStyle takes the text back with
        // styleSheet().
        lbLAModeStyleCarrier = new QLabel(centralWidget);
        lbLAModeStyleCarrier->setObjectName(QStringLiteral("lbLAModeStyleCarrier"));
        lbLAModeStyleCarrier->setStyleSheet(laSheet);
        gridLayout->addWidget(lbLAModeStyleCarrier, 0, 1, 1, 1);
        lbPAModeStyleCarrier = new QLabel(centralWidget);
        lbPAModeStyleCarrier->setObjectName(QStringLiteral("lbPAModeStyleCarrier"));
        lbPAModeStyleCarrier->setStyleSheet(paSheet);
        gridLayout->addWidget(lbPAModeStyleCarrier, 1, 1, 1, 1);
        w->setCentralWidget(centralWidget);
        // Texts are set before the slots are connected, and the same method runs again on a
        // language change, so texts belong there and not in the code above.
        retranslateUi(w);
        QMetaObject::connectSlotsByName(w);
    }

    void retranslateUi(QMainWindow *w)
    {
        auto tr = [](const char *t) { return QCoreApplication::translate("WYNMainWindow", t); };
        // This clears the title, so whoever calls retranslateUi has to call updateWindowTitle
        // afterwards, as the constructor and changeEvent do.
        w->setWindowTitle(QString());
        actionNew->setText(tr("&New"));
        actionNew->setShortcut(QKeySequence(tr("Ctrl+N")));
        actionOpen->setText(tr("&Open"));
        actionOpen->setShortcut(QKeySequence(tr("Ctrl+O")));
        actionSave->setText(tr("&Save"));
        actionSave->setShortcut(QKeySequence(tr("Ctrl+S")));
        actionClose->setText(tr("&Close"));
        actionClear->setText(tr("C&lear"));
        actionClear->setShortcut(QKeySequence(tr("Ctrl+L")));
        actionExit->setText(tr("E&xit"));
        actionExit->setShortcut(QKeySequence(tr("Ctrl+X")));
        actionConnect->setText(tr("Connect"));
        actionConfigure->setText(tr("Option"));
        action_About->setText(tr("&About"));
        actionRun->setText(tr("&Run"));
        actionStop->setText(tr("&Stop"));
        actionExport->setText(tr("Export"));
        actionClose_All->setText(tr("Close All"));
        actionProtocol->setText(tr("Protocol"));
        actionProtocol_Configuration->setText(tr("Protocol Configuration"));
        actionPause->setText(tr("Pause"));
        actionSSD_Utility->setText(tr("SSD Utility"));
        lbLAModeStyleCarrier->setText(tr("TextLabel"));
        lbPAModeStyleCarrier->setText(tr("TextLabel"));
    }
};

// ---------------------------------------------------------------- statics

void WYNMainWindow::setPageLoader(PageLoader loader)
{
    pageLoader() = std::move(loader);
}

// Only windows built after this call are affected: the constructor asks the factory once, while
// setPageOperations changes the operations of an existing window.
void WYNMainWindow::setPageOperationsFactory(PageOperationsFactory factory)
{
    pageOperationsFactory() = std::move(factory);
}

// The window takes ownership. A null argument installs a plain PageOperations, so callers of ops()
// need no null test.
void WYNMainWindow::setPageOperations(std::unique_ptr<PageOperations> ops)
{
    m_pageOps = ops ? std::move(ops) : std::make_unique<PageOperations>();
}

PageOperations &WYNMainWindow::ops() const
{
    // While the base class takes the page area down (after the members are
    // gone) its signals find one that takes no job.
    static PageOperations none;
    return m_pageOps ? *m_pageOps : none;
}

void WYNMainWindow::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

QUrl WYNMainWindow::supportUrl()
{
    return QUrl(QStringLiteral("https://www.tavik.com/support/pellucast/"));
}

// The first wait is kept here for startupFirstWaitMs(), the hold time of a text goes to the splash
// class. Both are program-wide and have to be set before startApplication to matter for that
// start.
void WYNMainWindow::setStartupWaits(int firstWaitMs, int textHoldMs)
{
    g_firstWaitMs = firstWaitMs;
    PAInitDlg::setTextHoldMs(textHoldMs);
}

int WYNMainWindow::startupFirstWaitMs()
{
    return g_firstWaitMs;
}

bool WYNMainWindow::isSystemSuspended()
{
    return g_systemSuspended;
}

// The position in this list is the language code: setLanguageByName stores it in
// m_systemEnv.language, changeLanguage passes it to the driver, and startApplication turns 0, 1 or
// 2 back into a name. Reordering the entries would change what a stored code means.
const QStringList &WYNMainWindow::languageList()
{
    static const QStringList list{QStringLiteral("en"), QStringLiteral("zh_TW"), QStringLiteral("zh_CN")};
    return list;
}

QString WYNMainWindow::windowTheme()
{
    return themeSheet(QStringLiteral("rgb(201, 229, 229)"), QStringLiteral("rgb(144, 185, 183)"),
                      QStringLiteral("rgb(220, 242, 242)"), false, false);
}

// Differs from the other page-kind sheet in its blue colours and in leaving dock widgets out of
// the background rule.
QString WYNMainWindow::laTheme()
{
    return themeSheet(QStringLiteral("rgb(200, 229, 255)"), QStringLiteral("rgb(154, 182, 205)"),
                      QStringLiteral("rgb(227, 242, 255)"), true, false);
}

// The same colours as windowTheme(), but with the page-kind combo box rule and with dock widgets;
// setModeStyle also uses it for the start page.
QString WYNMainWindow::paTheme()
{
    return themeSheet(QStringLiteral("rgb(201, 229, 229)"), QStringLiteral("rgb(144, 185, 183)"),
                      QStringLiteral("rgb(220, 242, 242)"), true, true);
}

// ---------------------------------------------------------------- construction

WYNMainWindow::WYNMainWindow(const ServerConfig &config, QWidget *parent)
    : QMainWindow(parent)
{
    // The factory gets a window that is still being built: the form, the start page and the device
    // manager are made further down, so it can keep the pointer but must not use those parts yet.
    const PageOperationsFactory &factory = pageOperationsFactory();
    setPageOperations(factory ? factory(this) : nullptr);
    installThemeHeightMarker();
    ui = new Ui_WYNMainWindow;
    ui->setupUi(this, windowTheme(), laTheme(), paTheme());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->lbLAModeStyleCarrier->hide();
    ui->lbPAModeStyleCarrier->hide();
    // The viewport is the parent of the sub-windows. Its layout requests and child events are what
    // eventFilter needs to keep the area's minimum size in step with the pages.
    ui->mdiArea->viewport()->installEventFilter(this);
    logLine("Initializing main window");
    setAccessibleName(QStringLiteral("WYNMainWindow"));
    QThreadPool::globalInstance()->setMaxThreadCount(16);
    connect(ui->actionExit, &QAction::triggered, qApp, &QCoreApplication::quit);
    // Ctrl+O opens a file wherever the focus is in the window, on every page
    // kind: the window carries the Open action (the others stay off the keys).
    addAction(ui->actionOpen);
    connect(this, &WYNMainWindow::sig_SubWinClose, this, &WYNMainWindow::on_CheckToolbarEnable);
    connect(OptionsChangeNotifier::instance(), &OptionsChangeNotifier::sig_EnvSettingChanged, this,
            &WYNMainWindow::onEnvSettingsChanged);
    setAcceptDrops(true);
    m_tabBar = nullptr;
    applyFont();

    m_deviceManager = shelldev::createDeviceManager();
    // The recent list is read before the start page exists, because the page is filled from it a
    // few lines below.
    m_systemEnv.loadRecentFromSystemEnv(m_recentFiles);

    m_startMenu = new wynStartMenu(this);
    m_startMenu->setRecentFiles(m_recentFiles);
    connect(m_startMenu, &wynStartMenu::sig_AddPA, this, &WYNMainWindow::onAddPA_triggered);
    connect(m_startMenu, &wynStartMenu::sig_AddLA, this, &WYNMainWindow::onAddLA_triggered);
    connect(m_startMenu, &wynStartMenu::sig_AddLA_Live, this, &WYNMainWindow::onAddLA_Live_triggered);
    connect(m_startMenu, &wynStartMenu::sig_OpenFile, this, &WYNMainWindow::onOpenFile);
    connect(m_startMenu, &wynStartMenu::sig_SelectFile, this, &WYNMainWindow::on_actionOpen_triggered);
    connect(m_startMenu, &wynStartMenu::sig_ResumeLast, this, &WYNMainWindow::onResumeLast_triggered);
    connect(m_startMenu, &wynStartMenu::sig_UpdateRecentList, this, &WYNMainWindow::onUpdateRecentFileList);
    // The start page takes the same grid cells as the page area. on_CheckToolbarEnable shows the
    // one and hides the other, so they do not share the space.
    ui->gridLayout->addWidget(m_startMenu, 0, 0, 2, 1);

    m_newPage = new wynNewPageWidget(this);
    // The button on the tab strip asks for the LogicAnalyzerDefault kind, whereas the start page's
    // button asks for LogicAnalyzer; the page operations can tell them apart.
    connect(m_newPage, &wynNewPageWidget::sig_AddLAClicked, this, &WYNMainWindow::onAddLA_triggered_Default);
    connect(m_newPage, &wynNewPageWidget::sig_AddPAClicked, this, &WYNMainWindow::onAddPA_triggered);
    m_newPage->hide();

    m_memManager = shelldev::createMemManager();

    m_captureRunning = m_busy = m_remoteCommandRunning = m_reopenEnvironment = m_closing = false;
    m_fileJobProgress = 0;
    m_recentre = true;
    // m_maximised has three values: 2 until the layout was first decided, 1 while pages are shown
    // maximised, 0 on the start page after start-up. Code that tests for "not 0" therefore
    // includes the time before the first layout.
    m_maximised = 2;
    m_workDirCheckPending = true;
    m_threadPool = new QThreadPool(this);
    setAcceptDrops(true);
    updateWindowTitle();
    logLine("Main window created");

    if (KvApplication *app = KvApplication::instance()) {
        KvVISA *visa = app->visaServer();
        // The command table is handed over before either server starts, so that the first remote
        // command already finds it.
        visa->setCommandTable(remoteCommandTable(), remoteCommandCount());
        bool started = false;
        // Only the host name "grpc" asks for the RPC server. Its configuration is saved once it
        // runs; if it does not start, or another host is given, the local server is started
        // instead, so one of the two is tried in each case.
        if (config.host == QLatin1String("grpc")) {
            started = visa->startRpcServer(config.port);
            if (started)
                on_VISAMonitorSaveConfig(8, QStringLiteral("0.0.0.0"), config.port);
        }
        if (!started)
            visa->startLocalServer();
        int count = 0;
        const CodeNameTable::Row *rows = jsonConfigTypeRows(&count);
        app->configTypeTable()->bind(rows, count);
    }
}

// The splash has no parent and would stay behind without its delete. The start page and the strip
// have one, but deleting a child first takes it off its parent's list, so it is not deleted twice.
// ui holds only pointers; its widgets belong to the window and go with the base class.
WYNMainWindow::~WYNMainWindow()
{
    shelldev::destroyMemManager(m_memManager);
    shelldev::destroyDeviceManager(m_deviceManager);
    delete m_splash;
    delete m_newPage;
    delete ui;
    delete m_startMenu;
}

QMdiArea *WYNMainWindow::pageArea() const
{
    return ui->mdiArea;
}

// ---------------------------------------------------------------- title, fonts, language

void WYNMainWindow::updateWindowTitle()
{
    // With no version set and no device the title ends in "(Ver:2.2.7, Demo mode)". The demo state
    // can change with the device scan, which is why startApplication calls this again at its end.
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("2.2.7");
    QString title = QStringLiteral("Tavik Pellucast") + QStringLiteral("     (Ver:") + version;
    if (shelldev::isDemo(m_deviceManager))
        title += QStringLiteral(", ") + tr("Demo mode");
    title += QLatin1Char(')');
    setWindowTitle(title);
    QCoreApplication::setApplicationName(QStringLiteral("Tavik Pellucast"));
}

namespace {

// The page tabs' font and tooltip in one sheet: the strip is sized from the
// tabs' size hint, so a later sheet must not change the font they are drawn in.
QString tabBarStyleSheet()
{
    return QStringLiteral("QTabBar { font-family: Arial; font-style: normal; font-size: 10pt; }"
                          " QToolTip { border: 1px solid grey; color: black;"
                          " background-color: rgb(255, 255, 225); opacity: 300; }");
}

} // namespace

// Finds the page area's tab bar and prepares it. It runs in the constructor and again whenever
// on_CheckToolbarEnable lays out pages, so it first takes its filter off the bar it had. Each bar
// found gets the sheet, and the last one becomes m_tabBar, which stays null if there is none.
void WYNMainWindow::applyFont()
{
    if (m_tabBar) {
        m_tabBar->removeEventFilter(this);
        m_tabBar = nullptr;
    }
    const QList<QTabBar *> bars = findChildren<QTabBar *>();
    for (QTabBar *bar : bars) {
        m_tabBar = bar;
        bar->setStyleSheet(tabBarStyleSheet());
    }
    if (m_tabBar) {
        // Without expanding, tabs keep their natural width, and the bar's size hint is the width
        // that fitTabStrip calculates with.
        m_tabBar->setExpanding(false);
        m_tabBar->installEventFilter(this);
    }
}

// Puts each page's full file name on its tab, as the tab text itself may be shortened. Tab i is
// taken to belong to entry i of subWindowList().
void WYNMainWindow::applyToolTipStyle()
{
    if (!m_tabBar)
        return;
    m_tabBar->setStyleSheet(tabBarStyleSheet());
    const QList<QMdiSubWindow *> wins = ui->mdiArea->subWindowList();
    // The loop is bounded by both counts, because a sub-window may be in the list before its tab
    // exists.
    for (int i = 0; i < wins.size() && i < m_tabBar->count(); ++i) {
        if (ShellPage *page = pageOf(wins.at(i)))
            m_tabBar->setTabToolTip(i, page->fileName());
    }
}

// Brings icon, title and tooltip of a sub-window up to date with its page and maximises it. A null
// window or a widget that is no ShellPage is left untouched. The title is cut to 32 characters;
// setting it raises the title event on which eventFilter fits the tab strip.
void WYNMainWindow::refreshPageTitle(QMdiSubWindow *win)
{
    ShellPage *page = pageOf(win);
    if (!page)
        return;
    page->startDeviceCheckTimer();
    win->setWindowIcon(QIcon(page->pageIconPath()));
    win->setWindowTitle(elideText(page->pageTitle(), 32));
    win->showMaximized();
    win->setVisible(true);
    applyToolTipStyle();
}

// Switches the default locale, the driver's language and the translator, and records the name
// last. A name outside languageList(), such as "de_DE" from the system, still tries its
// translation file but sets no driver language and is not recorded, so the next call with it runs
// through again.
void WYNMainWindow::changeLanguage(const QString &name)
{
    if (name == m_language)
        return;
    QLocale::setDefault(QLocale(name));
    const int code = languageList().indexOf(name);
    if (code >= 0)
        shelldev::setDriverLanguage(code);
    // arg() replaces the lowest-numbered marker present, so the lone %2 takes the name: "zh_TW"
    // gives lang/lang_zh_TW.qm.
    loadTranslator(&m_translator, QStringLiteral("lang/lang_%2.qm").arg(name));
    setLanguageByName(name);
}

bool WYNMainWindow::loadTranslator(QTranslator *translator, const QString &path)
{
    // The old translation is removed before the load, because the same translator object is filled
    // again. If no file can be loaded the program stays with the source texts. The path is tried
    // as given first, then below the program's folder.
    QCoreApplication::removeTranslator(translator);
    QString file = path;
    if (!QFileInfo::exists(file))
        file = QCoreApplication::applicationDirPath() + QLatin1Char('/') + path;
    if (!translator->load(file))
        return false;
    // Installing sends a LanguageChange event, which reaches changeEvent and retranslates the
    // actions and the window title. Page titles are not part of that and are set by hand below.
    QCoreApplication::installTranslator(translator);
    for (QMdiSubWindow *win : ui->mdiArea->subWindowList()) {
        if (ShellPage *page = pageOf(win))
            win->setWindowTitle(page->pageTitle());
    }
    on_CheckToolbarEnable();
    return true;
}

// An unknown name changes neither field, so m_language and the stored code stay a matching pair.
void WYNMainWindow::setLanguageByName(const QString &name)
{
    const int at = languageList().indexOf(name);
    if (at < 0)
        return;
    m_systemEnv.language = at;
    m_language = name;
}

// Retranslates after a language change and gives the window a sensible size when it leaves the
// maximised state for the first time.
void WYNMainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        updateWindowTitle();
    } else if (event->type() == QEvent::WindowStateChange) {
        // Only a visible window in its normal state, not on the start page and not resized by hand
        // since, is placed: resizeEvent clears m_recentre, and a return to the start page sets it
        // again.
        if (isVisible() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
            && m_maximised != 0 && m_recentre) {
            if (const QScreen *screen = QGuiApplication::primaryScreen()) {
                const QRect r = screen->geometry();
                // Width 70 and height 80 per cent of the primary screen, centred. A 1920 x 1080
                // screen gives 1344 x 864 at x = 959 - 672 = 287 and y = 539 - 432 = 107.
                const double w = (r.right() - r.left() + 1) * 0.7;
                const double h = (r.bottom() - r.top() + 1) * 0.8;
                setGeometry(int((r.left() + r.right()) / 2 - w * 0.5), int((r.top() + r.bottom()) / 2 - h * 0.5),
                            int(w), int(h));
            }
        }
    }
    QMainWindow::changeEvent(event);
}

bool WYNMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A page whose minimum size changed asks its sub-window's parent, the
    // page area's viewport, to lay out again; the page area itself takes no
    // notice, so the window kept the minimum of the moment the first page
    // was shown (too wide, and too low for the page's docks). The page
    // area's minimum follows its pages.
    if (watched == ui->mdiArea->viewport()) {
        // A layout request is answered at once. Added and removed children are answered from the
        // event loop, because ChildAdded can arrive while the sub-window is still under
        // construction and has no page in it yet.
        if (event->type() == QEvent::LayoutRequest)
            fitPageAreaMinimum();
        else if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
            QMetaObject::invokeMethod(this, &WYNMainWindow::fitPageAreaMinimum, Qt::QueuedConnection);
    } else if (event->type() == QEvent::WindowTitleChange && qobject_cast<QMdiSubWindow *>(watched)) {
        // A page's title (its tab's text) changes also where nothing else
        // of the window does: its mark, its new name. The strip, sized from
        // the titles it had, follows once the tab has the new text.
        QMetaObject::invokeMethod(this, &WYNMainWindow::fitTabStrip, Qt::QueuedConnection);
    }
    // Events are only watched here, never swallowed: the base class decides the result.
    return QMainWindow::eventFilter(watched, event);
}

void WYNMainWindow::fitPageAreaMinimum()
{
    // The area's own minimum hint is its largest page's; the tab strip lies
    // in the area's margins around the pages' viewport, which the hint leaves
    // out.
    // The pages are shown maximised in tabs: without a sub-window's frame.
    QMdiArea *area = ui->mdiArea;
    // Without pages this stays 0 x 0, which lifts the area's minimum again, so it does not hold
    // the window above the start page's small size.
    QSize need(0, 0);
    for (QMdiSubWindow *win : area->subWindowList())
        if (const QWidget *page = win->widget())
            need = need.expandedTo(page->minimumSizeHint()).expandedTo(page->minimumSize());
    // What the area has beyond its viewport is added for the tab strip. Pages needing 900 x 500 in
    // an area of 1080 x 670 with a viewport of 1080 x 640 give 900 x 530. expandedTo keeps a
    // negative difference out.
    if (!need.isEmpty())
        need += (area->size() - area->viewport()->size()).expandedTo(QSize(0, 0));
    // Set only on a change: a new minimum starts another layout, and this method is itself called
    // on layout requests.
    if (area->minimumSize() != need)
        area->setMinimumSize(need);
}

void WYNMainWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (!m_tabBar || !m_tabBar->isVisible())
        return;
    QPainter p(this);
    // The tab bar sits several parents deep, so its top edge is mapped to window coordinates
    // before the two-pixel line is drawn across the whole width.
    const int y = m_tabBar->mapTo(this, QPoint(0, 0)).y();
    p.setPen(QColor(160, 160, 160));
    p.drawLine(0, y, width(), y);
    p.setPen(QColor(105, 105, 105));
    p.drawLine(0, y + 1, width(), y + 1);
}

void WYNMainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // A size change in the normal state while pages are shown counts as the size to keep, so
    // changeEvent no longer re-centres the window.
    if (isVisible() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        && m_maximised == 1)
        m_recentre = false;
    if (m_resizeGuard)
        return;
    // on_CheckToolbarEnable can resize or maximise the window and so come back here; the guard
    // ends that circle. It is also read there, to leave the style sheet alone during a resize.
    m_resizeGuard = true;
    if (!ui->mdiArea->subWindowList().isEmpty())
        ui->mdiArea->show();
    on_CheckToolbarEnable();
    m_resizeGuard = false;
}

// ---------------------------------------------------------------- pages

ShellPage *WYNMainWindow::pageOf(QMdiSubWindow *win)
{
    return win ? dynamic_cast<ShellPage *>(win->widget()) : nullptr;
}

int WYNMainWindow::pageCount() const
{
    return ui->mdiArea->subWindowList().size();
}

// An index out of range gives null, because value() returns a null window and pageOf passes that
// on.
ShellPage *WYNMainWindow::pageAt(int index) const
{
    return pageOf(ui->mdiArea->subWindowList().value(index));
}

QMdiSubWindow *WYNMainWindow::addPageWidget(QWidget *page)
{
    QMdiSubWindow *win = ui->mdiArea->addSubWindow(page);
    win->setAttribute(Qt::WA_DeleteOnClose);
    win->installEventFilter(this);   // its title changes (eventFilter)
    // destroyed is emitted while the sub-window is still going away. The zero timer lets that
    // finish, so on_CheckToolbarEnable counts without it and shows the start page after the last
    // one. With the window as context, the timer is dropped if the window goes first.
    connect(win, &QObject::destroyed, this, [this]() { QTimer::singleShot(0, this, &WYNMainWindow::on_CheckToolbarEnable); });
    return win;
}

void WYNMainWindow::addPageOfKind(int kind)
{
    // New pages are made by the page management (PageOperations::addPage,
    // which builds them through the page base's factories).
    if (ops().addPage(kind))
        return;
    // Only the wording of the message depends on this: pageKindName has no case for
    // LogicAnalyzerDefault and would give it the default text.
    if (kind == LogicAnalyzerDefault || kind == LogicAnalyzerLive)
        kind = LogicAnalyzer;
    KvBoxResponder::ask(this, QMessageBox::Information, tr("New page"),
                        tr("The %1 page is not available in this version.").arg(pageKindName(kind)));
}

// Adds a finished page and shows it. The page is made active before on_CheckToolbarEnable runs,
// since that reads the current sub-window to colour the tabs and choose the sheet.
QMdiSubWindow *WYNMainWindow::showNewPage(QWidget *page)
{
    QMdiSubWindow *win = addPageWidget(page);
    refreshPageTitle(win);
    ui->mdiArea->show();
    ui->mdiArea->setActiveSubWindow(win);
    on_CheckToolbarEnable();
    applyToolTipStyle();
    return win;
}

void WYNMainWindow::onAddLA_triggered_Default()
{
    addPageOfKind(LogicAnalyzerDefault);
}

void WYNMainWindow::onAddLA_triggered()
{
    addPageOfKind(LogicAnalyzer);
}

void WYNMainWindow::onAddLA_Live_triggered()
{
    addPageOfKind(LogicAnalyzerLive);
}

void WYNMainWindow::onAddPA_triggered()
{
    addPageOfKind(ProtocolAnalyzer);
}

// Closes the current page. In the fallback the area's active sub-window is closed, if there is
// one, and its page may refuse; the layout is checked either way.
void WYNMainWindow::on_actionClose_triggered()
{
    if (ops().closePage())
        return;
    if (QMdiSubWindow *win = ui->mdiArea->activeSubWindow())
        win->close();
    on_CheckToolbarEnable();
}

void WYNMainWindow::on_actionClose_All_triggered()
{
    // Closing windows one after the other activates their neighbours. The null receiver cuts the
    // signal from whatever it is connected to, so on_subWindowActivated does not switch pages that
    // are about to go.
    disconnect(ui->mdiArea, &QMdiArea::subWindowActivated, nullptr, nullptr);
    ui->mdiArea->closeAllSubWindows();
}

// Makes the activated page the only active one and puts on its colours. The area also reports a
// null window, when it loses its active one; pages then keep their flags, which
// on_CheckToolbarEnable uses to find the page shown.
void WYNMainWindow::on_subWindowActivated(QMdiSubWindow *pWin)
{
    if (ops().activate(pWin))
        return;
    if (!pWin || m_captureRunning || m_busy)
        return;
    ShellPage *current = pageOf(pWin);
    setModeStyle(!current || current->pageKind() != LogicAnalyzer);
    for (QMdiSubWindow *win : ui->mdiArea->subWindowList()) {
        if (ShellPage *page = pageOf(win))
            page->setPageActive(win == pWin);
    }
}

// Applying a sheet restyles every widget in the window, so an unchanged one is not set again.
// Callers pass true also when there is no page, which gives the start page the protocol analyzer's
// colours.
void WYNMainWindow::setModeStyle(bool pa)
{
    const QString sheet = pa ? ui->lbPAModeStyleCarrier->styleSheet() : ui->lbLAModeStyleCarrier->styleSheet();
    if (styleSheet() != sheet) {
        setStyleSheet(sheet);
        update();
    }
}

// During a capture only the page that sent the signal stays usable; other pages, the tab bar and
// the new-page strip are disabled, so nobody can switch away. It relies on sender() and so has to
// be reached through a signal, from the page or from its sub-window.
void WYNMainWindow::onSubWndSetCapture(bool fCapture)
{
    auto *from = qobject_cast<QWidget *>(sender());
    for (QMdiSubWindow *win : ui->mdiArea->subWindowList())
        win->setEnabled(!fCapture || win->widget() == from || win == from);
    if (m_tabBar)
        m_tabBar->setEnabled(!fCapture);
    m_newPage->setEnabled(!fCapture);
}

QSize WYNMainWindow::pageWindowSize() const
{
    // The widest page's wish (its ribbon's row of buttons) with the window's
    // frame, at least 1280 x 860, within the screen's free area.
    int width = 1280;
    int height = 860;
    for (QMdiSubWindow *win : ui->mdiArea->subWindowList())
        if (QWidget *page = win->widget()) {
            width = qMax(width, page->sizeHint().width() + 40);
            // The height wish is capped at 1000 before the screen is considered: a hint of 900
            // gives 1020 and so 1000, while a hint of 600 gives 720 and leaves the 860 of the
            // start.
            height = qMax(height, qMin(page->sizeHint().height() + 120, 1000));
        }
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        width = qMin(width, free.width());
        height = qMin(height, free.height());
    }
    return QSize(width, height);
}

// Grows the window where it is smaller than the pages need and never shrinks it: 1400 x 700
// against a wish of 1280 x 860 becomes 1400 x 860. It is centred only if the size changed.
void WYNMainWindow::resizeForPages()
{
    const QSize want = pageWindowSize();
    if (width() >= want.width() && height() >= want.height())
        return;
    resize(qMax(width(), want.width()), qMax(height(), want.height()));
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Places the new-page strip directly behind the last tab, or at the right edge when the tabs need
// the whole width. It does nothing without a tab bar or pages.
void WYNMainWindow::fitTabStrip()
{
    if (!m_tabBar || pageCount() == 0)
        return;
    const int want = m_tabBar->sizeHint().width();
    const int strip = m_newPage->sizeHint().width();
    const int areaWidth = ui->mdiArea->width();
    const QPoint tabPos = m_tabBar->mapTo(this, QPoint(0, 0));
    // With tabs of 300, a strip of 60 and an area of 1280 the sum 370 fits: the bar gets 305 and
    // the strip starts 315 behind its left edge. With tabs of 1250 the bar is cut to 1210 and the
    // strip starts at 1220.
    if (want + strip + 10 <= areaWidth) {
        m_tabBar->resize(want + 5, m_tabBar->height());
        m_newPage->move(tabPos.x() + want + 5 + 10, tabPos.y() + (m_tabBar->height() - m_newPage->height()) / 2);
    } else {
        m_tabBar->resize(areaWidth - strip - 10, m_tabBar->height());
        m_newPage->move(areaWidth - strip, tabPos.y() + (m_tabBar->height() - m_newPage->height()) / 2);
    }
}

// Decides from the number of pages what the window shows: the page area, maximised, with its tab
// strip, or the start page in a small window. It can be called at any time and as often as wanted,
// since it works out the whole state anew.
void WYNMainWindow::on_CheckToolbarEnable()
{
    static QMutex mutex;
    // Showing, maximising and resizing below send events that lead back here. The mutex is not
    // recursive, so tryLock fails for such an inner call, which returns at once instead of
    // blocking. Calls that arrive while the working-directory check has a box open are dropped in
    // the same way.
    if (!mutex.tryLock(0))
        return;
    const int pages = pageCount();
    for (QMdiSubWindow *win : ui->mdiArea->subWindowList()) {
        const int at = ui->mdiArea->subWindowList().indexOf(win);
        // The current page's tab is written in solid black, the others at half opacity. A
        // sub-window whose tab has not been made yet is passed over.
        if (m_tabBar && at < m_tabBar->count())
            m_tabBar->setTabTextColor(at, QColor(0, 0, 0, win == ui->mdiArea->currentSubWindow() ? 255 : 127));
    }
    if (pages > 0) {
        m_startMenu->hide();
        ui->mdiArea->show();
        if (m_maximised != 1) {
            // Leaving the start page's narrow window: first a size that holds
            // the page's ribbon, so its texts are whole also where no window
            // manager maximises the window (or until it does).
            if (!isMaximized() && !isFullScreen())
                resizeForPages();
            showMaximized();
            // From here on further calls leave the window state alone, so a user who restores the
            // window to normal size is not maximised again by the next check.
            m_maximised = 1;
        }
        applyFont();
        fitTabStrip();
        m_newPage->show();
        m_newPage->raise();
        if (!m_resizeGuard) {
            // The page shown: the area's current one, or (back from a dialog,
            // before the area has its page active again) the active page.
            ShellPage *current = pageOf(ui->mdiArea->currentSubWindow());
            for (int i = 0; !current && i < pages; ++i)
                if (ShellPage *page = pageAt(i); page && page->isPageActive())
                    current = page;
            setModeStyle(!current || current->pageKind() != LogicAnalyzer);
        }
        // New pages are refused at the button once the limit is reached; closing a page brings
        // another call and enables it again.
        m_newPage->setButtonsEnabled(pages < kMaxNewPageButtonPages);
    } else if (!m_closing) {
        // While the window closes with no page left neither branch runs, so the start page does
        // not flash up. The old state is noted before it is overwritten, as the resize below
        // depends on it.
        const bool wasMaximised = m_maximised != 0;
        // showNormal() also makes a hidden window visible, so it is left out before the window is
        // first shown.
        if (isVisible())
            showNormal();
        if (isStartupDone())
            m_maximised = 0;
        m_startMenu->setRecentFiles(m_recentFiles);
        ui->mdiArea->hide();
        m_newPage->hide();
        // The small size is set only when coming from pages or from start-up, so a start page the
        // user has resized keeps its size. While a saved environment is still to be reopened, the
        // window is not shrunk either.
        if (wasMaximised && !m_reopenEnvironment) {
            resize(520, 721);
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() - rect().center());
        }
        m_startMenu->setLiveButtonVisible(true);
        m_startMenu->show();
        setModeStyle(true);
        m_recentre = true;
        // The folder check waits for the first start page after start-up and runs once in the
        // program's life. The flag is cleared before the call, because the check can open boxes
        // that keep the event loop running.
        if (isStartupDone() && m_workDirCheckPending) {
            m_workDirCheckPending = false;
            checkWorkingDirectory();
        }
    }
    // The delayed repaint redraws the line that paintEvent puts at the tab bar's top, after the
    // layout has settled.
    QTimer::singleShot(100, this, QOverload<>::of(&QWidget::update));
    mutex.unlock();
}

// Asks for a working directory if none is stored, and offers to change one that cannot be written
// to or has little room. With no document folder nothing is checked.
void WYNMainWindow::checkWorkingDirectory()
{
    if (getDocumentFolder().isEmpty())
        return;
    cKeyFile options;
    if (options.open(settingsFilePath(QStringLiteral("EnvSettings.kvr"))) != 0) {
        selectWorkingDirectory(QString(), this, true);
        return;
    }
    QString folder;
    options.readString(QStringLiteral("Working Directory"), folder, QString());
    if (folder.isEmpty()) {
        selectWorkingDirectory(QString(), this, true);
        return;
    }
    const QString work = EnvSetting::workingDirectory();
    // Other instances with the same settings work in the same folder, and
    // this one's pages may hold swap files there.
    EnvSetting::removeUnusedTempFiles(EnvSetting::tempFolder(), true);
    // The temp folder is created before the write test, which would otherwise fail merely because
    // the folder is not there yet.
    QDir().mkpath(EnvSetting::tempFolder());
    const bool writable = canWriteInFolder(work) && canWriteInFolder(EnvSetting::tempFolder());
    const qint64 freeBytes = platform::freeDiskSpace(work);
    // The limit is 50 GiB, 50 x 1024 x 1024 x 1024 bytes. Both conditions must hold to pass in
    // silence; if both fail, the text about access is the one shown.
    if (writable && freeBytes >= 53687091200LL)
        return;
    const QString title = writable ? tr("Detecting Low Disk Space") : tr("Working directory not accessible");
    const QString text = writable
        ? tr("The selected disk drive space for the working directory is lower than minimum suggested value, do you wish to change the working directory?")
        : tr("The selected working directory is not accessible, do you wish to change the working directory?");
    // The answer is the index in the button list, so 0 is "Yes". "No" at index 1 is the default
    // and keeps the folder.
    if (KvBoxResponder::ask(this, QMessageBox::Warning, title, text, {QStringLiteral("Yes"), QStringLiteral("No")}, 1) == 0)
        selectWorkingDirectory(work, this, true);
}

// ---------------------------------------------------------------- test switches

namespace {

// Answers the standard boxes of the helpers through the scripted responder.
int answerStandardBox(QMessageBox *box)
{
    const QList<QAbstractButton *> buttons = box->buttons();
    QStringList texts;
    for (QAbstractButton *b : buttons)
        texts << b->text();
    // A box without a default button gives -1 from indexOf, raised to 0, so the first button is
    // the fallback then.
    const int fallback = qMax(0, buttons.indexOf(static_cast<QAbstractButton *>(box->defaultButton())));
    int at = fallback;
    KvBoxResponder::answer(box->windowTitle(), box->text(), texts, fallback, at);
    if (at < 0 || at >= buttons.size())
        return QMessageBox::NoButton;
    // Callers compare with standard button values, so the index is translated back where it can
    // be. Buttons with a text of their own have no such value and are reported by their index.
    const QMessageBox::StandardButton standard = box->standardButton(buttons.at(at));
    return standard != QMessageBox::NoButton ? int(standard) : at;
}

} // namespace

// Carries the environment's test switches into the parts they concern. It has to run before
// startApplication, which already uses the waits, and it changes nothing for a switch left at its
// default.
void WYNMainWindow::applyTestSwitches()
{
    if (TestSwitches::get().shortWaits)
        setStartupWaits(0, 0);
    if (TestSwitches::get().availableMiB >= 0) {
        // The probe is static because setProbe is given its address and the object has to outlive
        // this call. The shift turns MiB into bytes: 512 becomes 536870912.
        static const cMemManager::Probe probe{[](quint64 *bytes) {
                                                  *bytes = quint64(TestSwitches::get().availableMiB) << 20;
                                                  return true;
                                              },
                                              platform::processWorkingSet};
        cMemManager::setProbe(&probe);
    }
    if (TestSwitches::get().streamMiB >= 0) {
        cBinStream::setAllocationCheck([](qint64 bytes) {
            static std::atomic<qint64> allocated{0};
            // fetch_add returns the sum before the addition, so the request is added again for the
            // comparison. With a limit of 2 MiB and requests of 1 MiB each, the third one answers
            // true. The sum never goes down: it counts what was asked for, not what is in use.
            return allocated.fetch_add(bytes) + bytes > (TestSwitches::get().streamMiB << 20);
        });
    }
    if (TestSwitches::get().autoAnswer) {
        KvBoxResponder::enable();
        setMessageBoxResponder(&answerStandardBox);
    }
}

// Starts the timed end of a test run, if one was asked for. Tied to the window, the timer cannot
// fire after it is gone.
void WYNMainWindow::scheduleTestQuit()
{
    const int ms = TestSwitches::get().quitAfterMs;
    if (ms < 0)
        return;
    QTimer::singleShot(ms, this, [this]() { testQuitWhenReleased(); });
}

void WYNMainWindow::testQuitWhenReleased()
{
    // PELLUCAST_TEST_QUIT_ON_FILE=path: stay open until that file exists.
    const QString &release = TestSwitches::get().quitOnFile;
    // While a page is being made (its nested event loops run this timer) or
    // a file job runs, the close would be refused and the run never end:
    // quit once that is over.
    if ((!release.isEmpty() && !QFileInfo::exists(release)) || m_busy || ops().busy()) {
        // Asks again every 50 ms; nothing is printed until the wait is over, so the report
        // describes the state just before the close.
        QTimer::singleShot(50, this, [this]() { testQuitWhenReleased(); });
        return;
    }
    QTextStream out(stdout);
    out << "PELLUCAST_TEST title=" << windowTitle() << '\n';
    if (m_splash) {
        for (const QString &t : m_splash->shownTexts())
            out << "PELLUCAST_TEST splash=" << t << '\n';
    }
    if (auto *app = qobject_cast<SingleApplication *>(QCoreApplication::instance()))
        out << "PELLUCAST_TEST instance=" << (app->isPrimary() ? "primary" : "secondary") << ' '
            << app->instanceId() << '\n';
    out << "PELLUCAST_TEST visible=" << (isVisible() ? 1 : 0) << " startpage=" << (m_startMenu->isVisible() ? 1 : 0)
        << '\n';
    // With a page open: the window's size and the width its current page's ribbon asks for.
    if (QMdiSubWindow *current = ui->mdiArea->currentSubWindow()) {
        const QWidget *ribbon = current->findChild<QWidget *>(QStringLiteral("LaToolBar"));
        out << "PELLUCAST_TEST window=" << width() << 'x' << height()
            << " ribbon=" << (ribbon ? ribbon->width() : 0) << '/' << (ribbon ? ribbon->sizeHint().width() : 0) << '\n';
    }
    for (const QString &t : KvBoxResponder::askedTitles())
        out << "PELLUCAST_TEST asked=" << t << '\n';
    for (const KvBoxResponder::Asked &a : KvBoxResponder::asked())
        out << "PELLUCAST_TEST asked_text=" << QString(a.text).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
    // The lines are sent out before the picture and the close, so they are there even if one of
    // these does not return.
    out.flush();
    const QString &grabs = TestSwitches::get().grabDir;
    if (!grabs.isEmpty())
        grab().save(grabs + QStringLiteral("/main.png"));
    // The boxes asked so far are counted here, so that after a refused close only those which the
    // close itself brought up are listed.
    const int askedBefore = KvBoxResponder::asked().size();
    if (close())
        return;
    // Refused (a page's save question answered Cancel, its default): the run
    // says what was asked and ends with code 3 instead of staying open for
    // an answer that no test gives.
    const QList<KvBoxResponder::Asked> asked = KvBoxResponder::asked();
    out << "PELLUCAST_TEST close_refused";
    for (int i = askedBefore; i < asked.size(); ++i)
        out << " asked=" << asked.at(i).title << ": " << QString(asked.at(i).text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    out << '\n';
    out.flush();
    QCoreApplication::exit(3);
}

// ---------------------------------------------------------------- start-up

void WYNMainWindow::setStartupFile(const QString &path, bool reopenEnvironment)
{
    m_startupFile = path;
    m_reopenEnvironment = reopenEnvironment;
}

// Loads the settings, sets the language and runs the start-up behind the splash. It returns only
// when the splash has closed and the worker thread has ended.
void WYNMainWindow::startApplication()
{
    logLine("Starting application");
    m_startupDone.store(false, std::memory_order_release);
    m_systemEnv.loadSystemEnvSettings();
    // changeLanguage does nothing for the name already set, so the name is cleared to have the
    // stored language really loaded.
    m_language.clear();
    const int index = m_systemEnv.language;
    // Only 0 to 2 are positions in languageList(); -1 or any other number means that no usable
    // choice is stored, and the system's locale is taken.
    if (index == -1 || index > 2 || index < -1)
        changeLanguage(QLocale::system().name());
    else
        changeLanguage(languageList().at(index));

    m_splash = new PAInitDlg(nullptr);
    m_splash->setWindowTitle(tr("WYN Startup"));
    shelldev::scanDevicesQuietly(m_deviceManager);
    logLine("Checking for stacked devices");

    // Thread and worker belong to this function: a box opened by the page
    // build (the working-directory check) runs a nested event loop in which
    // deferred deletes would free them while the splash still waits.
    QThread thread;
    auto worker = std::make_unique<cStartupThread>(this);
    // Moved to the thread, the worker's process() runs there, while its signals reach the window
    // queued and are handled in the event loop of the splash's exec(). That is how OnStartupBuild
    // comes to build widgets on the GUI thread.
    worker->moveToThread(&thread);
    // Connected before the splash's close: signals queued from the worker are delivered in
    // connection order, so the thread has been told to quit before exec() can return. The wait()
    // below would not end otherwise.
    connect(worker.get(), &cStartupThread::finished, &thread, &QThread::quit);
    connect(worker.get(), &cStartupThread::finished, m_splash, &QWidget::close);
    connect(worker.get(), &cStartupThread::sig_OnStartupBuild, this, &WYNMainWindow::OnStartupBuild);
    connect(worker.get(), &cStartupThread::sig_ShowStartupText, this, &WYNMainWindow::OnShowStartupText);
    connect(&thread, &QThread::started, worker.get(), &cStartupThread::process);
    thread.start(QThread::InheritPriority);
    m_splash->exec();
    // No start-up thread outlives the start-up; the worker goes once its
    // thread has ended.
    thread.wait();
    worker.reset();

    updateWindowTitle();
    logLine("Startup complete");
}

// Chooses the first devices and gives one line for each to show, counted from 1, as in "Device#1
// first-second". With no device the single line says demo mode, so the list is never empty.
QStringList WYNMainWindow::chooseStartupDevices()
{
    QStringList texts;
    const QList<QPair<QString, QString>> devices = shelldev::chooseFirstDevices(m_deviceManager);
    if (devices.isEmpty()) {
        texts << QCoreApplication::translate("cStartupThread", "Demo mode");
        return texts;
    }
    for (int i = 0; i < devices.size(); ++i)
        texts << QCoreApplication::translate("cStartupThread", "Device#%1 %2-%3")
                     .arg(i + 1)
                     .arg(devices.at(i).first, devices.at(i).second);
    return texts;
}

void WYNMainWindow::OnShowStartupText(const QString &text)
{
    if (!m_splash)
        return;
    m_splash->ShowStartupText(text);
    // Test-only: a picture of the splash with its first text.
    const QString &grabs = TestSwitches::get().grabDir;
    if (!grabs.isEmpty() && m_splash->shownTexts().size() == 1)
        m_splash->grab().save(grabs + QStringLiteral("/splash.png"));
}

QMdiSubWindow *WYNMainWindow::openStartupPage(const QString &path, int attempt)
{
    // Loading a capture file into a page belongs to the file-open code, which
    // installs its loader; without one no page is opened.
    const PageLoader loader = pageLoader();
    QMdiSubWindow *win = loader ? loader(this, path, attempt) : nullptr;
    // Recorded also when nothing was opened: OnStartupBuild tests this pointer before it activates
    // a page.
    m_lastStartupPage = win;
    return win;
}

// Builds the pages of the start: none, the given file, or those of the last environment. It then
// shows the window and marks the start-up as done.
void WYNMainWindow::OnStartupBuild()
{
    // While this is set, on_subWindowActivated leaves the pages alone, onOpenFile's fallback opens
    // nothing and a test run does not close the window.
    m_busy = true;
    const int percent = m_systemEnv.memoryPercent;
    // A stored share outside 0 to 100 is replaced by 50.
    shelldev::setMemoryPercent(m_memManager, (percent >= 0 && percent <= 100) ? percent : 50);
    int loaded = 0;
    QMdiSubWindow *last = nullptr;
    if (m_startupFile.isEmpty()) {
        OnShowStartupText(tr("Load System Environment..."));
    } else {
        OnShowStartupText(tr("Load File..."));
        // Firmware downloads are off while files are loaded and on again below, on every path,
        // also when nothing was loaded.
        shelldev::enableFirmwareDownload(false);
        if (m_reopenEnvironment) {
            m_systemEnv.pageCount = 0;
            cKeyFile env;
            int count = 0;
            int badFile = -1;
            const bool usable = env.open(EnvSetting::workingDirectory() + QStringLiteral("LastEnvironment.kvr")) == 0;
            if (usable) {
                env.readInt(QStringLiteral("ENV_PAGE_COUNT"), count, 0);
                env.readInt(QStringLiteral("Bad_File"), badFile, -1);
            }
            int attempt = 0;
            for (int i = 0; usable && i < count && i < kMaxPages; ++i) {
                QString path;
                env.readString(QStringLiteral("ENV_PAGE_%1").arg(i), path, QString());
                // The index is written before the page is loaded. If the program dies while
                // loading page 2, the file keeps Bad_File = 2, and the next start asks before it
                // tries that page again. After the loop -1 is written, meaning that all went well.
                env.writeInt(QStringLiteral("Bad_File"), i);
                if (i == badFile && !askLoadCrashedPage(path))
                    continue;
                // A file that no longer exists is skipped quietly and does not count as an
                // attempt, so the number passed to the loader counts only files really tried.
                if (!QFileInfo::exists(path))
                    continue;
                last = openStartupPage(path, attempt);
                ++attempt;
                // Only a sub-window that holds a ShellPage counts as loaded; the number decides
                // below between the start page and the maximised window.
                if (ShellPage *page = pageOf(last)) {
                    ++m_systemEnv.pageCount;
                    page->startDeviceCheckTimer();
                    last->setWindowIcon(QIcon(page->pageIconPath()));
                    last->setWindowTitle(page->pageTitle());
                    last->showMaximized();
                    ++loaded;
                }
            }
            // Cleared before on_CheckToolbarEnable runs, which would otherwise keep the window
            // from taking the start page's size.
            m_reopenEnvironment = false;
            if (usable)
                env.writeInt(QStringLiteral("Bad_File"), -1);
            applyToolTipStyle();
        } else {
            last = openStartupPage(m_startupFile, 0);
            if (last) {
                refreshPageTitle(last);
                m_systemEnv.pageCount = 1;
                ++loaded;
            }
        }
    }
    shelldev::enableFirmwareDownload(true);
    // Connected only now, so the activations caused by loading do not reach the slot. The unique
    // type keeps a second build from connecting it twice.
    connect(ui->mdiArea, &QMdiArea::subWindowActivated, this, &WYNMainWindow::on_subWindowActivated,
            Qt::UniqueConnection);
    if (loaded == 0) {
        m_systemEnv.pageCount = 0;
        showNormal();
        // The flag is stored before the layout check, whose start-page branch waits for the end of
        // start-up before it checks the working directory. Release order lets a thread that reads
        // it with acquire see what was built before.
        m_startupDone.store(true, std::memory_order_release);
        on_CheckToolbarEnable();
    } else {
        showNormal();
        m_startupDone.store(true, std::memory_order_release);
        if (m_lastStartupPage) {
            ui->mdiArea->setActiveSubWindow(m_lastStartupPage);
            // The slot for activations returns early while m_busy is set, so the page shown first
            // is marked active here by hand.
            if (ShellPage *page = pageOf(m_lastStartupPage))
                page->setPageActive(true);
            on_CheckToolbarEnable();
        }
        showMaximized();
    }
    m_busy = false;
}

// Asks about the page during whose loading the last run ended. A scripted answer replaces the
// dialog; only retry loads the page, so reporting it skips it as well.
bool WYNMainWindow::askLoadCrashedPage(const QString &path)
{
    // The load-failure report dialog: 0 report by e-mail, 1 retry, 2 skip.
    int choice = 2;
    if (!KvBoxResponder::answer(tr("Load failure"), path, {tr("Report"), tr("Retry"), tr("Skip")}, 2, choice)) {
        ReportToTavikDlg dlg(path, this);
        dlg.exec();
        choice = dlg.choice();
    }
    return choice == 1;
}

// ---------------------------------------------------------------- close, save

QMdiSubWindow *WYNMainWindow::currentFilePage() const
{
    // The page operations find the page also while the area names no active
    // one (a window that never had the focus), as Save As does.
    if (QMdiSubWindow *win = ops().currentPage())
        return win;
    return ui->mdiArea->currentSubWindow();
}

// Saving is the file operations' (PageOperations); without them a page can
// only be written back to its own file and nobody is asked.
bool WYNMainWindow::onSave_triggered()
{
    QMdiSubWindow *win = currentFilePage();
    return win && onSave_triggered(win);
}

// An empty optional means the operations left the job, and the page is written to its own file. A
// page that has no file name yet is then not saved, and the result is false.
bool WYNMainWindow::onSave_triggered(QMdiSubWindow *win)
{
    if (const std::optional<bool> saved = ops().save(win))
        return *saved;
    ShellPage *page = pageOf(win);
    return page && !page->fileName().isEmpty() && page->savePage(page->fileName(), false);
}

bool WYNMainWindow::onSaveAll_triggered(bool fClose)
{
    if (const std::optional<bool> saved = ops().saveAll(fClose))
        return *saved;
    // With nobody to save, the answer only says whether closing may go on: while a page is being
    // made it is false, and closeEvent refuses.
    return !m_busy;
}

bool WYNMainWindow::saveLastEnvironment()
{
    if (const std::optional<bool> saved = ops().saveLastEnvironment())
        return *saved;
    return true;
}

// Stops captures, saves, records the open pages and only then closes them. The order matters: the
// record needs pages that are still open, and a refused save has to leave everything as it was.
void WYNMainWindow::closeEvent(QCloseEvent *event)
{
    // Keeps on_CheckToolbarEnable from bringing up the start page as the pages go. A refused close
    // takes it back.
    m_closing = true;
    const QList<QMdiSubWindow *> wins = ui->mdiArea->subWindowList();
    for (QMdiSubWindow *win : wins) {
        if (ShellPage *page = pageOf(win))
            page->requestStopCapture();
    }
    if (!onSaveAll_triggered(true)) {
        event->ignore();
        m_closing = false;
        return;
    }
    int stored = 0;
    for (QMdiSubWindow *win : wins) {
        ShellPage *page = pageOf(win);
        // stored moves on only for real pages, so the arrays have no gaps: page, other widget,
        // page fills places 0 and 1. Pages beyond the arrays' size are not recorded.
        if (!page || stored >= cSystemEnv::kMaxPages)
            continue;
        m_systemEnv.deviceTexts[stored] = page->deviceText(0);
        m_systemEnv.protocolIds[stored] = page->protocolId();
        m_systemEnv.fileNames[stored] = page->fileName();
        m_systemEnv.activeFlags[stored] = page->isPageActive();
        ++stored;
    }
    m_systemEnv.pageCount = stored;
    m_systemEnv.saveSystemEnvSettings();
    saveLastEnvironment();
    on_actionClose_All_triggered();
    event->accept();
    emit exited();
}

// ---------------------------------------------------------------- file jobs (bodies of the busy dialog)

void WYNMainWindow::OnFileProcFinish(VirtualSubWindow *page, const QString &text, QMdiSubWindow *pOKWin)
{
    if (ops().saveJob(page, text, pOKWin))
        return;
    emit sig_ForceStop();
}

void WYNMainWindow::OnFileProcFinish(const QString &text, int index)
{
    if (ops().loadJob(text, index))
        return;
    emit sig_ForceStop();
}

void WYNMainWindow::OnFileProcFinish(QMdiSubWindow *w)
{
    if (ops().switchJob(w))
        return;
    // Page switch: every other page inactive, w active (widget state goes
    // back to the GUI thread).
    PAWaitStopDlg::runOnGuiThread([this, w]() {
        for (QMdiSubWindow *win : ui->mdiArea->subWindowList()) {
            if (ShellPage *page = pageOf(win))
                page->setPageActive(win == w);
        }
    });
    emit sig_ForceStop();
}

void WYNMainWindow::markTemplatePagesClosing()
{
    // The pages being loaded belong to the file operations.
    ops().cancelLoading();
}

// Opens a file into a page of its own. The fallback uses the start-up's loader and tells the user
// by a notice if no page came of it.
void WYNMainWindow::onOpenFile(const QString &strFileName)
{
    if (ops().openFile(strFileName))
        return;
    if (m_busy)
        return;
    QMdiSubWindow *win = openStartupPage(strFileName, 0);
    if (!win) {
        HintMsgWidget::showNotice(this, tr("The file could not be opened: %1").arg(elidePath(strFileName, 48)));
        return;
    }
    refreshPageTitle(win);
    // The recent list is changed in the settings first and then read back whole, so m_recentFiles
    // has the order and length that the settings keep.
    m_systemEnv.addRecentCaptureFile(strFileName);
    m_systemEnv.loadRecentFromSystemEnv(m_recentFiles);
    on_CheckToolbarEnable();
}

void WYNMainWindow::slot_actionOpenSelFile_triggered(const QString &strFile)
{
    onOpenFile(strFile);
}

void WYNMainWindow::onSaveAs_triggered()
{
    ops().saveAs();
}

bool WYNMainWindow::onAutoSave_triggered()
{
    return onAutoSave_triggered(currentFilePage(), true);
}

bool WYNMainWindow::onAutoSave_triggered(QMdiSubWindow *pWin, bool fPALogger)
{
    // True here means that nothing went wrong: no page, or no logger, is nothing to save. The same
    // holds when the operations do not take the job.
    if (!pWin || !fPALogger)
        return true;
    return ops().autoSave(pWin).value_or(true);
}

void WYNMainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Files are accepted only if the operations say so; no answer counts as no. An ignored drag is
    // not followed by a drop on this window.
    if (event->mimeData()->hasUrls() && ops().acceptDrop().value_or(false))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WYNMainWindow::dropEvent(QDropEvent *event)
{
    if (event->mimeData()->hasUrls() && ops().dropFiles(event->mimeData()->urls()))
        event->acceptProposedAction();
}

void WYNMainWindow::on_actionOpen_triggered()
{
    if (ops().openDialog())
        return;
    const QString name = QFileDialog::getOpenFileName(this, tr("Open"), proposedFileFolder(),
                                                      tr("Capture files (*.PLW);;All files (*)"));
    if (!name.isEmpty())
        onOpenFile(name);
}

void WYNMainWindow::onResumeLast_triggered()
{
    ops().resumeLast();
}

// The start page reports a changed list. The window's copy, the settings and the start page are
// updated together, so the next layout check does not bring back an old list.
void WYNMainWindow::onUpdateRecentFileList(const QStringList &list)
{
    m_recentFiles = list;
    m_systemEnv.saveRecentToSystemEnv(list);
    m_startMenu->setRecentFiles(list);
}

void WYNMainWindow::onEnvSettingClicked()
{
    runOptionsDialog(this);
}

void WYNMainWindow::onFontSettingClicked()
{
    runFontSettingDialog(this);
}

void WYNMainWindow::onHelpMenuSupport()
{
    openHelpUrl(supportUrl());
}

void WYNMainWindow::openHelpUrl(const QUrl &url)
{
    // An opener that was set replaces the desktop's one altogether; its result alone then decides
    // whether the address is shown.
    const bool opened = urlOpener() ? urlOpener()(url) : platform::openUrl(url);
    // Without a browser the desktop refuses quietly: the user gets the address.
    if (!opened)
        KvBoxResponder::ask(QApplication::activeWindow(), QMessageBox::Information, tr("Help"),
                            tr("No web browser could be started to show the help page. Its address is:") +
                                QStringLiteral("\n\n") + url.toString());
}

// Passes the numbers of the changed settings on to each open page; sub-windows without such a page
// are skipped.
void WYNMainWindow::onEnvSettingsChanged(QList<qint32> ids)
{
    for (QMdiSubWindow *win : ui->mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (auto *page = virtualPageOf(win))
            page->onEnvSettingChanged(ids);
    }
}

// ---------------------------------------------------------------- suspend and resume

void WYNMainWindow::onSystemSuspend()
{
    // The flag is raised before the devices are let go, so code that asks isSystemSuspended() in
    // the meantime already knows. The window stays disabled until onSystemResume.
    g_systemSuspended = true;
    setEnabled(false);
    for (QMdiSubWindow *win : ui->mdiArea->subWindowList()) {
        if (ShellPage *page = pageOf(win))
            page->disconnectDevicesForSuspend();
    }
}

bool WYNMainWindow::reconnectAllDevices()
{
    if (const std::optional<bool> any = ops().reconnectAll())
        return *any;
    // The lambda writes this local by reference and the value is read right after the call, so
    // runOnGuiThread has to return only when the lambda has run.
    bool any = false;
    // Page state is touched in the GUI thread only.
    PAWaitStopDlg::runOnGuiThread([this, &any]() {
        for (QMdiSubWindow *win : ui->mdiArea->subWindowList()) {
            // The call stands before "|| any" on purpose: the other way round, the first success
            // would end the evaluation and later pages would not be reconnected.
            if (ShellPage *page = pageOf(win))
                any = page->reconnectDevicesAfterResume() || any;
        }
    });
    emit sig_ForceStop();
    // One reconnected page is enough. With no page open there is nothing to reconnect, and that
    // counts as success, so no warning follows.
    return any || pageCount() == 0;
}

void WYNMainWindow::onSystemResume()
{
    PAWaitStopDlg dlg(this);
    dlg.SetResumeJob(this);
    dlg.SetTitle(tr("System resumed, reconnecting USB device") + QStringLiteral("..."));
    dlg.exec();
    // Zero is the failed result: the user is warned, and the pages' timers for checking the
    // devices are stopped.
    if (dlg.resumeResult() == 0) {
        KvBoxResponder::ask(this, QMessageBox::Warning, tr("System resumed"),
                            tr("Unable to re-initialize USB connection after system resume, please replug the USB "
                               "connection and press ok to continue"));
        for (QMdiSubWindow *win : ui->mdiArea->subWindowList()) {
            if (ShellPage *page = pageOf(win))
                page->stopDeviceCheckTimer();
        }
    }
    // Reached after success and failure alike, and only when the boxes are closed, so the window
    // is always usable again after a resume.
    g_systemSuspended = false;
    setEnabled(true);
}

