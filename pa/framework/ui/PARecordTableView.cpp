#include "pa/framework/ui/PARecordTableView.h"

#include "pa/framework/PARecordWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>

namespace {

// A row is one line high: a cell text of several lines (a DALI answer's
// "level = 118" and "(0x76h)", a long byte run) shows its lines side by
// side, where the view showed the first line cut ("level = 118...") and
// hid the rest. The model's text (exports, details) keeps its lines.
class OneLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->text.contains(QLatin1Char('\n')) || option->text.contains(QChar::LineSeparator)) {
            QString &t = option->text;
            t.replace(QChar::LineSeparator, QLatin1Char('\n'));
            t = t.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QStringLiteral("  "));
        }
    }
};

} // namespace

PARecordTableView::PARecordTableView(QWidget *parent) : QTableView(parent)
{
    // The view scrolls inside the window only; the row bar spans every row.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setItemDelegate(new OneLineDelegate(this));
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setObjectName(QStringLiteral("recordScrollBar"));
    m_bar->setRange(0, 0);
    connect(m_bar, &QScrollBar::valueChanged, this, &PARecordTableView::onBarValue);
    connect(m_bar, &QScrollBar::actionTriggered, this, &PARecordTableView::onBarAction);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PARecordTableView::onInnerScrolled);
}

void PARecordTableView::setRecordWindow(PARecordWindow *window)
{
    for (const QMetaObject::Connection &c : m_windowConnections)
        disconnect(c);
    m_windowConnections.clear();
    m_window = window;
    m_top = 0;
    setModel(window);
    if (window) {
        auto &c = m_windowConnections;
        c << connect(window, &PARecordWindow::totalChanged, this, [this] {
                 // Fewer rows may leave the top row past the last page.
                 if (m_top > maxTopRow())
                     setTopRow(m_top);
                 else
                     syncBar();
             });
        c << connect(window, &PARecordWindow::windowMoved, this, [this] {
                 if (m_syncing)
                     return;
                 // The source moved the window (a reset or another layout): the
                 // top row is the view's again.
                 setTopRow(m_window->FirstRow() + verticalScrollBar()->value());
             });
        c << connect(window, &PARecordWindow::currentRecordShown, this, &PARecordTableView::onCurrentRecordShown);
    }
    syncBar();
}

int PARecordTableView::pageRows() const
{
    const int height = verticalHeader()->defaultSectionSize();
    return qMax(1, viewport()->height() / qMax(1, height));
}

qint64 PARecordTableView::totalRows() const { return m_window ? m_window->TotalRows() : 0; }

qint64 PARecordTableView::maxTopRow() const { return qMax<qint64>(0, totalRows() - pageRows()); }

void PARecordTableView::setTopRow(qint64 top)
{
    if (!m_window)
        return;
    top = qBound<qint64>(0, top, maxTopRow());
    const bool changed = top != m_top;
    m_top = top;
    m_pageRowsShown = pageRows();
    m_syncing = true;
    const int offset = verticalHeader()->offset();
    m_window->Cover(top, pageRows());
    verticalScrollBar()->setValue(int(top - m_window->FirstRow()));
    m_syncing = false;
    if (changed || verticalHeader()->offset() != offset)
        repaintRows();
    syncBar();
    restoreCurrent();
    if (changed)
        emit topRowChanged(m_top);
}

void PARecordTableView::scrollToRow(qint64 displayRow, bool centre)
{
    const int page = pageRows();
    if (centre)
        setTopRow(displayRow - page / 2);
    else if (displayRow < m_top)
        setTopRow(displayRow);
    else if (displayRow >= m_top + page)
        setTopRow(displayRow - page + 1);
}

bool PARecordTableView::setCurrentRow(qint64 displayRow)
{
    if (!m_window || displayRow < 0 || displayRow >= totalRows())
        return false;
    m_window->SetCurrentRecord(m_window->RecordOf(displayRow));
    scrollToRow(displayRow, true);
    restoreCurrent();
    return true;
}

qint64 PARecordTableView::currentRow() const
{
    if (!m_window)
        return -1;
    const qint64 row = m_window->DisplayRowOf(currentIndex());
    return row >= 0 ? row : m_window->CurrentDisplayRow();
}

qint64 PARecordTableView::displayRowOf(const QModelIndex &index) const
{
    return m_window ? m_window->DisplayRowOf(index) : (index.isValid() ? index.row() : -1);
}

void PARecordTableView::restoreCurrent()
{
    if (!m_window || !selectionModel())
        return;
    const int row = m_window->WindowRowOf(m_window->CurrentDisplayRow());
    if (row < 0 || currentIndex().row() == row)
        return;
    const int column = qMax(0, currentIndex().column());
    selectionModel()->setCurrentIndex(m_window->index(row, column),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void PARecordTableView::onCurrentRecordShown(qint64 displayRow)
{
    scrollToRow(displayRow, true);
    restoreCurrent();
}

void PARecordTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // An index that left the window does not end the choice; a new one makes it.
    if (!m_window || !current.isValid())
        return;
    const qint64 row = m_window->DisplayRowOf(current);
    const qint64 record = m_window->RecordOf(row);
    const bool changed = record != m_window->CurrentRecord();
    m_window->SetCurrentRecord(record);
    if (changed)
        emit currentRowChanged(row);
}

// ---- scrolling -----------------------------------------------------------------------------------------

void PARecordTableView::onInnerScrolled(int value)
{
    if (m_syncing || !m_window)
        return;
    // The view scrolled itself (keys, a scrollTo, dragging a selection).
    const qint64 top = m_window->FirstRow() + value;
    const bool changed = top != m_top;
    m_top = top;
    syncBar();
    if (changed)
        emit topRowChanged(m_top);
    // The window moves after the event that scrolled, never inside it; the
    // margin keeps the rows a key can reach inside the window meanwhile.
    if (!m_moveQueued && m_window->NeedsMove(m_top, pageRows())) {
        m_moveQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_moveQueued = false;
            setTopRow(m_top);
        });
    }
}

void PARecordTableView::syncBar()
{
    const qint64 maxTop = maxTopRow();
    const bool was = m_syncing;
    m_syncing = true;
    m_bar->setRange(0, PARecordWindow::BarMaximum(maxTop));
    m_bar->setPageStep(qMax(1, pageRows()));
    m_bar->setSingleStep(1);
    m_bar->setValue(PARecordWindow::BarValueOf(m_top, maxTop));
    m_syncing = was;
}

void PARecordTableView::onBarValue(int value)
{
    if (m_syncing)
        return;
    setTopRow(PARecordWindow::TopOfBarValue(value, maxTopRow()));
}

void PARecordTableView::onBarAction(int action)
{
    // Steps move by rows, also where one bar value stands for many rows.
    qint64 target;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: target = m_top + 1; break;
    case QAbstractSlider::SliderSingleStepSub: target = m_top - 1; break;
    case QAbstractSlider::SliderPageStepAdd: target = m_top + pageRows(); break;
    case QAbstractSlider::SliderPageStepSub: target = m_top - pageRows(); break;
    default: return;
    }
    setTopRow(target);
    // The slider then takes the position the top row maps to.
    m_bar->setSliderPosition(m_bar->value());
}

void PARecordTableView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    if (qAbs(delta.x()) > qAbs(delta.y()) || !m_window) {
        QTableView::wheelEvent(event);
        return;
    }
    // Whole notches scroll the system's lines per notch; finer wheels add up.
    m_wheelRest += delta.y();
    const int notches = m_wheelRest / 120;
    m_wheelRest -= notches * 120;
    if (notches != 0)
        setTopRow(m_top - qint64(notches) * QApplication::wheelScrollLines());
    event->accept();
}

void PARecordTableView::keyPressEvent(QKeyEvent *event)
{
    if (!m_window || totalRows() == 0) {
        QTableView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Home:
        setCurrentRow(0);
        scrollToFirstRow();
        event->accept();
        return;
    case Qt::Key_End:
        setCurrentRow(totalRows() - 1);
        scrollToLastRow();
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // Without a current row in the window (it is far away or none), the
        // move starts from the current record, brought into sight first.
        const qint64 current = currentRow();
        if (current >= 0 && m_window->WindowRowOf(current) < 0)
            setCurrentRow(current);
        else if (current >= 0)
            scrollToRow(current);
        break;
    }
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

// ---- geometry ------------------------------------------------------------------------------------------

void PARecordTableView::updateGeometries()
{
    if (m_inGeometry)
        return;
    m_inGeometry = true;
    const int offset = verticalHeader()->offset();
    QTableView::updateGeometries();
    if (verticalHeader()->offset() != offset)
        repaintRows();
    // Room for the row bar right of the viewport (the base sets no right margin).
    const QMargins m = viewportMargins();
    const int width = m_bar->sizeHint().width();
    if (m.right() != width) {
        setViewportMargins(m.left(), m.top(), width, m.bottom());
        const QRect vg = viewport()->geometry();
        if (!horizontalHeader()->isHidden())
            horizontalHeader()->setGeometry(vg.left(), vg.top() - m.top(), vg.width(), m.top());
    }
    placeBar();
    syncBar();
    m_inGeometry = false;
}

void PARecordTableView::resizeEvent(QResizeEvent *event)
{
    // A current row that was in sight stays in sight: a view made smaller
    // (a page whose layout settles after its rows and their chosen record
    // came back) keeps showing it.
    const qint64 current = m_window ? currentRow() : -1;
    const bool inSight = current >= 0 && current >= m_top && current < m_top + m_pageRowsShown;
    QTableView::resizeEvent(event);
    placeBar();
    if (!m_window)
        return;
    setTopRow(m_top);
    if (inSight)
        scrollToRow(current);
}

void PARecordTableView::repaintRows()
{
    // Rows that arrive while the view follows them scroll it by a row or
    // two at a time, before its geometry has caught up with the new rows:
    // the pixels moved by such a scroll could show rows (and their numbers)
    // from before the change until the next repaint. The view and its row
    // header are painted anew instead.
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void PARecordTableView::placeBar()
{
    const QRect vg = viewport()->geometry();
    const int width = m_bar->sizeHint().width();
    m_bar->setGeometry(vg.right() + 1, vg.top(), width, vg.height());
}
