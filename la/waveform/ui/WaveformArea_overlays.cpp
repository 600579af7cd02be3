// The pointer overlays of the waveform area, painted on every frame above the
// cached rows: the note rubber band, the hover readout (the time under the
// pointer in the ruler, or the row's value there: a channel's pulse, a bus
// value, a protocol row's decoded item) and the drag measurement.

#include "la/waveform/ui/WaveformArea.h"

#include "core/base/Helpers.h"
#include "core/settings/EnvSetting.h"
#include "core/settings/LabelFonts.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaMeasure.h"
#include "widgets/ChannelLabel.h"

#include <QCursor>
#include <QPainter>

// ---- Pointer overlays ------------------------------------------------------------------------

void WaveformArea::paintRubberBand(QPainter &base)
{
    if (m_noteState != 2)
        return;
    base.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    base.setPen(QPen(Qt::white, 1, Qt::DashLine));
    const QPoint pts[5] = {m_noteP1, QPoint(m_noteP1.x(), m_noteP2.y()), m_noteP2, QPoint(m_noteP2.x(), m_noteP1.y()),
                           m_noteP1};
    base.drawPolyline(pts, 5);
    base.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

int WaveformArea::rowAtY(int y) const
{
    QVector<int> heights;
    for (int i = 0; i < m_table.count(); ++i)
        heights.append(m_table.row(i).iHeight);
    return laRowAtY(laStackRows(heights, m_rcLabel.width(), m_vScrollOffset), y - m_rcLabel.top());
}

int WaveformArea::rowHitTest(int y, int *row, int *channel) const
{
    QVector<int> heights;
    for (int i = 0; i < m_table.count(); ++i)
        heights.append(m_table.row(i).iHeight);
    const QVector<QRect> rows = laStackRows(heights, m_rcLabel.width(), m_vScrollOffset);
    const int yy = y - m_rcLabel.top();
    const int i = laRowAtY(rows, yy);
    *row = i;
    *channel = -1;
    if (i < 0 || !rowDrawable(i))
        return -1;
    const CHINFO &r = m_table.row(i);
    if (r.iLabelType == kLaRowChannel || r.iLabelType == kLaRowExtDso || r.iLabelType == kLaRowMsoAnalog ||
        r.iLabelType == 3) {
        *channel = r.firstChannel();
        return int(r.iLabelType);
    }
    if (!(r.uFlags & kLaRowFlagExpanded) || r.iChCount <= 0)
        return int(r.iLabelType);
    const int h = r.iHeight;
    const LaExpandedRow ex = laExpandedRow(h, r.iChCount);
    const int o = yy - (rows[i].bottom() + 1 - h);
    const int sub = ex.subRowAt(o, r.iChCount);
    if (sub < 0)
        return int(r.iLabelType);
    *channel = r.piChList[sub];
    return 0;
}

void WaveformArea::paintHoverBox(QPainter &o, const QPoint &at, const QString &text)
{
    o.setFont(getLabelFont(0));
    const QFontMetrics fm(o.font());
    const QSize sz = fm.size(0, text);
    const QRect box(QPoint(at.x(), at.y() + sz.height()), QPoint(at.x() + sz.width() + 9, at.y() + 2 * sz.height() + 7));
    o.fillRect(box, QColor(255, 255, 190));
    o.setPen(Qt::black);
    o.drawRect(box);
    o.drawText(box, Qt::AlignCenter, text);
}

void WaveformArea::paintHoverReadout(QPainter &o)
{
    m_hoverText.clear();
    // While a note's place is marked no readout follows the pointer (its
    // yellow box, left where the notes menu was, passed for the new note).
    if (!m_display.rowsDrawable() || m_table.count() == 0 || !underMouse() || m_noteState != 0)
        return;
    for (int i = 0; i < m_table.count(); ++i)
        if (!m_rowWidgets[size_t(i)])
            return;
    const QPoint p = mapFromGlobal(QCursor::pos());
    const QRect sensitive(QPoint(m_rcWave.left(), m_rcRuler.top()), QPoint(m_rcRuler.right(), m_rcWave.bottom()));
    if (!sensitive.contains(p))
        return;
    o.setPen(QColor(255, 0, 0));
    o.drawLine(p.x(), m_rcRuler.top(), p.x(), m_rcRuler.bottom());
    const quint64 t = m_view.xToTimestamp(p.x());
    if (m_rcRuler.contains(p)) {
        const qint64 rel = qint64(t) - (m_trigValid ? m_trigPos : 0);
        paintHoverBox(o, p, formatTimePs(double(rel), 12, true));
        return;
    }
    // While a drag measurement is being drawn its box sits at the pointer: the
    // readout would cover it.
    const int lastBottom = rowTop(m_table.count());
    if ((m_drag->measurement().inProgress && m_drag->measurement().shown) || p.y() >= lastBottom || m_store->count() == 0 ||
        EnvSetting::value(EnvSetting::ShowWaveformValueTooltip).toInt() == 0)
        return;
    int row = -1, ch = -1;
    const int kind = rowHitTest(p.y(), &row, &ch);
    QString text;
    if (kind == 0 && ch >= 0) {
        LaPulse pulse;
        if (laFindPulse(*m_store, m_levels, ch, t, &pulse))
            text = tr("Logic %1 (%2)").arg(pulse.level).arg(formatTimePs(double(pulse.endPs - pulse.startPs), 3, true));
    } else if (kind == 1 && row >= 0) {
        const CHINFO &r = m_table.row(row);
        QByteArray sample(m_store->u16SampleBytes, 0);
        m_store->readSample(LaTime::sampleAt(*m_store, t), sample.data());
        const quint64 v = laBusValue(reinterpret_cast<const quint8 *>(sample.constData()), sample.size(), r.piChList,
                                     qMin(r.iChCount, 64));
        text = formatValueByRadix(0, v, 0, r.iChCount);
    } else if (kind == 2 && row >= 0) {
        // The decoded item in effect at the pointer (the live decoder's while streaming).
        if (LaDecodeHandler *h = decoderAt(row)) {
            const QVector<LA_DECODE_DATA> &items = h->textsInRange(qint64(t), qint64(t));
            if (!items.isEmpty() && items.first().flag == 0 && items.first().time <= qint64(t))
                text = items.first().text;
        }
    }
    m_hoverText = text;
    if (!text.isEmpty())
        paintHoverBox(o, p, text);
}

void WaveformArea::paintDragSelection(QPainter &base)
{
    const WaveformDragTool::Measurement &m = m_drag->measurement();
    if (m_store->count() == 0 || m.row < 0 || m.row >= m_table.count())
        return;
    base.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    base.fillRect(QRect(m.p1, m.p2).normalized(), QColor(160, 160, 164));
    base.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void WaveformArea::paintDragMeasurement(QPainter &o)
{
    WaveformDragTool::Measurement &m = m_drag->measurement();
    if (m_store->count() == 0 || m.row < 0 || m.row >= m_table.count())
        return;
    const quint64 t1 = qMin(m.t1, m.t2), t2 = qMax(m.t1, m.t2);
    int row = -1, ch = -1;
    const int kind = rowHitTest(m.p1.y(), &row, &ch);
    if (kind != 0)
        ch = -1;
    if (!m.valid) {
        if (ch >= 0) {
            const LaTransitionCount tc = laCountTransitions(*m_store, m_levels, ch, t1, t2);
            m.count = tc.count;
            m.span = tc.lastPs - tc.firstPs;
        } else {
            m.count = 0;
            m.span = 0;
        }
        m.valid = true;
    }
    const CHINFO &r = m_table.row(m.row);
    QStringList lines;
    lines << (ch >= 0 ? r.name() + QStringLiteral("(") + channelName(r, ch) + QStringLiteral(")") : r.name());
    lines << (ch < 0 && m.count < 3 ? tr("Transition=") + QStringLiteral("N/A")
                                            : tr("Transition=") + QString::number(m.count));
    lines << tr("Interval=") + formatTimePs(double(t2 - t1), 3, false);
    if (m.count >= 3 && m.span != 0) {
        const double period = double(m.span) / double(m.count - 1);
        lines << tr("Freq.(avg)=") + formatFrequency(1e12 / period * 0.5, 2);
    }
    const QRect sel = QRect(m.p1, m.p2).normalized();
    o.setFont(getLabelFont(0));
    const QFontMetrics fm(o.font());
    int bw = 0;
    for (const QString &l : lines)
        bw = qMax(bw, fm.horizontalAdvance(l));
    const int bh = lines.size() * (fm.height() + 1);
    QRect box;
    if (m.p2.x() + bw + 3 < m_rcWave.right())
        box = QRect(QPoint(m.p2.x() + 1, sel.top()), QPoint(m.p2.x() + bw + 2, sel.top() + bh));
    else
        box = QRect(QPoint(sel.left(), sel.bottom() + 1), QPoint(sel.left() + bw + 1, sel.bottom() + 1 + bh));
    o.setPen(QColor(160, 160, 164));
    o.setBrush(QColor(0, 0, 255));
    o.drawRect(box);
    o.setBrush(Qt::NoBrush);
    o.setPen(QColor(255, 255, 0));
    int y = box.top() + 1;
    for (const QString &l : lines) {
        o.drawText(QRect(box.left() + 1, y, bw + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, l);
        y += fm.height() + 1;
    }
}
