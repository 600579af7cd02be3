/*
 * Builds HTML fragments as strings, the largest being a hexadecimal dump of a byte array. The dump
 * asks DetailByteCap for its length when the caller passes a limit of 0, and writes its digits
 * through two local helpers that append to the output in place. Its line breaks are plain newlines
 * and its columns rest on spaces, so they line up only in preformatted, fixed-width text such as
 * ToCourierPreHtml makes.
 */
#include "pa/framework/PADetailText.h"

#include "core/settings/EnvSetting.h"

int DetailByteCap()
{
    bool ok = false;
    int v = EnvSetting::value(EnvSetting::DetailReportByteNumbers).toInt(&ok);
    // A setting that is no number or lies outside 0 to 6 counts as 2, so the cap runs from 1024
    // bytes (0) over 4096 (2) to 65536 (6).
    if (!ok || v < 0 || v > 6)
        v = 2;
    return (1 << v) * 1024;
}

QString ToCourierPreHtml(const QString &text)
{
    return QStringLiteral("<pre><span style=\" font-family:'Courier';\">") + text + QStringLiteral("</span></pre>");
}

QString ToBoldHtml(const QString &text) { return QStringLiteral("<b>") + text + QStringLiteral("</b>"); }

namespace {

// The upper-case hexadecimal digits of v, at least `width` of them (zeros in front).
void appendHex(QString &out, quint64 v, int width)
{
    static const char digits[] = "0123456789ABCDEF";
    int needed = 1;
    while (needed < 16 && (v >> (4 * needed)) != 0)
        ++needed;
    // Width 4 turns 0x1A into 001A. Places past the sixteenth are plain zeros, because shifting a
    // 64-bit value by 64 or more is undefined.
    for (int i = qMax(width, needed) - 1; i >= 0; --i)
        out += QLatin1Char(i < 16 ? digits[(v >> (4 * i)) & 0xF] : '0');
}

void appendDecimal(QString &out, int v)
{
    char text[12];
    int n = 0;
    // Digits come out lowest first and are appended backwards; testing at the end lets 0 still
    // give one digit. v must not be negative.
    do {
        text[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0)
        out += QLatin1Char(text[--n]);
}

} // namespace

QString ToColorSpanHtml(const QString &text, const QColor &colour)
{
    QString out;
    out.reserve(text.size() + 36);
    out += QLatin1String("<span style=\"color:#");
    appendHex(out, quint64(colour.red() & 0xFF), 2);
    appendHex(out, quint64(colour.green() & 0xFF), 2);
    appendHex(out, quint64(colour.blue() & 0xFF), 2);
    out += QLatin1String(";\">");
    out += text;
    out += QLatin1String("</span>");
    return out;
}

// (A detail page dumps up to its byte cap, thousands of bytes: the text is
// built in place, character by character.)
QString FormatHexDumpHtml(const QByteArray &bytes, int n, int d, const QString &title, bool withCharacters, int limit)
{
    if (bytes.isEmpty())
        return QString();
    if (n < 1 || n > 32)
        n = 16;
    const int total = bytes.size();
    int shown = total;
    if (limit == 0)
        shown = qMin(total, DetailByteCap());
    else if (limit > 0 && limit < total)
        shown = limit;
    const bool cut = shown < total;
    if (d < 1) {
        // At least one digit: the offset of a single byte reads "0h".
        int k = 1;
        // Counts the digits of the last offset: 256 bytes end at FF, so k is 2, and a d of -1
        // widens that to 3.
        quint64 p = 16;
        while (p < quint64(shown)) {
            p *= 16;
            ++k;
        }
        d = k - d;
    }
    const QLatin1String spanOpen("<span style=\"color:#404040;\"><b>"), spanClose("</b></span>");
    const int lines = (shown + n - 1) / n;
    QString out;
    out.reserve(title.size() + 64 + 4 * n + lines * (d + 48 + n * (withCharacters ? 9 : 3)));
    out += QLatin1Char('\n');
    out += title;
    out += QLatin1Char('\n');
    out += spanOpen;
    // As wide as the offset digits plus the "h " behind them, so the column numbers stand over
    // their bytes.
    out += QString(d + 2, QLatin1Char(' '));
    for (int c = 0; c < n; ++c) {
        if (c < 16)
            out += QLatin1Char(' ');
        appendHex(out, quint64(c), c < 16 ? 1 : 2);
        out += QLatin1Char(' ');
    }
    out += withCharacters ? QLatin1String("  ASCII\n") : QLatin1String("\n");
    out += spanClose;

    for (int line = 0; line < lines; ++line) {
        const int first = line * n;
        out += spanOpen;
        if (d > 0)
            appendHex(out, quint64(first), d);
        out += QLatin1String("h ");
        out += spanClose;
        for (int j = 0; j < n; ++j) {
            // A short last line is padded with three blanks per absent byte, which keeps its
            // character column in place.
            if (first + j >= shown) {
                out += QLatin1String("   ");
                continue;
            }
            appendHex(out, quint8(bytes[first + j]), 2);
            out += QLatin1Char(' ');
        }
        out += QLatin1Char(' ');
        if (withCharacters) {
            bool afterBackslash = false;
            for (int j = 0; j < n && first + j < shown; ++j) {
                const quint8 b = quint8(bytes[first + j]);
                if (b < 32 || b > 126) {
                    out += QLatin1Char('.');
                } else if (b == 'n' && afterBackslash) {
                    out += QLatin1String("&#92&#110;");
                } else {
                    // Printable bytes become numeric entities, so that a < or & in the data is
                    // shown and not read as markup.
                    out += QLatin1String("&#");
                    appendDecimal(out, b);
                    out += QLatin1Char(';');
                }
                afterBackslash = b == '\\';
            }
        }
        out += QLatin1Char('\n');
    }
    if (cut)
        out += QLatin1String(".\n.\n.");
    return out;
}
