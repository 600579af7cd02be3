#include "ethernet/report/EthPacketHandoff.h"

namespace {

constexpr int kProgressRows = 2000;

QString leadingTypeToken(const QString &text)
{
    const QString t = text.trimmed();
    int cut = t.size();
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i).isSpace() || t.at(i) == QLatin1Char('(')) {
            cut = i;
            break;
        }
    }
    return t.left(cut);
}

// The frame of row i under the first layout that yields one.
bool frameOfRow(const EthHandoffRows &rows, int i, EthHandoffCells &frame, quint16 &type)
{
    const int layouts = rows.layoutCount();
    for (int k = 0; k < layouts; ++k) {
        EthHandoffCells c = rows.cells(i, k);
        if (!ethEtherTypeFromText(c.typeText, type))
            continue;
        if (c.destination.isEmpty() || c.source.isEmpty() || c.payload.isEmpty())
            continue;
        frame = std::move(c);
        return true;
    }
    return false;
}

template <class Packet, class Fill>
void collect(const EthHandoffRows &rows, QVector<Packet> &out, const EthProgressFunction &progress, Fill fill)
{
    const int n = qMax(0, rows.rowCount());
    if (out.capacity() < n)
        out.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (i % kProgressRows == 0 && progress)
            progress(i, n);
        EthHandoffCells c;
        quint16 type = 0;
        if (!frameOfRow(rows, i, c, type))
            continue;
        Packet p;
        p.destination = std::move(c.destination);
        p.source = std::move(c.source);
        p.etherType = type;
        p.payload = std::move(c.payload);
        p.time = rows.rowTime(i);
        fill(p, i);
        out.append(std::move(p));
    }
    if (progress)
        progress(n, n);
}

} // namespace

bool ethEtherTypeFromText(const QString &typeText, quint16 &etherType)
{
    QString token = leadingTypeToken(typeText);
    if (token.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        token.remove(0, 2);
    if (token.isEmpty() || token.size() > 4)
        return false;
    for (const QChar c : token) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    bool ok = false;
    const uint v = token.toUInt(&ok, 16);
    if (!ok || v > 0xFFFF)
        return false;
    etherType = quint16(v);
    return true;
}

void ethCollectReportPackets(const EthHandoffRows &rows, QVector<EthernetReportPacket> &out,
                             const EthProgressFunction &progress)
{
    collect(rows, out, progress, [](EthernetReportPacket &p, int i) { p.row = i + 1; });
}

void ethCollectMediaPackets(const EthHandoffRows &rows, QVector<EthernetMediaPacket> &out,
                            const EthProgressFunction &progress)
{
    collect(rows, out, progress, [](EthernetMediaPacket &, int) {});
}

QString ethReportIdentityText(int table, bool filtered, qint64 rowCount, qint64 firstTimePs, qint64 lastTimePs,
                              const QString &fileName)
{
    if (rowCount <= 0)
        return QString();
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(table)
        .arg(filtered ? 1 : 0)
        .arg(rowCount)
        .arg(firstTimePs)
        .arg(lastTimePs)
        .arg(fileName);
}
