#include "ethernet/dissect/protocols/arp/ArpSections.h"

#include "ethernet/dissect/EthDissectRegistry.h"
#include "ethernet/dissect/EthTexts.h"

QString arpOpcodeName(quint16 opcode)
{
    switch (opcode) {
    case 1: return QStringLiteral("ARP request");
    case 2: return QStringLiteral("ARP reply");
    case 3: return QStringLiteral("RARP request");
    case 4: return QStringLiteral("RARP reply");
    case 8: return QStringLiteral("InARP request");
    case 9: return QStringLiteral("InARP reply");
    case 10: return QStringLiteral("ARP NAK");
    default: return QString();
    }
}

void addArpSection(const uchar *p, int length, bool rarp, QList<EthDetailSection> &sections)
{
    if (length < 8)
        return;
    EthDetailSection s(rarp ? QStringLiteral("RARP") : QStringLiteral("ARP"), QStringLiteral("#E8F8F5"));
    const quint16 hw = ethRead16(p), proto = ethRead16(p + 2), opcode = ethRead16(p + 6);
    s.addRow(QStringLiteral("Hardware Type"), decimalText(hw) + (hw == 1 ? QStringLiteral(" (Ethernet)") : QString()));
    s.addRow(QStringLiteral("Protocol Type"),
             hexValueText(proto, 4) + (proto == 0x0800 ? QStringLiteral(" (IPv4)") : QString()));
    s.addRow(QStringLiteral("Hardware / Protocol Size"), QStringLiteral("%1 / %2").arg(p[4]).arg(p[5]));
    const QString name = arpOpcodeName(opcode);
    s.addRow(QStringLiteral("Opcode"), decimalText(opcode) + (name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name)));
    if (p[4] == 6 && p[5] == 4 && length >= 28) {
        const QString senderMac = macAddressText(p + 8), senderIp = ipv4AddressText(p + 14);
        const QString targetMac = macAddressText(p + 18), targetIp = ipv4AddressText(p + 24);
        s.addRow(QStringLiteral("Sender MAC / IP"), QStringLiteral("%1 / %2").arg(senderMac, senderIp));
        s.addRow(QStringLiteral("Target MAC / IP"), QStringLiteral("%1 / %2").arg(targetMac, targetIp));
        QString summary;
        if (opcode == 1) {
            if (senderIp == targetIp)
                summary = QStringLiteral("Gratuitous ARP for %1").arg(senderIp);
            else if (senderIp == QLatin1String("0.0.0.0"))
                summary = QStringLiteral("ARP probe: is %1 in use?").arg(targetIp);
            else
                summary = QStringLiteral("Who has %1? Tell %2").arg(targetIp, senderIp);
        } else if (opcode == 2) {
            summary = QStringLiteral("%1 is at %2").arg(senderIp, senderMac);
        }
        if (!summary.isEmpty())
            s.addRow(QStringLiteral("Summary"), summary);
    }
    sections.append(s);
}

namespace ethernet::dissect::protocols::arp {

namespace {

void decodeArp(EthPacketDissector &d, const uchar *p, int n)
{
    addArpSection(p, n, false, d.sections);
}

void decodeRarp(EthPacketDissector &d, const uchar *p, int n)
{
    addArpSection(p, n, true, d.sections);
}

} // namespace

void registerModule()
{
    registerEthEtherTypeDecoder({0x0806, &decodeArp, true});
    registerEthEtherTypeDecoder({0x8035, &decodeRarp, true});
}

} // namespace ethernet::dissect::protocols::arp
