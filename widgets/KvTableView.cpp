/*
 * Shows a long source model through a small window model, so the inner table handles only about a
 * screenful of rows. The scroll bar value is the window's first source row: a change of value
 * moves the window, whose layoutChanged signal then brings the bar's range up to date. Indexes
 * from the inner table therefore count window rows, and the code adds the first row to reach the
 * source. Keys and wheel events are caught by an event filter and passed to the scroll bar when
 * the window has to move. The delegate at the end uses the same offset to place cursor markers
 * between the times of neighbouring rows.
 */
#include "widgets/KvTableView.h"

#include "ui_KvTableView.h"

#include "core/settings/EnvSetting.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace {

// An event type from the range Qt leaves to applications; resizeEvent() posts it and event()
// consumes it.
const QEvent::Type kRecalculateEvent = QEvent::Type(QEvent::User + 2);

int decimalDigits(qint64 n)
{
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

} // namespace

// ---------------------------------------------------------------------------
// Window model

KvLimitItemModel::KvLimitItemModel(QAbstractItemModel *source, QObject *parent) : QAbstractTableModel(parent)
{
    setSourceModel(source);
}

int KvLimitItemModel::rowCount(const QModelIndex &parent) const
{
    if (!m_source || parent.isValid())
        return 0;
    // Near the end of the source the window gets shorter: 100 rows, first row 95 and limit 11 give
    // 5. The outer max() covers a source that has shrunk below the first row.
    return std::max(0, std::min(m_source->rowCount() - m_firstRow, m_rowLimit));
}

int KvLimitItemModel::columnCount(const QModelIndex &parent) const
{
    if (!m_source || parent.isValid())
        return 0;
    return m_source->columnCount();
}

// Maps a window row to a source row, holding rows past the end at the last one. The result is -1
// for an empty source, or for window row -1 when the window starts at 0. The source must not be
// null; callers test that first.
int KvLimitItemModel::sourceRow(int windowRow) const
{
    const int r = m_firstRow + windowRow;
    const int n = m_source->rowCount();
    return r < n ? r : n - 1;
}

QVariant KvLimitItemModel::data(const QModelIndex &index, int role) const
{
    return data(index.row(), index.column(), role);
}

QVariant KvLimitItemModel::data(int row, int column, int role) const
{
    if (!m_source)
        return QVariant();
    const int r = sourceRow(row);
    // Reached by a request for the row above the first one, or by an empty source.
    if (r < 0)
        return QVariant();
    return m_source->data(m_source->index(r, column), role);
}

QVariant KvLimitItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_source)
        return QVariant(0);
    // Vertical labels follow the source row, so the numbering moves with the window; columns map
    // one to one.
    if (orientation == Qt::Vertical)
        section = sourceRow(section);
    return m_source->headerData(section, orientation, role);
}

// The source is neither owned nor deleted here and may be null. The old source's connections are
// cut first, so its later signals no longer refresh this model. The two relayed signals pass the
// source's layout changes on to the view.
void KvLimitItemModel::setSourceModel(QAbstractItemModel *source)
{
    emit layoutAboutToBeChanged();
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &QAbstractItemModel::layoutAboutToBeChanged, this, &QAbstractItemModel::layoutAboutToBeChanged);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, &QAbstractItemModel::layoutChanged);
    }
    emit layoutChanged();
}

// Emitting layoutChanged makes the view re-read the rows and also runs updateScrollRange() through
// on_ModelLayoutChanged().
void KvLimitItemModel::setFirstRow(int row)
{
    emit layoutAboutToBeChanged();
    m_firstRow = std::max(0, row);
    emit layoutChanged();
}

void KvLimitItemModel::setRowLimit(int limit)
{
    emit layoutAboutToBeChanged();
    m_rowLimit = std::max(0, limit);
    emit layoutChanged();
}

// ---------------------------------------------------------------------------
// View

KvTableView::KvTableView(QWidget *parent) : QWidget(parent), ui(new Ui::KvTableView)
{
    // Creates the child widgets, so it must precede each use of ui below.
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->sbVScroll->hide();
    const QFont f(QStringLiteral("Courier New"), 9);
    setFont(f);
    ui->tvTableView->setFont(f);
    m_digitWidth = QFontMetrics(f).horizontalAdvance(QLatin1Char('8'));
    // Lets eventFilter() see the table's keys and wheel before the table does.
    ui->tvTableView->installEventFilter(this);
    // The forwarded index belongs to the window model; currentSourceIndex() gives the source cell.
    connect(ui->tvTableView, &QTableView::doubleClicked, this, &KvTableView::doubleClicked);
    connect(ui->tvTableView, &QTableView::doubleClicked, this, &KvTableView::on_DoubleClicked);
    connect(ui->tvTableView->horizontalHeader(), &QHeaderView::sectionResized, this, &KvTableView::on_ColumnWidthChanged);
}

KvTableView::~KvTableView()
{
    delete m_copyAction;
    delete ui;
}

QHeaderView *KvTableView::horizontalHeader() const
{
    return ui->tvTableView->horizontalHeader();
}

QHeaderView *KvTableView::verticalHeader() const
{
    return ui->tvTableView->verticalHeader();
}

QScrollBar *KvTableView::verticalScrollBar() const
{
    return ui->sbVScroll;
}

QTableView *KvTableView::innerTable() const
{
    return ui->tvTableView;
}

void KvTableView::setItemDelegate(QAbstractItemDelegate *delegate)
{
    ui->tvTableView->setItemDelegate(delegate);
}

void KvTableView::setColumnWidth(int column, int width)
{
    // sectionResized arrives during the call below, and the guard keeps this programmed change
    // from being reported as sig_ColumnWidthChanged.
    m_widthGuard = true;
    ui->tvTableView->setColumnWidth(column, width);
    m_widthGuard = false;
}

int KvTableView::rowHeight() const
{
    return QFontMetrics(font()).height() + 2;
}

// Takes one row height off the table's height, then counts whole rows: 300 pixels at 17 per row
// give (300 - 17 + 1) / 17 = 16.
int KvTableView::visibleRows() const
{
    const int H = ui->tvTableView->height();
    int h = ui->tvTableView->rowHeight(0);
    // With no row 0 the table reports a height of 0; the font-based height avoids dividing by
    // zero.
    if (h == 0)
        h = rowHeight();
    const int v = (H - h + 1) / h;
    return v > 0 ? v : 1;
}

// The order matters: rowHeight() reads this widget's font, and visibleRows() reads the height of
// row 0, so both are set before the row limit and scroll range are recalculated.
void KvTableView::setTableFont(const QFont &font)
{
    setFont(font);
    ui->tvTableView->setFont(font);
    m_digitWidth = QFontMetrics(font).horizontalAdvance(QLatin1Char('8'));
    ui->tvTableView->setRowHeight(0, rowHeight());
    on_ReCalculateMaxRow();
    updateScrollRange();
}

// Takes a new source, or null to detach, and turns following of the last row back on. The window
// model and the copy action are created once and reused for later sources.
void KvTableView::setSourceModel(QAbstractItemModel *model)
{
    m_followOff = false;
    if (model) {
        setContextMenuPolicy(Qt::ActionsContextMenu);
        if (!m_copyAction) {
            m_copyAction = new QAction(tr("Copy selected row"), ui->tvTableView);
            connect(m_copyAction, &QAction::triggered, this, &KvTableView::on_CopyActionTriggered);
            addAction(m_copyAction);
        }
    } else {
        setContextMenuPolicy(Qt::NoContextMenu);
    }
    // Set before the window model changes, because the resulting layoutChanged signal runs
    // updateScrollRange(), which reads m_source.
    m_source = model;
    if (m_window) {
        m_window->setSourceModel(model);
    } else {
        m_window = new KvLimitItemModel(model, this);
        connect(m_window, &QAbstractItemModel::layoutChanged, this, &KvTableView::on_ModelLayoutChanged);
    }
    ui->tvTableView->setModel(m_window);
    // visibleRows() measures row 0, so that row gets its height first.
    ui->tvTableView->setRowHeight(0, rowHeight());
    const int v = visibleRows();
    m_window->setRowLimit(v);
    // When the whole source fits, a first row left over from a longer source must not hide the top
    // rows.
    if (model && v >= model->rowCount())
        m_window->setFirstRow(0);
    on_ReCalculateMaxRow();
}

void KvTableView::on_ReCalculateMaxRow()
{
    if (!m_window)
        return;
    // One row beyond the full ones fills the partly visible space at the bottom.
    m_window->setRowLimit(visibleRows() + 1);
    const int h = rowHeight();
    const int rows = m_window->rowCount();
    for (int i = 0; i < rows; ++i)
        ui->tvTableView->setRowHeight(i, h);
}

void KvTableView::updateScrollRange()
{
    if (!m_source || !m_window)
        return;
    const int n = m_source->rowCount();
    const int v = visibleRows();
    QScrollBar *sb = ui->sbVScroll;
    if (n > v + 1 || m_window->firstRow() != 0) {
        // With 100 rows and 10 visible, the maximum is 91: the last position shows rows 91 to 99
        // and leaves a blank line under the last row. A smaller range can clamp the bar's value,
        // which re-enters through on_sbVScroll_valueChanged().
        sb->setRange(0, n == v ? 0 : std::max(0, n - v + 1));
        sb->show();
    } else {
        sb->hide();
    }
    // The width follows the total row count, not the labels on screen, so the header keeps its
    // width while scrolling.
    ui->tvTableView->verticalHeader()->setFixedWidth(decimalDigits(n) * m_digitWidth + 30);
}

void KvTableView::on_ModelLayoutChanged(const QList<QPersistentModelIndex> &, QAbstractItemModel::LayoutChangeHint)
{
    updateScrollRange();
}

QModelIndex KvTableView::currentSourceIndex() const
{
    const QModelIndex cur = ui->tvTableView->currentIndex();
    if (!m_source || !cur.isValid())
        return QModelIndex();
    return m_source->index(cur.row() + ui->sbVScroll->value(), cur.column());
}

// Moves the window and keeps the current cell on its source row. With the window at 10 and window
// row 3 current, source row 13 is remembered; scrolling to 12 makes window row 1 current.
// Scrolling to 20 puts it off screen, so the selection is cleared, but row 13 stays remembered and
// is selected again on the way back.
void KvTableView::on_sbVScroll_valueChanged(int value)
{
    m_followOff = true;
    if (!m_window)
        return;
    const QModelIndex cur = ui->tvTableView->currentIndex();
    if (cur.isValid()) {
        m_rememberedColumn = cur.column();
        // Must be read before setFirstRow(), while the window still has the offset that the
        // current row was counted from.
        m_rememberedRow = cur.row() + m_window->firstRow();
    }
    m_window->setFirstRow(value);
    const int d = m_rememberedRow - value;
    if (m_rememberedRow != -1 && d >= 0 && d < m_window->rowCount()) {
        ui->tvTableView->setCurrentIndex(m_window->index(d, m_rememberedColumn));
    } else {
        ui->tvTableView->clearSelection();
        ui->tvTableView->setCurrentIndex(QModelIndex());
    }
    updateScrollRange();
}

void KvTableView::scrollToBottom()
{
    ui->sbVScroll->setValue(ui->sbVScroll->maximum());
    // Cleared after setValue(), whose valueChanged handler sets the flag.
    m_followOff = false;
}

void KvTableView::selectRow(int iRow)
{
    if (m_source)
        scrollTo(m_source->index(iRow, 0));
    m_followOff = true;
}

void KvTableView::scrollTo(const QModelIndex &index, int hint)
{
    Q_UNUSED(hint);
    scrollTo(index);
}

// Expects an index of the source model. A row already on screen, including the partly visible one,
// becomes current without scrolling; another row is brought to the top as far as the range allows.
void KvTableView::scrollTo(const QModelIndex &index)
{
    m_followOff = true;
    if (!m_window)
        return;
    QScrollBar *sb = ui->sbVScroll;
    const int v = sb->value();
    const int r = index.row();
    if (r >= v && r <= v + visibleRows()) {
        ui->tvTableView->setCurrentIndex(m_window->index(r - v, index.column()));
    } else {
        // With a maximum of 91, row 95 scrolls to 91 and becomes window row 95 - 91 = 4. The bar
        // moves first, because the window index below counts from the new position.
        const int c = std::min(r, sb->maximum());
        sb->setValue(c);
        // QTableView::selectRow does nothing in single-item selection, so the
        // cell is made current directly (which selects it).
        ui->tvTableView->setCurrentIndex(m_window->index(r - c, index.column()));
    }
}

// Scrolls no further than needed, unlike scrollTo() alone. With 10 visible rows and the window at
// 0, row 12 moves the bar to 12 - 10 + 1 = 3, which makes it the last full row.
void KvTableView::ensureRowVisible(const QModelIndex &index)
{
    QScrollBar *sb = ui->sbVScroll;
    const int v = sb->value();
    const int r = index.row();
    const int rows = visibleRows();
    if (r < v)
        sb->setValue(r);
    else if (r > v + rows - 1)
        sb->setValue(r - rows + 1);
    scrollTo(index);
}

void KvTableView::on_CopyActionTriggered()
{
    if (!m_source || !m_window)
        return;
    const QModelIndex cur = ui->tvTableView->currentIndex();
    // Falls back to the remembered row when the current cell has been scrolled away, and then to
    // row 0. Cells are read from the source, so the row need not be on screen.
    int row = cur.isValid() ? cur.row() + m_window->firstRow() : m_rememberedRow;
    if (row == -1)
        row = 0;
    QStringList cells;
    for (int c = 0; c < m_source->columnCount(); ++c)
        cells << m_source->data(m_source->index(row, c), Qt::DisplayRole).toString();
    QApplication::clipboard()->setText(cells.join(QLatin1Char(',')), QClipboard::Clipboard);
}

void KvTableView::on_DoubleClicked(const QModelIndex &)
{
    repaint();
    // Stops following the last row, so that appended rows do not carry the clicked one away.
    m_followOff = true;
}

void KvTableView::on_ColumnWidthChanged(int, int, int)
{
    if (!m_widthGuard)
        emit sig_ColumnWidthChanged();
}

bool KvTableView::event(QEvent *e)
{
    if (e->type() == kRecalculateEvent) {
        on_ReCalculateMaxRow();
        return true;
    }
    return QWidget::event(e);
}

void KvTableView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Posted rather than called, so the row count is recalculated from the event loop once this
    // resize has been handled. The event queue owns and deletes the event.
    QCoreApplication::postEvent(this, new QEvent(kRecalculateEvent));
}

// Returning true keeps the event from the inner table, which knows only the window's rows and
// could not go past them by itself.
bool KvTableView::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != ui->tvTableView)
        return QWidget::eventFilter(watched, e);
    QScrollBar *sb = ui->sbVScroll;
    if (e->type() == QEvent::Wheel) {
        if (sb->isVisible()) {
            QCoreApplication::sendEvent(sb, e);
            return true;
        }
        return false;
    }
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, e);

    auto *key = static_cast<QKeyEvent *>(e);
    const QModelIndex cur = ui->tvTableView->currentIndex();
    switch (key->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
        QCoreApplication::sendEvent(sb, e);
        return true;
    case Qt::Key_Up:
        // At the window's top row the key moves the window while the bar has room; elsewhere the
        // inner table moves the current cell. Key_Down mirrors this at the last full row.
        if (sb->value() > sb->minimum() && m_window && cur.isValid() && cur.row() == 0) {
            QCoreApplication::sendEvent(sb, e);
            return true;
        }
        return false;
    case Qt::Key_Down:
        if (sb->value() < sb->maximum() && cur.isValid() && cur.row() == visibleRows() - 1) {
            QCoreApplication::sendEvent(sb, e);
            return true;
        }
        return false;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (e->type() != QEvent::KeyPress || !m_source)
            return false;
        const QModelIndex src = currentSourceIndex();
        // One row less than a page keeps a row of overlap: with 10 visible rows, Page Down goes
        // from row 20 to row 29. Without a current cell the step counts from the first row shown.
        const int step = visibleRows() - 1;
        const int n = m_source->rowCount();
        int row = (src.isValid() ? src.row() : ui->sbVScroll->value()) + (key->key() == Qt::Key_PageUp ? -step : step);
        row = std::max(0, std::min(row, n - 1));
        ensureRowVisible(m_source->index(row, src.isValid() ? src.column() : 0));
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Cursor markers

namespace {

// One entry per cursor. Each value indexes kMarkerPalette, so it must stay within 0 to 15.
const int kCursorColourIndex[26] = {5, 4, 13, 7, 6, 12, 14, 0, 1, 3, 8, 9, 10, 11, 15, 5, 4, 13, 7, 2, 12, 14, 0, 1, 3, 8};
const QRgb kMarkerPalette[16] = {
    qRgb(255, 255, 255), qRgb(155, 155, 155), qRgb(237, 28, 36),  qRgb(255, 127, 39),
    qRgb(255, 242, 0),   qRgb(24, 234, 2),    qRgb(0, 162, 232),  qRgb(255, 60, 151),
    qRgb(163, 73, 164),  qRgb(255, 174, 201), qRgb(255, 201, 14), qRgb(239, 228, 176),
    qRgb(181, 230, 29),  qRgb(153, 217, 234), qRgb(112, 146, 190), qRgb(200, 191, 231),
};

} // namespace

// The view and the cursor record are kept as plain pointers and not owned; both must stay valid
// while the delegate paints.
KvDrawItemDelegate::KvDrawItemDelegate(KvTableView *view, const KvCursorMarks *cursors, QObject *parent)
    : QItemDelegate(parent), m_view(view), m_cursors(cursors)
{
}

QColor KvDrawItemDelegate::cursorColor(int i)
{
    return QColor(kMarkerPalette[kCursorColourIndex[std::max(0, std::min(i, 25))]]);
}

void KvDrawItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cell is drawn first so that the markers lie on top of it.
    QItemDelegate::paint(painter, option, index);
    if (index.column() != 0 || !m_cursors || !m_cursors->exist || !m_cursors->position)
        return;
    if (!EnvSetting::value(EnvSetting::ShowCursorPositionInReport).toBool())
        return;
    drawMarkers(painter, option.rect, index);
}

// Draws each cursor that falls between this row's time and the next row's, as a letter box and a
// triangle whose tip marks the exact height. Cursors before the first row stick to its top edge,
// and those beyond the last row's span to its bottom edge.
void KvDrawItemDelegate::drawMarkers(QPainter *painter, const QRect &R, const QModelIndex &index) const
{
    bool ok = false;
    const qint64 tSigned = index.data(TimeRole).toLongLong(&ok);
    if (!ok || !m_view || !m_view->windowModel() || !m_view->sourceModel())
        return;
    const KvLimitItemModel *win = m_view->windowModel();
    const quint64 t = quint64(tSigned);
    const int n = m_view->sourceModel()->rowCount();
    const int s = index.row() + m_view->verticalScrollBar()->value();
    const bool first = s == 0;
    const bool last = s == n - 1;
    // The neighbours are read by window row, not by index, because they may lie just outside the
    // window; row -1 reaches the source row above it.
    const quint64 p = first ? t : quint64(win->data(index.row() - 1, 0, TimeRole).toLongLong());
    // The last row has no successor, so the previous interval is repeated: times 80 and 100 give
    // 200 - 80 = 120.
    const quint64 next = last ? 2 * t - p : quint64(win->data(index.row() + 1, 0, TimeRole).toLongLong());

    const int size = std::max(4, std::min(15, EnvSetting::value(EnvSetting::CursorFontSizeInReport).toInt()));
    painter->save(); // font, clipping, pen and brush come back on every path
    QFont f(QStringLiteral("Courier"));
    f.setPointSize(size);
    painter->setFont(f);
    const QFontMetrics fm(f);
    const int a = fm.horizontalAdvance(QLatin1Char('A')) & ~1;
    const int g = fm.height() / 2;
    QRect L(R.right() - a - fm.horizontalAdvance(QLatin1Char('M')), R.top(), 0, fm.height());
    L.setRight(R.right() - a);
    painter->setClipRect(R);
    painter->fillRect(QRect(QPoint(L.left(), R.top()), QPoint(R.right(), R.bottom())), QColor(220, 220, 220));
    const int tip = R.right() + 1;

    // Rows whose time runs backwards get the grey strip but no markers.
    if (p <= t) {
        painter->setPen(Qt::black);
        for (int i = 0; i < 26; ++i) {
            if (!m_cursors->exist[i])
                continue;
            const quint64 c = m_cursors->position[i];
            int y;
            if (c > next && last)
                y = R.bottom();
            else if (c < t && first)
                y = R.top();
            else if (t <= c && c < next)
                y = R.top() + int(double(c - t) / double(next - t) * R.height());
            else
                continue;
            // The letter box is pushed back inside the cell near its edges, while the triangle
            // keeps the true height and is clipped.
            if (y - g < R.top())
                L.moveTop(R.top());
            else if (y + g > R.bottom())
                L.moveBottom(R.bottom());
            else
                L.moveTop(y - g);
            const int colourIndex = kCursorColourIndex[i];
            const QColor colour(kMarkerPalette[colourIndex]);
            painter->fillRect(L, colour);
            const QPoint tri[3] = {QPoint(tip, y), QPoint(tip - a, y - a + 1), QPoint(tip - a, y + a)};
            painter->setBrush(colourIndex == 0 || i == 19 ? colour : colour.darker(130));
            painter->setPen(Qt::NoPen);
            painter->drawPolygon(tri, 3);
            // The triangle was drawn without a pen, so the letter needs one again.
            painter->setPen(Qt::black);
            painter->drawText(L, Qt::AlignLeft | Qt::AlignVCenter, QString(QChar('A' + i)));
        }
    }
    painter->restore();
}
