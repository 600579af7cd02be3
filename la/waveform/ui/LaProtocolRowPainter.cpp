// The protocol row painter: a decoder's results (or its state) along the row,
// and the decoder's input channels below it when the row is expanded.

#include "la/waveform/ui/LaRowPainters.h"

#include "core/settings/EnvSetting.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/store/WfmList.h"

#include <QPainter>
#include <QPolygon>

#include <cstring>

namespace {
const QColor kAnalysing(0, 138, 198);
const QColor kSuspended(112, 112, 112);
const QColor kFailed(128, 0, 0);
const QColor kStateText(255, 255, 0);

QColor rgbWord(quint32 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
} // namespace

void LaProtocolRowPainter::paintRow(const LaRowPaintFrame &fr, QPainter &pw, QPainter &pt, const LaRowPaintItem &item,
                                    LaRowPaintForm form) const
{
    const QRect &r = item.rect;
    if (form == LaRowPaintForm::Full && (item.row.uFlags & kLaRowFlagExpanded))
        paintExpanded(fr, pw, pt, item.row, r.x(), r.y(), r.width(), r.height(), item.decoder, item.channels,
                      item.channelCount);
    else
        paintResults(fr, pw, pt, item.row, r.x(), r.y(), r.width(), r.height(), item.decoder);
}

void LaProtocolRowPainter::paintResults(const LaRowPaintFrame &fr, QPainter &pw, QPainter &pt, const CHINFO &row, int x,
                                        int y, int w, int h, LaDecodeHandler *dec) const
{
    const quint64 viewStart = fr.viewStart, span = qMax<quint64>(1, fr.span);
    const quint64 dataEnd = fr.dataEnd;
    const quint64 viewEnd = viewStart + span;
    const quint64 endT = qMin(dataEnd, viewEnd);
    auto px = [&](quint64 t) -> int {
        if (t < viewStart)
            return x;
        const qint64 v = x + qint64(double(t - viewStart) * w / double(span));
        return v < 0 ? x + w : int(v);
    };
    const int E = dataEnd < viewStart ? x : px(endT);
    const int top = y, bottom = y + h, mid = y + h / 2;
    const QColor colour = laRowColor(row);
    pt.setPen(Qt::black);
    pt.setBackgroundMode(Qt::TransparentMode);
    pw.setPen(colour);
    auto stateBox = [&](const QColor &fill, const QString &text) {
        const QRect box(x, top, qMax(1, E - x), h);
        pw.fillRect(box, fill);
        pt.setPen(kStateText);
        pt.drawText(box, Qt::AlignCenter, text);
    };
    bool results = false;
    qint64 first = 0, last = -1;
    if (dec) {
        if (dec->isLive()) {
            results = dec->liveResultCount() != 0;
        } else {
            const bool found = dec->resultRange(qint64(viewStart), qint64(endT), &first, &last);
            if (dec->isRunning()) {
                stateBox(kAnalysing, QStringLiteral("Analyzing..."));
                return;
            }
            // Its settings dialog is open: nothing has been decoded, nor has anything failed.
            if (dec->isConfiguring()) {
                stateBox(kAnalysing, QStringLiteral("Waiting for the decoder settings..."));
                return;
            }
            results = dec->hasResults() && found;
        }
    }
    if (row.uFlags & kLaRowFlagDecodeSuspended) {
        stateBox(kSuspended, QStringLiteral("Decoder suspended by user"));
        return;
    }
    // Inputs the capture did not record: nothing failed, the row waits for a capture.
    if (!results && dec && dec->waitsForACapture() && row.iDecodeIdx != -1) {
        stateBox(kAnalysing, dec->errorText());
        return;
    }
    if (!results || row.iDecodeIdx == -1) {
        QString text;
        if (row.iDecodeIdx == -1)
            text = QStringLiteral("Decoder Not Valid!!");
        else if (!fr.liveMode || (dec && dec->isLiveCapable()))
            text = (fr.store->count() < 4 || fr.liveMode) ? QStringLiteral("No Waveform!!") : QStringLiteral("Analysis Error!!");
        else
            text = QStringLiteral("Live mode not supported!!");
        // A decoder that failed says why on its row.
        if (dec && !dec->errorText().isEmpty() && row.iDecodeIdx != -1)
            text = dec->errorText();
        stateBox(kFailed, text);
        return;
    }
    if (dec->drawsItself()) {
        dec->paintResults(&pw, x, y, w, h, qint64(viewStart), qint64(viewEnd));
        return;
    }
    const QBrush oldBrush = pw.brush();
    const int M = pt.fontMetrics().horizontalAdvance(QLatin1Char('M'));
    const double psPerPixel = double(span) / w;
    int lastX = x;
    quint64 mergeTime = viewStart + quint64(psPerPixel);
    int prevRunStart = x;
    auto drawRun = [&](int start, int end, bool idle, bool anyBusy, const LA_DECODE_DATA &rec, const QString &alt) {
        start = qMax(start, lastX);
        end = qMax(end, start);
        if (idle) {
            if (anyBusy)
                pw.drawLine(start, top, start, bottom);
            pw.setPen(colour);
            pw.drawLine(lastX, mid, end, mid);
            lastX = end;
            return;
        }
        if (start == 0)
            return;
        if (end - start < 5) {
            pw.drawLine(lastX, mid, start, mid);
            pw.setBrush(Qt::black);
            pw.drawRect(start, top, qMax(0, end - 1 - start), h - 1);
            lastX = end;
            return;
        }
        const QPolygon hex({QPoint(start, mid), QPoint(start + 2, top), QPoint(end - 2, top), QPoint(end, mid),
                            QPoint(end - 2, bottom), QPoint(start + 2, bottom)});
        pw.setPen(Qt::NoPen);
        pw.setBrush(rgbWord(rec.attribute));
        pw.drawPolygon(hex);
        pw.setPen(colour);
        pw.setBrush(Qt::NoBrush);
        QPolygon outline;
        outline << QPoint(lastX, mid) << hex << QPoint(start, mid);
        pw.drawPolyline(outline);
        lastX = end;
        if (end - start > M) {
            const QRect tr(start + 2, top + 1, end - 3 - (start + 2), h - 2);
            QString text = rec.text;
            int flags = Qt::AlignCenter;
            if (pt.fontMetrics().horizontalAdvance(text) > tr.width()) {
                text = alt.isEmpty() ? text : alt;
                if (pt.fontMetrics().horizontalAdvance(text) > tr.width())
                    flags = Qt::AlignLeft | Qt::AlignVCenter;
            }
            pt.save();
            pt.setClipRect(tr);
            pt.setPen(rgbWord(rec.colour));
            pt.drawText(tr, flags, text);
            pt.restore();
        }
    };
    if (!dec->isLive()) {
        const quint8 *flags = dec->resultFlags();
        const qint64 count = dec->resultCount();
        qint64 s = first;
        while (flags && s <= last && s < count) {
            // One run: groups merged while they start before the merge time.
            qint64 e = s;
            bool anyBusy = false;
            qint64 lastGroup = s;
            do {
                const int len = flags[e] & 0x1F;
                if (len == 0)
                    break;
                lastGroup = e;
                anyBusy = anyBusy || !(flags[e] & 0x20);
                e += len;
            } while (e < count && e <= last && quint64(dec->resultTime(e)) < mergeTime);
            if (e == s)
                break;
            const int start = px(quint64(dec->resultTime(s)));
            const int end = e < count ? px(qMax(quint64(dec->resultTime(e)), quint64(dec->resultTime(s)))) : E;
            const bool idle = flags[lastGroup] & 0x20;
            LA_DECODE_DATA rec;
            QString alt;
            if (!idle) {
                const QVector<LA_DECODE_DATA> &texts = dec->textsInRange(dec->resultTime(lastGroup), dec->resultTime(lastGroup));
                for (const LA_DECODE_DATA &d : texts) {
                    if (d.time == dec->resultTime(lastGroup)) {
                        rec = d;
                        break;
                    }
                }
                if (end - start > M && pt.fontMetrics().horizontalAdvance(rec.text) > end - start - 5)
                    alt = dec->resultString(lastGroup);
            }
            drawRun(start, end, idle, anyBusy, rec, alt);
            mergeTime = viewStart + quint64(double(prevRunStart - x + 1) * psPerPixel);
            prevRunStart = start;
            mergeTime = qMax(mergeTime, viewStart + quint64(double(start - x + 1) * psPerPixel));
            s = e;
        }
    } else {
        const qint64 count = dec->liveResultCount();
        qint64 i = dec->liveResultIndexAt(qint64(viewStart));
        while (i < count) {
            const qint64 t = dec->liveResultTime(i);
            if (t < 0 || quint64(t) > viewEnd)
                break;
            qint64 e = i + 1;
            bool anyBusy = !dec->liveResultValid(i);
            while (e < count && dec->liveResultTime(e) >= 0 && quint64(dec->liveResultTime(e)) < mergeTime) {
                anyBusy = anyBusy || !dec->liveResultValid(e);
                ++e;
            }
            while (e < count && dec->liveResultTime(e) == dec->liveResultTime(e - 1))
                ++e;
            const int start = px(quint64(t));
            const int end = e < count ? px(quint64(dec->liveResultTime(e))) : E;
            const bool idle = dec->liveResultValid(e - 1);
            LA_DECODE_DATA rec = idle ? LA_DECODE_DATA() : dec->liveGroupText(i);
            drawRun(start, end, idle, anyBusy, rec, QString());
            mergeTime = viewStart + quint64(double(start - x + 1) * psPerPixel);
            i = e;
        }
    }
    if (lastX != E) {
        pw.setPen(colour);
        pw.drawLine(lastX, mid, E, mid);
    }
    pw.setBrush(oldBrush);
}

void LaProtocolRowPainter::paintExpanded(const LaRowPaintFrame &fr, QPainter &pw, QPainter &pt, const CHINFO &row, int x,
                                         int y, int w, int h, LaDecodeHandler *dec, const int *map, int n) const
{
    if (!dec)
        return;
    const int f = (h - 2) / (n + 1);
    const int hr = h - n * f - 2;
    paintResults(fr, pw, pt, row, x, y, w, hr, dec);
    // The decoder's bit period for the sub-rows' ticks: its bit rate word
    // (offset 252) x 10^12 over its 64-bit divisor (offset 256).
    quint64 bitPeriod = 0;
    {
        const quint8 *ctx = reinterpret_cast<const quint8 *>(&dec->context());
        quint32 num = 0;
        quint64 den = 0;
        std::memcpy(&num, ctx + 252, sizeof num);
        std::memcpy(&den, ctx + 256, sizeof den);
        if (den)
            bitPeriod = quint64(double(num) * 1e12 / double(den));
    }
    for (int i = 0; i < n && map; ++i) {
        CHINFO sub;
        std::memset(static_cast<void *>(&sub), 0, sizeof sub);
        sub.iLabelType = kLaRowChannel;
        sub.iColorIdx = EnvSetting::value(EnvSetting::ExpandedWaveformColor).toInt() == 0
                            ? row.iColorIdx
                            : quint32(laChannelColorIndex(map[i]));
        const qint32 ch = map[i];
        sub.iChCount = 1;
        sub.piChList = const_cast<qint32 *>(&ch);
        const int sy = y + hr + 2 + i * f;
        pt.setPen(laRowColor(sub));
        const bool present = !fr.channelPresent || fr.channelPresent(ch);
        const bool inSetting = !fr.channelInSetting || fr.channelInSetting(ch);
        if (present && inSetting && fr.store->count() > 0 && fr.map && !fr.map->empty())
            LaChannelRowPainter().paint(fr, pw, pt, sub, x, sy, w, f, bitPeriod);
        else
            LaChannelRowPainter().paintUnavailable(fr, pt, sub, x, sy, w, f);
        sub.piChList = nullptr;
    }
}
