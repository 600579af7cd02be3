/*
 * Wraps a page's row of controls so that it scrolls sideways when the window is too narrow. wrap()
 * moves the page's layout items into a new row widget, and fitRow() holds that row at least as
 * wide as its layout asks, which is what makes the scroll area overflow. The arrows, the wheel and
 * focus changes all move the hidden horizontal scroll bar. Its value and range signals lead back
 * to placeArrows(), so the arrows follow the position whoever changed it.
 */
#include "page/ribbon/RibbonRowScroller.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

namespace {

constexpr int kArrowWidth = 16;

} // namespace

RibbonRowScroller::RibbonRowScroller(QWidget *page) : QScrollArea(page)
{
    // The name must be set first: the style sheet selector and the arrows' names below are made
    // from it.
    setObjectName(page->objectName() + QStringLiteral("Scroller"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The themes paint scroll areas; the ribbon page's own colour shows through.
    setStyleSheet(QStringLiteral("QScrollArea#%1 { background: transparent; }").arg(objectName()));
    viewport()->setAutoFillBackground(false);
    // The arrows are children of the scroller, not of the row, so they stay in place while the row
    // moves under them. Without focus they do not take the keyboard from the control in use.
    for (QToolButton **arrow : {&m_left, &m_right}) {
        *arrow = new QToolButton(this);
        (*arrow)->setArrowType(arrow == &m_left ? Qt::LeftArrow : Qt::RightArrow);
        (*arrow)->setAutoRaise(true);
        (*arrow)->setFocusPolicy(Qt::NoFocus);
        (*arrow)->setAutoFillBackground(true);
        (*arrow)->hide();
    }
    m_left->setObjectName(objectName() + QStringLiteral("Left"));
    m_right->setObjectName(objectName() + QStringLiteral("Right"));
    // A click moves half the visible width, 400 pixels in a view of 800, so part of the old view
    // stays visible.
    connect(m_left, &QToolButton::clicked, this, [this] { scrollBy(-viewport()->width() / 2); });
    connect(m_right, &QToolButton::clicked, this, [this] { scrollBy(viewport()->width() / 2); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &RibbonRowScroller::placeArrows);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &RibbonRowScroller::placeArrows);
    // A control that takes the focus (the search box by its key) is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // `now` is null when the focus leaves the application, and widget() is null until wrap()
        // has set the row.
        if (now && widget() && widget()->isAncestorOf(now))
            ensureWidgetVisible(now, 0, 0);
    });
}

// Returns null and leaves the page untouched unless its layout is a box layout.
RibbonRowScroller *RibbonRowScroller::wrap(QWidget *page)
{
    auto *layout = qobject_cast<QBoxLayout *>(page->layout());
    if (!layout)
        return nullptr;
    auto *scroller = new RibbonRowScroller(page);
    auto *row = new QWidget;
    row->setObjectName(page->objectName() + QStringLiteral("Row"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(layout->contentsMargins());
    rowLayout->setSpacing(layout->spacing());
    while (layout->count() > 0) {
        // Read before takeAt(), as the stretch belongs to the index and would afterwards be that
        // of the next item.
        const int stretch = layout->stretch(0);
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *w = item->widget()) {
            rowLayout->addWidget(w, stretch, item->alignment());
            // Deletes just the old layout item; the widget lives on in the row, where addWidget()
            // made a new item for it.
            delete item;
        } else if (QLayout *inner = item->layout()) {
            // addLayout() accepts only a layout that has no parent.
            inner->setParent(nullptr);
            rowLayout->addLayout(inner, stretch);
        } else {
            rowLayout->addItem(item);
            // addItem() takes no stretch, so it is set on the item just added.
            rowLayout->setStretch(rowLayout->count() - 1, stretch);
        }
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroller);
    scroller->setWidget(row);
    row->installEventFilter(scroller);
    scroller->fitRow();
    return scroller;
}

bool RibbonRowScroller::overflows() const
{
    // The maximum is the width that does not fit: a row of 1200 in a view of 900 gives 300.
    return horizontalScrollBar()->maximum() > 0;
}

QSize RibbonRowScroller::sizeHint() const
{
    const int frame = 2 * frameWidth();
    const QSize row = widget() ? widget()->sizeHint() : QSize();
    // Without a row the size is (-1, -1), which is raised to zero here.
    return row.expandedTo(QSize(0, 0)) + QSize(frame, frame);
}

void RibbonRowScroller::fitRow()
{
    // The row never lays its buttons out narrower than they ask to be; the
    // scroller takes up what the window cannot give.
    if (QWidget *row = widget())
        if (QLayout *l = row->layout())
            row->setMinimumWidth(l->sizeHint().width());
    placeArrows();
}

bool RibbonRowScroller::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        fitRow();
    // The base class watches the row as well and must still get the event.
    return QScrollArea::eventFilter(watched, event);
}

void RibbonRowScroller::resizeEvent(QResizeEvent *event)
{
    // The base class goes first so that the arrows are placed by the new viewport size.
    QScrollArea::resizeEvent(event);
    placeArrows();
}

void RibbonRowScroller::wheelEvent(QWheelEvent *event)
{
    if (!overflows()) {
        QScrollArea::wheelEvent(event);
        return;
    }
    const QPoint d = event->angleDelta();
    // A usual wheel notch of 120 away from the user gives -60, a move to the left. The horizontal
    // delta counts only when the vertical one is zero.
    scrollBy(-(d.y() != 0 ? d.y() : d.x()) / 2);
    event->accept();
}

void RibbonRowScroller::scrollBy(int dx)
{
    QScrollBar *bar = horizontalScrollBar();
    // The bar limits the value to its range, so a step past either end stops there.
    bar->setValue(bar->value() + dx);
}

void RibbonRowScroller::placeArrows()
{
    const QScrollBar *bar = horizontalScrollBar();
    const QRect area = viewport()->geometry();
    m_left->setGeometry(area.left(), area.top(), kArrowWidth, area.height());
    // QRect::right() is left + width - 1, hence the + 1: a view from 0 with width 300 puts the
    // arrow at 284 to 299.
    m_right->setGeometry(area.right() + 1 - kArrowWidth, area.top(), kArrowWidth, area.height());
    m_left->setVisible(bar->value() > bar->minimum());
    m_right->setVisible(bar->value() < bar->maximum());
    m_left->raise();
    m_right->raise();
}
