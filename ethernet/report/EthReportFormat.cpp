#include "ethernet/report/EthReportFormat.h"

#include "ethernet/dissect/SomeIpServiceTable.h"

QString formatEndpointText(const QString &address, quint16 port)
{
    if (address.contains(QLatin1Char(':')))
        return QStringLiteral("[%1]:%2").arg(address).arg(port);
    return QStringLiteral("%1:%2").arg(address).arg(port);
}

QString formatDuration(quint64 ps)
{
    if (ps < 1000000000ULL)
        return QString::number(double(ps) / 1e6, 'f', 1) + QStringLiteral(" us");
    if (ps < 1000000000000ULL)
        return QString::number(double(ps) / 1e9, 'f', 3) + QStringLiteral(" ms");
    return QString::number(double(ps) / 1e12, 'f', 3) + QStringLiteral(" s");
}

QString formatSeconds(quint64 ps)
{
    // Whole seconds and microseconds from integers, so that long captures keep
    // every digit (a double holds only 15 to 16 of them); rounded like the
    // fixed notation of a double.
    const quint64 micros = ps / 1000000ULL + ((ps % 1000000ULL) >= 500000ULL ? 1 : 0);
    return QStringLiteral("%1.%2").arg(micros / 1000000ULL).arg(micros % 1000000ULL, 6, 10, QLatin1Char('0'));
}

QString hexWordText(quint16 value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString hexByteText(quint8 value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString hexDumpText(const QByteArray &bytes, int limit)
{
    const int count = qMax(0, qMin(bytes.size(), limit));
    const int width = count < 65537 ? 4 : 8;
    const uchar *b = reinterpret_cast<const uchar *>(bytes.constData());
    static const char digits[] = "0123456789abcdef";
    QString out;
    out.reserve((count / 16 + 2) * (width + 72));
    for (int off = 0; off < count; off += 16) {
        QString hex;
        QString text;
        for (int i = 0; i < 16; ++i) {
            if (i == 8) {
                hex += QLatin1Char(' ');
                if (off + 8 < count)
                    text += QLatin1Char(' ');
            }
            if (off + i >= count) {
                hex += QLatin1String("   ");
                continue;
            }
            const uchar c = b[off + i];
            hex += QLatin1Char(digits[c >> 4]);
            hex += QLatin1Char(digits[c & 15]);
            hex += QLatin1Char(' ');
            text += (c >= 0x20 && c <= 0x7E) ? QChar(QLatin1Char(char(c))) : QChar(0x00B7);
        }
        out += QStringLiteral("%1").arg(off, width, 16, QLatin1Char('0'));
        out += QLatin1String("   ");
        out += hex;
        out += QLatin1String("  ");
        out += text;
        out += QLatin1Char('\n');
    }
    if (limit < bytes.size())
        out += QStringLiteral("... (%1 more bytes not shown)\n").arg(bytes.size() - qMax(0, limit));
    return out;
}

QString someIpServiceText(quint16 serviceId)
{
    QString name, category, method;
    QString t = hexWordText(serviceId);
    if (findSomeIpService(serviceId, 0, name, category, method) && !name.isEmpty())
        t += QStringLiteral(" (") + name + QLatin1Char(')');
    return t;
}

QString someIpMethodText(quint16 serviceId, quint16 methodId)
{
    QString name, category, method;
    QString t = hexWordText(methodId);
    if (findSomeIpService(serviceId, methodId, name, category, method) && !method.isEmpty())
        t += QStringLiteral(" (") + method + QLatin1Char(')');
    return t;
}

QString someIpServiceCategory(quint16 serviceId)
{
    QString name, category, method;
    if (findSomeIpService(serviceId, 0, name, category, method))
        return category;
    return QString();
}
