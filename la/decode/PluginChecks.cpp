#include "la/decode/PluginChecks.h"

#include <QPainter>
#include <QPainterPath>

#include <cstring>

namespace decodecheck {

QString checkResults(qint64 count, const int32_t *values, const uint64_t *indices, quint64 capacity,
                     quint64 lastIndex)
{
    if (count < 0)
        return QStringLiteral("Decoder error: negative result count %1").arg(count);
    if (count == 0)
        return {};
    if (!values || !indices)
        return QStringLiteral("Decoder error: %1 results without result arrays").arg(count);
    if (quint64(count) > capacity)
        return QStringLiteral("Decoder error: %1 results for arrays of %2").arg(count).arg(capacity);
    quint64 prev = 0;
    for (qint64 i = 0; i < count; ++i) {
        const quint64 s = indices[i];
        if (s > lastIndex)
            return QStringLiteral("Decoder error: result %1 at sample %2 lies beyond the capture").arg(i).arg(s);
        if (s < prev)
            return QStringLiteral("Decoder error: result %1 at sample %2 lies before the one ahead of it").arg(i).arg(s);
        prev = s;
    }
    return {};
}

TextBuffer::TextBuffer() { std::memset(bytes, 0xA5, sizeof bytes); bytes[0] = 0; }

bool TextBuffer::guardIntact() const
{
    for (int i = kTextBuffer; i < kTextBuffer + kGuard; ++i) {
        if (quint8(bytes[i]) != 0xA5)
            return false;
    }
    return true;
}

bool TextBuffer::take(QByteArray *text) const
{
    const void *end = std::memchr(bytes, 0, kTextBuffer);
    if (!end || !guardIntact())
        return false;
    *text = QByteArray(bytes, int(static_cast<const char *>(end) - bytes));
    return true;
}

DrawList::DrawList() : m_items(new LaDrawItem *[LA_DRAW_MAX_ITEMS]())
{
    std::memset(&m_list, 0, sizeof m_list);
    m_list.items = m_items;
    m_list.textColour = 0xFFFFFF;
    std::memset(m_list.bounds, 0xFF, sizeof m_list.bounds);
    std::memset(m_list.charWidths, 8, sizeof m_list.charWidths);
    m_list.fontHeight = 18;
}

DrawList::~DrawList()
{
    release();
    delete[] m_items;
}

int DrawList::usableCount(QString *error) const
{
    if (m_list.count < 0) {
        if (error)
            *error = QStringLiteral("Decoder error: negative drawing item count");
        return 0;
    }
    if (m_list.count > LA_DRAW_MAX_ITEMS) {
        if (error)
            *error = QStringLiteral("Decoder error: %1 drawing items for %2 slots").arg(m_list.count).arg(LA_DRAW_MAX_ITEMS);
        return LA_DRAW_MAX_ITEMS;
    }
    return m_list.count;
}

namespace {
constexpr int kMaxPoints = 1 << 20;

QColor rgb(quint32 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The decoders' pen style codes.
Qt::PenStyle penStyle(int code)
{
    switch (code) {
    case 0: return Qt::SolidLine;
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3:
    case 4: return Qt::DashDotLine;
    default: return Qt::NoPen;
    }
}
} // namespace

void DrawList::paint(QPainter *painter, int left, double scale, double offset, QString *error)
{
    const int n = usableCount(error);
    QPainterPath path;
    QFontMetrics fm = painter ? painter->fontMetrics() : QFontMetrics(QFont());
    auto fail = [error](const QString &e) {
        if (error && error->isEmpty())
            *error = e;
    };
    auto px = [&](int x) { return int((x - left) * scale + offset + left); };
    for (int i = 0; i < n; ++i) {
        const LaDrawItem *item = m_items[i];
        if (!item)
            continue;
        switch (item->opcode) {
        case LA_DRAW_SET_PEN: {
            const LaDrawPen *pen = reinterpret_cast<const LaDrawSetPenItem *>(item)->pen;
            if (!pen || pen->kind != LA_PEN_KIND) {
                fail(QStringLiteral("Decoder error: drawing item %1 has no valid pen").arg(i));
                break;
            }
            if (painter)
                painter->setPen(QPen(QColor(pen->red, pen->green, pen->blue), qBound(0, pen->width, 64), penStyle(pen->style)));
            break;
        }
        case LA_DRAW_MOVE_TO: {
            const LaDrawPointItem *p = reinterpret_cast<const LaDrawPointItem *>(item);
            path.moveTo(p->x, p->y);
            break;
        }
        case LA_DRAW_LINE_TO: {
            const LaDrawPointItem *p = reinterpret_cast<const LaDrawPointItem *>(item);
            path.lineTo(p->x, p->y);
            if (painter)
                painter->drawPath(path);
            path = QPainterPath();
            break;
        }
        case LA_DRAW_POLYLINE: {
            const LaDrawPolylineItem *p = reinterpret_cast<const LaDrawPolylineItem *>(item);
            if (!p->points || p->pointCount < 0 || p->pointCount > kMaxPoints) {
                fail(QStringLiteral("Decoder error: drawing item %1 has a bad polyline").arg(i));
                break;
            }
            QPolygon poly;
            poly.reserve(p->pointCount);
            for (int k = 0; k < p->pointCount; ++k)
                poly << QPoint(px(p->points[2 * k]), p->points[2 * k + 1]);
            if (painter)
                painter->drawPolyline(poly);
            break;
        }
        case LA_DRAW_POLYLINES: {
            const LaDrawPolylinesItem *p = reinterpret_cast<const LaDrawPolylinesItem *>(item);
            if (!p->points || !p->counts || p->polylineCount < 0 || p->polylineCount > kMaxPoints) {
                fail(QStringLiteral("Decoder error: drawing item %1 has bad polylines").arg(i));
                break;
            }
            qint64 at = 0;
            for (int k = 0; k < p->polylineCount; ++k) {
                const int c = p->counts[k];
                if (c < 0 || at + c > kMaxPoints) {
                    fail(QStringLiteral("Decoder error: drawing item %1 has bad polylines").arg(i));
                    break;
                }
                QPolygon poly;
                for (int m = 0; m < c; ++m)
                    poly << QPoint(px(p->points[2 * (at + m)]), p->points[2 * (at + m) + 1]);
                at += c;
                if (painter)
                    painter->drawPolyline(poly);
            }
            break;
        }
        case LA_DRAW_TEXT: {
            const LaDrawTextItem *t = reinterpret_cast<const LaDrawTextItem *>(item);
            int len = t->length;
            if (len < 0 || len > LA_DRAW_TEXT_MAX) {
                fail(QStringLiteral("Decoder error: drawing text %1 is %2 bytes for a buffer of %3")
                         .arg(i).arg(t->length).arg(LA_DRAW_TEXT_MAX));
                len = len < 0 ? 0 : LA_DRAW_TEXT_MAX;
            }
            const void *nul = std::memchr(t->text, 0, size_t(len));
            if (nul)
                len = int(static_cast<const char *>(nul) - t->text);
            const QString s = QString::fromLatin1(t->text, len);
            if (painter) {
                const QPen old = painter->pen();
                painter->setPen(QPen(rgb(m_list.textColour), 1));
                painter->drawText(QRect(t->x, t->y, fm.horizontalAdvance(s), int(m_list.fontHeight)),
                                  Qt::AlignLeft | Qt::AlignTop, s);
                painter->setPen(old);
            }
            break;
        }
        case LA_DRAW_LINE: {
            const LaDrawLineItem *l = reinterpret_cast<const LaDrawLineItem *>(item);
            path = QPainterPath();
            path.moveTo(l->x1, l->y1);
            path.lineTo(l->x2, l->y2);
            if (painter)
                painter->drawPath(path);
            path = QPainterPath();
            break;
        }
        case LA_DRAW_TEXT_COLOUR:
            m_list.textColour = reinterpret_cast<const LaDrawColourItem *>(item)->colour;
            break;
        default:
            fail(QStringLiteral("Decoder error: drawing item %1 has the unknown opcode %2").arg(i).arg(item->opcode));
            break;
        }
    }
}

void DrawList::release()
{
    const int n = m_list.count < 0 ? 0 : qMin(m_list.count, LA_DRAW_MAX_ITEMS);
    for (int i = 0; i < n; ++i) {
        LaDrawItem *item = m_items[i];
        m_items[i] = nullptr;
        if (!item)
            continue;
        // A pen goes first, through its own destroy entry, then its item.
        if (item->opcode == LA_DRAW_SET_PEN) {
            LaDrawSetPenItem *p = reinterpret_cast<LaDrawSetPenItem *>(item);
            if (p->pen && p->pen->destroy)
                p->pen->destroy(p->pen);
            p->pen = nullptr;
        }
        if (item->destroy)
            item->destroy(item);
    }
    m_list.count = 0;
    m_list.items = m_items;
}

} // namespace decodecheck
