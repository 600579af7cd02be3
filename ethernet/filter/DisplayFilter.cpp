#include "ethernet/filter/DisplayFilter.h"

#include "ethernet/dissect/EthTexts.h"

#include <QMutexLocker>

#include <cstring>

using K = DisplayFilterValueKind;

const DisplayFilterField displayFilterFields[kDisplayFilterFieldCount] = {
    {"eth", K::Protocol, 0, "Ethernet frame (always present)"},
    {"eth.dst", K::MacAddress, 0, "Destination MAC address"},
    {"eth.src", K::MacAddress, 0, "Source MAC address"},
    {"eth.addr", K::MacAddress, 0, "Source or destination MAC address"},
    {"eth.type", K::Number, 0, "EtherType (frames whose 2-byte field is > 1500), e.g. 0x22F0"},
    {"eth.len", K::Number, 0, "IEEE 802.3 Length (frames whose 2-byte field is <= 1500)"},
    {"data", K::ByteString, 0, "Payload bytes after the Ethernet header"},
    {"data.len", K::Number, 0, "Payload length in bytes"},
    {"avtp", K::Protocol, 1, "IEEE 1722 (AVTP) packet"},
    {"avtp.subtype", K::Number, 1, "AVTP subtype (2 = AAF audio, 3 = CVF video, 0x82 = NTSCF, 5 = TSCF)"},
    {"avtp.stream_id", K::Number, 1, "AVTP Stream ID, e.g. 0x0200AC5E00010001"},
    {"avtp.seq", K::Number, 1, "AVTP sequence number"},
    {"avtp.timestamp", K::Number, 1, "AVTP timestamp"},
    {"aaf", K::Protocol, 1, "AVTP audio (AAF) packet"},
    {"aaf.channels", K::Number, 1, "AAF channels per frame"},
    {"aaf.bit_depth", K::Number, 1, "AAF bit depth"},
    {"aaf.sample_rate", K::Number, 1, "AAF sample rate in Hz"},
    {"cvf", K::Protocol, 1, "AVTP video (CVF) packet"},
    {"cvf.subtype", K::Number, 1, "CVF format subtype (0 = MJPEG, 1 = H.264, 2 = JPEG2000)"},
    {"cvf.marker", K::Number, 1, "CVF M bit: 1 on the last packet of a frame"},
    {"llc", K::Protocol, 0, "IEEE 802.2 LLC header (IEEE 802.3 Length frames)"},
    {"llc.dsap", K::Number, 0, "LLC destination SAP, e.g. 0x42 (STP)"},
    {"llc.ssap", K::Number, 0, "LLC source SAP"},
    {"vlan", K::Protocol, 1, "IEEE 802.1Q VLAN tag"},
    {"vlan.id", K::Number, 1, "VLAN ID"},
    {"vlan.priority", K::Number, 1, "VLAN priority (PCP)"},
    {"vlan.etype", K::Number, 1, "EtherType after the VLAN tag"},
    {"arp", K::Protocol, 1, "ARP / RARP packet"},
    {"arp.opcode", K::Number, 1, "ARP opcode (1 = request, 2 = reply)"},
    {"ip", K::Protocol, 1, "IPv4 packet"},
    {"ip.src", K::Ipv4Address, 1, "IPv4 source address, e.g. 192.168.2.1 or 192.168.0.0/16"},
    {"ip.dst", K::Ipv4Address, 1, "IPv4 destination address"},
    {"ip.addr", K::Ipv4Address, 1, "IPv4 source or destination address"},
    {"ip.proto", K::Number, 1, "IPv4 protocol (1 = ICMP, 6 = TCP, 17 = UDP)"},
    {"ip.ttl", K::Number, 1, "IPv4 time to live"},
    {"ipv6", K::Protocol, 1, "IPv6 packet"},
    {"ipv6.src", K::Ipv6Address, 1, "IPv6 source address, e.g. fe80::1 or ff02::/16"},
    {"ipv6.dst", K::Ipv6Address, 1, "IPv6 destination address"},
    {"ipv6.addr", K::Ipv6Address, 1, "IPv6 source or destination address"},
    {"ipv6.nxt", K::Number, 1, "IPv6 Next Header of the fixed header (0 = Hop-by-Hop, 6 = TCP, 17 = UDP, 58 = ICMPv6)"},
    {"ipv6.hlim", K::Number, 1, "IPv6 hop limit"},
    {"icmp", K::Protocol, 1, "ICMP (IPv4) packet"},
    {"icmp.type", K::Number, 1, "ICMP type (0 = echo reply, 8 = echo request)"},
    {"icmpv6", K::Protocol, 1, "ICMPv6 packet"},
    {"icmpv6.type", K::Number, 1,
     "ICMPv6 type (128/129 = echo, 135/136 = neighbor solicitation/advertisement, 143 = MLDv2 report)"},
    {"tcp", K::Protocol, 1, "TCP segment"},
    {"tcp.srcport", K::Number, 1, "TCP source port"},
    {"tcp.dstport", K::Number, 1, "TCP destination port"},
    {"tcp.port", K::Number, 1, "TCP source or destination port"},
    {"tcp.flags", K::Number, 1, "TCP flags (0x01 FIN, 0x02 SYN, 0x04 RST, 0x08 PSH, 0x10 ACK)"},
    {"tcp.len", K::Number, 1, "TCP payload length in bytes"},
    {"udp", K::Protocol, 1, "UDP datagram"},
    {"udp.srcport", K::Number, 1, "UDP source port"},
    {"udp.dstport", K::Number, 1, "UDP destination port"},
    {"udp.port", K::Number, 1, "UDP source or destination port"},
    {"udp.length", K::Number, 1, "UDP length field (header included)"},
    {"someip", K::Protocol, 1, "SOME/IP message (SOME/IP-SD included)"},
    {"someip.serviceid", K::Number, 1, "SOME/IP Service ID"},
    {"someip.methodid", K::Number, 1, "SOME/IP Method / Event ID"},
    {"someip.clientid", K::Number, 1, "SOME/IP Client ID"},
    {"someip.sessionid", K::Number, 1, "SOME/IP Session ID"},
    {"someip.messagetype", K::Number, 1,
     "SOME/IP Message Type (0 = request, 2 = notification, 0x80 = response, 0x81 = error)"},
    {"someip.returncode", K::Number, 1, "SOME/IP Return Code"},
    {"someipsd", K::Protocol, 1, "SOME/IP Service Discovery message"},
    {"doip", K::Protocol, 1, "DoIP message"},
    {"doip.type", K::Number, 1, "DoIP payload type, e.g. 0x8001 (diagnostic message)"},
    {"rcp", K::Protocol, 1, "OPEN Alliance RCP (TC18) message"},
    {"rcp.bus_id", K::Number, 1, "RCP byte_bus_id"},
    {"rcp.transaction", K::Number, 1, "RCP transaction number"},
    {"rcp.op", K::Number, 1, "RCP op (0 = read, 1 = write)"},
    {"rcp.rsp", K::Number, 1, "RCP rsp (0 = request, 1 = response)"},
    {"rcp.err", K::Number, 1, "RCP err (1 = error response)"},
};

namespace {

enum FieldRow {
    F_Eth = 0, F_EthDst, F_EthSrc, F_EthAddr, F_EthType, F_EthLen, F_Data, F_DataLen,
    F_Avtp, F_AvtpSubtype, F_AvtpStreamId, F_AvtpSeq, F_AvtpTimestamp,
    F_Aaf, F_AafChannels, F_AafBitDepth, F_AafSampleRate,
    F_Cvf, F_CvfSubtype, F_CvfMarker,
    F_Llc, F_LlcDsap, F_LlcSsap,
    F_Vlan, F_VlanId, F_VlanPriority, F_VlanEtype,
    F_Arp, F_ArpOpcode,
    F_Ip, F_IpSrc, F_IpDst, F_IpAddr, F_IpProto, F_IpTtl,
    F_Ipv6, F_Ipv6Src, F_Ipv6Dst, F_Ipv6Addr, F_Ipv6Nxt, F_Ipv6Hlim,
    F_Icmp, F_IcmpType, F_Icmpv6, F_Icmpv6Type,
    F_Tcp, F_TcpSrcPort, F_TcpDstPort, F_TcpPort, F_TcpFlags, F_TcpLen,
    F_Udp, F_UdpSrcPort, F_UdpDstPort, F_UdpPort, F_UdpLength,
    F_SomeIp, F_SomeIpServiceId, F_SomeIpMethodId, F_SomeIpClientId, F_SomeIpSessionId, F_SomeIpMessageType,
    F_SomeIpReturnCode, F_SomeIpSd,
    F_Doip, F_DoipType,
    F_Rcp, F_RcpBusId, F_RcpTransaction, F_RcpOp, F_RcpRsp, F_RcpErr,
    F_Count
};
static_assert(F_Count == kDisplayFilterFieldCount, "the field rows and the table agree");

int findField(const QString &name)
{
    for (int i = 0; i < kDisplayFilterFieldCount; ++i)
        if (name.compare(QLatin1String(displayFilterFields[i].name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Strict unsigned 64-bit parse of digits in the base; false for no digits,
// another character or overflow.
bool parseUnsigned(const QString &text, int from, int base, quint64 &out)
{
    if (from >= text.size())
        return false;
    quint64 v = 0;
    for (int i = from; i < text.size(); ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0 || d >= base)
            return false;
        if (v > (~quint64(0) - quint64(d)) / quint64(base))
            return false;
        v = v * quint64(base) + quint64(d);
    }
    out = v;
    return true;
}

bool parseDecimalInRange(const QString &text, quint64 max, quint64 &out)
{
    return parseUnsigned(text, 0, 10, out) && out <= max;
}

bool parseMac(const QString &text, quint64 &value)
{
    quint64 v = 0;
    int parts = 0, digits = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == QLatin1Char(':') || text[i] == QLatin1Char('-')) {
            if (digits != 2)
                return false;
            ++parts;
            digits = 0;
            continue;
        }
        const int d = hexDigit(text[i]);
        if (d < 0 || ++digits > 2)
            return false;
        v = (v << 4) | quint64(d);
    }
    if (parts != 6)
        return false;
    value = v;
    return true;
}

bool parseHexBytes(const QString &word, QByteArray &bytes)
{
    QString t = word;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    t.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    if (t.isEmpty() || t.size() % 2)
        return false;
    QByteArray out;
    out.reserve(t.size() / 2);
    for (int i = 0; i < t.size(); i += 2) {
        const int hi = hexDigit(t[i]), lo = hexDigit(t[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.append(char((hi << 4) | lo));
    }
    bytes = out;
    return true;
}

bool macMatches(int field, const DisplayFilterPacket &p, quint64 value)
{
    value &= 0xFFFFFFFFFFFFull;
    const quint64 dst = p.dstMac & 0xFFFFFFFFFFFFull, src = p.srcMac & 0xFFFFFFFFFFFFull;
    if (field == F_EthDst)
        return dst == value;
    if (field == F_EthSrc)
        return src == value;
    return dst == value || src == value;
}

bool containsBytes(const QByteArray &haystack, const QByteArray &needle)
{
    return !needle.isEmpty() && haystack.indexOf(needle) >= 0;
}

} // namespace

// ---- values ------------------------------------------------------------------------------

bool DisplayFilterValues::operator==(const DisplayFilterValues &o) const
{
    if (someIpMessages.size() != o.someIpMessages.size() || rcpMessageList.size() != o.rcpMessageList.size())
        return false;
    for (int i = 0; i < someIpMessages.size(); ++i)
        if (!(someIpMessages[i] == o.someIpMessages[i]))
            return false;
    for (int i = 0; i < rcpMessageList.size(); ++i)
        if (!(rcpMessageList[i] == o.rcpMessageList[i]))
            return false;
    return avtpPresent == o.avtpPresent && aafPresent == o.aafPresent && cvfPresent == o.cvfPresent
           && avtpStreamIdValid == o.avtpStreamIdValid && avtpStreamHeader == o.avtpStreamHeader
           && avtpSubtype == o.avtpSubtype && avtpStreamId == o.avtpStreamId && avtpSeq == o.avtpSeq
           && avtpTimestamp == o.avtpTimestamp && aafChannels == o.aafChannels && aafBitDepth == o.aafBitDepth
           && aafSampleRate == o.aafSampleRate && cvfSubtype == o.cvfSubtype && cvfMarker == o.cvfMarker
           && vlanPresent == o.vlanPresent && vlanId == o.vlanId && vlanEtherType == o.vlanEtherType
           && vlanPriority == o.vlanPriority && arpPresent == o.arpPresent && arpOpcode == o.arpOpcode
           && ipv4Present == o.ipv4Present && ipv4Src == o.ipv4Src && ipv4Dst == o.ipv4Dst
           && ipv4Protocol == o.ipv4Protocol && ipv4Ttl == o.ipv4Ttl && ipv6Present == o.ipv6Present
           && std::memcmp(ipv6Src, o.ipv6Src, 16) == 0 && std::memcmp(ipv6Dst, o.ipv6Dst, 16) == 0
           && ipv6NextHeader == o.ipv6NextHeader && ipv6HopLimit == o.ipv6HopLimit && icmpPresent == o.icmpPresent
           && icmpv6Present == o.icmpv6Present && icmpType == o.icmpType && icmpv6Type == o.icmpv6Type
           && tcpPresent == o.tcpPresent && tcpSrcPort == o.tcpSrcPort && tcpDstPort == o.tcpDstPort
           && tcpFlags == o.tcpFlags && tcpPayloadLength == o.tcpPayloadLength && udpPresent == o.udpPresent
           && udpSrcPort == o.udpSrcPort && udpDstPort == o.udpDstPort && udpLength == o.udpLength
           && someIpSd == o.someIpSd && doipPresent == o.doipPresent && doipPayloadType == o.doipPayloadType;
}

// ---- helpers -------------------------------------------------------------------------------

bool isFilterWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char(':')
           || c == QLatin1Char('-') || c == QLatin1Char('/');
}

bool parseIpv4Address(const QString &text, quint64 &value)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint64 v = 0;
    for (const QString &part : parts) {
        quint64 n = 0;
        if (!parseDecimalInRange(part, 255, n))
            return false;
        v = (v << 8) | n;
    }
    value = v;
    return true;
}

bool parseIpv6Address(const QString &text, QByteArray &bytes)
{
    auto groupsOf = [](const QString &side, QVector<quint16> &out) {
        if (side.isEmpty())
            return true;
        for (const QString &g : side.split(QLatin1Char(':'))) {
            if (g.isEmpty() || g.size() > 4)
                return false;
            quint64 v = 0;
            if (!parseUnsigned(g, 0, 16, v))
                return false;
            out.append(quint16(v));
        }
        return true;
    };
    QVector<quint16> groups;
    const int dc = text.indexOf(QStringLiteral("::"));
    if (dc < 0) {
        if (!groupsOf(text, groups) || groups.size() != 8)
            return false;
    } else {
        if (text.indexOf(QStringLiteral("::"), dc + 1) >= 0)
            return false;
        QVector<quint16> before, after;
        if (!groupsOf(text.left(dc), before) || !groupsOf(text.mid(dc + 2), after))
            return false;
        if (before.size() + after.size() > 7)
            return false;
        groups = before;
        groups.resize(8 - after.size());
        groups += after;
    }
    QByteArray out(16, '\0');
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = char(groups[i] >> 8);
        out[2 * i + 1] = char(groups[i] & 0xFF);
    }
    bytes = out;
    return true;
}

bool ipv4PrefixMatch(quint32 a, quint32 b, int prefix)
{
    if (prefix <= 0)
        return true;
    if (prefix >= 32)
        return a == b;
    const quint32 mask = ~quint32(0) << (32 - prefix);
    return (a & mask) == (b & mask);
}

bool ipv6PrefixMatch(const quint8 *a, const QByteArray &b, int prefix)
{
    if (b.size() != 16)
        return false;
    const quint8 *pb = reinterpret_cast<const quint8 *>(b.constData());
    int bits = qMin(prefix, 128);
    for (int i = 0; bits > 0; ++i) {
        if (bits >= 8) {
            if (a[i] != pb[i])
                return false;
            bits -= 8;
        } else {
            const quint8 mask = quint8(0xFF << (8 - bits));
            return (a[i] & mask) == (pb[i] & mask);
        }
    }
    return true;
}

bool ipv6PrefixMatch(const QByteArray &a, const QByteArray &b, int prefix)
{
    return a.size() == 16 && ipv6PrefixMatch(reinterpret_cast<const quint8 *>(a.constData()), b, prefix);
}

quint32 readBigEndian32(const QByteArray &bytes, int offset)
{
    return ethRead32(reinterpret_cast<const uchar *>(bytes.constData()) + offset);
}

QStringList displayFilterFieldHelp()
{
    QStringList lines;
    for (const DisplayFilterField &f : displayFilterFields)
        lines << QStringLiteral("%1 - %2").arg(QLatin1String(f.name), QLatin1String(f.description));
    return lines;
}

// ---- compile -------------------------------------------------------------------------------

void DisplayFilter::setError(const QString &message, int position)
{
    if (m_hasError)
        return;
    m_hasError = true;
    m_errorText = message;
    m_errorPosition = position;
}

bool DisplayFilter::atOperator(const char *text) const
{
    const DisplayFilterToken &t = current();
    return t.kind == DisplayFilterToken::Operator && t.text == QLatin1String(text);
}

bool DisplayFilter::atKeyword(const char *word) const
{
    const DisplayFilterToken &t = current();
    return t.kind == DisplayFilterToken::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

int DisplayFilter::append(DisplayFilterNode node)
{
    m_nodes.push_back(std::move(node));
    return int(m_nodes.size()) - 1;
}

bool DisplayFilter::tokenize(const QString &text, QString &errorOut)
{
    m_tokens.clear();
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace() || c == QLatin1Char(',')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('"')) {
            const int close = text.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) {
                errorOut = QStringLiteral("Unterminated string starting at position %1").arg(i + 1);
                return false;
            }
            m_tokens.push_back({DisplayFilterToken::String, text.mid(i + 1, close - i - 1), i});
            i = close + 1;
            continue;
        }
        if (isFilterWordChar(c)) {
            int j = i + 1;
            while (j < n && isFilterWordChar(text[j]))
                ++j;
            m_tokens.push_back({DisplayFilterToken::Word, text.mid(i, j - i), i});
            i = j;
            continue;
        }
        if (i + 1 < n) {
            const QString pair = text.mid(i, 2);
            static const char *const pairs[] = {"==", "!=", "<=", ">=", "&&", "||"};
            bool matched = false;
            for (const char *p : pairs)
                if (pair == QLatin1String(p)) {
                    m_tokens.push_back({DisplayFilterToken::Operator, pair, i});
                    i += 2;
                    matched = true;
                    break;
                }
            if (matched)
                continue;
        }
        if (QStringLiteral("<>!(){}").contains(c)) {
            m_tokens.push_back({DisplayFilterToken::Operator, QString(c), i});
            ++i;
            continue;
        }
        errorOut = QStringLiteral("Unexpected character '%1' at position %2").arg(c).arg(i + 1);
        return false;
    }
    m_tokens.push_back({DisplayFilterToken::End, QString(), n});
    return true;
}

bool DisplayFilter::compile(const QString &text, QString &errorOut)
{
    m_nodes.clear();
    m_root = -1;
    m_needsDissection = m_needsPayload = false;
    m_hasError = false;
    m_errorText.clear();
    m_errorPosition = 0;
    m_cursor = 0;
    m_depth = 0;
    errorOut.clear();
    if (text.trimmed().isEmpty()) {
        m_tokens.clear();
        return true;
    }
    if (text.size() > kDisplayFilterMaxLength) {
        m_tokens.clear();
        errorOut = QStringLiteral("The expression is too long (at most %1 characters)").arg(kDisplayFilterMaxLength);
        return false;
    }
    if (!tokenize(text, errorOut)) {
        m_tokens.clear();
        return false;
    }
    const int root = parseOr();
    if (!m_hasError && current().kind != DisplayFilterToken::End)
        setError(QStringLiteral("Unexpected '%1'").arg(current().text), current().position);
    if (!m_hasError) {
        m_root = root;
        return true;
    }
    errorOut = QStringLiteral("%1 (at position %2)").arg(m_errorText).arg(m_errorPosition + 1);
    m_nodes.clear();
    m_root = -1;
    m_needsDissection = m_needsPayload = false;
    return false;
}

int DisplayFilter::parseOr()
{
    int left = parseAnd();
    while (!m_hasError && (atOperator("||") || atKeyword("or"))) {
        ++m_cursor;
        const int right = parseAnd();
        if (m_hasError)
            return -1;
        DisplayFilterNode node;
        node.kind = DisplayFilterNode::Or;
        node.left = left;
        node.right = right;
        left = append(std::move(node));
    }
    return m_hasError ? -1 : left;
}

int DisplayFilter::parseAnd()
{
    int left = parseNot();
    while (!m_hasError && (atOperator("&&") || atKeyword("and"))) {
        ++m_cursor;
        const int right = parseNot();
        if (m_hasError)
            return -1;
        DisplayFilterNode node;
        node.kind = DisplayFilterNode::And;
        node.left = left;
        node.right = right;
        left = append(std::move(node));
    }
    return m_hasError ? -1 : left;
}

bool DisplayFilter::enterLevel(int position)
{
    if (++m_depth <= kDisplayFilterMaxDepth)
        return true;
    setError(QStringLiteral("The expression is nested too deeply (at most %1 levels of parentheses and negations)")
                 .arg(kDisplayFilterMaxDepth),
             position);
    return false;
}

int DisplayFilter::parseNot()
{
    if (atOperator("!") || atKeyword("not")) {
        if (!enterLevel(current().position))
            return -1;
        ++m_cursor;
        const int operand = parseNot();
        --m_depth;
        if (m_hasError)
            return -1;
        DisplayFilterNode node;
        node.kind = DisplayFilterNode::Not;
        node.left = operand;
        return append(std::move(node));
    }
    return parsePrimary();
}

int DisplayFilter::parsePrimary()
{
    const DisplayFilterToken t = current();
    if (t.kind == DisplayFilterToken::End) {
        setError(QStringLiteral("The expression ends where a field name is expected"), t.position);
        return -1;
    }
    if (t.kind == DisplayFilterToken::Operator && t.text == QLatin1String("(")) {
        if (!enterLevel(t.position))
            return -1;
        ++m_cursor;
        const int inner = parseOr();
        --m_depth;
        if (m_hasError)
            return -1;
        if (!atOperator(")")) {
            setError(QStringLiteral("Missing ')'"), current().position);
            return -1;
        }
        ++m_cursor;
        return inner;
    }
    if (t.kind != DisplayFilterToken::Word) {
        setError(QStringLiteral("Expected a field name, found '%1'").arg(t.text), t.position);
        return -1;
    }
    const int field = findField(t.text);
    if (field < 0) {
        setError(QStringLiteral("Unknown field '%1'").arg(t.text), t.position);
        return -1;
    }
    const DisplayFilterField &f = displayFilterFields[field];
    if (f.needsDissection) {
        m_needsDissection = true;
        m_needsPayload = true;
    }
    if (field == F_Data || field == F_DataLen || field == F_Llc || field == F_LlcDsap || field == F_LlcSsap)
        m_needsPayload = true;
    ++m_cursor;
    if (atOperator("==") || atOperator("!=") || atOperator("<") || atOperator("<=") || atOperator(">")
        || atOperator(">=") || atKeyword("contains") || atKeyword("in"))
        return parseComparison(field, t);
    DisplayFilterNode node;
    node.kind = DisplayFilterNode::Present;
    node.field = field;
    return append(std::move(node));
}

int DisplayFilter::parseComparison(int field, const DisplayFilterToken &fieldToken)
{
    const DisplayFilterToken opToken = current();
    ++m_cursor;
    DisplayFilterNode node;
    node.kind = DisplayFilterNode::Compare;
    node.field = field;
    const QString opText = opToken.text;
    if (opToken.kind == DisplayFilterToken::Word)
        node.op = opText.compare(QLatin1String("in"), Qt::CaseInsensitive) == 0 ? DisplayFilterNode::In
                                                                                : DisplayFilterNode::Contains;
    else if (opText == QLatin1String("=="))
        node.op = DisplayFilterNode::Equal;
    else if (opText == QLatin1String("!="))
        node.op = DisplayFilterNode::NotEqual;
    else if (opText == QLatin1String("<"))
        node.op = DisplayFilterNode::Less;
    else if (opText == QLatin1String("<="))
        node.op = DisplayFilterNode::LessEqual;
    else if (opText == QLatin1String(">"))
        node.op = DisplayFilterNode::Greater;
    else
        node.op = DisplayFilterNode::GreaterEqual;

    const K kind = displayFilterFields[field].valueKind;
    const int op = node.op;
    const bool equality = op == DisplayFilterNode::Equal || op == DisplayFilterNode::NotEqual;
    const bool order = op >= DisplayFilterNode::Less && op <= DisplayFilterNode::GreaterEqual;
    bool allowed = false;
    switch (kind) {
    case K::Protocol:
        break;
    case K::Number:
        allowed = equality || order || op == DisplayFilterNode::In;
        break;
    case K::MacAddress:
    case K::Ipv4Address:
    case K::Ipv6Address:
        allowed = equality || op == DisplayFilterNode::In;
        break;
    case K::ByteString:
        allowed = equality || op == DisplayFilterNode::Contains;
        break;
    }
    if (!allowed) {
        setError(QStringLiteral("'%1' cannot be used with field '%2'").arg(opText, fieldToken.text), opToken.position);
        return -1;
    }

    if (op == DisplayFilterNode::In) {
        if (!atOperator("{")) {
            setError(QStringLiteral("Expected '{' after 'in'"), current().position);
            return -1;
        }
        ++m_cursor;
        while (true) {
            const DisplayFilterToken &t = current();
            if (t.kind == DisplayFilterToken::End) {
                setError(QStringLiteral("Missing '}'"), t.position);
                return -1;
            }
            if (t.kind == DisplayFilterToken::Operator && t.text == QLatin1String("}")) {
                if (node.setValues.empty()) {
                    setError(QStringLiteral("The set after 'in' is empty"), opToken.position);
                    return -1;
                }
                ++m_cursor;
                break;
            }
            quint64 value = 0;
            QByteArray bytes;
            qint32 prefix = 0;
            if (!parseValue(field, t, value, bytes, prefix))
                return -1;
            node.setValues.push_back(value);
            node.setBytes.push_back(bytes);
            node.setPrefixes.push_back(prefix);
            ++m_cursor;
        }
        return append(std::move(node));
    }

    const DisplayFilterToken &valueToken = current();
    if (valueToken.kind != DisplayFilterToken::Word && valueToken.kind != DisplayFilterToken::String) {
        setError(QStringLiteral("A value is expected after '%1'").arg(opText), valueToken.position);
        return -1;
    }
    if (!parseValue(field, valueToken, node.value, node.bytes, node.prefix))
        return -1;
    ++m_cursor;
    return append(std::move(node));
}

bool DisplayFilter::parseValue(int field, const DisplayFilterToken &token, quint64 &value, QByteArray &bytes,
                               qint32 &prefix)
{
    const K kind = displayFilterFields[field].valueKind;
    const QString &text = token.text;
    const bool word = token.kind == DisplayFilterToken::Word;
    prefix = 0;
    switch (kind) {
    case K::Number: {
        if (!word) {
            setError(QStringLiteral("A number is expected"), token.position);
            return false;
        }
        const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
        if (!parseUnsigned(text, hex ? 2 : 0, hex ? 16 : 10, value)) {
            setError(QStringLiteral("Invalid number '%1' (use decimal or 0x hex)").arg(text), token.position);
            return false;
        }
        return true;
    }
    case K::MacAddress:
        if (!word || !parseMac(text, value)) {
            setError(QStringLiteral("Invalid MAC address '%1' (use 02:00:ac:5e:00:01)").arg(text), token.position);
            return false;
        }
        return true;
    case K::Ipv4Address:
    case K::Ipv6Address: {
        const bool v4 = kind == K::Ipv4Address;
        prefix = v4 ? 32 : 128;
        bool ok = word;
        QString address = text;
        const int slash = text.indexOf(QLatin1Char('/'));
        if (ok && slash >= 0) {
            quint64 p = 0;
            ok = parseDecimalInRange(text.mid(slash + 1), v4 ? 32 : 128, p);
            prefix = qint32(p);
            address = text.left(slash);
        }
        if (ok)
            ok = v4 ? parseIpv4Address(address, value) : parseIpv6Address(address, bytes);
        if (!ok) {
            prefix = 0;
            setError(v4 ? QStringLiteral("Invalid IPv4 address '%1' (use 192.168.2.1 or 192.168.0.0/16)").arg(text)
                        : QStringLiteral("Invalid IPv6 address '%1' (use fe80::1 or ff02::/16)").arg(text),
                     token.position);
            return false;
        }
        return true;
    }
    case K::ByteString:
        if (token.kind == DisplayFilterToken::String) {
            if (text.isEmpty()) {
                setError(QStringLiteral("The string is empty"), token.position);
                return false;
            }
            bytes = text.toUtf8();
            return true;
        }
        if (!word || !parseHexBytes(text, bytes)) {
            setError(QStringLiteral("Invalid byte string '%1' (use 01:02:ab, 0x0102ab or \"text\")").arg(text),
                     token.position);
            return false;
        }
        return true;
    case K::Protocol:
        break;
    }
    return false;
}

// ---- evaluation ----------------------------------------------------------------------------

void DisplayFilter::extractFields(const DisplayFilterPacket &packet, DisplayFilterValues &values)
{
    thread_local EthPacketDissector dissector;
    dissector.setLean(true);
    extractFields(packet, values, dissector);
}

void DisplayFilter::extractFields(const DisplayFilterPacket &packet, DisplayFilterValues &v, EthPacketDissector &d)
{
    v.clear();
    static const QString kEmpty;
    d.dissect(kEmpty, kEmpty, packet.typeOrLength, packet.payload);
    const QByteArray &pl = packet.payload;
    const uchar *p = reinterpret_cast<const uchar *>(pl.constData());
    const int n = pl.size();
    const int offset = d.hasVlan ? 4 : 0;
    const quint16 type = d.hasVlan ? d.vlan.innerEtherType : packet.typeOrLength;
    if (d.hasVlan) {
        v.vlanPresent = true;
        v.vlanId = d.vlan.vid;
        v.vlanPriority = d.vlan.pcp;
        v.vlanEtherType = d.vlan.innerEtherType;
    }
    if ((type == 0x0806 || type == 0x8035) && n >= offset + 8) {
        v.arpPresent = true;
        v.arpOpcode = ethRead16(p + offset + 6);
    }
    if (d.hasIpv4 && n >= offset + 20) {
        v.ipv4Present = true;
        v.ipv4Src = ethRead32(p + offset + 12);
        v.ipv4Dst = ethRead32(p + offset + 16);
        v.ipv4Protocol = d.ipv4.protocol;
        v.ipv4Ttl = d.ipv4.ttl;
        if (d.ipv4.protocol == 1 && d.ipv4.fragmentOffset == 0) {
            const int h = offset + 4 * d.ipv4.headerLength;
            if (h < n) {
                v.icmpPresent = true;
                v.icmpType = p[h];
            }
        }
    }
    if (d.hasIpv6 && n >= offset + 40) {
        v.ipv6Present = true;
        std::memcpy(v.ipv6Src, p + offset + 8, 16);
        std::memcpy(v.ipv6Dst, p + offset + 24, 16);
        v.ipv6NextHeader = d.ipv6.nextHeader;
        v.ipv6HopLimit = d.ipv6.hopLimit;
        if (d.ipv6.upperProtocol == 58 && !d.ipv6.isLaterFragment) {
            const int h = offset + 40 + d.ipv6.extensionBytes;
            if (h < n) {
                v.icmpv6Present = true;
                v.icmpv6Type = p[h];
            }
        }
    }
    if (d.hasTcp) {
        v.tcpPresent = true;
        v.tcpSrcPort = d.tcp.sourcePort;
        v.tcpDstPort = d.tcp.destinationPort;
        v.tcpFlags = d.tcp.flags;
        v.tcpPayloadLength = quint32(qMax(0, d.transportPayloadLength));
    }
    if (d.hasUdp) {
        v.udpPresent = true;
        v.udpSrcPort = d.udp.sourcePort;
        v.udpDstPort = d.udp.destinationPort;
        v.udpLength = d.udp.length;
    }
    if (d.hasSomeIp) {
        auto add = [&v](const SomeIpMessage &m) {
            v.someIpMessages.append({m.serviceId, m.methodId, m.clientId, m.sessionId, m.messageType, m.returnCode});
            if (m.isSd)
                v.someIpSd = true;
        };
        add(d.someIp);
        for (const SomeIpMessage &m : d.moreSomeIp)
            add(m);
    }
    if (d.hasDoip) {
        v.doipPresent = true;
        v.doipPayloadType = d.doip.payloadType;
    }
    for (const RcpMessage &m : d.rcpMessages)
        if (m.isRcp)
            v.rcpMessageList.append({m.byteBusId, m.transaction, m.op, m.rsp, m.err});
    if (d.hasAvtp) {
        v.avtpPresent = true;
        v.avtpSubtype = d.avtp.subtype;
        v.avtpStreamIdValid = d.avtp.streamValid;
        v.avtpStreamId = d.avtp.streamId;
        v.avtpSeq = d.avtp.sequence;
        v.avtpTimestamp = d.avtp.timestamp;
        v.avtpStreamHeader = !d.avtp.controlFormat;
        if (d.hasAaf) {
            v.aafPresent = true;
            v.aafChannels = d.aaf.channelsPerFrame;
            v.aafBitDepth = d.aaf.bitDepth;
            v.aafSampleRate = aafNominalSampleRate(d.aaf);
        }
        if (d.hasCvf) {
            v.cvfPresent = true;
            v.cvfSubtype = d.cvf.formatSubtype;
            v.cvfMarker = d.cvf.marker ? 1 : 0;
        }
    }
}

bool DisplayFilter::collectFieldValues(int field, const DisplayFilterPacket &p, const DisplayFilterValues &v,
                                       ValueList &out)
{
    out.clear();
    const quint16 t = p.typeOrLength;
    const bool isLength = t >= 1 && t <= 1500;
    const bool llc = isLength && p.payload.size() >= 3;
    switch (field) {
    case F_EthType: out.append(t); return t > 1500;
    case F_EthLen: out.append(t); return isLength;
    case F_DataLen: out.append(quint64(p.payload.size())); return true;
    case F_AvtpSubtype: out.append(v.avtpSubtype); return v.avtpPresent;
    case F_AvtpStreamId: out.append(v.avtpStreamId); return v.avtpPresent && v.avtpStreamIdValid;
    case F_AvtpSeq: out.append(v.avtpSeq); return v.avtpPresent && v.avtpStreamHeader;
    case F_AvtpTimestamp: out.append(v.avtpTimestamp); return v.avtpPresent && v.avtpStreamHeader;
    case F_AafChannels: out.append(v.aafChannels); return v.aafPresent;
    case F_AafBitDepth: out.append(v.aafBitDepth); return v.aafPresent;
    case F_AafSampleRate: out.append(v.aafSampleRate); return v.aafPresent;
    case F_CvfSubtype: out.append(v.cvfSubtype); return v.cvfPresent;
    case F_CvfMarker: out.append(v.cvfMarker); return v.cvfPresent;
    case F_LlcDsap: out.append(p.payload.isEmpty() ? 0 : quint8(p.payload[0])); return llc;
    case F_LlcSsap: out.append(p.payload.size() < 2 ? 0 : quint8(p.payload[1])); return llc;
    case F_VlanId: out.append(v.vlanId); return v.vlanPresent;
    case F_VlanPriority: out.append(v.vlanPriority); return v.vlanPresent;
    case F_VlanEtype: out.append(v.vlanEtherType); return v.vlanPresent;
    case F_ArpOpcode: out.append(v.arpOpcode); return v.arpPresent;
    case F_IpSrc: out.append(v.ipv4Src); return v.ipv4Present;
    case F_IpDst: out.append(v.ipv4Dst); return v.ipv4Present;
    case F_IpAddr: out.append(v.ipv4Src); out.append(v.ipv4Dst); return v.ipv4Present;
    case F_IpProto: out.append(v.ipv4Protocol); return v.ipv4Present;
    case F_IpTtl: out.append(v.ipv4Ttl); return v.ipv4Present;
    case F_Ipv6Nxt: out.append(v.ipv6NextHeader); return v.ipv6Present;
    case F_Ipv6Hlim: out.append(v.ipv6HopLimit); return v.ipv6Present;
    case F_IcmpType: out.append(v.icmpType); return v.icmpPresent;
    case F_Icmpv6Type: out.append(v.icmpv6Type); return v.icmpv6Present;
    case F_TcpSrcPort: out.append(v.tcpSrcPort); return v.tcpPresent;
    case F_TcpDstPort: out.append(v.tcpDstPort); return v.tcpPresent;
    case F_TcpPort: out.append(v.tcpSrcPort); out.append(v.tcpDstPort); return v.tcpPresent;
    case F_TcpFlags: out.append(v.tcpFlags); return v.tcpPresent;
    case F_TcpLen: out.append(v.tcpPayloadLength); return v.tcpPresent;
    case F_UdpSrcPort: out.append(v.udpSrcPort); return v.udpPresent;
    case F_UdpDstPort: out.append(v.udpDstPort); return v.udpPresent;
    case F_UdpPort: out.append(v.udpSrcPort); out.append(v.udpDstPort); return v.udpPresent;
    case F_UdpLength: out.append(v.udpLength); return v.udpPresent;
    case F_SomeIpServiceId: case F_SomeIpMethodId: case F_SomeIpClientId: case F_SomeIpSessionId:
    case F_SomeIpMessageType: case F_SomeIpReturnCode:
        for (const DisplayFilterValues::SomeIpFields &m : v.someIpMessages)
            out.append(field == F_SomeIpServiceId   ? m.serviceId
                       : field == F_SomeIpMethodId  ? m.methodId
                       : field == F_SomeIpClientId  ? m.clientId
                       : field == F_SomeIpSessionId ? m.sessionId
                       : field == F_SomeIpMessageType ? m.messageType
                                                      : m.returnCode);
        return !out.isEmpty();
    case F_DoipType: out.append(v.doipPayloadType); return v.doipPresent;
    case F_RcpBusId: case F_RcpTransaction: case F_RcpOp: case F_RcpRsp: case F_RcpErr:
        for (const DisplayFilterValues::RcpFields &m : v.rcpMessageList)
            out.append(field == F_RcpBusId        ? m.byteBusId
                       : field == F_RcpTransaction ? m.transaction
                       : field == F_RcpOp          ? quint64(m.op)
                       : field == F_RcpRsp         ? quint64(m.rsp)
                                                   : quint64(m.err));
        return !out.isEmpty();
    default:
        return false;
    }
}

bool DisplayFilter::isPresent(int field, const DisplayFilterPacket &p, const DisplayFilterValues &v) const
{
    switch (field) {
    case F_Eth: case F_EthDst: case F_EthSrc: case F_EthAddr: case F_Data:
        return true;
    case F_Avtp: return v.avtpPresent;
    case F_Aaf: return v.aafPresent;
    case F_Cvf: return v.cvfPresent;
    case F_Llc: return p.typeOrLength >= 1 && p.typeOrLength <= 1500 && p.payload.size() >= 3;
    case F_Vlan: return v.vlanPresent;
    case F_Arp: return v.arpPresent;
    case F_Ip: return v.ipv4Present;
    case F_Ipv6: case F_Ipv6Src: case F_Ipv6Dst: case F_Ipv6Addr: return v.ipv6Present;
    case F_Icmp: return v.icmpPresent;
    case F_Icmpv6: return v.icmpv6Present;
    case F_Tcp: return v.tcpPresent;
    case F_Udp: return v.udpPresent;
    case F_SomeIp: return !v.someIpMessages.isEmpty();
    case F_SomeIpSd: return v.someIpSd;
    case F_Doip: return v.doipPresent;
    case F_Rcp: return !v.rcpMessageList.isEmpty();
    default: {
        ValueList list;
        return collectFieldValues(field, p, v, list);
    }
    }
}

bool DisplayFilter::evaluateNode(int index, const DisplayFilterPacket &p, const DisplayFilterValues &v) const
{
    // Depth-first over the nodes with a stack of the Or, And and Not nodes
    // entered: each frame remembers whether its right operand is under way.
    // Or and And stop at the operand that decides.
    struct Frame {
        qint32 node;
        bool right;
    };
    QVarLengthArray<Frame, 64> stack;
    qint32 at = index;
    bool value = false;
    while (true) {
        const DisplayFilterNode *node = &m_nodes[size_t(at)];
        while (node->kind == DisplayFilterNode::Or || node->kind == DisplayFilterNode::And
               || node->kind == DisplayFilterNode::Not) {
            stack.append({at, false});
            at = node->left;
            node = &m_nodes[size_t(at)];
        }
        value = evaluateLeaf(*node, p, v);
        bool descend = false;
        while (!stack.isEmpty() && !descend) {
            Frame &top = stack.last();
            const DisplayFilterNode &n = m_nodes[size_t(top.node)];
            if (n.kind == DisplayFilterNode::Not) {
                value = !value;
                stack.removeLast();
            } else if (top.right || (n.kind == DisplayFilterNode::Or) == value) {
                stack.removeLast();   // the right operand's value, or a left one that decides
            } else {
                top.right = true;
                at = n.right;
                descend = true;
            }
        }
        if (!descend)
            return value;
    }
}

bool DisplayFilter::evaluateLeaf(const DisplayFilterNode &node, const DisplayFilterPacket &p,
                                 const DisplayFilterValues &v) const
{
    if (node.kind == DisplayFilterNode::Present)
        return isPresent(node.field, p, v);
    if (node.kind != DisplayFilterNode::Compare)
        return false;
    const K kind = displayFilterFields[node.field].valueKind;
    switch (kind) {
    case K::Number:
    case K::Ipv4Address: {
        ValueList list;
        if (!collectFieldValues(node.field, p, v, list))
            return false;
        const bool v4 = kind == K::Ipv4Address;
        auto equal = [&](quint64 x, quint64 member, int prefix) {
            return v4 ? ipv4PrefixMatch(quint32(x), quint32(member), prefix) : x == member;
        };
        switch (node.op) {
        case DisplayFilterNode::Equal:
        case DisplayFilterNode::NotEqual: {
            bool any = false;
            for (quint64 x : list)
                any = any || equal(x, node.value, node.prefix);
            return node.op == DisplayFilterNode::Equal ? any : !any;
        }
        case DisplayFilterNode::Less:
            for (quint64 x : list)
                if (x < node.value)
                    return true;
            return false;
        case DisplayFilterNode::LessEqual:
            for (quint64 x : list)
                if (x <= node.value)
                    return true;
            return false;
        case DisplayFilterNode::Greater:
            for (quint64 x : list)
                if (x > node.value)
                    return true;
            return false;
        case DisplayFilterNode::GreaterEqual:
            for (quint64 x : list)
                if (x >= node.value)
                    return true;
            return false;
        case DisplayFilterNode::In:
            for (quint64 x : list)
                for (size_t i = 0; i < node.setValues.size(); ++i)
                    if (equal(x, node.setValues[i], node.setPrefixes[i]))
                        return true;
            return false;
        default:
            return false;
        }
    }
    case K::MacAddress:
        switch (node.op) {
        case DisplayFilterNode::Equal:
            return macMatches(node.field, p, node.value);
        case DisplayFilterNode::NotEqual:
            return !macMatches(node.field, p, node.value);
        case DisplayFilterNode::In:
            for (quint64 member : node.setValues)
                if (macMatches(node.field, p, member))
                    return true;
            return false;
        default:
            return false;
        }
    case K::ByteString:
        switch (node.op) {
        case DisplayFilterNode::Contains:
            return containsBytes(p.payload, node.bytes);
        case DisplayFilterNode::Equal:
            return p.payload == node.bytes;
        case DisplayFilterNode::NotEqual:
            return p.payload != node.bytes;
        default:
            return false;
        }
    case K::Ipv6Address: {
        if (!v.ipv6Present)
            return false;
        const bool src = node.field == F_Ipv6Src || node.field == F_Ipv6Addr;
        const bool dst = node.field == F_Ipv6Dst || node.field == F_Ipv6Addr;
        auto matchOne = [&](const QByteArray &bytes, int prefix) {
            return (src && ipv6PrefixMatch(v.ipv6Src, bytes, prefix)) || (dst && ipv6PrefixMatch(v.ipv6Dst, bytes, prefix));
        };
        switch (node.op) {
        case DisplayFilterNode::Equal:
            return matchOne(node.bytes, node.prefix);
        case DisplayFilterNode::NotEqual:
            return !matchOne(node.bytes, node.prefix);
        case DisplayFilterNode::In:
            for (size_t i = 0; i < node.setBytes.size(); ++i)
                if (matchOne(node.setBytes[i], node.setPrefixes[i]))
                    return true;
            return false;
        default:
            return false;
        }
    }
    case K::Protocol:
        break;
    }
    return false;
}

bool DisplayFilter::matches(const DisplayFilterPacket &packet) const
{
    if (m_root < 0)
        return true;
    if (!m_needsDissection) {
        static const DisplayFilterValues kNone;
        return evaluateNode(m_root, packet, kNone);
    }
    thread_local DisplayFilterValues values;
    extractFields(packet, values);
    return evaluateNode(m_root, packet, values);
}

// ---- shared filter -------------------------------------------------------------------------

bool SharedDisplayFilter::setExpression(const QString &text, char *buffer, int bufferLength, QString &errorOut)
{
    errorOut.clear();
    const QString trimmed = text.trimmed();
    auto clearInstalled = [&]() {
        QMutexLocker lock(&m_mutex);
        if (buffer && bufferLength > 0)
            buffer[0] = 0;
        m_current.reset();
    };
    for (int i = 0; i < trimmed.size(); ++i) {
        // The owner keeps the expression zero-terminated: a zero inside could not be stored.
        if (trimmed[i].unicode() == 0) {
            errorOut = QStringLiteral("The expression may not hold a zero character (at position %1)").arg(i + 1);
            clearInstalled();
            return false;
        }
        if (trimmed[i].unicode() > 0xFF) {
            errorOut = QStringLiteral("Only Latin-1 characters can be used in an expression ('%1' at position %2)")
                           .arg(trimmed[i])
                           .arg(i + 1);
            clearInstalled();
            return false;
        }
    }
    const QByteArray latin1 = trimmed.toLatin1();
    if (latin1.size() >= bufferLength) {
        errorOut = QStringLiteral("The expression is too long (at most %1 characters)").arg(bufferLength - 1);
        clearInstalled();
        return false;
    }
    auto filter = std::make_shared<DisplayFilter>();
    // The whole text: a zero byte inside must not cut the expression short.
    const bool ok = filter->compile(QString::fromLatin1(latin1.constData(), latin1.size()), errorOut);
    std::shared_ptr<const DisplayFilter> old;
    {
        QMutexLocker lock(&m_mutex);
        old = std::move(m_current);
        if (ok && !filter->nodes().empty()) {
            std::memcpy(buffer, latin1.constData(), size_t(latin1.size()));
            buffer[latin1.size()] = 0;
            m_current = std::move(filter);
        } else if (buffer && bufferLength > 0) {
            buffer[0] = 0;
        }
    }
    return ok;
}

void SharedDisplayFilter::setFromBuffer(char *buffer, int bufferLength)
{
    if (!buffer || bufferLength <= 0)
        return;
    buffer[bufferLength - 1] = 0;
    QString ignored;
    setExpression(QString::fromLatin1(buffer), buffer, bufferLength, ignored);
}

std::shared_ptr<const DisplayFilter> SharedDisplayFilter::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_current;
}
