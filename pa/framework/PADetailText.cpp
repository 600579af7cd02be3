#include "pa/framework/PADetailText.h"

#include "core/settings/EnvSetting.h"

int DetailByteCap()
{
    bool ok = false;
    int v = EnvSetting::value(EnvSetting::DetailReportByteNumbers).toInt(&ok);
    if (!ok || v < 0 || v > 6)
        v = 2;
    return (1 << v) * 1024;
}

QString ToCourierPreHtml(const QString &text)
{
    return QStringLiteral("<pre><span style=\" font-family:'Courier';\">") + text + QStringLiteral("</span></pre>");
}

QString ToBoldHtml(const QString &text) { return QStringLiteral("<b>") + text + QStringLiteral("</b>"); }

QString ToColorSpanHtml(const QString &text, const QColor &colour)
{
    const QString hex = QString::asprintf("%02X%02X%02X", colour.red(), colour.green(), colour.blue());
    return QStringLiteral("<span style=\"color:#%1;\">%2</span>").arg(hex, text);
}

QString FormatHexDumpHtml(const QByteArray &bytes, int n, int d, const QString &title, bool withCharacters, int limit)
{
    if (bytes.isEmpty())
        return QString();
    const QColor grey(64, 64, 64);
    QString out = QStringLiteral("\n%1\n").arg(title);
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
        quint64 p = 16;
        while (p < quint64(shown)) {
            p *= 16;
            ++k;
        }
        d = k - d;
    }
    QString header(d + 2, QLatin1Char(' '));
    for (int c = 0; c < n; ++c)
        header += QStringLiteral("%1 ").arg(c, 2, 16, QLatin1Char(' ')).toUpper();
    header = withCharacters ? QStringLiteral("%1  ASCII\n").arg(header) : QStringLiteral("%1\n").arg(header);
    out += ToColorSpanHtml(ToBoldHtml(header), grey);

    const int lines = (shown + n - 1) / n;
    for (int line = 0; line < lines; ++line) {
        const int first = line * n;
        QString cells, chars;
        bool afterBackslash = false;
        for (int j = 0; j < n; ++j) {
            const int i = first + j;
            if (i >= shown) {
                cells += QStringLiteral("   ");
                continue;
            }
            const quint8 b = quint8(bytes[i]);
            cells += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
            if (!withCharacters)
                continue;
            if (b < 32 || b > 126)
                chars += QLatin1Char('.');
            else if (b == 'n' && afterBackslash)
                chars += QStringLiteral("&#%1&#%2;").arg(92).arg(110);
            else
                chars += QStringLiteral("&#%1;").arg(b);
            afterBackslash = b == '\\';
        }
        const QString addr = (d > 0 ? QStringLiteral("%1").arg(first, d, 16, QLatin1Char('0')).toUpper() : QString()) +
                             QStringLiteral("h ");
        out += QStringLiteral("%1%2 %3\n").arg(ToColorSpanHtml(ToBoldHtml(addr), grey), cells, chars);
    }
    if (cut)
        out += QStringLiteral(".\n.\n.");
    return out;
}
