/*
 * Measures the parent's rectangle once, at construction, puts a running spinner in its middle, and
 * repaints a dimmed background with the current text whenever that text changes.
 */
#include "widgets/KvBusyWidget.h"

#include "widgets/QtWaitingSpinner.h"

#include <QPainter>

KvBusyWidget::KvBusyWidget(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint)
{
    // The parent is dereferenced here, so it must not be null.
    const QRect r = parent->rect();
    setGeometry(0, 0, r.width(), r.height());
    const QPoint centre((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    m_spinner = new QtWaitingSpinner(this);
    m_spinner->setRoundness(70);
    m_spinner->setTrailMinOpacity(15);
    m_spinner->setTrailFadePercent(70);
    m_spinner->setLineCount(12);
    m_spinner->setLineLength(10);
    m_spinner->setLineWidth(5);
    m_spinner->setInnerRadius(10);
    m_spinner->setTurnsPerSecond(1);
    m_spinner->setColor(QColor(0, 162, 232, 255));
    // Centring reads the spinner's current width and height, so the move follows the setters.
    m_spinner->move(centre.x() - m_spinner->width() / 2, centre.y() - m_spinner->height() / 2);
    m_spinner->start();
}

KvBusyWidget::~KvBusyWidget()
{
    // Deleting the child here also takes it off this widget's child list, so QWidget's destructor
    // does not delete it again.
    delete m_spinner;
}

void KvBusyWidget::setText(const QString &text)
{
    m_text = text;
    update();
}

void KvBusyWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor dim = palette().color(QPalette::Current, QPalette::Dark);
    // Alpha 150 of 255 lets about 41% of the covered content show through.
    dim.setAlpha(150);
    painter.fillRect(rect(), dim);
    if (!m_text.isEmpty()) {
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::Current, QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignBottom, m_text);
    }
}
