#include "pa/modules/common/ProtocolHelpers.h"

#include <QStringList>

namespace pa::modules::common {

void HexTextToBytes(const QString &text, qint32 *values, quint32 *count)
{
    if (count)
        *count = 0;
    if (!values)
        return;
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    quint32 n = 0;
    for (int i = 0; i < parts.size() && i < 8; ++i) {
        bool ok = false;
        const uint v = parts.at(i).toUInt(&ok, 16);
        if (!ok)
            continue;
        values[n++] = qint32(v & 0xFF);
    }
    if (count)
        *count = n;
}

QString BytesToHexText(const qint32 *values, qint32 n)
{
    if (!values || n <= 0)
        return QString();
    const int m = qMin(n, 8);
    QString out;
    for (int i = 0; i < m; ++i) {
        if (i)
            out += QLatin1Char(' ');
        out += QString::number(quint32(values[i]) & 0xFF, 16).toUpper();
    }
    return out;
}

QString PrintableText(const quint8 *bytes, int n)
{
    QString text(qMax(n, 0), Qt::Uninitialized);
    QChar *out = text.data();
    for (int i = 0; i < n; ++i)
        out[i] = QLatin1Char((bytes[i] >= 0x20 && bytes[i] <= 0x7E) ? char(bytes[i]) : '.');
    return text;
}

qint32 ExtractBitRange(qint32 value, qint32 first, qint32 second)
{
    if (first == 31 && second == 0)
        return value;
    if (first < 0 || second < 0)
        return -1;
    const int lo = qMin(qMin(first, second), 31);
    const int hi = qMin(qMax(first, second), 31);
    const quint32 v = quint32(value);
    const int width = hi - lo + 1;
    quint32 field = 0;
    for (int i = lo; i <= hi; ++i)
        field |= ((v >> i) & 1u) << (i - lo);
    if (hi == 31 && (field >> (width - 1)) & 1u) {
        // Read as a negative two's-complement number of `width` bits: answer its magnitude.
        const quint64 magnitude = (quint64(1) << width) - field;
        return qint32(magnitude > 0x7FFFFFFFull ? 0x7FFFFFFF : magnitude);
    }
    return qint32(field & 0x7FFFFFFFu);
}

void PAOps_StatusText(QString &out, PAModuleCtx *, qint64)
{
    out.clear();
}

void registerModule() {}

} // namespace pa::modules::common
