#include "ethernet/dissect/protocols/dns/DnsSection.h"

#include "ethernet/dissect/EthDissectRegistry.h"
#include "ethernet/dissect/EthTexts.h"

#include <QStringList>

namespace {

constexpr int kMaxRows = 24;

QString opcodeText(int op)
{
    switch (op) {
    case 0: return QStringLiteral("Standard query");
    case 1: return QStringLiteral("Inverse query");
    case 2: return QStringLiteral("Server status");
    default: return QStringLiteral("Opcode %1").arg(op);
    }
}

QString rcodeText(int rc)
{
    static const char *const texts[] = {"No error", "Format error", "Server failure", "Name error (NXDOMAIN)",
                                        "Not implemented", "Refused"};
    return rc < 6 ? QString::fromLatin1(texts[rc]) : QStringLiteral("Rcode %1").arg(rc);
}

// The DNS message inside a UDP or TCP payload; false when there is none.
bool dnsMessage(const uchar *p, int length, bool overTcp, const uchar *&m, int &n)
{
    m = p;
    n = length;
    if (overTcp) {
        if (length < 2)
            return false;
        m = p + 2;
        n = qMin(int(ethRead16(p)), length - 2);
    }
    return n >= 12;
}

} // namespace

QString dnsTypeName(quint16 type)
{
    switch (type) {
    case 1: return QStringLiteral("A");
    case 2: return QStringLiteral("NS");
    case 5: return QStringLiteral("CNAME");
    case 6: return QStringLiteral("SOA");
    case 12: return QStringLiteral("PTR");
    case 15: return QStringLiteral("MX");
    case 16: return QStringLiteral("TXT");
    case 28: return QStringLiteral("AAAA");
    case 33: return QStringLiteral("SRV");
    case 41: return QStringLiteral("OPT");
    case 43: return QStringLiteral("DS");
    case 46: return QStringLiteral("RRSIG");
    case 47: return QStringLiteral("NSEC");
    case 48: return QStringLiteral("DNSKEY");
    case 64: return QStringLiteral("SVCB");
    case 65: return QStringLiteral("HTTPS");
    case 252: return QStringLiteral("AXFR");
    case 255: return QStringLiteral("ANY");
    default: return QStringLiteral("TYPE%1").arg(type);
    }
}

QString dnsClassName(quint16 dnsClass)
{
    const int c = dnsClass & 0x7FFF;
    switch (c) {
    case 1: return QStringLiteral("IN");
    case 3: return QStringLiteral("CH");
    case 4: return QStringLiteral("HS");
    case 255: return QStringLiteral("ANY");
    default: return QStringLiteral("CLASS%1").arg(c);
    }
}

int readDnsName(const uchar *m, int n, int offset, QString &name)
{
    QString text;
    int returnOffset = -1;
    int pointers = 0;
    while (offset >= 0 && offset < n) {
        const int b = m[offset];
        if (b == 0) {
            name = text.isEmpty() ? QStringLiteral("<Root>") : text;
            return returnOffset >= 0 ? returnOffset : offset + 1;
        }
        if ((b & 0xC0) == 0xC0) {
            if (offset + 1 >= n)
                return -1;
            if (returnOffset < 0)
                returnOffset = offset + 2;
            offset = ((b & 0x3F) << 8) | m[offset + 1];
            if (++pointers > 32)
                return -1;
            continue;
        }
        if (b & 0xC0)
            return -1;
        if (offset + 1 + b > n)
            return -1;
        if (!text.isEmpty())
            text += QLatin1Char('.');
        text += printableText(m + offset + 1, b);
        if (text.size() >= 256)
            return -1;
        offset += 1 + b;
    }
    return -1;
}

QString dnsRecordDataText(const uchar *m, int n, quint16 type, int at, int len)
{
    const QString bytes = QStringLiteral("%1 bytes").arg(len);
    QString a, b;
    switch (type) {
    case 1:
        return len == 4 ? ipv4AddressText(m + at) : bytes;
    case 28:
        return len == 16 ? ipv6AddressText(m + at) : bytes;
    case 2: case 5: case 12:
        return readDnsName(m, n, at, a) < 0 ? bytes : a;
    case 6: {
        const int next = readDnsName(m, n, at, a);
        if (next < 0 || readDnsName(m, n, next, b) < 0)
            return bytes;
        return QStringLiteral("%1 %2").arg(a, b);
    }
    case 15:
        if (len < 3 || readDnsName(m, n, at + 2, a) < 0)
            return bytes;
        return QStringLiteral("preference %1, %2").arg(ethRead16(m + at)).arg(a);
    case 16: {
        QStringList strings;
        int i = 0;
        while (i < len) {
            const int sl = m[at + i];
            if (i + 1 + sl > len)
                break;
            strings << QStringLiteral("\"%1\"").arg(printableText(m + at + i + 1, sl));
            i += 1 + sl;
        }
        return strings.join(QLatin1Char(' '));
    }
    case 33:
        if (len < 7 || readDnsName(m, n, at + 6, a) < 0)
            return bytes;
        return QStringLiteral("priority %1, weight %2, port %3, %4")
            .arg(ethRead16(m + at))
            .arg(ethRead16(m + at + 2))
            .arg(ethRead16(m + at + 4))
            .arg(a);
    default:
        return bytes;
    }
}

void addDnsSection(const uchar *p, int length, bool overTcp, QList<EthDetailSection> &sections)
{
    const uchar *m = nullptr;
    int n = 0;
    if (!dnsMessage(p, length, overTcp, m, n))
        return;
    EthDetailSection s(QStringLiteral("DNS"), QStringLiteral("#E9F7EF"));
    s.addRow(QStringLiteral("Transaction ID"), hexValueText(ethRead16(m), 4));
    const quint16 flags = ethRead16(m + 2);
    const bool response = flags & 0x8000;
    QStringList texts;
    texts << (response ? QStringLiteral("Response") : QStringLiteral("Query"));
    texts << opcodeText((flags >> 11) & 15);
    if (flags & 0x0400) texts << QStringLiteral("Authoritative");
    if (flags & 0x0200) texts << QStringLiteral("Truncated");
    if (flags & 0x0100) texts << QStringLiteral("Recursion desired");
    if (flags & 0x0080) texts << QStringLiteral("Recursion available");
    if (flags & 0x0020) texts << QStringLiteral("Authenticated data");
    if (flags & 0x0010) texts << QStringLiteral("Checking disabled");
    if (response)
        texts << rcodeText(flags & 15);
    s.addRow(QStringLiteral("Flags"), QStringLiteral("%1 (%2)").arg(hexValueText(flags, 4), texts.join(QStringLiteral(", "))));
    const int questions = ethRead16(m + 4), answers = ethRead16(m + 6);
    const int authority = ethRead16(m + 8), additional = ethRead16(m + 10);
    s.addRow(QStringLiteral("Questions / Answers"), QStringLiteral("%1 / %2").arg(questions).arg(answers));
    s.addRow(QStringLiteral("Authority / Additional"), QStringLiteral("%1 / %2").arg(authority).arg(additional));

    int counter = 0;
    int offset = 12;
    for (int q = 0; q < questions && offset < n; ++q) {
        QString name;
        const int end = readDnsName(m, n, offset, name);
        if (end < 0 || end + 4 > n) {
            sections.append(s);
            return;
        }
        const quint16 type = ethRead16(m + end), cls = ethRead16(m + end + 2);
        offset = end + 4;
        if (counter < kMaxRows)
            s.addRow(QStringLiteral("Query %1").arg(q + 1),
                     QStringLiteral("%1, type %2, class %3").arg(name, dnsTypeName(type), dnsClassName(cls)));
        ++counter;
    }
    const int counts[3] = {answers, authority, additional};
    static const char *const names[3] = {"Answer", "Authority", "Additional"};
    for (int sec = 0; sec < 3; ++sec) {
        for (int r = 0; r < counts[sec]; ++r) {
            if (offset >= n)
                break;
            QString name;
            const int end = readDnsName(m, n, offset, name);
            if (end < 0 || end + 10 > n) {
                sections.append(s);
                return;
            }
            const quint16 type = ethRead16(m + end), cls = ethRead16(m + end + 2);
            const quint32 ttl = ethRead32(m + end + 4);
            const int dataLength = ethRead16(m + end + 8);
            const int data = end + 10;
            if (data + dataLength > n) {
                sections.append(s);
                return;
            }
            offset = data + dataLength;
            if (counter < kMaxRows) {
                const QString label = QStringLiteral("%1 %2").arg(QLatin1String(names[sec])).arg(r + 1);
                if (type == 41)
                    s.addRow(label, QStringLiteral("EDNS0 OPT, UDP payload size %1").arg(cls));
                else
                    s.addRow(label, QStringLiteral("%1, %2 %3, TTL %4, %5")
                                        .arg(name, dnsTypeName(type), dnsClassName(cls))
                                        .arg(ttl)
                                        .arg(dnsRecordDataText(m, n, type, data, dataLength)));
            }
            ++counter;
        }
    }
    if (counter > kMaxRows)
        s.addRow(QStringLiteral("..."), QStringLiteral("%1 more record(s)").arg(counter - kMaxRows));
    sections.append(s);
}

namespace ethernet::dissect::protocols::dns {

namespace {

bool matches(quint16 sp, quint16 dp, bool)
{
    return sp == 53 || dp == 53;
}

bool decode(EthPacketDissector &d, const uchar *b, int len)
{
    addDnsSection(b, len, d.hasTcp, d.sections);
    return true;
}

bool wouldAppend(const uchar *b, int len, bool overTcp)
{
    const uchar *m = nullptr;
    int n = 0;
    return dnsMessage(b, len, overTcp, m, n);
}

} // namespace

void registerModule()
{
    EthTransportHandler h;
    h.id = EthTransportDns;
    h.kind = EthTransportKind::Builder;
    h.matches = &matches;
    h.decode = &decode;
    h.wouldAppend = &wouldAppend;
    registerEthTransportHandler(h);
}

} // namespace ethernet::dissect::protocols::dns
