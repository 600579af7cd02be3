#include "app/StartPage.h"

#include "core/base/Helpers.h"
#include "la/files/CaptureFile.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

wynStartMenu::FileKindProbe &kindProbe()
{
    static wynStartMenu::FileKindProbe probe = &probeCaptureFileKind;
    return probe;
}

int g_availableHeightForTests = 0;

QFont arial(int points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

QString lastPart(const QString &path)
{
    int at = path.lastIndexOf(QLatin1Char('\\'));
    if (at < 0)
        at = path.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? path : path.mid(at + 1);
}

const char kButtonSheet[] = "QToolButton::hover { background-color: rgb(172, 202, 201);}"
                            "QToolButton {background-color: rgb(201, 229, 229);}";
const char kLiveSheet[] = "QToolButton::hover { background-color: rgb(172, 202, 201);}"
                          "QToolButton {background-color: rgb(201, 229, 229); border: 1px solid rgb(145,145,145);}";

} // namespace

// ---------------------------------------------------------------- RecentFileWidget

RecentFileWidget::RecentFileWidget(const QString &path, QWidget *parent)
    : QWidget(parent), m_path(path)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(5);
    m_layout->setContentsMargins(20, 0, 20, 0);
    m_textLayout = new QVBoxLayout;
    m_textLayout->setSpacing(0);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(32, 32);
    m_name = new QLabel(lastPart(path), this);
    m_name->setFont(arial(10, true));
    m_name->setStyleSheet(QStringLiteral("color: green;"));
    m_pathLabel = new QLabel(elidePath(path, 32), this);
    m_pathLabel->setFont(arial(10));
    m_pathLabel->setStyleSheet(QStringLiteral("color: black;"));
    m_textLayout->addWidget(m_name);
    m_textLayout->addWidget(m_pathLabel);
    m_layout->addWidget(m_icon, 0);
    m_layout->addLayout(m_textLayout, 1);
}

QString RecentFileWidget::kindPrefix(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("[LA] ");
    case 2: return QStringLiteral("[PA] ");
    case 3: return QStringLiteral("[JX] ");
    default: return QStringLiteral("[Unknown] ");
    }
}

QString RecentFileWidget::kindIcon(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral(":/icon/res/RYX_LARpt.png");
    case 2: return QStringLiteral(":/icon/res/RYX_PARpt.png");
    case 3: return QStringLiteral(":/image/res/Dararidad/JX_32x32.png");
    default: return QString();
    }
}

void RecentFileWidget::setFile(const QString &path, int kind)
{
    m_name->setText(kindPrefix(kind) + lastPart(path));
    const QString icon = kindIcon(kind);
    m_icon->setPixmap(icon.isEmpty() ? QPixmap() : QPixmap(icon).scaled(32, 32, Qt::KeepAspectRatio,
                                                                        Qt::SmoothTransformation));
    m_pathLabel->setText(elidePath(path, 32));
    m_pathLabel->setToolTip(path + QStringLiteral("\r\n\t") + tr("Right click to open file in directory"));
    m_path = path;
    m_kind = kind;
}

QString RecentFileWidget::nameText() const
{
    return m_name->text();
}

QString RecentFileWidget::pathText() const
{
    return m_pathLabel->text();
}

void RecentFileWidget::enterEvent(QEvent *event)
{
    setStyleSheet(QStringLiteral("background-color: rgb(172, 202, 201);"));
    setCursor(Qt::PointingHandCursor);
    QWidget::enterEvent(event);
}

void RecentFileWidget::leaveEvent(QEvent *event)
{
    setStyleSheet(QString());
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void RecentFileWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit sig_ClickedFile(m_path);
    else if (event->button() == Qt::RightButton)
        revealInExplorer(m_path);
}

// ---------------------------------------------------------------- wynStartMenu

void wynStartMenu::setFileKindProbe(FileKindProbe probe)
{
    kindProbe() = std::move(probe);
}

void wynStartMenu::setAvailableHeightForTests(int height)
{
    g_availableHeightForTests = height;
}

wynStartMenu::wynStartMenu(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("wynStartMenu"));
    resize(500, 721);
    setMinimumSize(500, 500);
    setStyleSheet(QStringLiteral("background-color: rgb(201, 229, 229);\n"));

    auto makeButton = [this](const char *name, const char *icon, QSize iconSize, int minHeight) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        b->setFont(arial(12));
        b->setIcon(QIcon(QLatin1String(icon)));
        b->setIconSize(iconSize);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setMinimumHeight(minHeight);
        b->setAutoRaise(true);
        return b;
    };
    m_addEA = makeButton("bnAddEA", ":/image/res/Dararidad/JX_32x32.png", QSize(64, 64), 60);
    m_addPA = makeButton("bnAddPA", ":/image/res/PA_128Icon.png", QSize(64, 64), 60);
    m_addLA = makeButton("bnAddLA", ":/image/res/LA_128Icon.png", QSize(64, 64), 60);
    m_addLALive = makeButton("bnAddLA_Live", ":/icon/res/Live_beta.png", QSize(100, 64), 60);
    m_addLALive->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_addLALive->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_openFile = makeButton("bnOpenFile", ":/icon/res/RYX_Open.png", QSize(64, 64), 40);
    m_resumeLast = makeButton("bnResumeLast", ":/image/res/LoadLastEnv.png", QSize(32, 32), 40);

    m_main = new QVBoxLayout(this);
    m_main->setObjectName(QStringLiteral("vlMain"));
    m_main->setSpacing(20);
    m_main->setContentsMargins(40, 40, 40, 30);
    m_mainButtons = new QVBoxLayout;
    m_mainButtons->setObjectName(QStringLiteral("vlMainBtn"));
    m_mainButtons->setSpacing(20);
    auto *laRow = new QHBoxLayout;
    laRow->setObjectName(QStringLiteral("horizontalLayout"));
    laRow->addWidget(m_addLA, 1);
    laRow->addWidget(m_addLALive);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_mainButtons->addWidget(m_addEA);
    m_mainButtons->addWidget(m_addPA);
    m_mainButtons->addLayout(laRow);
    m_mainButtons->addWidget(line);
    m_mainButtons->addWidget(m_openFile);
    m_mainButtons->addWidget(m_resumeLast);
    m_gap = new QWidget(this);
    m_gap->setObjectName(QStringLiteral("wdGap"));
    m_gap->setMinimumHeight(20);
    auto *recentRow = new QHBoxLayout;
    recentRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    recentRow->setSpacing(0);
    m_recentLabel = new QLabel(this);
    m_recentLabel->setObjectName(QStringLiteral("label"));
    m_recentLabel->setFont(arial(12, true));
    auto *line3 = new QFrame(this);
    line3->setObjectName(QStringLiteral("line_3"));
    line3->setFrameShape(QFrame::HLine);
    line3->setFrameShadow(QFrame::Sunken);
    recentRow->addWidget(m_recentLabel);
    recentRow->addWidget(line3, 1);
    auto *recentBox = new QVBoxLayout;
    recentBox->setObjectName(QStringLiteral("VBoxLayout_RecentFile"));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(0, 0, 418, 161);
    auto *entries = new QVBoxLayout(contents);
    entries->setObjectName(QStringLiteral("VBoxLayout_ScrollArea"));
    entries->setSpacing(20);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->addSpacerItem(new QSpacerItem(20, 205, QSizePolicy::Minimum, QSizePolicy::Expanding));
    scroll->setWidget(contents);
    recentBox->addWidget(scroll);
    m_main->addLayout(m_mainButtons);
    m_main->addWidget(m_gap);
    m_main->addLayout(recentRow);
    m_main->addLayout(recentBox);
    retranslate();

    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    for (int i = 0; i < 20; ++i) {
        auto *e = new RecentFileWidget(QString(), contents);
        e->hide();
        entries->insertWidget(i, e);
        connect(e, &RecentFileWidget::sig_ClickedFile, this, &wynStartMenu::on_FileClicked);
        m_entries.append(e);
    }
    connect(m_addEA, &QToolButton::clicked, this, &wynStartMenu::on_AddEaClicked);
    connect(m_addLA, &QToolButton::clicked, this, &wynStartMenu::on_AddLaClicked);
    connect(m_addPA, &QToolButton::clicked, this, &wynStartMenu::on_AddPaClicked);
    connect(m_openFile, &QToolButton::clicked, this, &wynStartMenu::on_OpenFileClicked);
    connect(m_resumeLast, &QToolButton::clicked, this, [this]() { on_ResumeLastClicked(); });
    QMetaObject::connectSlotsByName(this);

    for (QToolButton *b : {m_addEA, m_addPA, m_addLA, m_openFile, m_resumeLast})
        b->setStyleSheet(QLatin1String(kButtonSheet));
    m_addLALive->setStyleSheet(QLatin1String(kLiveSheet));
    m_addEA->hide();
}

wynStartMenu::~wynStartMenu() = default;

void wynStartMenu::retranslate()
{
    setWindowTitle(tr("Form"));
    m_addEA->setText(tr("Protocol Dararidad"));
    m_addPA->setText(tr("Protocol Analyzer"));
    m_addLA->setText(tr("Logic Analyzer"));
    m_openFile->setText(tr("Open File..."));
    m_resumeLast->setText(tr("Load Last Setting"));
    m_recentLabel->setText(tr("Recent Files"));
}

void wynStartMenu::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void wynStartMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(201, 229, 229));
}

void wynStartMenu::setRecentFiles(const QStringList &files)
{
    m_recentFiles = files;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (i < files.size()) {
            const int kind = kindProbe() ? kindProbe()(files.at(i)) : 0;
            m_entries.at(i)->setFile(files.at(i), kind);
        }
        m_entries.at(i)->setVisible(i < files.size());
    }
    adjustButtonSizes();
}

void wynStartMenu::setLiveButtonVisible(bool visible)
{
    m_addLALive->setVisible(visible);
}

void wynStartMenu::adjustButtonSizes()
{
    int available = g_availableHeightForTests;
    if (available <= 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        available = screen ? screen->availableGeometry().height() : 0;
    }
    if (!m_compact && available > 0 && available < sizeHint().height())
        m_compact = true;
    const double scale = m_compact ? 1.5 : 1.0;
    auto sz = [scale](int v) { return int(v / scale); };
    for (QToolButton *b : {m_addEA, m_addLA, m_addPA})
        b->setFixedHeight(sz(60));
    m_openFile->setFixedHeight(sz(40));
    m_resumeLast->setFixedHeight(sz(40));
    m_main->setContentsMargins(sz(40), sz(30), sz(40), sz(30));
    m_gap->setFixedHeight(sz(15));
    m_main->setSpacing(sz(20));
    m_mainButtons->setSpacing(sz(20));
}

void wynStartMenu::emitGuarded(void (wynStartMenu::*signal)())
{
    if (m_busy)
        return;
    m_busy = true;
    emit(this->*signal)();
    m_busy = false;
}

void wynStartMenu::on_AddEaClicked(bool) { emitGuarded(&wynStartMenu::sig_AddEA); }
void wynStartMenu::on_AddLaClicked(bool) { emitGuarded(&wynStartMenu::sig_AddLA); }
void wynStartMenu::on_AddPaClicked(bool) { emitGuarded(&wynStartMenu::sig_AddPA); }
void wynStartMenu::on_bnAddLA_Live_clicked() { emitGuarded(&wynStartMenu::sig_AddLA_Live); }
void wynStartMenu::on_OpenFileClicked(bool) { emit sig_SelectFile(); }
void wynStartMenu::on_ResumeLastClicked() { emit sig_ResumeLast(); }

void wynStartMenu::on_FileClicked(const QString &strFileName)
{
    if (QFileInfo::exists(strFileName)) {
        emit sig_OpenFile(strFileName);
        return;
    }
    const QString title = tr("File Not Exist");
    const QString text = tr("Do you wish to remove this index from recent file list?");
    int answer = 1;
    if (!KvBoxResponder::answer(title, text, {tr("Yes"), tr("No")}, 1, answer)) {
        QMessageBox box(QMessageBox::Warning, title, text);
        box.setFont(arial(9));
        auto *yes = new QPushButton(QIcon(QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")), tr("Yes"));
        auto *no = new QPushButton(QIcon(QStringLiteral(":/icon/res/RYX_BTN_DEFAULT.png")), tr("No"));
        yes->setFont(arial(9));
        no->setFont(arial(9));
        box.addButton(yes, QMessageBox::AcceptRole);
        box.addButton(no, QMessageBox::RejectRole);
        box.exec();
        answer = box.clickedButton() == yes ? 0 : 1;
    }
    if (answer != 0)
        return;
    auto *from = qobject_cast<RecentFileWidget *>(sender());
    QStringList copy = m_recentFiles;
    const int n = qMin(20, copy.size());
    for (int i = 0; i < n; ++i) {
        if (m_entries.at(i) == from) {
            copy.removeAt(i);
            break;
        }
    }
    emit sig_UpdateRecentList(copy);
}
