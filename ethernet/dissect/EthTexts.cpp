#include "ethernet/dissect/EthTexts.h"

#include "ethernet/dissect/EthPacketDissector.h"

#include <QStringList>

namespace {

const char kHexUpper[] = "0123456789ABCDEF";
const char kHexLower[] = "0123456789abcdef";

struct NamedValue {
    quint32 value;
    const char *name;
};

template <size_t N>
QString findName(const NamedValue (&table)[N], quint32 value)
{
    for (const NamedValue &e : table)
        if (e.value == value)
            return QString::fromLatin1(e.name);
    return QString();
}

const NamedValue kAcfTypes[] = {
    {0, "FlexRay"}, {1, "CAN"}, {2, "CAN Brief"}, {3, "LIN"}, {4, "MOST"}, {5, "GPC"}, {6, "Serial"},
    {7, "Parallel"}, {8, "Sensor"}, {9, "Sensor Brief"}, {10, "AECP"}, {11, "Ancillary"}, {13, "ACF_GBB"},
    {14, "ACF_ABB"},
};

const NamedValue kIpProtocols[] = {
    {0, "IPv6 Hop-by-Hop Option"}, {1, "ICMP"}, {2, "IGMP"}, {6, "TCP"}, {17, "UDP"},
    {41, "IPv6 (encapsulation)"}, {43, "IPv6 Routing Header"}, {44, "IPv6 Fragment Header"}, {47, "GRE"},
    {50, "ESP"}, {51, "AH"}, {58, "ICMPv6"}, {60, "IPv6 Destination Options"}, {89, "OSPF"}, {132, "SCTP"},
};

const NamedValue kDoipTypes[] = {
    {0x0000, "Generic DoIP Header NACK"},
    {0x0001, "Vehicle Identification Request"},
    {0x0002, "Vehicle Identification Request (EID)"},
    {0x0003, "Vehicle Identification Request (VIN)"},
    {0x0004, "Vehicle Announcement/Identification Response"},
    {0x0005, "Routing Activation Request"},
    {0x0006, "Routing Activation Response"},
    {0x0007, "Alive Check Request"},
    {0x0008, "Alive Check Response"},
    {0x4001, "DoIP Entity Status Request"},
    {0x4002, "DoIP Entity Status Response"},
    {0x4003, "Diagnostic Power Mode Request"},
    {0x4004, "Diagnostic Power Mode Response"},
    {0x8001, "Diagnostic Message"},
    {0x8002, "Diagnostic Message Positive Ack"},
    {0x8003, "Diagnostic Message Negative Ack"},
};

// Port names: 1 UDP, 2 TCP, 3 both.
struct PortName {
    quint16 port;
    quint8 transports;
    const char *name;
};
const PortName kPorts[] = {
    {53, 3, "DNS"},       {67, 1, "DHCP"},         {68, 1, "DHCP"},     {80, 2, "HTTP"},     {8080, 2, "HTTP"},
    {123, 1, "NTP"},      {137, 1, "NBNS"},        {138, 1, "NBDS"},    {319, 1, "PTP"},     {320, 1, "PTP"},
    {443, 2, "HTTPS"},    {502, 2, "Modbus/TCP"},  {546, 1, "DHCPv6"},  {547, 1, "DHCPv6"},  {554, 2, "RTSP"},
    {1900, 1, "SSDP"},    {3702, 1, "WS-Discovery"}, {5004, 1, "RTP"},  {5005, 1, "RTCP"},   {5060, 3, "SIP"},
    {5061, 3, "SIPS"},    {5353, 1, "MDNS"},       {5355, 3, "LLMNR"},  {6771, 1, "LSD"},    {17500, 1, "DB-LSP-DISC"},
    {34980, 1, "EtherCAT"},
};

const NamedValue kSomeIpTypes[] = {
    {0x00, "REQUEST"},     {0x01, "REQUEST_NO_RETURN"},     {0x02, "NOTIFICATION"},     {0x80, "RESPONSE"},
    {0x81, "ERROR"},       {0x40, "REQUEST_ACK"},           {0x41, "REQUEST_NO_RETURN_ACK"},
    {0x42, "NOTIFICATION_ACK"}, {0xC0, "RESPONSE_ACK"},     {0xC1, "ERROR_ACK"},
};

const char *const kSomeIpReturnCodes[16] = {
    "E_OK", "E_NOT_OK", "E_UNKNOWN_SERVICE", "E_UNKNOWN_METHOD", "E_NOT_READY", "E_NOT_REACHABLE",
    "E_TIMEOUT", "E_WRONG_PROTOCOL_VERSION", "E_WRONG_INTERFACE_VERSION", "E_MALFORMED_MESSAGE",
    "E_WRONG_MESSAGE_TYPE", "E_E2E_REPEATED", "E_E2E_WRONG_SEQUENCE", "E_E2E", "E_E2E_NOT_AVAILABLE",
    "E_E2E_NO_NEW_DATA",
};

struct AvtpSubtype {
    quint8 subtype;
    bool control;
    const char *name;
};
const AvtpSubtype kAvtpSubtypes[] = {
    {0x00, false, "IEC 61883/IIDC"},
    {0x01, false, "MMA Streams"},
    {0x02, false, "AAF (Audio)"},
    {0x03, false, "CVF (Compressed Video)"},
    {0x04, false, "CRF (Clock Reference)"},
    {0x05, false, "TSCF (Time-Sync Control)"},
    {0x06, false, "SVF (SDI Video)"},
    {0x07, false, "RVF (Raw Video)"},
    {0x82, true, "NTSCF (Non-Time-Sync Control)"},
    {0xFA, true, "ADP (AVDECC Discovery)"},
    {0xFB, true, "AECP (AVDECC Enumeration/Control)"},
    {0xFC, true, "ACMP (AVDECC Connection Mgmt)"},
    {0xFE, true, "MAAP"},
    {0xFF, false, "EF_CONTROL (Experimental)"},
};

const NamedValue kNalTypes[] = {
    {1, "Non-IDR slice"},  {2, "Slice data partition A"}, {3, "Slice data partition B"},
    {4, "Slice data partition C"}, {5, "IDR slice"}, {6, "SEI"}, {7, "SPS"}, {8, "PPS"},
    {9, "Access unit delimiter"}, {10, "End of sequence"}, {11, "End of stream"}, {12, "Filler data"},
    {24, "STAP-A"}, {25, "STAP-B"}, {26, "MTAP16"}, {27, "MTAP24"}, {28, "FU-A"}, {29, "FU-B"},
};

QString upperHex(quint32 value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

} // namespace

QString decimalText(quint64 value)
{
    return QString::number(value);
}

QString hexValueText(quint32 value, int digits)
{
    return QStringLiteral("0x") + upperHex(value, digits);
}

QString hexBytesText(const uchar *bytes, int count, int limit)
{
    if (count <= 0)
        return QString();
    const int n = qMin(count, limit);
    QString t;
    t.reserve(n * 3 + 4);
    for (int i = 0; i < n; ++i) {
        if (i)
            t += QLatin1Char(' ');
        t += QLatin1Char(kHexUpper[bytes[i] >> 4]);
        t += QLatin1Char(kHexUpper[bytes[i] & 15]);
    }
    if (count > limit)
        t += QStringLiteral(" ...");
    return t;
}

QString printableText(const uchar *bytes, int count)
{
    if (count <= 0)
        return QString();
    QString t(count, QLatin1Char('.'));
    for (int i = 0; i < count; ++i)
        if (bytes[i] >= 0x20 && bytes[i] <= 0x7E)
            t[i] = QLatin1Char(char(bytes[i]));
    return t;
}

QString macAddressText(const uchar *bytes)
{
    QString t(17, QLatin1Char('-'));
    for (int i = 0; i < 6; ++i) {
        t[i * 3] = QLatin1Char(kHexUpper[bytes[i] >> 4]);
        t[i * 3 + 1] = QLatin1Char(kHexUpper[bytes[i] & 15]);
    }
    return t;
}

QString ipv4AddressText(quint32 a)
{
    char buf[16];
    int n = 0;
    for (int i = 3; i >= 0; --i) {
        const unsigned v = (a >> (i * 8)) & 0xFF;
        if (v >= 100)
            buf[n++] = char('0' + v / 100);
        if (v >= 10)
            buf[n++] = char('0' + (v / 10) % 10);
        buf[n++] = char('0' + v % 10);
        if (i)
            buf[n++] = '.';
    }
    return QString::fromLatin1(buf, n);
}

QString ipv4AddressText(const uchar *bytes)
{
    return ipv4AddressText(ethRead32(bytes));
}

QString ipv6AddressText(const uchar *bytes)
{
    quint16 g[8];
    for (int i = 0; i < 8; ++i)
        g[i] = ethRead16(bytes + 2 * i);
    int bestStart = -1, bestLen = 0;
    for (int i = 0; i < 8;) {
        if (g[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && g[j] == 0)
            ++j;
        if (j - i > bestLen) {
            bestLen = j - i;
            bestStart = i;
        }
        i = j;
    }
    if (bestLen < 2)
        bestStart = -1;
    char buf[48];
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            buf[n++] = ':';
            buf[n++] = ':';
            i += bestLen - 1;
            continue;
        }
        if (n > 0 && buf[n - 1] != ':')
            buf[n++] = ':';
        bool started = false;
        for (int s = 12; s >= 0; s -= 4) {
            const int d = (g[i] >> s) & 15;
            if (d || started || s == 0) {
                buf[n++] = kHexLower[d];
                started = true;
            }
        }
    }
    return QString::fromLatin1(buf, n);
}

QString payloadHexText(const QByteArray &bytes, int limit)
{
    if (bytes.isEmpty())
        return QString();
    QString t = hexBytesText(reinterpret_cast<const uchar *>(bytes.constData()), qMin(bytes.size(), limit), limit);
    if (bytes.size() > limit)
        t += QStringLiteral(" ... (%1 bytes)").arg(bytes.size());
    return t;
}

QString acfMessageTypeName(quint32 type)
{
    const QString n = findName(kAcfTypes, type & 0xFF);
    return n.isEmpty() ? QStringLiteral("ACF type %1").arg(hexValueText(type & 0xFF, 2)) : n;
}

QString ipProtocolName(quint32 protocol)
{
    const QString n = findName(kIpProtocols, protocol & 0xFF);
    return n.isEmpty() ? QStringLiteral("Protocol 0x%1").arg(upperHex(protocol & 0xFF, 2)) : n;
}

QString doipPayloadTypeName(quint16 type)
{
    const QString n = findName(kDoipTypes, type);
    return n.isEmpty() ? QStringLiteral("Payload Type 0x%1").arg(upperHex(type, 4)) : n;
}

QString portApplicationName(bool tcp, quint16 port)
{
    const quint8 mask = tcp ? 2 : 1;
    for (const PortName &p : kPorts)
        if (p.port == port && (p.transports & mask))
            return QString::fromLatin1(p.name);
    return QString();
}

QString portLabel(int transport, quint16 port)
{
    const QString name = portApplicationName(transport == 1, port);
    return name.isEmpty() ? QString::number(port) : QStringLiteral("%1 (%2)").arg(port).arg(name);
}

QString etherTypeNote(quint16 etherType)
{
    switch (etherType) {
    case 0x8892:
        return QStringLiteral("PROFINET (RT / IRT / DCP / Alarm)");
    case 0x88A2:
        return QStringLiteral("PROFINET auxiliary EtherType (IANA lists 0x88A2 as ATA over Ethernet)");
    case 0x88F7:
        return QStringLiteral("PTP (also used for PROFINET time synchronization)");
    default:
        return QString();
    }
}

QString someIpMessageTypeName(quint8 type)
{
    const quint8 base = type & ~0x20;
    const QString n = findName(kSomeIpTypes, base);
    if (n.isEmpty())
        return n;
    const bool tpBase = base == 0x00 || base == 0x01 || base == 0x02 || base == 0x80 || base == 0x81;
    return (tpBase && (type & 0x20)) ? n + QStringLiteral(" (TP)") : n;
}

QString someIpReturnCodeName(quint8 code)
{
    if (code < 0x10)
        return QString::fromLatin1(kSomeIpReturnCodes[code]);
    if (code < 0x20)
        return QStringLiteral("Reserved (generic SOME/IP error)");
    if (code < 0x5F)
        return QStringLiteral("Service/method-specific error");
    return QString();
}

QString someIpSdEntryTypeName(quint8 type, bool ttlNotZero)
{
    switch (type) {
    case 0:
        return QStringLiteral("FindService");
    case 1:
        return ttlNotZero ? QStringLiteral("OfferService") : QStringLiteral("StopOfferService");
    case 6:
        return ttlNotZero ? QStringLiteral("SubscribeEventgroup") : QStringLiteral("StopSubscribeEventgroup");
    case 7:
        return ttlNotZero ? QStringLiteral("SubscribeEventgroupAck") : QStringLiteral("SubscribeEventgroupNack");
    default:
        return QStringLiteral("Entry type 0x%1").arg(upperHex(type, 2));
    }
}

QString someIpSdL4ProtocolName(quint8 protocol)
{
    if (protocol == 0x11)
        return QStringLiteral("UDP");
    if (protocol == 0x06)
        return QStringLiteral("TCP");
    return QStringLiteral("protocol 0x%1").arg(upperHex(protocol, 2));
}

QString avtpSubtypeName(quint8 subtype, bool *controlFormat)
{
    for (const AvtpSubtype &s : kAvtpSubtypes)
        if (s.subtype == subtype) {
            if (controlFormat)
                *controlFormat = s.control;
            return QString::fromLatin1(s.name);
        }
    if (controlFormat)
        *controlFormat = false;
    return QStringLiteral("Reserved/Vendor (0x%1)").arg(upperHex(subtype, 2));
}

QString h264NalUnitTypeName(int type)
{
    const QString n = findName(kNalTypes, quint32(type));
    return n.isEmpty() ? QStringLiteral("Type %1").arg(type) : n;
}

QString cvfFormatSubtypeName(const EthAvtpInfo &info)
{
    switch (info.formatSubtype) {
    case 0:
        return QStringLiteral("MJPEG");
    case 1:
        return QStringLiteral("H.264");
    case 2:
        return QStringLiteral("JPEG2000");
    default:
        return QStringLiteral("Format Subtype 0x%1").arg(upperHex(info.formatSubtype, 2));
    }
}

quint32 aafNominalSampleRate(const EthAafHeader &header)
{
    static const quint32 rates[] = {0, 8000, 16000, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 24000};
    return header.nominalRateCode < sizeof(rates) / sizeof(rates[0]) ? rates[header.nominalRateCode] : 0;
}

QString ethHtmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}
