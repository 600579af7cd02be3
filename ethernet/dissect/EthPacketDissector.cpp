#include "ethernet/dissect/EthPacketDissector.h"

#include "ethernet/dissect/EthDissectRegistry.h"
#include "ethernet/dissect/EthTexts.h"

namespace {

struct EtherTypeRow {
    quint16 value;
    const char *name;
    const char *description;
};

const EtherTypeRow kEtherTypes[] = {
    {0x0800, "IPv4", "Internet Protocol version 4 (IPv4)"},
    {0x0806, "ARP", "Address Resolution Protocol (ARP)"},
    {0x0842, "WoL", "Wake-on-LAN"},
    {0x22EA, "MSRP", "Multiple Stream Reservation Protocol (MSRP, IEEE 802.1Qat)"},
    {0x22F0, "AVTP", "Audio Video Transport Protocol (AVTP, IEEE 1722)"},
    {0x22F3, "TRILL", "TRILL"},
    {0x8035, "RARP", "Reverse Address Resolution Protocol (RARP)"},
    {0x8100, "VLAN", "VLAN-tagged frame (IEEE 802.1Q)"},
    {0x8137, "IPX", "Internetwork Packet Exchange (IPX)"},
    {0x86DD, "IPv6", "Internet Protocol version 6 (IPv6)"},
    {0x8808, "PAUSE", "Ethernet flow control (PAUSE, IEEE 802.3x)"},
    {0x8809, "Slow", "Slow Protocols (LACP / OAM, IEEE 802.3ad)"},
    {0x8847, "MPLS", "MPLS Unicast"},
    {0x8848, "MPLS-MC", "MPLS Multicast"},
    {0x8863, "PPPoE-D", "PPPoE Discovery Stage"},
    {0x8864, "PPPoE-S", "PPPoE Session Stage"},
    {0x888E, "EAPoL", "Port-based network access control (EAPoL, IEEE 802.1X)"},
    {0x8892, "PROFINET", "PROFINET"},
    {0x889A, "HyperSCSI", "HyperSCSI (SCSI over Ethernet)"},
    {0x88A2, "AoE", "ATA over Ethernet (AoE); also listed as a PROFINET auxiliary EtherType"},
    {0x88A4, "EtherCAT", "EtherCAT"},
    {0x88A8, "Q-in-Q", "Service VLAN tag (Q-in-Q, IEEE 802.1ad)"},
    {0x88AB, "Powerlink", "Ethernet Powerlink"},
    {0x88CC, "LLDP", "Link Layer Discovery Protocol (LLDP, IEEE 802.1AB)"},
    {0x88E1, "HomePlug", "HomePlug AV"},
    {0x88E5, "MACsec", "Media Access Control Security (MACsec, IEEE 802.1AE)"},
    {0x88F5, "MVRP", "Multiple VLAN Registration Protocol (MVRP)"},
    {0x88F7, "PTP", "Precision Time Protocol (PTP / gPTP, IEEE 1588 / 802.1AS)"},
    {0x8902, "CFM", "Connectivity Fault Management / OAM (CFM, IEEE 802.1ag)"},
    {0x8906, "FCoE", "Fibre Channel over Ethernet (FCoE)"},
    {0x8914, "FIP", "FCoE Initialization Protocol (FIP)"},
    {0x9000, "Loopback", "Configuration Test Protocol (Loopback)"},
    {0xF1C1, "R-TAG", "Redundancy tag (R-TAG, IEEE 802.1CB FRER)"},
};

const EtherTypeRow *findEtherType(quint16 value)
{
    for (const EtherTypeRow &r : kEtherTypes)
        if (r.value == value)
            return &r;
    return nullptr;
}

struct SapRow {
    quint8 sap;
    const char *name;
};
const SapRow kSaps[] = {
    {0x00, "Null SAP"},
    {0x02, "LLC Sublayer Management"},
    {0x06, "IP (ARPANET)"},
    {0x42, "Spanning Tree Protocol (STP/BPDU)"},
    {0x7E, "X.25 PLP"},
    {0xAA, "SNAP"},
    {0xE0, "Novell IPX"},
    {0xF0, "NetBIOS"},
    {0xFE, "ISO Network Layer"},
};

EthTransportHandler transportPlaceholder(qint32 id)
{
    EthTransportHandler h;
    h.id = id;
    return h;
}

} // namespace

// ---- registry -----------------------------------------------------------------------

EthEtherTypeTable &ethEtherTypeDecoders()
{
    static EthEtherTypeTable table;
    return table;
}

EthIpProtocolTable &ethIpProtocolDecoders()
{
    static EthIpProtocolTable table;
    return table;
}

EthTransportTable &ethTransportHandlers()
{
    static EthTransportTable table({EthTransportDoip, EthTransportDhcp, EthTransportDns, EthTransportSip,
                                    EthTransportEtherCat, EthTransportSomeIp},
                                   &transportPlaceholder);
    return table;
}

bool registerEthEtherTypeDecoder(const EthEtherTypeDecoder &entry)
{
    return entry.decode && ethEtherTypeDecoders().add(entry);
}

bool registerEthIpProtocolDecoder(const EthIpProtocolDecoder &entry)
{
    return entry.decode && ethIpProtocolDecoders().add(entry);
}

bool registerEthTransportHandler(const EthTransportHandler &entry)
{
    return entry.decode && entry.matches && ethTransportHandlers().add(entry);
}

// ---- names ----------------------------------------------------------------------------

QString etherTypeName(quint16 value)
{
    if (value >= 1 && value <= 1500)
        return QStringLiteral("Length");
    const EtherTypeRow *r = findEtherType(value);
    return r ? QString::fromLatin1(r->name) : QString();
}

QString etherTypeDescription(quint16 value)
{
    if (value >= 1 && value <= 1500)
        return QStringLiteral("IEEE 802.3 Length field (%1 bytes of data follow, LLC header first)").arg(value);
    const EtherTypeRow *r = findEtherType(value);
    return r ? QString::fromLatin1(r->description) : QString();
}

QString etherTypeLabel(quint16 value)
{
    QString t = QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    const QString name = etherTypeName(value);
    if (!name.isEmpty())
        t += QStringLiteral(" (%1)").arg(name);
    return t;
}

QString llcSapName(quint8 sap)
{
    const quint8 s = sap & 0xFE;
    for (const SapRow &r : kSaps)
        if (r.sap == s)
            return QString::fromLatin1(r.name);
    return QString();
}

QString leadingToken(const QString &text)
{
    const QString t = text.trimmed();
    for (int i = 0; i < t.size(); ++i)
        if (t[i] == QLatin1Char(' ') || t[i] == QLatin1Char('('))
            return t.left(i);
    return t;
}

// ---- the dissector ---------------------------------------------------------------------

EthPacketDissector::EthPacketDissector() = default;
EthPacketDissector::~EthPacketDissector() = default;

void EthPacketDissector::reset()
{
    // Every decoder sets its flag before it writes its sub-record, so only
    // the sub-records of the layers that were decoded need resetting.
    destination.clear();
    source.clear();
    etherType = 0;
    if (hasVlan)
        vlan = EthVlanTag();
    if (hasIpv4)
        ipv4 = EthIpv4Header();
    if (hasIpv6)
        ipv6 = EthIpv6Header();
    if (hasAvtp)
        avtp = EthAvtpHeader();
    if (hasLlc)
        llc = EthLlcHeader();
    if (hasAaf)
        aaf = EthAafHeader();
    if (hasCvf)
        cvf = EthAvtpInfo();
    if (hasUdp)
        udp = EthUdpHeader();
    if (hasTcp)
        tcp = EthTcpHeader();
    if (hasDoip)
        doip = EthDoipHeader();
    if (hasSomeIp) {
        someIp = SomeIpMessage();
        moreSomeIp.clear();
    }
    hasVlan = hasIpv4 = hasIpv6 = hasAvtp = hasLlc = hasAaf = hasCvf = false;
    hasUdp = hasTcp = hasDoip = hasSomeIp = false;
    avtpPayload.clear();
    someIpTrailingBytes = 0;
    payloadBase = nullptr;
    transportPayloadOffset = -1;
    transportPayloadLength = 0;
    sections.clear();
    rcpMessages.clear();
}

bool EthPacketDissector::dissect(const QString &destinationText, const QString &sourceText, quint16 typeOrLength,
                                 const QByteArray &bytes)
{
    return dissect(destinationText, sourceText, typeOrLength, reinterpret_cast<const uchar *>(bytes.constData()),
                   bytes.size());
}

bool EthPacketDissector::dissect(const QString &destinationText, const QString &sourceText, quint16 typeOrLength,
                                 const uchar *bytes, int length)
{
    reset();
    destination = destinationText;
    source = sourceText;
    etherType = typeOrLength;
    dissectEthernet(bytes, bytes ? qMax(0, length) : 0);
    payloadBase = nullptr;
    return true;
}

QString EthPacketDissector::etherTypeDescription() const
{
    return ::etherTypeDescription(etherType);
}

bool EthPacketDissector::hasRcpMessage() const
{
    for (const RcpMessage &m : rcpMessages)
        if (m.isRcp)
            return true;
    return false;
}

void EthPacketDissector::dissectEthernet(const uchar *p, int n)
{
    static const uchar kNoBytes[1] = {0};
    if (!p)
        p = kNoBytes;
    payloadBase = p;
    quint16 type = etherType;

    if (ethIsVlanTag(type) && n >= 4) {
        hasVlan = true;
        vlan.tpid = type;
        const quint16 tci = ethRead16(p);
        vlan.pcp = quint8(tci >> 13);
        vlan.dei = quint8((tci >> 12) & 1);
        vlan.vid = tci & 0x0FFF;
        type = vlan.innerEtherType = ethRead16(p + 2);
        p += 4;
        n -= 4;
    }

    if (type >= 1 && type <= 1500 && n >= 3) {
        hasLlc = true;
        llc.lengthField = type;
        llc.available = n;
        llc.dsap = p[0];
        llc.ssap = p[1];
        const int controlLength = (p[2] & 3) == 3 ? 1 : 2;
        if (n < 2 + controlLength)
            return;
        llc.twoByteControl = controlLength == 2;
        llc.control = controlLength == 2 ? ethRead16(p + 2) : p[2];
        if (llc.dsap != 0xAA || llc.ssap != 0xAA)
            return;
        if (n < 2 + controlLength + 5)
            return;
        llc.hasSnap = true;
        llc.snapOui = ethRead24(p + 2 + controlLength);
        llc.snapPid = ethRead16(p + 5 + controlLength);
        return;
    }

    const EthEtherTypeTable &table = ethEtherTypeDecoders();
    const int count = table.count();
    for (int i = 0; i < count; ++i) {
        const EthEtherTypeDecoder &e = table.at(i);
        if (e.etherType != type)
            continue;
        if (!(m_lean && e.sectionOnly))
            e.decode(*this, p, n);
        return;
    }
    if (m_lean)
        return;
    const QString note = etherTypeNote(type);
    if (!note.isEmpty()) {
        EthDetailSection s(type == 0x88F7 ? QStringLiteral("PTP") : QStringLiteral("PROFINET"),
                           QStringLiteral("#F6DDCC"));
        s.addRow(QStringLiteral("EtherType"), QStringLiteral("%1 -- %2").arg(hexValueText(type, 4), note));
        sections.append(s);
    }
}

void EthPacketDissector::dissectIp(quint8 protocol, const uchar *bytes, int length)
{
    const EthIpProtocolTable &table = ethIpProtocolDecoders();
    const int count = table.count();
    for (int i = 0; i < count; ++i) {
        const EthIpProtocolDecoder &e = table.at(i);
        if (e.protocol != protocol)
            continue;
        if (!(m_lean && e.sectionOnly))
            e.decode(*this, bytes, length);
        return;
    }
}

void EthPacketDissector::dissectTransport(quint16 sourcePort, quint16 destinationPort, const uchar *bytes,
                                          int length)
{
    const EthTransportTable &table = ethTransportHandlers();
    const int count = table.count();
    const bool overTcp = hasTcp && !hasUdp;
    const int sectionsBefore = sections.size();
    bool builderCalled = false;
    bool appended = false;
    for (int i = 0; i < count; ++i) {
        const EthTransportHandler &h = table.at(i);
        if (!h.decode)
            continue;
        switch (h.kind) {
        case EthTransportKind::Layer:
            if (h.matches(sourcePort, destinationPort, overTcp) && h.decode(*this, bytes, length))
                return;
            break;
        case EthTransportKind::Builder:
            if (builderCalled || !h.matches(sourcePort, destinationPort, overTcp))
                break;
            builderCalled = true;
            if (m_lean)
                appended = h.wouldAppend && h.wouldAppend(bytes, length, overTcp);
            else {
                h.decode(*this, bytes, length);
                appended = sections.size() != sectionsBefore;
            }
            break;
        case EthTransportKind::Fallback:
            if (appended || length < 16)
                return;
            h.decode(*this, bytes, length);
            return;
        }
    }
}
