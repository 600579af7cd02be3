/*
 * Paints a ring of bars in which the brightest one steps round on a timer and the bars behind it
 * fade out. start() and stop() show or hide the widget along with the timer; rotate() advances
 * m_counter and asks for a repaint, and paintEvent() takes its colours from barColor(). Geometry
 * setters go through updateSize(), speed and count setters through updateTimer().
 */
#include "widgets/QtWaitingSpinner.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

QtWaitingSpinner::QtWaitingSpinner(QWidget *parent)
    : QWidget(parent)
{
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &QtWaitingSpinner::rotate);
    updateSize();
    updateTimer();
    hide();
}

void QtWaitingSpinner::setRoundness(double roundness)
{
    m_roundness = std::max(0.0, std::min(100.0, roundness));
}

void QtWaitingSpinner::setLineCount(int count)
{
    m_lineCount = std::max(1, count);
    m_counter = 0;
    updateTimer();
}

void QtWaitingSpinner::setTurnsPerSecond(int turns)
{
    m_turnsPerSecond = std::max(1, turns);
    updateTimer();
}

void QtWaitingSpinner::setLineLength(int length)
{
    m_lineLength = length;
    updateSize();
}

void QtWaitingSpinner::setLineWidth(int width)
{
    m_lineWidth = width;
    updateSize();
}

void QtWaitingSpinner::setInnerRadius(int radius)
{
    m_innerRadius = radius;
    updateSize();
}

bool QtWaitingSpinner::isSpinning() const
{
    return m_timer->isActive();
}

int QtWaitingSpinner::interval() const
{
    return m_timer->interval();
}

void QtWaitingSpinner::start()
{
    show();
    // Calling start() again while spinning leaves the counter alone, so the motion does not jump.
    if (!m_timer->isActive()) {
        m_timer->start();
        m_counter = 0;
    }
}

void QtWaitingSpinner::stop()
{
    hide();
    if (m_timer->isActive()) {
        m_timer->stop();
        m_counter = 0;
    }
}

void QtWaitingSpinner::rotate()
{
    ++m_counter;
    if (m_counter >= m_lineCount)
        m_counter = 0;
    update();
}

void QtWaitingSpinner::updateSize()
{
    const int side = 2 * (m_innerRadius + m_lineLength);
    setFixedSize(side, side);
}

void QtWaitingSpinner::updateTimer()
{
    // One turn takes m_lineCount steps: 12 bars at 1 turn per second give 83 ms. The setters keep
    // both factors at 1 or more, which rules out a division by zero.
    m_timer->setInterval(1000 / (m_lineCount * m_turnsPerSecond));
}

QColor QtWaitingSpinner::barColor(int distance, int lineCount, double trailFadePercent, double minOpacityPercent,
                                  const QColor &color)
{
    if (distance == 0)
        return color;
    const double minAlpha = minOpacityPercent / 100.0;
    const int threshold = int(std::ceil((lineCount - 1) * trailFadePercent / 100.0));
    QColor c = color;
    if (distance > threshold) {
        c.setAlphaF(minAlpha);
        return c;
    }
    // Fades linearly with distance. An opaque colour with 12 bars, a trail of 80 and a minimum of
    // 0 has threshold 9, so distance 3 gives 1 - 1 / 10 * 3 = 0.7.
    const double a = color.alphaF();
    const double alpha = a - (a - minAlpha) / (threshold + 1) * distance;
    c.setAlphaF(std::max(0.0, std::min(1.0, alpha)));
    return c;
}

void QtWaitingSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::transparent);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_counter >= m_lineCount)
        m_counter = 0;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_lineCount; ++i) {
        painter.save();
        painter.translate(m_innerRadius + m_lineLength, m_innerRadius + m_lineLength);
        painter.rotate(i * 360.0 / m_lineCount);
        painter.translate(m_innerRadius, 0);
        // Counts how many steps ago bar i was the brightest, wrapping round: with 12 bars and
        // counter 2, bar 5 gives 2 - 5 + 12 = 9.
        int distance = m_counter - i;
        if (distance < 0)
            distance += m_lineCount;
        painter.setBrush(barColor(distance, m_lineCount, m_trailFadePercent, m_minTrailOpacity, m_color));
        painter.drawRoundedRect(QRect(0, -(m_lineWidth / 2), m_lineLength, m_lineWidth), m_roundness, m_roundness,
                                Qt::RelativeSize);
        painter.restore();
    }
}
