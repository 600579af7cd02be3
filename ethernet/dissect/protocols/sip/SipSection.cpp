#include "ethernet/dissect/protocols/sip/SipSection.h"

#include "ethernet/dissect/EthDissectRegistry.h"

#include <QStringList>

namespace {

struct SipHeader {
    const char *name;
    const char *compact;
    const char *label;
};

const SipHeader kHeaders[] = {
    {"via", "v", "Via"},
    {"from", "f", "From"},
    {"to", "t", "To"},
    {"call-id", "i", "Call-ID"},
    {"cseq", nullptr, "CSeq"},
    {"contact", "m", "Contact"},
    {"content-type", "c", "Content-Type"},
    {"content-length", "l", "Content-Length"},
    {"user-agent", nullptr, "User-Agent"},
    {"server", nullptr, "Server"},
    {"max-forwards", nullptr, "Max-Forwards"},
    {"expires", nullptr, "Expires"},
    {"allow", nullptr, "Allow"},
};

struct StartLine {
    QString text;
    int headerEnd = -1;
    QStringList lines;
    bool request = false;
    bool status = false;
};

bool readStart(const uchar *p, int length, StartLine &out)
{
    if (length < 12)
        return false;
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(p), qMin(length, 4096));
    out.headerEnd = text.indexOf(QStringLiteral("\r\n\r\n"));
    const QString head = out.headerEnd >= 0 ? text.left(out.headerEnd) : text;
    out.lines = head.split(QStringLiteral("\r\n"));
    const QString &first = out.lines.first();
    out.request = first.endsWith(QLatin1String("SIP/2.0"));
    out.status = !out.request && first.startsWith(QLatin1String("SIP/2.0"));
    return out.request || out.status;
}

} // namespace

void addSipSection(const uchar *p, int length, QList<EthDetailSection> &sections)
{
    StartLine start;
    if (!readStart(p, length, start))
        return;
    EthDetailSection s(QStringLiteral("SIP"), QStringLiteral("#EBF5FB"));
    const QString &first = start.lines.first();
    if (start.request) {
        const QStringList parts = first.split(QLatin1Char(' '));
        s.addRow(QStringLiteral("Request"), parts.first());
        if (parts.size() >= 3)
            s.addRow(QStringLiteral("Request-URI"), parts[1]);
    } else {
        s.addRow(QStringLiteral("Status"), first.mid(8).trimmed());
    }
    for (int i = 1; i < start.lines.size() && i <= 63; ++i) {
        const QString &line = start.lines[i];
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 1)
            continue;
        const QString name = line.left(colon).trimmed().toLower();
        const QString value = line.mid(colon + 1).trimmed();
        for (const SipHeader &h : kHeaders)
            if (name == QLatin1String(h.name) || (h.compact && name == QLatin1String(h.compact))) {
                s.addRow(QString::fromLatin1(h.label), value);
                break;
            }
    }
    if (start.headerEnd >= 0 && start.headerEnd + 4 < length)
        s.addRow(QStringLiteral("Message Body"), QStringLiteral("%1 bytes").arg(length - start.headerEnd - 4));
    sections.append(s);
}

namespace ethernet::dissect::protocols::sip {

namespace {

bool matches(quint16 sp, quint16 dp, bool)
{
    return sp == 5060 || dp == 5060;
}

bool decode(EthPacketDissector &d, const uchar *b, int len)
{
    addSipSection(b, len, d.sections);
    return true;
}

bool wouldAppend(const uchar *b, int len, bool)
{
    StartLine start;
    return readStart(b, len, start);
}

} // namespace

void registerModule()
{
    EthTransportHandler h;
    h.id = EthTransportSip;
    h.kind = EthTransportKind::Builder;
    h.matches = &matches;
    h.decode = &decode;
    h.wouldAppend = &wouldAppend;
    registerEthTransportHandler(h);
}

} // namespace ethernet::dissect::protocols::sip
