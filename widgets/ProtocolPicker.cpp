/*
 * Fills a list with protocol names, narrows it by typed text and reports the chosen name by
 * signal, while fitting itself and its menu to the screen. relayout() sets the geometry for the
 * current mode and calls setFilter(), which rebuilds the rows. Keys typed in the search field pass
 * through eventFilter(), which moves or activates the current row. The saved mode and the recent
 * list are shared through globals(), where a generation counter tells showEvent() whether its rows
 * are out of date. Menu resizing is postponed with zero timers to onAdjustMenuPos().
 */
#include "widgets/ProtocolPicker.h"

#include "core/settings/RecentFiles.h"
#include "pa/framework/PAServices.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>

namespace {

const char kExpandKey[] = "ProtocolPickerExpand";
const char kRecentGroup[] = "ProtocolDecode";
constexpr int kMaxRecentRows = 10;
constexpr int kScreenReserve = 144;

// Program-wide picker state (GUI thread only).
struct PickerGlobals {
    int expanded = -1;            // -1: not read yet
    bool recentLoaded = false;
    QStringList recent;           // newest first
    // Raised by addRecentProtocol(); a picker whose m_lastGeneration differs refills its list when
    // next shown.
    int generation = 0;
};

PickerGlobals &globals()
{
    static PickerGlobals g;
    return g;
}

bool expandedSetting()
{
    PickerGlobals &g = globals();
    // The stored value is read once, on first need; later calls use the cached 0 or 1, which
    // onToggleMode() keeps current.
    if (g.expanded < 0)
        g.expanded = readRecentFileInt(QString::fromLatin1(kExpandKey), 0) != 0 ? 1 : 0;
    return g.expanded == 1;
}

// Returns a reference to the shared list, so addRecentProtocol() edits it in place. The flag is
// set before loading, so the load is attempted once, whatever it yields.
QStringList &recentList()
{
    PickerGlobals &g = globals();
    if (!g.recentLoaded) {
        g.recentLoaded = true;
        loadRecentFileList2(QString::fromLatin1(kRecentGroup), g.recent);
    }
    return g.recent;
}

const QFont &headerFont()
{
    static const QFont font = [] {
        QFont f(QStringLiteral("Arial"), 9);
        f.setWeight(63);
        return f;
    }();
    return font;
}

// A transparent strip 12 pixels wide that indents protocol names; being 1 pixel high, it does not
// add to the row height.
const QIcon &rowIcon()
{
    static const QIcon icon = [] {
        QPixmap pm(12, 1);
        pm.fill(Qt::transparent);
        return QIcon(pm);
    }();
    return icon;
}

ProtocolMenuStyle *menuStyle()
{
    static ProtocolMenuStyle *style = new ProtocolMenuStyle;   // lives as long as the program
    return style;
}

QString nameOf(const QListWidgetItem *item)
{
    return item ? item->data(ProtocolPickerWidget::NameRole).toString() : QString();
}

} // namespace

// ---------------------------------------------------------------------------

ProtocolMenuStyle::ProtocolMenuStyle()
    : QProxyStyle()
{
}

int ProtocolMenuStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                 QStyleHintReturn *returnData) const
{
    if (hint == QStyle::SH_Menu_SubMenuPopupDelay)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// ---------------------------------------------------------------------------

void addRecentProtocol(const QString &name)
{
    if (name.isEmpty())
        return;
    QStringList &recent = recentList();
    // The old entry goes before the name is put in front, so adding it again does not duplicate
    // it. With I2C, SPI stored, adding "spi" gives spi, I2C: case is ignored and the new spelling
    // wins. The length is not limited here; recentProtocols() cuts what it returns.
    for (int i = 0; i < recent.size(); ++i) {
        if (recent.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            recent.removeAt(i);
            break;
        }
    }
    recent.prepend(name);
    ++globals().generation;
    saveRecentFileList(QString::fromLatin1(kRecentGroup), recent);
}

QStringList recentProtocolList()
{
    return recentList();
}

// ---------------------------------------------------------------------------

ProtocolPickerWidget *ProtocolPickerWidget::attachToMenu(QMenu *menu, const QStringList &protocols)
{
    if (!menu)
        return nullptr;
    auto *picker = new ProtocolPickerWidget(protocols, menu);
    auto *action = new QWidgetAction(menu);
    // The widget must be set before addAction(), because the menu asks the action for its widget
    // when the action is added and then becomes the picker's parent, which onAdjustMenuPos()
    // relies on.
    action->setDefaultWidget(picker);
    menu->addAction(action);
    picker->m_action = action;
    if (auto *outer = qobject_cast<QMenu *>(menu->parentWidget()))
        outer->setStyle(menuStyle());
    return picker;
}

ProtocolPickerWidget::ProtocolPickerWidget(const QStringList &protocols, QWidget *parent)
    : QWidget(parent), m_protocols(protocols), m_expanded(expandedSetting())
{
    const QFont font9(QStringLiteral("Arial"), 9);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search protocol"));
    m_search->setClearButtonEnabled(true);
    m_search->setFont(font9);

    m_list = new QListWidget(this);
    m_list->setFont(font9);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->setIconSize(QSize(12, 1));

    m_modeButton = new QToolButton(this);
    m_modeButton->setFont(font9);
    m_modeButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_modeButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_modeButton->setFocusPolicy(Qt::NoFocus);
    m_modeButton->setCursor(Qt::PointingHandCursor);

    layout->addWidget(m_search);
    layout->addWidget(m_list);
    layout->addWidget(m_modeButton);

    int marks = 0;
    for (const QString &name : m_protocols)
        marks |= MipiTrademarkFlags(name);
    if (marks) {
        m_notice = new QLabel(MipiTrademarkNotice(marks), this);
        m_notice->setWordWrap(true);
        QFont nf = m_notice->font();
        nf.setPixelSize(10);
        m_notice->setFont(nf);
        m_notice->setStyleSheet(QStringLiteral("QLabel { color: gray; }"));
        layout->addWidget(m_notice);
        m_noticeReserve = 80;
    }

    // Height of one row, measured once.
    m_list->addItem(QStringLiteral("Xg"));
    m_rowHeight = m_list->sizeHintForRow(0);
    delete m_list->takeItem(0);
    // relayout() divides by the row height, so it must be at least 1.
    if (m_rowHeight < 1)
        m_rowHeight = m_list->fontMetrics().height() + 4;

    connect(m_search, &QLineEdit::textChanged, this, &ProtocolPickerWidget::onFilterChanged);
    connect(m_list, &QListWidget::itemClicked, this, &ProtocolPickerWidget::onItemClicked);
    connect(m_modeButton, &QToolButton::clicked, this, &ProtocolPickerWidget::onToggleMode);
    m_search->installEventFilter(this);

    relayout();
}

ProtocolPickerWidget::~ProtocolPickerWidget() = default;

QRect ProtocolPickerWidget::availableArea() const
{
    QScreen *screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// ---- rows -------------------------------------------------------------------

void ProtocolPickerWidget::addProtocolRow(const QString &name)
{
    auto *item = new QListWidgetItem(rowIcon(), name);
    // This role is what marks a row as a protocol; isProtocolRow() tests for it, and decoration
    // rows leave it unset.
    item->setData(NameRole, name);
    item->setSizeHint(QSize(item->sizeHint().width(), m_rowHeight));
    m_list->addItem(item);
}

QHBoxLayout *ProtocolPickerWidget::addDecorationRow(int left, int right)
{
    auto *item = new QListWidgetItem;
    item->setFlags(Qt::NoItemFlags);
    item->setSizeHint(QSize(0, m_rowHeight));
    m_list->addItem(item);

    auto *row = new QWidget;
    auto *hl = new QHBoxLayout(row);
    hl->setContentsMargins(left, 0, right, 0);
    hl->setSpacing(6);
    // The item must already be in the list here. The list takes ownership of the row widget, so
    // clear() removes both. Callers add labels and lines without a parent; the layout makes them
    // children of the row.
    m_list->setItemWidget(item, row);
    return hl;
}

void ProtocolPickerWidget::addHeaderRow(const QString &text)
{
    QHBoxLayout *hl = addDecorationRow(2, 6);
    auto *label = new QLabel(text);
    label->setFont(headerFont());
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    hl->addWidget(label);
    hl->addWidget(line, 1);
}

void ProtocolPickerWidget::addSeparatorRow(const QString &text)
{
    QHBoxLayout *hl = addDecorationRow(4, 4);
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame { background-color: black; border: none; }"));
    hl->addWidget(line, 1);
    if (!text.isEmpty()) {
        auto *label = new QLabel(text);
        label->setFont(QFont(QStringLiteral("Arial"), 8));
        label->setStyleSheet(QStringLiteral("QLabel { color: rgb(128, 128, 128); }"));
        hl->addWidget(label);
    }
}

bool ProtocolPickerWidget::isProtocolRow(int row) const
{
    const QListWidgetItem *item = m_list->item(row);
    return item && item->data(NameRole).isValid();
}

// ---- filling -----------------------------------------------------------------

QStringList ProtocolPickerWidget::recentProtocols() const
{
    QStringList result;
    for (const QString &name : recentList()) {
        // The cut comes before the sort, so the ten newest usable names are kept and then put in
        // alphabetical order. Names missing from this picker's list do not count towards the ten.
        // The match is case-sensitive, unlike the one in selectProtocol().
        if (result.size() >= kMaxRecentRows)
            break;
        if (m_protocols.contains(name) && !result.contains(name))
            result << name;
    }
    std::sort(result.begin(), result.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return result;
}

QString ProtocolPickerWidget::mostRecentProtocol() const
{
    for (const QString &name : recentList())
        if (m_protocols.contains(name))
            return name;
    return QString();
}

void ProtocolPickerWidget::setFilter(const QString &filter)
{
    const QString text = filter.trimmed();
    m_list->setUpdatesEnabled(false);
    m_list->clear();

    if (!text.isEmpty()) {
        // Names that start with the text come before names that contain it further in; both groups
        // keep their list order. For "sp", the list eSPI, I2C, SPI gives SPI, eSPI.
        QStringList front, rest;
        for (const QString &name : m_protocols) {
            const int at = name.indexOf(text, 0, Qt::CaseInsensitive);
            if (at == 0)
                front << name;
            else if (at > 0)
                rest << name;
        }
        const QStringList matches = front + rest;
        if (matches.isEmpty()) {
            addHeaderRow(tr("No matching protocol"));
        } else {
            addSeparatorRow(tr("%1 of %2").arg(matches.size()).arg(m_protocols.size()));
            for (const QString &name : matches)
                addProtocolRow(name);
            // Row 0 is the count separator, so row 1 is the best match, and Enter picks it at
            // once.
            m_list->setCurrentRow(1);
        }
    } else {
        // The recent names appear a second time in the full list below, so a name can have two
        // rows; selectProtocol() finds the upper one.
        if (!m_expanded) {
            const QStringList recent = recentProtocols();
            for (const QString &name : recent)
                addProtocolRow(name);
            if (!recent.isEmpty())
                addSeparatorRow();
        }
        // Starts as a null character, so the first letter met opens a heading. Names starting with
        // a non-letter get none: 8b10b, CAN, I2C gives 8b10b, heading C, CAN, heading I, I2C. The
        // comparison is with the previous heading, so a list not grouped by letter would repeat
        // headings.
        QChar heading;
        for (const QString &name : m_protocols) {
            if (name.isEmpty())
                continue;
            const QChar first = name.at(0).toUpper();
            if (first.isLetter() && first != heading) {
                heading = first;
                addHeaderRow(QString(first));
            }
            addProtocolRow(name);
        }
    }

    m_list->setUpdatesEnabled(true);
    m_lastFilter = text;
    m_lastGeneration = globals().generation;
    m_lastExpanded = m_expanded;
}

// ---- layout ------------------------------------------------------------------

void ProtocolPickerWidget::relayout()
{
    const QRect area = availableArea();
    const int f = 2 * m_list->frameWidth();
    const int H = area.height();
    const int h = m_rowHeight;
    const int n = m_noticeReserve;
    int listWidth = 0;
    int listHeight = 0;

    if (!m_expanded) {
        m_search->show();
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::TopToBottom);
        m_list->setWrapping(false);
        m_list->setGridSize(QSize());
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setFocusPolicy(Qt::NoFocus);
        m_list->removeEventFilter(this);
        // The list takes what the screen leaves after the reserves, between 3 and 24 rows. With H
        // 400, n 0, f 2 and h 18, 254 / 18 gives 14 rows and a list height of 2 + 14 * 18 = 254.
        const int rows = std::clamp((H - n - f - kScreenReserve) / h, 3, 24);
        listHeight = f + rows * h;
        setFilter(QString());
        m_modeButton->setText(tr("Expand all (%1)").arg(m_protocols.size()));
        listWidth = 290 - 8;
        m_list->setFixedSize(listWidth, listHeight);
        setFixedWidth(290);
    } else {
        m_search->hide();
        // A row count forced by onAdjustMenuPos() takes precedence over the estimate from the
        // screen height.
        m_rowsPerColumn = m_forcedRows > 0 ? m_forcedRows : std::max(10, (H - n - kScreenReserve) / h);
        const QFontMetrics fm(m_list->font());
        int widest = 0;
        for (const QString &name : m_protocols)
            widest = std::max(widest, fm.horizontalAdvance(name));
        const int columnWidth = std::min(240, widest + 28);
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::TopToBottom);
        m_list->setWrapping(true);
        m_list->setResizeMode(QListView::Adjust);
        m_list->setGridSize(QSize(columnWidth, h));
        m_list->setFocusPolicy(Qt::StrongFocus);
        m_list->installEventFilter(this);
        // The rows have to exist before count() is read, since headings take up cells too.
        setFilter(QString());
        const int items = m_list->count();
        // Rounds up: 130 items at 48 rows give (130 + 47) / 48 = 3 columns.
        const int columns = std::max(1, (items + m_rowsPerColumn - 1) / m_rowsPerColumn);
        listWidth = f + columns * columnWidth;
        listHeight = f + m_rowsPerColumn * h;
        const int widthLimit = area.width() - 15;
        // Columns that do not fit are reached by scrolling sideways; the added height keeps the
        // scroll bar from covering the bottom row.
        if (listWidth > widthLimit) {
            listWidth = widthLimit;
            m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            listHeight += m_list->horizontalScrollBar()->sizeHint().height();
        } else {
            m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        m_modeButton->setText(tr("Back to search"));
        m_list->setFixedSize(listWidth, listHeight);
        setFixedWidth(listWidth + 8);
    }

    // Adds up the layout by hand: margins of 4 at top and bottom plus 3 between visible widgets.
    // In search mode without a notice, a list of 254, a field of 22 and a button of 20 give 254 +
    // 22 + 11 + 20 + 3 = 310.
    int height = listHeight + (m_expanded ? 8 : m_search->sizeHint().height() + 11) + m_modeButton->sizeHint().height();
    if (m_notice) {
        // The wrapped height depends on width(), so this must follow setFixedWidth() above.
        const int noticeHeight = m_notice->heightForWidth(width() - 8);
        m_notice->setFixedHeight(noticeHeight);
        height += noticeHeight + 6;
    } else {
        height += 3;
    }
    setFixedHeight(height);
}

// ---- selection -----------------------------------------------------------------

void ProtocolPickerWidget::selectFirstProtocolRow()
{
    for (int row = 0; row < m_list->count(); ++row) {
        if (isProtocolRow(row)) {
            m_list->setCurrentRow(row);
            return;
        }
    }
}

bool ProtocolPickerWidget::selectProtocol(const QString &name)
{
    if (!name.isEmpty()) {
        for (int row = 0; row < m_list->count(); ++row) {
            if (isProtocolRow(row) && nameOf(m_list->item(row)).compare(name, Qt::CaseInsensitive) == 0) {
                m_list->setCurrentRow(row);
                m_list->scrollToItem(m_list->item(row));
                return true;
            }
        }
    }
    m_list->setCurrentRow(-1);
    return false;
}

void ProtocolPickerWidget::activateCurrent()
{
    const int row = m_list->currentRow();
    if (isProtocolRow(row)) {
        emit sig_ProtocolSelected(nameOf(m_list->item(row)));
        return;
    }
    const QString recent = mostRecentProtocol();
    if (!recent.isEmpty())
        emit sig_ProtocolSelected(recent);
}

// Here step is -1 or 1. With no current row the walk starts just outside the list, so Down finds
// the first protocol row and Up the last. Decoration rows are passed over, and at either end the
// current row stays as it is, without wrapping.
void ProtocolPickerWidget::moveCurrent(int step)
{
    const int count = m_list->count();
    int row = m_list->currentRow();
    if (row < 0)
        row = step < 0 ? count : -1;
    for (int r = row + step; r >= 0 && r < count; r += step) {
        if (isProtocolRow(r)) {
            m_list->setCurrentRow(r);
            return;
        }
    }
}

// ---- slots ---------------------------------------------------------------------

void ProtocolPickerWidget::onFilterChanged(QString strFilter)
{
    setFilter(strFilter);
}

void ProtocolPickerWidget::onItemClicked(QListWidgetItem *pItem)
{
    if (pItem && pItem->data(NameRole).isValid())
        emit sig_ProtocolSelected(nameOf(pItem));
}

void ProtocolPickerWidget::onToggleMode()
{
    m_expanded = !m_expanded;
    // Kept in memory and in storage, so pickers built later start in this mode.
    globals().expanded = m_expanded ? 1 : 0;
    writeRecentFileInt(QString::fromLatin1(kExpandKey), m_expanded ? 1 : 0);
    // Clears the limits found for the previous expansion, so relayout() works from the screen
    // height again and one new shrink pass is allowed.
    m_forcedRows = 0;
    m_shrinkDone = false;
    relayout();
    if (m_expanded) {
        m_list->setFocus();
        if (!selectProtocol(mostRecentProtocol()))
            selectFirstProtocolRow();
    } else {
        m_search->setFocus();
    }
    QTimer::singleShot(0, this, &ProtocolPickerWidget::onAdjustMenuPos);
}

void ProtocolPickerWidget::adjustMenuSize(QMenu *menu)
{
    if (m_action) {
        // Toggling the visibility notifies the menu that the action changed, so it measures the
        // picker's new fixed size again before adjustSize().
        m_action->setVisible(false);
        m_action->setVisible(true);
    }
    menu->adjustSize();
}

void ProtocolPickerWidget::onAdjustMenuPos()
{
    auto *menu = qobject_cast<QMenu *>(parentWidget());
    if (!menu || !menu->isVisible())
        return;
    adjustMenuSize(menu);

    // A menu shorter than the picker means that part of the picker does not fit. The excess is
    // turned into whole rows, rounded up: picker 1000, menu 950 and row height 18 give (50 + 17) /
    // 18 = 3, so 48 rows become 45. The flag is set first and cleared again in onToggleMode(), so
    // this is tried at most once per expansion.
    if (m_expanded && !m_shrinkDone) {
        m_shrinkDone = true;
        if (m_rowsPerColumn > 10 && menu->height() < height()) {
            const int overflow = (height() - menu->height() + m_rowHeight - 1) / m_rowHeight;
            m_forcedRows = std::max(10, m_rowsPerColumn - overflow);
            relayout();
            adjustMenuSize(menu);
        }
    }

    const QRect area = availableArea();
    // Expanded mode sits near the top, search mode in the middle: with 400 pixels free, the offset
    // is 50 or 200.
    const int free = std::max(0, area.height() - menu->height());
    int top = area.top() + (m_expanded ? free / 8 : free / 2);
    // QRect::bottom() is top + height - 1, hence the + 1. The top and left limits are applied
    // last, so a menu larger than the screen keeps its upper left corner visible.
    if (top + menu->height() > area.bottom() + 1)
        top = area.bottom() + 1 - menu->height();
    top = std::max(top, area.top());
    int left = menu->x();
    if (left + menu->width() > area.right() + 1)
        left = area.right() + 1 - menu->width();
    left = std::max(left, area.left());
    if (QPoint(left, top) != menu->pos())
        menu->move(left, top);
}

// ---- events --------------------------------------------------------------------

bool ProtocolPickerWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == m_search) {
        if (key == Qt::Key_Escape)
            return false;
        if (enter) {
            activateCurrent();
            return true;
        }
        // The current row moves while the focus, and so the typing, stays in the search field.
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            moveCurrent(key == Qt::Key_Up ? -1 : 1);
            return true;
        }
    } else if (watched == m_list && m_expanded && enter) {
        activateCurrent();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ProtocolPickerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    {
        // Blocked so that clear() does not reach onFilterChanged() and refill the list; the test
        // below decides whether that is needed.
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_search->setFocus();
    m_mostRecent = mostRecentProtocol();
    m_search->setPlaceholderText(m_mostRecent.isEmpty() ? tr("Search protocol") : m_mostRecent);
    // A refill is needed when the rows still reflect a search or an older recent list; otherwise
    // reopening the menu reuses them.
    if (!m_lastFilter.isEmpty() || m_lastGeneration != globals().generation || m_lastExpanded != m_expanded
        || m_list->count() == 0)
        setFilter(QString());
    if (m_expanded) {
        m_list->setFocus();
        if (!selectProtocol(m_mostRecent))
            selectFirstProtocolRow();
    } else {
        m_list->scrollToTop();
        selectProtocol(m_mostRecent);
    }
    QTimer::singleShot(0, this, &ProtocolPickerWidget::onAdjustMenuPos);
}
