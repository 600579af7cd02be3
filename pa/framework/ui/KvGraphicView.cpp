#include "pa/framework/ui/KvGraphicView.h"

#include "core/base/Helpers.h"

#include "ui_KvGraphicView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

quint64 clampToTime(Wide v)
{
    if (v < 0)
        return 0;
    if (v > Wide(std::numeric_limits<quint64>::max()))
        return std::numeric_limits<quint64>::max();
    return quint64(v);
}

} // namespace

KvGraphicView::KvGraphicView(QWidget *parent) : QWidget(parent), ui(new Ui::KvGraphicView)
{
    ui->setupUi(this);
    setMouseTracking(true);
    connect(&m_refresh, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    connect(&m_glide, &QTimer::timeout, this, &KvGraphicView::onNewtonTimer);
    connect(ui->pbSetting, &QToolButton::clicked, this, &KvGraphicView::on_bnSettingClicked);
}

KvGraphicView::~KvGraphicView() { delete ui; }

QRect KvGraphicView::PlotRect() const
{
    return QRect(ui->wdGraphic->mapTo(this, QPoint(0, 0)), ui->wdGraphic->size());
}

void KvGraphicView::SetUnits(const QString &valueUnit, const QString &timeUnit)
{
    m_valueUnit = valueUnit;
    m_timeUnit = timeUnit;
    update();
}

void KvGraphicView::StartRefresh(int ms)
{
    m_refresh.stop();
    m_refresh.start(ms);
}

bool KvGraphicView::AttachSeries(KvGraphicSeries *series)
{
    if (!series || m_series.contains(series))
        return false;
    KvGraphicStyle style;
    style.colour = KvGraphicPaletteColour(m_series.size());
    m_series.append(series);
    m_styles.append(style);
    auto *button = new QPushButton(series->Name(), this);
    button->setIcon(KvGraphicLegendIcon(style.colour));
    button->setCheckable(true);
    button->setChecked(false);
    ui->hboxCheckBox->addWidget(button);
    connect(button, &QPushButton::clicked, this, QOverload<>::of(&QWidget::update));
    m_legend.append(button);
    update();
    return true;
}

void KvGraphicView::ShowLastPoints(int n)
{
    m_mode = 1;
    m_lastPoints = n;
    update();
}

void KvGraphicView::SetYRange(double minimum, double maximum)
{
    m_userMin = minimum;
    m_userMax = maximum;
    m_userRange = minimum != maximum;
}

bool KvGraphicView::SetSeriesStyle(int i, const QColor &colour, int width, int styleWord)
{
    if (i < 0 || i >= m_styles.size())
        return false;
    m_styles[i].colour = colour;
    m_styles[i].width = width;
    m_styles[i].styleWord = styleWord;
    m_legend[i]->setIcon(KvGraphicLegendIcon(colour));
    update();
    return true;
}

void KvGraphicView::FollowLatest()
{
    m_mode = 2;
    m_lastPeriod = qint64(m_shownEnd - m_shownStart);
    if (!m_refresh.isActive())
        m_refresh.start(m_refresh.interval() > 0 ? m_refresh.interval() : 500);
    update();
}

KvGraphicViewSettings KvGraphicView::Settings() const
{
    KvGraphicViewSettings s;
    s.mode = m_mode;
    s.lastPeriod = m_lastPeriod;
    s.lastPoints = m_lastPoints;
    s.userRange = m_userRange ? 1 : 0;
    s.userMaximum = m_userMax;
    s.userMinimum = m_userMin;
    return s;
}

KvGraphicViewRecord KvGraphicView::GetViewRecord() const
{
    KvGraphicViewRecord r;
    r.mode = m_mode;
    r.lastPoints = m_lastPoints;
    r.lastPeriod = m_lastPeriod;
    r.windowStart = m_shownStart;
    r.windowEnd = m_shownEnd;
    r.userMinimum = m_userMin;
    r.userMaximum = m_userMax;
    r.userRange = m_userRange;
    r.seriesCount = m_series.size();
    r.timeUnit = m_timeUnit.left(31);
    r.valueUnit = m_valueUnit.left(31);
    return r;
}

void KvGraphicView::ApplySavedSettings(const KvGraphicViewRecord &record, const std::vector<KvGraphicStyleRecord> &styles)
{
    m_mode = qBound(0, int(record.mode), 3);
    m_lastPoints = record.lastPoints;
    m_lastPeriod = record.lastPeriod;
    m_shownStart = record.windowStart;
    m_shownEnd = record.windowEnd;
    m_userMin = record.userMinimum;
    m_userMax = record.userMaximum;
    m_userRange = record.userRange;
    for (int i = 0; i < m_series.size() && size_t(i) < styles.size(); ++i) {
        const KvGraphicStyleRecord &s = styles[size_t(i)];
        if (s.style.colour.isValid())
            m_styles[i].colour = s.style.colour;
        m_styles[i].styleWord = s.style.styleWord;
        m_styles[i].width = qBound(1, int(s.style.width), 10);
        m_legend[i]->setChecked(s.hidden);
        m_legend[i]->setIcon(KvGraphicLegendIcon(m_styles[i].colour));
    }
    update();
}

bool KvGraphicView::isShown(int i) const { return !m_legend[i]->isChecked(); }

void KvGraphicView::dataSpan(quint64 &first, quint64 &last) const
{
    bool any = false;
    first = last = 0;
    for (KvGraphicSeries *s : m_series) {
        if (!s->HasData())
            continue;
        const quint64 f = s->FirstTime(), l = s->LastTime();
        first = any ? std::min(first, f) : f;
        last = any ? std::max(last, l) : l;
        any = true;
    }
}

KvGraphicView::Frame KvGraphicView::frameOfMode() const
{
    Frame f;
    double low = 0, high = 0;
    bool anyRange = false;
    auto widen = [&](double lo, double hi) {
        if (lo > hi)
            return;   // a series without points
        low = anyRange ? std::min(low, lo) : lo;
        high = anyRange ? std::max(high, hi) : hi;
        anyRange = true;
    };
    KvGraphicSeries *firstSeries = m_series.first();
    switch (m_mode) {
    case 0:
        dataSpan(f.start, f.end);
        for (int i = 0; i < m_series.size(); ++i) {
            if (isShown(i))
                widen(m_series[i]->Minimum(), m_series[i]->Maximum());
        }
        break;
    case 1: {
        bool any = false;
        for (int i = 0; i < m_series.size(); ++i) {
            if (!isShown(i) || !m_series[i]->HasData())
                continue;
            quint64 end = 0, start = 0;
            double max = 0, min = 0;
            m_series[i]->RangeOfLastPoints(quint64(std::max<qint64>(0, m_lastPoints)), end, start, max, min);
            f.start = any ? std::min(f.start, start) : start;
            f.end = any ? std::max(f.end, end) : end;
            widen(min, max);
            any = true;
        }
        if (!any) {
            f.start = firstSeries->FirstTime();
            f.end = firstSeries->LastTime();
            widen(firstSeries->Minimum(), firstSeries->Maximum());
        }
        break;
    }
    case 2: {
        bool any = false;
        for (int i = 0; i < m_series.size(); ++i) {
            if (isShown(i) && m_series[i]->HasData()) {
                f.end = any ? std::max(f.end, m_series[i]->LastTime()) : m_series[i]->LastTime();
                any = true;
            }
        }
        if (!any)
            f.end = firstSeries->LastTime();
        const quint64 length = quint64(std::max<qint64>(0, m_lastPeriod));
        f.start = f.end > length ? f.end - length : 0;
        for (int i = 0; i < m_series.size(); ++i) {
            if (!isShown(i) || !m_series[i]->HasData())
                continue;
            double max = 0, min = 0;
            m_series[i]->RangeOfLastPeriod(length, max, min);
            widen(min, max);
        }
        break;
    }
    default: {
        f.start = m_shownStart;
        f.end = m_shownEnd;
        bool any = false;
        for (int i = 0; i < m_series.size(); ++i) {
            if (isShown(i)) {
                widen(m_series[i]->Minimum(), m_series[i]->Maximum());
                any = true;
            }
        }
        if (!any)
            widen(firstSeries->Minimum(), firstSeries->Maximum());
        break;
    }
    }
    // Range finishing: widen a flat range, add a tenth on each side, round.
    if (low == high) {
        low -= 1;
        high += 1;
    }
    const double margin = (high - low) * 0.1;
    high += margin;
    low -= margin;
    if (m_mode == 0) {
        if (std::fabs(high) > 1)
            high = std::ceil(high);
        if (std::fabs(low) > 1)
            low = std::floor(low);
    } else {
        if (high > 1)
            high = std::ceil(high);
        if (low < -1)
            low = std::floor(low);
    }
    if (m_userRange) {
        low = m_userMin;
        high = m_userMax;
    }
    f.low = low;
    f.high = high;
    return f;
}

void KvGraphicView::setLabel(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

void KvGraphicView::paintEvent(QPaintEvent *)
{
    if (m_series.isEmpty())
        return;
    const QRect r = PlotRect();
    QPainter p(this);
    p.fillRect(r, Qt::black);
    const Frame f = frameOfMode();
    p.setClipRect(r);
    QString problem;
    for (int i = 0; i < m_series.size(); ++i) {
        if (problem.isEmpty())
            problem = m_series[i]->StoreError();
        if (!isShown(i))
            continue;
        p.setPen(QPen(m_styles[i].colour, m_styles[i].width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        if (m_series[i]->SetDrawWindow(f.start, f.end, f.low, f.high))
            m_series[i]->Draw(p, r.left(), r.top(), r.width(), r.height());
    }
    if (!problem.isEmpty()) {
        p.setPen(QColor(255, 80, 80));
        p.drawText(r.adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, problem);
    }
    p.setClipping(false);
    const QString unit = m_valueUnit.isEmpty() ? QString() : QStringLiteral(" ") + m_valueUnit;
    setLabel(ui->lbYAxisUnit_Max, QString::number(f.high, 'g', 6) + unit);
    setLabel(ui->lbYAxisUnit_Min, QString::number(f.low, 'g', 6) + unit);
    setLabel(ui->lbXAxisUnit_Max, formatTimePs(double(f.end), 3, false));
    setLabel(ui->lbXAxisUnit_Min, formatTimePs(double(f.start), 3, false));
    if (m_mode != 3) {
        m_shownStart = f.start;
        m_shownEnd = f.end;
    }
    m_shownLow = f.low;
    m_shownHigh = f.high;
    // The zero line, or a middle line when zero lies outside the range.
    QPen dash(QColor(0, 128, 128), 1, Qt::DashLine);
    p.setPen(dash);
    int y = (r.top() + r.bottom()) / 2;
    if (f.high * f.low < 0)
        y = int(std::trunc(double(r.bottom()) - (0 - f.low) / (f.high - f.low) * double(r.height())));
    p.drawLine(r.left(), y, r.right(), y);
}

void KvGraphicView::clampCentre(qint64 &centre, qint64 half, bool *clamped) const
{
    quint64 first = 0, last = 0;
    dataSpan(first, last);
    bool c = false;
    if (Wide(centre) + half > Wide(last)) {
        centre = qint64(Wide(last) - half);
        c = true;
    }
    if (Wide(centre) - half < Wide(first)) {
        centre = qint64(Wide(first) + half);
        c = true;
    }
    if (clamped)
        *clamped = c;
}

void KvGraphicView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_currentPos = m_previousPos = event->pos();
    if (PlotRect().contains(event->pos())) {
        m_refresh.stop();
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
        m_glide.stop();
        m_pressPos = event->pos();
        m_pressTime = 0;
        m_clock.restart();
    }
}

void KvGraphicView::mouseMoveEvent(QMouseEvent *event)
{
    m_currentPos = event->pos();
    const QRect r = PlotRect();
    if (m_dragging) {
        const qint64 span = qint64(m_shownEnd - m_shownStart);
        const qint64 shift =
            r.width() > 0 ? qint64(Wide(m_previousPos.x() - m_currentPos.x()) * span / r.width()) : 0;
        if (shift != 0) {
            qint64 centre = qint64((Wide(m_shownStart) + m_shownEnd) / 2);
            const qint64 half = span / 2;
            centre = qint64(Wide(centre) + shift);
            clampCentre(centre, half);
            m_shownStart = clampToTime(Wide(centre) - half);
            m_shownEnd = clampToTime(Wide(centre) + half);
            m_lastMoveTime = m_clock.elapsed();
            setCursor(Qt::ClosedHandCursor);
            m_mode = 3;
            update();
        }
    } else if (r.contains(m_currentPos)) {
        setCursor(Qt::OpenHandCursor);
    } else {
        unsetCursor();
    }
    m_previousPos = m_currentPos;
}

void KvGraphicView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!m_dragging) {
        if (m_mode != 3)
            m_refresh.start();
        return;
    }
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    m_releasePos = event->pos();
    m_releaseTime = m_clock.elapsed();
    const qint64 duration = m_releaseTime - m_pressTime;
    const int dx = m_releasePos.x() - m_pressPos.x();
    if (duration >= 100 && std::abs(dx) >= 100 && m_releaseTime - m_lastMoveTime <= 200 && PlotRect().width() > 0) {
        const double v = double(dx) / double(duration);
        m_glideLater = v < 0;
        m_glideSpeed = std::fabs(v) * 0.5;
        m_boost = m_glideSpeed * 5 / double(duration);
        m_decay = 0.0005;
        m_glide.start(50);
    }
}

void KvGraphicView::onNewtonTimer()
{
    const int width = PlotRect().width();
    if (width <= 0) {
        m_glide.stop();
        return;
    }
    const double span = double(m_shownEnd - m_shownStart);
    const double step = (m_boost * 5000 + m_glideSpeed) * span / width;
    m_boost -= m_decay;
    if (step < 0) {
        m_glide.stop();
        return;
    }
    const qint64 half = qint64(m_shownEnd - m_shownStart) / 2;
    qint64 centre = qint64((Wide(m_shownStart) + m_shownEnd) / 2);
    const double limit = 9e18;
    const qint64 move = qint64(std::min(step, limit));
    centre = qint64(std::max<Wide>(std::min<Wide>(Wide(centre) + (m_glideLater ? move : -move), INT64_MAX), INT64_MIN));
    bool clamped = false;
    clampCentre(centre, half, &clamped);
    if (clamped)
        m_glide.stop();
    m_shownStart = clampToTime(Wide(centre) - half);
    m_shownEnd = clampToTime(Wide(centre) + half);
    update();
}

void KvGraphicView::wheelEvent(QWheelEvent *event)
{
    const QRect r = PlotRect();
    const QPoint pos = event->position().toPoint();
    if (!r.contains(pos) || r.width() <= 0)
        return;
    m_refresh.stop();
    m_glide.stop();
    const int steps = event->angleDelta().y() / 120;
    const Wide span = Wide(m_shownEnd) - Wide(m_shownStart);
    const Wide offset = pos.x() - r.width() / 2 - r.left();
    Wide half = span / 2;
    if (steps < 0)
        half <<= std::min(-steps, 62);
    else if (steps > 0)
        half = std::max<Wide>(half >> std::min(steps, 62), 10);
    half = std::min<Wide>(half, Wide(std::numeric_limits<quint64>::max()));
    const Wide centre = (Wide(m_shownStart) + m_shownEnd) / 2;
    const Wide newCentre = centre + offset * span / r.width() - offset * 2 * half / r.width();
    quint64 first = 0, last = 0;
    dataSpan(first, last);
    m_shownStart = newCentre < Wide(first) + half ? first : clampToTime(newCentre - half);
    m_shownEnd = clampToTime(std::min<Wide>(newCentre + half, Wide(last)));
    m_mode = 3;
    update();
    event->accept();
}

void KvGraphicView::on_bnSettingClicked()
{
    QStringList names;
    for (KvGraphicSeries *s : m_series)
        names << s->Name();
    QPointer<KvGraphicView> self(this);
    QPointer<KvGraphicSettingDlg> dlg = new KvGraphicSettingDlg(m_styles, names, m_valueUnit, Settings(), this);
    const int answer = dlg->exec();
    if (!self || !dlg)
        return;
    if (answer == QDialog::Accepted) {
        for (int i = 0; i < m_styles.size(); ++i) {
            m_styles[i] = dlg->GetSeriesStyle(i);
            m_legend[i]->setIcon(KvGraphicLegendIcon(m_styles[i].colour));
        }
        const KvGraphicViewSettings s = dlg->Settings();
        m_userRange = s.userRange != 0;
        if (m_userRange) {
            m_userMax = s.userMaximum;
            m_userMin = s.userMinimum;
        }
        m_lastPeriod = s.lastPeriod;
        m_lastPoints = s.lastPoints;
        m_mode = s.mode;
        if (m_mode != 3 && !m_refresh.isActive())
            m_refresh.start(m_refresh.interval() > 0 ? m_refresh.interval() : 500);
        update();
    }
    delete dlg;
}
