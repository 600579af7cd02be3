#include "pa/window/ui/PANavigatorTree.h"

#include <QHeaderView>

PANavigatorTree::PANavigatorTree(QWidget *parent) : QTreeWidget(parent) {}

void PANavigatorTree::reserveRightStrip(int width)
{
    m_strip = qMax(0, width);
    updateGeometries();
}

void PANavigatorTree::updateGeometries()
{
    // The tree view lays its header out over a top margin of the viewport
    // and sets the other margins to 0: the strip is set again after it, and
    // the header follows the narrower rows.
    QTreeWidget::updateGeometries();
    const QMargins margins = viewportMargins();
    if (margins.right() != m_strip)
        setViewportMargins(margins.left(), margins.top(), m_strip, margins.bottom());
    if (!header()->isHidden()) {
        const QRect rows = viewport()->geometry();
        header()->setGeometry(rows.left(), rows.top() - margins.top(), rows.width(), margins.top());
    }
    emit rowsLaidOut();
}
