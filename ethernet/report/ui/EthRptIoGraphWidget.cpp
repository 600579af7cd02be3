#include "ethernet/report/ui/EthRptIoGraphWidget.h"

#include "ethernet/report/EthIoGraphData.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

EthRptIoGraphWidget::EthRptIoGraphWidget(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(200);
    setToolTip(QStringLiteral("Click an interval to show its first packet"));
}

void EthRptIoGraphWidget::setData(const QVector<double> &values, const QVector<int> &issues, double intervalSeconds,
                                  const QString &axisLabel)
{
    m_values = values;
    m_issues = issues;
    m_interval = intervalSeconds > 0 ? intervalSeconds : 1.0;
    m_axisLabel = axisLabel;
    update();
}

void EthRptIoGraphWidget::clearData()
{
    m_values.clear();
    m_issues.clear();
    update();
}

QRect EthRptIoGraphWidget::plotRect() const
{
    const int w = width() - 90 > 10 ? width() - 90 : 10;
    const int h = height() - 56 > 10 ? height() - 56 : 10;
    return QRect(70, 16, w, h);
}

void EthRptIoGraphWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect plot = plotRect();
    const int left = plot.left();
    const int top = plot.top();
    const int right = left + plot.width() - 1;
    const int bottom = top + plot.height() - 1;
    p.setPen(QColor(160, 160, 160));
    p.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    if (m_values.isEmpty()) {
        p.setPen(Qt::gray);
        p.drawText(QRect(QPoint(left, top), QPoint(right, bottom)), Qt::AlignCenter,
                   QStringLiteral("No data -- click \"Analysis\"."));
        return;
    }
    QFont f = font();
    if (f.pointSize() > 0)
        f.setPointSize(std::max(7, f.pointSize() - 1));
    p.setFont(f);
    p.setRenderHint(QPainter::Antialiasing, false);

    const int n = m_values.size();
    double max = *std::max_element(m_values.constBegin(), m_values.constEnd());
    if (!(max > 0))
        max = 1;
    const double yStep = niceAxisStep(max, 5);
    const double yTop = std::ceil(max / yStep) * yStep;
    const double total = n * m_interval;
    const double xStep = niceAxisStep(total, 8);
    const int plotHeight = bottom - top + 1;
    const int plotWidth = right - left + 1;

    for (double v = 0; v <= yTop + yStep / 2; v += yStep) {
        const int y = bottom - int(plotHeight * v / yTop);
        p.setPen(QColor(230, 230, 230));
        p.drawLine(left + 1, y, right - 1, y);
        p.setPen(Qt::black);
        p.drawText(QRect(QPoint(0, y - 8), QPoint(left - 7, y + 7)), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v, 'g', 6));
    }
    for (double t = 0; t <= total + xStep / 2; t += xStep) {
        const int x = left + int(plotWidth * t / total);
        p.setPen(QColor(230, 230, 230));
        p.drawLine(x, top + 1, x, bottom - 1);
        p.setPen(Qt::black);
        p.drawText(QRect(QPoint(x - 40, bottom + 4), QPoint(x + 39, bottom + 19)), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(t, 'g', 6));
    }
    p.drawText(QRect(QPoint(left, bottom + 20), QPoint(right, bottom + 35)), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Time (s)"));
    p.save();
    p.translate(12, (top + bottom) / 2);
    p.rotate(-90);
    p.drawText(QRect(QPoint(-100, -10), QPoint(99, 9)), Qt::AlignCenter, m_axisLabel);
    p.restore();

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 40, 40));
    for (int i = 0; i < n && i < m_issues.size(); ++i) {
        if (m_issues.at(i) <= 0)
            continue;
        const int x = left + int(plotWidth * (i + 0.5) / n);
        const QPoint tri[3] = {QPoint(x - 4, top + 1), QPoint(x + 4, top + 1), QPoint(x, top + 8)};
        p.drawPolygon(tri, 3);
    }

    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath line;
    QVector<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QPointF pt(left + plotWidth * (i + 0.5) / n, bottom - plotHeight * m_values.at(i) / yTop);
        points.append(pt);
        if (i == 0)
            line.moveTo(pt);
        else
            line.lineTo(pt);
    }
    QPen pen(QColor(31, 90, 166), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
    if (n <= 200) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(31, 90, 166));
        for (const QPointF &pt : points)
            p.drawEllipse(pt, 2.0, 2.0);
    }
}

void EthRptIoGraphWidget::mousePressEvent(QMouseEvent *event)
{
    if (m_values.isEmpty())
        return;
    const QRect plot = plotRect();
    const int left = plot.left();
    const int right = left + plot.width() - 1;
    const int top = plot.top();
    const int bottom = top + plot.height() - 1;
    const QPoint at = event->pos();
    if (at.x() < left || at.x() > right || at.y() < top || at.y() > bottom)
        return;
    const int n = m_values.size();
    const int i = int(qint64(at.x() - left) * n / (right - left + 1));
    if (i >= 0 && i < n)
        emit sigIntervalClicked(i);
}
