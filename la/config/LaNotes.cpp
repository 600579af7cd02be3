/*
 * Holds the notes as fixed COMMENT_INFO records, each with a separate byte array for text or
 * picture, and moves them between memory, a binary stream and record pairs. Writing and exporting
 * refresh the record's size fields from the data actually held. Reading collects the notes in a
 * temporary list and replaces the current ones only when all succeed; setRecords sends its input
 * through the same reader to get the same checks. A separate function turns a note's times and
 * rows into screen coordinates.
 */
#include "la/config/LaNotes.h"

#include "core/storage/cBinStream.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstring>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LaNotes", text);
}

QByteArray local8(const QString &text, int maxChars, int maxBytes)
{
    // A character can take several bytes in the local encoding, so a byte limit is applied again
    // after conversion.
    QByteArray b = text.left(maxChars).toLocal8Bit();
    if (b.size() > maxBytes)
        b.truncate(maxBytes);
    return b;
}

} // namespace

LaNote::LaNote()
{
    std::memset(&info, 0, sizeof info);
    info.iSize = int(sizeof(COMMENT_INFO));
}

QString LaNote::title() const
{
    return QString::fromLocal8Bit(info.szTitle, int(qstrnlen(info.szTitle, sizeof info.szTitle)));
}

QString LaNote::description() const
{
    return QString::fromLocal8Bit(data.constData(), int(qstrnlen(data.constData(), size_t(data.size()))));
}

int LaNoteList::add(int type, int x1, int y1, int x2, int y2, int scrollOffset,
                    quint64 (*timeAt)(int x, void *ctx), void *ctx)
{
    if (isFull())
        return -1;
    // Sorting the corners makes the height non-negative and takes the start time from the left
    // edge, whichever corner came first.
    const int xl = qMin(x1, x2), xr = qMax(x1, x2), yt = qMin(y1, y2), yb = qMax(y1, y2);
    const int index = m_notes.size();
    LaNote n;
    COMMENT_INFO &c = n.info;
    c.i64StartTime = timeAt(xl, ctx);
    c.i64EndTime = timeAt(xr, ctx);
    c.iMarkTop = yt + scrollOffset;
    c.iMarkHeight = yb - yt;
    c.iType = type == 1 ? 1 : 0;
    c.iColorIdx = index % 16;
    c.iVisible = 100;
    c.iWndWidth = 250;
    c.iWndHeight = 200;
    c.iWndY = yb + 100;
    // The window is 250 wide, so its right edge lies 125 left of the mark; the anchor time is that
    // of its left edge.
    c.iWndX = xl - 375;
    c.i64AnchorTime = timeAt(c.iWndX, ctx);
    if (c.iType == 0) {
        c.iDataSize = kLaNoteTextSize;
        n.data = QByteArray(kLaNoteTextSize, '\0');
        setTitle(n, QStringLiteral("Note %1").arg(index + 1));
    } else {
        setTitle(n, QStringLiteral("Picture %1").arg(index + 1));
    }
    m_notes << std::make_shared<LaNote>(n);
    return index;
}

bool LaNoteList::remove(int i)
{
    if (i < 0 || i >= m_notes.size())
        return false;
    // The last note fills the gap, so removal changes the order: removing 1 from 0,1,2,3 leaves
    // 0,3,2, and an index held for the last note is no longer valid.
    m_notes[i] = m_notes.last();
    m_notes.removeLast();
    return true;
}

void LaNoteList::setTitle(LaNote &n, const QString &text)
{
    const QByteArray b = local8(text, 31, 31);
    std::memset(n.info.szTitle, 0, sizeof n.info.szTitle);
    std::memcpy(n.info.szTitle, b.constData(), size_t(b.size()));
}

void LaNoteList::setDescription(LaNote &n, const QString &text)
{
    const QByteArray b = local8(text, 1023, 1023);
    // A text note's data has the full fixed size, zero-filled, whatever the text's length.
    n.data = QByteArray(kLaNoteTextSize, '\0');
    std::memcpy(n.data.data(), b.constData(), size_t(b.size()));
    n.info.iDataSize = kLaNoteTextSize;
}

void LaNoteList::setPicture(LaNote &n, const QByteArray &png)
{
    n.data = png;
    n.info.iDataSize = png.size();
}

void LaNoteList::write(cBinStream &out) const
{
    out << qint32(m_notes.size());
    for (const auto &p : m_notes) {
        const LaNote &n = *p;
        COMMENT_INFO c = n.info;
        c.iSize = int(sizeof c);
        c.pData = 0;   // never a memory address in the file
        c.iDataSize = n.data.size();
        out.writeRawData(reinterpret_cast<const char *>(&c), int(sizeof c));
        if (!n.data.isEmpty())
            out.writeRawData(n.data.constData(), n.data.size());
    }
}

bool LaNoteList::read(cBinStream &in, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why.isEmpty() ? (in.hasError() ? in.errorString() : tr("The notes are cut short.")) : why;
        return false;
    };
    qint32 count = 0;
    in >> count;
    if (in.hasError())
        return fail(QString());
    if (count < 0 || count > kLaMaxNotes)
        return fail(tr("The file holds %1 notes; at most %2 are possible.").arg(count).arg(kLaMaxNotes));
    // A read may return fewer bytes than asked, so the loop goes on until n are in; zero or less
    // means the stream ended or failed.
    auto readRaw = [&](char *p, qint64 n) {
        while (n > 0) {
            const int got = in.readRawData(p, int(qMin<qint64>(n, 0x40000000)));
            if (got <= 0)
                return false;
            p += got;
            n -= got;
        }
        return !in.hasError();
    };
    QVector<std::shared_ptr<LaNote>> notes;
    for (qint32 i = 0; i < count; ++i) {
        LaNote n;
        if (!readRaw(reinterpret_cast<char *>(&n.info), sizeof n.info))
            return fail(QString());
        // The stored pointer value means nothing in this process, and the title gets a terminator
        // in case the bytes lack one.
        n.info.pData = 0;
        n.info.szTitle[31] = 0;
        if (n.info.iSize != int(sizeof(COMMENT_INFO)))
            return fail(tr("Note %1 has a record size of %2.").arg(i + 1).arg(n.info.iSize));
        const qint32 size = n.info.iDataSize;
        // The size is bounded before the buffer is resized, so a damaged record cannot ask for an
        // arbitrary allocation.
        const qint32 limit = n.info.iType == 0 ? kLaNoteTextSize : kLaNotePictureMax;
        if (size < 0 || size > limit || !in.checkCount(quint64(size), 1))
            return fail(tr("Note %1 claims %2 data bytes.").arg(i + 1).arg(size));
        if (size > 0) {
            n.data.resize(size);
            if (!readRaw(n.data.data(), size))
                return fail(QString());
        }
        if (n.info.iType == 0 && n.data.size() == kLaNoteTextSize)
            n.data[kLaNoteTextSize - 1] = '\0';
        // A colour outside 0..15 falls back to the one add() would give at this index.
        if (n.info.iColorIdx < 0 || n.info.iColorIdx > 15)
            n.info.iColorIdx = i % 16;
        notes << std::make_shared<LaNote>(n);
    }
    m_notes = notes;
    return true;
}

QVector<QPair<QByteArray, QByteArray>> LaNoteList::records() const
{
    QVector<QPair<QByteArray, QByteArray>> out;
    for (const auto &p : m_notes) {
        COMMENT_INFO c = p->info;
        c.iSize = int(sizeof c);
        c.pData = 0;
        c.iDataSize = p->data.size();
        out << qMakePair(QByteArray(reinterpret_cast<const char *>(&c), int(sizeof c)), p->data);
    }
    return out;
}

bool LaNoteList::setRecords(const QVector<QPair<QByteArray, QByteArray>> &records, QString *error)
{
    QByteArray bytes;
    {
        cBinStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(records.size());
        for (int i = 0; i < records.size(); ++i) {
            const QByteArray &r = records[i].first;
            if (r.size() != int(sizeof(COMMENT_INFO))) {
                if (error)
                    *error = tr("Note %1 has a record of %2 bytes.").arg(i + 1).arg(r.size());
                return false;
            }
            qint32 announced = 0;
            std::memcpy(&announced, r.constData() + offsetof(COMMENT_INFO, iDataSize), sizeof announced);
            // The reader finds the next record by the announced size, so a mismatch here would
            // shift the records after it.
            if (announced != records[i].second.size()) {
                if (error)
                    *error = tr("Note %1 announces %2 data bytes and holds %3.")
                                 .arg(i + 1).arg(announced).arg(records[i].second.size());
                return false;
            }
            out.writeRawData(r.constData(), r.size());
            out.writeRawData(records[i].second.constData(), records[i].second.size());
        }
        out.finish();
    }
    cBinStream in(&bytes, QIODevice::ReadOnly);
    LaNoteList list;
    if (!list.read(in, error))
        return false;
    m_notes = list.m_notes;
    return true;
}

LaNoteMark laNoteMark(const COMMENT_INFO &n, quint64 a, quint64 b, int offset, int left, int right, int height)
{
    LaNoteMark m;
    const double W = right - left + 1;
    // An empty or reversed range counts as 1, avoiding a division by zero and an unsigned wrap.
    const double span = b > a ? double(b - a) : 1.0;
    const double p = W / span;
    const double lo = left - 0.2 * W, hi = right + 0.2 * W;
    // Times are subtracted as doubles, so one before a becomes negative instead of wrapping. With
    // left 0, right 99, a 1000 and b 2000, time 1500 maps to 50 and 5000 is held at 119, one fifth
    // of the width past the edge.
    auto xOf = [&](quint64 t) { return qBound(lo, left + (double(t) - double(a)) * p, hi); };
    m.xs = xOf(n.i64StartTime);
    m.xe = xOf(n.i64EndTime);
    const double top = double(n.iMarkTop) + offset;
    const double h = n.iMarkHeight;
    // The midpoint is built from halves because the sum of two 64-bit times could overflow; the
    // remainders restore the lost unit: 3 and 5 give 1 + 2 + 1 = 4.
    m.anchor = QPointF(xOf(n.i64StartTime / 2 + n.i64EndTime / 2 + (n.i64StartTime % 2 + n.i64EndTime % 2) / 2),
                       ((top + h) + top) / 2);
    // The range test uses the unclamped times, so a mark lying wholly outside a..b is not drawn
    // even though its clamped edges are near the view; touching edges count as overlap.
    m.drawRect = b >= n.i64StartTime && n.i64EndTime >= a && m.xe - m.xs > 0 && top <= height && top + h >= 0 && h > 0;
    m.rect = QRectF(QPointF(m.xs, top), QPointF(m.xe - 1, top + h - 1));
    return m;
}
