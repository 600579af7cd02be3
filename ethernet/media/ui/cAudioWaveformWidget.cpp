#include "ethernet/media/ui/cAudioWaveformWidget.h"

#include "ethernet/media/MediaTimeText.h"

#include <QFontMetrics>
#include <QLine>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QVector>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBackground(32, 32, 32);
const QColor kGrid(55, 55, 55);
const QColor kAxisLabel(140, 140, 140);
const QColor kCentre(90, 90, 90);
const QColor kTrace(80, 180, 255);
const QColor kShade(0, 0, 0, 120);
const QColor kPlayhead(255, 210, 60);
const QColor kLabelBox(0, 0, 0, 180);
const QColor kEmptyText(160, 160, 160);

const qint64 kTickIntervals[] = {10,    20,    50,     100,    200,    500,    1000,    2000,    5000,    10000,
                                 15000, 30000, 60000,  120000, 300000, 600000, 900000, 1800000, 3600000, 7200000};

inline qint64 truncToInt(double v) { return qint64(v); }

} // namespace

cAudioWaveformWidget::cAudioWaveformWidget(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(140);
    setMouseTracking(false);
    setStyleSheet(QStringLiteral("background: #202020;"));
}

cAudioWaveformWidget::~cAudioWaveformWidget() = default;

void cAudioWaveformWidget::markDirty()
{
    m_fCacheDirty = true;
}

void cAudioWaveformWidget::setChannels(std::vector<std::vector<qint16>> channels, int sampleRate)
{
    m_vecChannels = std::move(channels);
    m_summaries.assign(m_vecChannels.size(), MediaWaveformSummary());
    for (size_t i = 0; i < m_vecChannels.size(); ++i)
        m_summaries[i].build(&m_vecChannels[i]);
    m_iSampleRate = sampleRate;
    m_i64DurationMs = (sampleRate > 0 && !m_vecChannels.empty())
                          ? qint64(m_vecChannels[0].size()) * 1000 / sampleRate
                          : 0;
    m_i64PlayheadMs = 0;
    m_i64ViewStartMs = 0;
    m_dMsPerPixel = (width() >= 1 && m_i64DurationMs > 0) ? double(m_i64DurationMs) / width() : 1.0;
    markDirty();
    update();
}

void cAudioWaveformWidget::clearWaveform()
{
    m_summaries.clear();
    m_vecChannels.clear();
    m_iSampleRate = 0;
    m_i64DurationMs = 0;
    m_dMsPerPixel = 1.0;
    m_i64ViewStartMs = 0;
    m_i64PlayheadMs = 0;
    markDirty();
    update();
}

void cAudioWaveformWidget::zoomToFit()
{
    m_i64ViewStartMs = 0;
    m_dMsPerPixel = (width() >= 1 && m_i64DurationMs > 0) ? double(m_i64DurationMs) / width() : 1.0;
    markDirty();
    update();
}

void cAudioWaveformWidget::zoomIn()
{
    if (m_iSampleRate <= 0)
        return;
    m_dMsPerPixel = std::max(m_dMsPerPixel / 1.5, 1000.0 / m_iSampleRate / 20.0);
    ensurePlayheadVisible();
    markDirty();
    update();
}

void cAudioWaveformWidget::zoomOut()
{
    if (m_iSampleRate <= 0)
        return;
    m_dMsPerPixel = std::min(m_dMsPerPixel * 1.5, fitMsPerPixel());
    limitViewStart();
    markDirty();
    update();
}

double cAudioWaveformWidget::fitMsPerPixel() const
{
    if (width() < 1 || m_i64DurationMs <= 0)
        return 1.0;
    return std::max(double(m_i64DurationMs) / width(), 0.0001);
}

void cAudioWaveformWidget::limitViewStart()
{
    const qint64 upper = m_i64DurationMs - truncToInt(width() * m_dMsPerPixel);
    m_i64ViewStartMs = std::min(m_i64ViewStartMs, upper);
    m_i64ViewStartMs = std::max<qint64>(m_i64ViewStartMs, 0);
}

void cAudioWaveformWidget::ensurePlayheadVisible()
{
    const double span = width() * m_dMsPerPixel;
    if (span <= 0)
        return;
    const double margin = span * 0.1;
    if (double(m_i64ViewStartMs) + margin > double(m_i64PlayheadMs)) {
        const qint64 start = m_i64PlayheadMs - truncToInt(margin);
        m_i64ViewStartMs = start < 1 ? 0 : start;
    } else if (double(m_i64PlayheadMs) > double(m_i64ViewStartMs) + span - margin) {
        m_i64ViewStartMs = m_i64PlayheadMs - truncToInt(span - margin);
    }
    limitViewStart();
}

void cAudioWaveformWidget::centerOnPlayhead(qint64 ms)
{
    m_i64PlayheadMs = std::clamp<qint64>(ms, 0, m_i64DurationMs);
    const qint64 start = m_i64PlayheadMs - truncToInt(width() * m_dMsPerPixel * 0.5);
    if (start != m_i64ViewStartMs) {
        m_i64ViewStartMs = start;
        markDirty();
    }
    update();
}

void cAudioWaveformWidget::setPlayhead(qint64 ms)
{
    m_i64PlayheadMs = std::clamp<qint64>(ms, 0, m_i64DurationMs);
    const qint64 before = m_i64ViewStartMs;
    ensurePlayheadVisible();
    if (m_i64ViewStartMs != before)
        markDirty();
    update();
}

void cAudioWaveformWidget::seekToX(int x)
{
    if (m_iSampleRate <= 0)
        return;
    const qint64 t = std::clamp<qint64>(m_i64ViewStartMs + truncToInt(x * m_dMsPerPixel), 0, m_i64DurationMs);
    m_i64PlayheadMs = t;
    const qint64 before = m_i64ViewStartMs;
    ensurePlayheadVisible();
    if (m_i64ViewStartMs != before)
        markDirty();
    update();
    emit sigSeekRequested(t);
}

void cAudioWaveformWidget::setView(double msPerPixel, qint64 viewStartMs)
{
    if (msPerPixel > 0)
        m_dMsPerPixel = msPerPixel;
    m_i64ViewStartMs = viewStartMs;
    limitViewStart();
    markDirty();
    update();
}

qint64 cAudioWaveformWidget::tickInterval(double spanMs)
{
    for (const qint64 i : kTickIntervals)
        if (spanMs / double(i) <= 12)
            return i;
    return 7200000;
}

void cAudioWaveformWidget::mousePressEvent(QMouseEvent *event)
{
    seekToX(event->pos().x());
}

void cAudioWaveformWidget::mouseMoveEvent(QMouseEvent *event)
{
    seekToX(event->pos().x());
}

void cAudioWaveformWidget::wheelEvent(QWheelEvent *event)
{
    if (m_iSampleRate <= 0 || m_i64DurationMs <= 0) {
        event->ignore();
        return;
    }
    const int x = int(event->position().x());
    const double old = m_dMsPerPixel;
    double next;
    if (event->angleDelta().y() > 0) {
        next = std::max(old / 1.2, 1000.0 / m_iSampleRate / 20.0);
    } else {
        const double fit = width() < 1 ? 1.0 : std::max(double(m_i64DurationMs) / width(), 0.0001);
        next = std::min(old * 1.2, fit);
    }
    m_dMsPerPixel = next;
    m_i64ViewStartMs = truncToInt(x * old) + m_i64ViewStartMs - truncToInt(x * next);
    limitViewStart();
    markDirty();
    update();
    event->accept();
}

void cAudioWaveformWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    limitViewStart();
    markDirty();
}

const QPixmap &cAudioWaveformWidget::renderedCache()
{
    if (m_fCacheDirty)
        rebuildCache();
    return m_pixCache;
}

void cAudioWaveformWidget::rebuildCache()
{
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    m_pixCache = QPixmap(w, h);
    m_pixCache.fill(kBackground);
    QPainter p(&m_pixCache);

    if (m_iSampleRate > 0) {
        const double span = w * m_dMsPerPixel;
        const qint64 interval = tickInterval(span);
        QFont font = p.font();
        font.setPointSize(7);
        p.setFont(font);
        qint64 tick = (m_i64ViewStartMs / interval) * interval;
        if (tick < m_i64ViewStartMs)
            tick += interval;
        for (; double(tick) <= double(m_i64ViewStartMs) + span; tick += interval) {
            if (tick < 0 || tick > m_i64DurationMs)
                continue;
            const qint64 x = m_dMsPerPixel > 0 ? truncToInt(double(tick - m_i64ViewStartMs) / m_dMsPerPixel) : 0;
            if (x < 0 || x > w)
                continue;
            p.setPen(kGrid);
            p.drawLine(int(x), 0, int(x), h);
            p.setPen(kAxisLabel);
            p.drawText(int(x) + 2, 10, formatTickLabel(tick, interval));
        }
    }

    const size_t n = m_vecChannels.size();
    if (n > 0 && m_iSampleRate > 0) {
        const int d = h / int(n);
        for (size_t i = 0; i < n; ++i) {
            const int top = int(i) * d;
            const int laneHeight = i + 1 == n ? h - (int(n) - 1) * d : d;
            drawChannel(p, i, top, laneHeight);
            if (i + 1 < n) {
                p.setPen(QPen(Qt::white, 3));
                p.drawLine(0, top + laneHeight, w, top + laneHeight);
            }
        }
    }
    p.end();
    m_fCacheDirty = false;
}

void cAudioWaveformWidget::drawChannel(QPainter &p, size_t channel, int top, int laneHeight)
{
    const std::vector<qint16> &trace = m_vecChannels[channel];
    const int w = std::max(1, width());
    const int half = laneHeight / 2;
    const int centre = top + half;
    const int a = std::max(1, half - 4);

    p.setPen(QPen(kGrid, 1));
    for (const double f : {0.25, 0.5, 0.75, 1.0}) {
        const int dy = int(a * f);
        p.drawLine(0, centre - dy, w, centre - dy);
        p.drawLine(0, centre + dy, w, centre + dy);
    }
    p.setPen(QPen(kCentre, 1));
    p.drawLine(0, centre, w, centre);
    if (trace.empty())
        return;
    p.setPen(QPen(kTrace, 1));
    const qint64 count = qint64(trace.size());
    const qint64 rate = m_iSampleRate;
    const double samplesPerPixel = double(rate) * m_dMsPerPixel / 1000.0;
    if (samplesPerPixel >= 1.0) {
        QVector<QLine> lines;
        lines.reserve(w);
        const MediaWaveformSummary &summary = m_summaries[channel];
        for (int c = 0; c < w; ++c) {
            const qint64 s0 = rate * (truncToInt(c * m_dMsPerPixel) + m_i64ViewStartMs) / 1000;
            qint64 s1 = rate * (truncToInt((c + 1) * m_dMsPerPixel) + m_i64ViewStartMs) / 1000;
            if (s1 <= s0)
                s1 = s0 + 1;
            if (s0 >= count || s1 <= 0)
                continue;
            qint16 u = 0, v = 0;
            if (!summary.rangeMinMax(std::max<qint64>(s0, 0), std::min(s1, count), u, v))
                continue;
            lines.append(QLine(c, centre - v * a / 32768, c, centre - u * a / 32768));
        }
        p.drawLines(lines);
    } else {
        const qint64 first = std::max<qint64>(0, qint64(std::floor(double(rate) * m_i64ViewStartMs / 1000.0)));
        const qint64 last = std::min<qint64>(
            count - 1, qint64(std::ceil((w * m_dMsPerPixel + double(m_i64ViewStartMs)) * double(rate) / 1000.0)));
        if (first > last)
            return;
        QPolygon line;
        line.reserve(int(last - first + 1));
        for (qint64 i = first; i <= last; ++i) {
            const int x = qRound((1000.0 / double(rate) * double(i) - double(m_i64ViewStartMs)) / m_dMsPerPixel);
            line.append(QPoint(x, centre - trace[size_t(i)] * a / 32768));
        }
        p.drawPolyline(line);
    }
}

void cAudioWaveformWidget::paintEvent(QPaintEvent *)
{
    if (m_fCacheDirty)
        rebuildCache();
    QPainter p(this);
    p.drawPixmap(0, 0, m_pixCache);
    if (m_vecChannels.empty()) {
        p.setPen(kEmptyText);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("(select an audio stream)"));
        return;
    }
    const qint64 x = m_dMsPerPixel > 0 ? truncToInt(double(m_i64PlayheadMs - m_i64ViewStartMs) / m_dMsPerPixel) : 0;
    const qint64 shade = std::min<qint64>(x, width());
    if (shade > 0)
        p.fillRect(QRect(0, 0, int(shade), height()), kShade);
    if (x >= 0 && x < width()) {
        p.setPen(QPen(kPlayhead, 1));
        p.drawLine(int(x), 0, int(x), height());
        QFont font = p.font();
        font.setPointSize(8);
        font.setWeight(75);
        p.setFont(font);
        const QString text = formatPlayheadTime(m_i64PlayheadMs);
        const QFontMetrics fm(font);
        const int tw = fm.horizontalAdvance(text);
        const int th = fm.height();
        int tx = int(x) + 4;
        if (width() < int(x) + tw + 8)
            tx = int(x) - tw - 8;
        if (tx < 1)
            tx = 0;
        p.fillRect(QRect(QPoint(tx - 2, 2), QPoint(tx + tw + 3, th + 3)), kLabelBox);
        p.setPen(kPlayhead);
        p.drawText(tx, fm.ascent() + 3, text);
    }
}
