// The IP and transport layers, SOME/IP with SD and TP, and AVTP streams.

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthTexts.h"
#include "ethernet/dissect/H264Sps.h"
#include "ethernet/dissect/protocols/someip/SomeIp.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

void put16(QByteArray &b, int at, int v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

// IPv4 header (IHL from the option bytes) + transport bytes; total length
// set unless `total` is given.
QByteArray ipv4(int protocol, const QByteArray &transport, int optionBytes = 0, int total = -1, int fragment = 0)
{
    QByteArray h = hex("45 00 0000 1234 0000 40 00 0000 c0a80201 c0a80202");
    h[0] = char(0x40 | (5 + optionBytes / 4));
    h[9] = char(protocol);
    h += QByteArray(optionBytes, '\x01');
    put16(h, 2, total >= 0 ? total : h.size() + transport.size());
    put16(h, 6, fragment);
    return h + transport;
}

QByteArray udp(int sport, int dport, const QByteArray &payload)
{
    QByteArray u(8, 0);
    put16(u, 0, sport);
    put16(u, 2, dport);
    put16(u, 4, 8 + payload.size());
    return u + payload;
}

QByteArray tcp(int sport, int dport, const QByteArray &payload, int flags = 0x18)
{
    QByteArray t = hex("0000 0000 00000001 00000002 50 18 1000 0000 0000");
    put16(t, 0, sport);
    put16(t, 2, dport);
    t[13] = char(flags);
    return t + payload;
}

QByteArray ipv6(int next, const QByteArray &rest, int payloadLength = -1)
{
    QByteArray h = hex("60000000 0000 00 40 fe800000000000000000000000000001 ff020000000000000000000000000001");
    h[6] = char(next);
    put16(h, 4, payloadLength >= 0 ? payloadLength : rest.size());
    return h + rest;
}

QByteArray someIpHeader(int service, int method, quint32 length, int type = 0x00, int code = 0, int version = 1)
{
    QByteArray m = hex("0000 0000 00000000 0001 0001 01 01 00 00");
    put16(m, 0, service);
    put16(m, 2, method);
    m[4] = char(length >> 24);
    m[5] = char(length >> 16);
    m[6] = char(length >> 8);
    m[7] = char(length);
    m[12] = char(version);
    m[14] = char(type);
    m[15] = char(code);
    return m;
}

EthPacketDissector &dissectIpv4(EthPacketDissector &d, const QByteArray &ip)
{
    d.dissect(QString(), QString(), 0x0800, ip);
    return d;
}

// ---- IP and transport --------------------------------------------------------------------

TEST(EthIpLayers, PaddedUdpFrameHasNoPayload)
{
    EthPacketDissector d;
    QByteArray frame = ipv4(17, udp(1, 2, QByteArray()));
    frame += QByteArray(60 - 14 - frame.size(), 0);
    dissectIpv4(d, frame);
    EXPECT_TRUE(d.hasUdp);
    EXPECT_EQ(d.transportPayloadOffset, -1);
    EXPECT_EQ(d.transportPayloadLength, 0);
    EXPECT_EQ(d.ipv4.sourceText, QStringLiteral("192.168.2.1"));
}

TEST(EthIpLayers, OptionsBehindVlanTagCountInTheOffset)
{
    EthPacketDissector d;
    d.dissect(QString(), QString(), 0x8100, hex("0064 0800") + ipv4(17, udp(1, 2, QByteArray(12, 'a')), 4));
    EXPECT_EQ(d.ipv4.headerLength, 6);
    EXPECT_EQ(d.transportPayloadOffset, 36);
    EXPECT_EQ(d.transportPayloadLength, 12);
}

TEST(EthIpLayers, Fragments)
{
    EthPacketDissector d;
    dissectIpv4(d, ipv4(17, udp(1, 2, QByteArray(20, 'a')), 0, -1, 185));
    EXPECT_TRUE(d.hasIpv4);
    EXPECT_EQ(d.ipv4.fragmentOffset, 185);
    EXPECT_FALSE(d.hasUdp);
    dissectIpv4(d, ipv4(17, udp(1, 2, QByteArray(20, 'a')), 0, -1, 0x2000));
    EXPECT_EQ(d.ipv4.flags, 1);
    EXPECT_TRUE(d.hasUdp) << "a first fragment decodes its UDP header";
}

TEST(EthIpLayers, Ipv6ExtensionHeaders)
{
    struct Case {
        const char *name;
        QByteArray frame;
        int upper, extension;
        bool later, udp;
    } cases[] = {
        {"hop-by-hop then UDP", ipv6(0, hex("11 00 0000 00000000") + udp(1, 2, "abcd")), 17, 8, false, true},
        {"fragment offset 0", ipv6(44, hex("11 00 0001 00000001") + udp(1, 2, "abcd")), 17, 8, false, true},
        {"later fragment", ipv6(44, hex("11 00 00b9 00000001") + udp(1, 2, "abcd")), 17, 8, true, false},
        {"no next header", ipv6(59, QByteArray(8, 0)), 59, 0, false, false},
        {"AH sized in 4-byte words", ipv6(51, hex("11 01 0000 00000001 00000000") + udp(1, 2, "abcd")), 17, 12, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EthPacketDissector d;
        d.dissect(QString(), QString(), 0x86DD, c.frame);
        ASSERT_TRUE(d.hasIpv6);
        EXPECT_EQ(d.ipv6.upperProtocol, c.upper);
        EXPECT_EQ(d.ipv6.extensionBytes, c.extension);
        EXPECT_EQ(d.ipv6.isLaterFragment, c.later);
        EXPECT_EQ(d.hasUdp, c.udp);
        EXPECT_EQ(d.ipv6.sourceText, QStringLiteral("fe80::1"));
        EXPECT_EQ(d.ipv6.destinationText, QStringLiteral("ff02::1"));
    }
}

TEST(EthIpLayers, Ipv6PayloadLengthCutsTrailingBytes)
{
    EthPacketDissector d;
    QByteArray frame = ipv6(17, udp(1, 2, "abcdefgh"));
    frame += QByteArray(10, '\xEE');
    d.dissect(QString(), QString(), 0x86DD, frame);
    EXPECT_EQ(d.transportPayloadLength, 8);
}

TEST(EthIpLayers, DoipAndTheSomeIpFallback)
{
    EthPacketDissector d;
    dissectIpv4(d, ipv4(17, udp(50000, 13400, hex("02 FD 8001 00000006 0e00 0e80 1001"))));
    EXPECT_TRUE(d.hasDoip);
    EXPECT_EQ(d.doip.version, 2);
    EXPECT_EQ(d.doip.inverseVersion, 0xFD);
    EXPECT_EQ(d.doip.payloadType, 0x8001);
    EXPECT_EQ(d.doip.payloadLength, 6u);
    EXPECT_EQ(d.doip.payloadTypeName, QStringLiteral("Diagnostic Message"));
    EXPECT_FALSE(d.hasSomeIp);
    EXPECT_TRUE(d.sections.isEmpty());

    // Not DoIP (version and inverse do not match): tried as SOME/IP.
    dissectIpv4(d, ipv4(6, tcp(13400, 40000, hex("02 FC") + someIpHeader(0x1234, 1, 8).mid(2))));
    EXPECT_FALSE(d.hasDoip);
    QByteArray someip = someIpHeader(0x1234, 1, 8);
    dissectIpv4(d, ipv4(6, tcp(13400, 40000, someip)));
    EXPECT_FALSE(d.hasDoip);
    EXPECT_TRUE(d.hasSomeIp);

    // DHCP is UDP only: TCP port 67 goes on to SOME/IP.
    dissectIpv4(d, ipv4(6, tcp(67, 40000, someip)));
    EXPECT_TRUE(d.sections.isEmpty());
    EXPECT_TRUE(d.hasSomeIp);
}

TEST(EthIpLayers, BuilderSectionStopsSomeIp)
{
    EthPacketDissector d;
    const QByteArray query = hex("abcd 0100 0001 0000 0000 0000 03 77 77 77 00 0001 0001") + QByteArray(8, 0);
    dissectIpv4(d, ipv4(17, udp(40000, 53, query)));
    ASSERT_EQ(d.sections.size(), 1);
    EXPECT_EQ(d.sections[0].title, QStringLiteral("DNS"));
    EXPECT_FALSE(d.hasSomeIp);
    // A DNS port payload the builder does not take (under 12 bytes) with SOME/IP is not
    // tried either: 16 bytes are needed.
    dissectIpv4(d, ipv4(17, udp(40000, 53, QByteArray(11, 0))));
    EXPECT_TRUE(d.sections.isEmpty());
    EXPECT_FALSE(d.hasSomeIp);
}

TEST(EthIpLayers, IcmpInsideIpv4IsNotIcmpv6)
{
    EthPacketDissector d;
    dissectIpv4(d, ipv4(58, hex("80 00 0000 0001 0001")));
    ASSERT_EQ(d.sections.size(), 1);
    EXPECT_EQ(d.sections[0].title, QStringLiteral("ICMP"));
}

TEST(EthIpLayers, TcpFieldsAndBareAck)
{
    EthPacketDissector d;
    QByteArray segment = tcp(80, 1234, QByteArray(), 0x10);
    segment[12] = char(0x51);  // data offset 5, NS set
    dissectIpv4(d, ipv4(6, segment));
    ASSERT_TRUE(d.hasTcp);
    EXPECT_EQ(d.tcp.flags, 0x110);
    EXPECT_EQ(d.tcp.sequence, 1u);
    EXPECT_EQ(d.tcp.acknowledgement, 2u);
    EXPECT_EQ(d.transportPayloadOffset, -1);
}

TEST(EthIpLayers, NameTables)
{
    EXPECT_EQ(ipProtocolName(0x84), QStringLiteral("SCTP"));
    EXPECT_EQ(ipProtocolName(0xFF), QStringLiteral("Protocol 0xFF"));
    EXPECT_EQ(ipProtocolName(0x111), QStringLiteral("UDP"));
    EXPECT_EQ(doipPayloadTypeName(0x0009), QStringLiteral("Payload Type 0x0009"));
    EXPECT_EQ(portLabel(0, 53), QStringLiteral("53 (DNS)"));
    EXPECT_EQ(portLabel(1, 67), QStringLiteral("67"));
    EXPECT_EQ(portApplicationName(false, 80), QString());
    EXPECT_EQ(portApplicationName(true, 53), QStringLiteral("DNS"));
    EXPECT_EQ(etherTypeNote(0x0800), QString());
}

// ---- SOME/IP -----------------------------------------------------------------------------

struct SomeIpResult {
    bool ok;
    SomeIpMessage m;
    int consumed;
};

SomeIpResult someIp(const QByteArray &bytes, bool overUdp = true)
{
    SomeIpResult r{false, {}, 0};
    r.ok = dissectSomeIpMessage(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), overUdp, r.m,
                                r.consumed);
    return r;
}

TEST(EthSomeIp, HeaderTest)
{
    SomeIpResult r = someIp(hex("1234 0001 00000008 0001 0001 01 01 00 00"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.m.serviceId, 0x1234);
    EXPECT_EQ(r.m.methodId, 1);
    EXPECT_EQ(r.m.length, 8u);
    EXPECT_TRUE(r.m.findings.isEmpty());
    EXPECT_TRUE(r.m.payload.isEmpty());
    EXPECT_EQ(r.consumed, 16);
    EXPECT_FALSE(someIp(someIpHeader(0x1234, 1, 8, 0x00, 0, 2)).ok);
    EXPECT_FALSE(someIp(someIpHeader(0x1234, 1, 8, 0x03)).ok);
    EXPECT_FALSE(someIp(someIpHeader(0x1234, 1, 8).left(15)).ok);
}

TEST(EthSomeIp, Findings)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool overUdp;
        QStringList findings;
        int messageBytes;
    } cases[] = {
        {"length beyond the packet", someIpHeader(1, 1, 0x20) + QByteArray(8, 0), true,
         {"Length field says the message is 40 bytes but only 24 are in this packet"}, 24},
        {"length under 8", someIpHeader(1, 1, 4) + QByteArray(4, 0), true,
         {"Length field (4) is smaller than the 8-byte minimum"}, 20},
        {"TP, multiple of 16", someIpHeader(1, 1, 0x2C, 0x20) + hex("00000011") + QByteArray(32, 0), true, {}, 52},
        {"TP, not a multiple", someIpHeader(1, 1, 0x28, 0x20) + hex("00000011") + QByteArray(28, 0), true,
         {"Segment length (28 bytes) is not a multiple of 16, but more segments follow (PRS_SOMEIP_00729)"}, 48},
        {"request with a return code", someIpHeader(1, 1, 8, 0x00, 0x05), true,
         {"Return Code is 0x05 but a request/notification must carry 0x00 (E_OK)"}, 16},
        {"error with E_OK", someIpHeader(1, 1, 8, 0x81, 0x00), true,
         {"An ERROR message must not carry Return Code 0x00 (E_OK)"}, 16},
        {"UDP size limit", someIpHeader(1, 1, 1409) + QByteArray(1401, 0), true,
         {"The UDP payload is 1401 bytes, above the 1400-byte limit"}, 1417},
        {"the same over TCP", someIpHeader(1, 1, 1409) + QByteArray(1401, 0), false, {}, 1417},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SomeIpResult r = someIp(c.bytes, c.overUdp);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.m.findings, c.findings);
        EXPECT_EQ(r.m.messageBytes, c.messageBytes);
    }
    SomeIpResult tp = someIp(someIpHeader(1, 1, 0x2C, 0x20) + hex("00000011") + QByteArray(32, 0));
    EXPECT_TRUE(tp.m.hasTp);
    EXPECT_EQ(tp.m.tpOffset, 16u);
    EXPECT_TRUE(tp.m.tpMoreSegments);
    EXPECT_EQ(tp.m.payload.size(), 32);
    SomeIpResult cut = someIp(someIpHeader(1, 1, 0x20) + QByteArray(8, 0));
    EXPECT_EQ(cut.m.payload.size(), 8);
}

QByteArray sdMessage(int client, int session, int flags, const QByteArray &entries, const QByteArray &options)
{
    QByteArray body;
    body += char(flags);
    body += QByteArray(3, 0);
    QByteArray len(4, 0);
    put16(len, 2, entries.size());
    body += len + entries;
    put16(len, 2, options.size());
    body += len + options;
    QByteArray h = someIpHeader(0xFFFF, 0x8100, quint32(8 + body.size()), 0x02);
    put16(h, 8, client);
    put16(h, 10, session);
    return h + body;
}

QByteArray sdEntry(int type, int firstIndex, int firstCount, int instance, quint32 ttl = 3)
{
    QByteArray e = hex("00 00 00 00 1234 0001 01 000003 00000001");
    e[0] = char(type);
    e[1] = char(firstIndex);
    e[3] = char(firstCount << 4);
    put16(e, 6, instance);
    e[9] = char(ttl >> 16);
    e[10] = char(ttl >> 8);
    e[11] = char(ttl);
    return e;
}

QByteArray ipv4EndpointOption(int type, int length = 9)
{
    QByteArray o = hex("0009 04 00 c0a80001 00 11 77 1a");
    o[1] = char(length);
    o[2] = char(type);
    return o + QByteArray(length - 9, 0);
}

TEST(EthSomeIp, ServiceDiscovery)
{
    SomeIpResult first = someIp(sdMessage(1, 0, 0x80, sdEntry(1, 0, 1, 1), ipv4EndpointOption(0x04)));
    ASSERT_TRUE(first.m.isSd);
    ASSERT_GE(first.m.findings.size(), 3);
    EXPECT_EQ(first.m.findings[0], QStringLiteral("SD Client ID is 0x0001 (PRS_SOMEIPSD expects 0x0000)"));
    EXPECT_EQ(first.m.findings[1], QStringLiteral("SD Session ID is 0x0000 (it starts at 0x0001)"));
    EXPECT_EQ(first.m.findings[2], QStringLiteral("The Unicast flag is not set (PRS_SOMEIPSD_00540)"));
    ASSERT_EQ(first.m.sdOptions.size(), 1);
    EXPECT_EQ(first.m.sdOptions[0].name, QStringLiteral("IPv4 Endpoint"));
    EXPECT_EQ(first.m.sdOptions[0].detail, QStringLiteral("192.168.0.1, UDP port 30490"));
    EXPECT_TRUE(first.m.payload.isEmpty());

    struct Case {
        const char *name;
        QByteArray bytes;
        const char *finding;
    } cases[] = {
        {"eventgroup with instance 0xFFFF", sdMessage(0, 1, 0xC0, sdEntry(6, 0, 0, 0xFFFF), QByteArray()),
         "Entry[0] is an Eventgroup entry with Instance ID 0xFFFF (not allowed)"},
        {"run past the options", sdMessage(0, 1, 0xC0, sdEntry(1, 0, 2, 1), ipv4EndpointOption(0x04)),
         "Entry[0] option run 1 refers to option(s) 0..1 but only 1 option(s) were decoded"},
        {"SD endpoint second", sdMessage(0, 1, 0xC0, QByteArray(), ipv4EndpointOption(0x04) + ipv4EndpointOption(0x24)),
         "Option[1] (IPv4 SD Endpoint) must be the first option in the options array (PRS_SOMEIPSD_00651)"},
        {"endpoint length 10", sdMessage(0, 1, 0xC0, QByteArray(), ipv4EndpointOption(0x04, 10)),
         "Option[0] (IPv4 Endpoint) has Length 10 but the specification requires 9"},
        {"entry refers to an SD endpoint", sdMessage(0, 1, 0xC0, sdEntry(1, 0, 1, 1), ipv4EndpointOption(0x24)),
         "Entry[0] references Option[0], an SD Endpoint option (not allowed, PRS_SOMEIPSD_00548)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SomeIpResult r = someIp(c.bytes);
        ASSERT_TRUE(r.m.isSd);
        EXPECT_TRUE(r.m.findings.contains(QString::fromLatin1(c.finding))) << r.m.findings.join(QLatin1Char('|')).toStdString();
    }
    SomeIpResult detailKept = someIp(sdMessage(0, 1, 0xC0, QByteArray(), ipv4EndpointOption(0x04, 10)));
    EXPECT_EQ(detailKept.m.sdOptions[0].detail, QStringLiteral("192.168.0.1, UDP port 30490"));
}

TEST(EthSomeIp, BackToBackMessagesInOneDatagram)
{
    QByteArray payload;
    for (int i = 0; i < 40; ++i)
        payload += someIpHeader(0x100 + i, 1, 8);
    EthPacketDissector d;
    dissectIpv4(d, ipv4(17, udp(30501, 30502, payload)));
    ASSERT_TRUE(d.hasSomeIp);
    EXPECT_EQ(d.someIp.serviceId, 0x100);
    EXPECT_EQ(d.moreSomeIp.size(), 31);
    EXPECT_EQ(d.moreSomeIp.last().serviceId, 0x100 + 31);
    EXPECT_EQ(d.someIpTrailingBytes, 128);

    dissectIpv4(d, ipv4(17, udp(30501, 30502, someIpHeader(1, 1, 8) + QByteArray(10, 0))));
    EXPECT_TRUE(d.moreSomeIp.isEmpty());
    EXPECT_EQ(d.someIpTrailingBytes, 10);
}

TEST(EthSomeIp, NameTables)
{
    EXPECT_EQ(someIpMessageTypeName(0xA1), QStringLiteral("ERROR (TP)"));
    EXPECT_EQ(someIpMessageTypeName(0x60), QStringLiteral("REQUEST_ACK"));
    EXPECT_EQ(someIpMessageTypeName(0x03), QString());
    EXPECT_EQ(someIpReturnCodeName(0x0F), QStringLiteral("E_E2E_NO_NEW_DATA"));
    EXPECT_EQ(someIpReturnCodeName(0x1F), QStringLiteral("Reserved (generic SOME/IP error)"));
    EXPECT_EQ(someIpReturnCodeName(0x5E), QStringLiteral("Service/method-specific error"));
    EXPECT_EQ(someIpReturnCodeName(0x5F), QString());
    EXPECT_EQ(someIpSdEntryTypeName(1, false), QStringLiteral("StopOfferService"));
    EXPECT_EQ(someIpSdEntryTypeName(7, false), QStringLiteral("SubscribeEventgroupNack"));
    EXPECT_EQ(someIpSdEntryTypeName(9, true), QStringLiteral("Entry type 0x09"));
    EXPECT_EQ(someIpSdL4ProtocolName(0x84), QStringLiteral("protocol 0x84"));
}

// ---- AVTP --------------------------------------------------------------------------------

QByteArray avtpStream(int subtype, bool sv, const QByteArray &rest)
{
    QByteArray h = hex("00 00 07 00 0200ac5e00010001 00001234");
    h[0] = char(subtype);
    h[1] = char((sv ? 0x80 : 0) | 0x01);
    return h + rest;
}

TEST(EthAvtp, ControlFormatHeader)
{
    EthPacketDissector d;
    QByteArray adp(68, 0);
    adp[0] = char(0xFA);
    adp[1] = char(0x81);
    adp[2] = 0x55;
    d.dissect(QString(), QString(), 0x22F0, adp);
    EXPECT_TRUE(d.hasAvtp);
    EXPECT_EQ(d.avtp.subtypeName, QStringLiteral("ADP (AVDECC Discovery)"));
    EXPECT_TRUE(d.avtp.controlFormat);
    EXPECT_EQ(d.avtp.streamValid, 1);
    EXPECT_EQ(d.avtp.timestampValid, 1);
    EXPECT_EQ(d.avtp.sequence, 0);
    EXPECT_EQ(d.avtp.streamId, 0u);
}

TEST(EthAvtp, AafPayloadLength)
{
    struct Case {
        const char *name;
        int streamDataLength, extra, expected;
    } cases[] = {
        {"768 bytes and 4 extra", 768, 772, 768},
        {"length 0 takes all", 0, 100, 100},
        {"header only", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray aaf = hex("02 50 08 18 0000 0000");
        aaf[1] = char(0x50);      // nsr 5 (48 kHz)
        aaf[2] = 8;               // 8 channels
        aaf[3] = 32;
        put16(aaf, 4, c.streamDataLength);
        EthPacketDissector d;
        d.dissect(QString(), QString(), 0x22F0, avtpStream(0x02, true, aaf + QByteArray(c.extra, '\x11')));
        ASSERT_TRUE(d.hasAaf);
        EXPECT_EQ(d.avtpPayload.size(), c.expected);
        EXPECT_EQ(d.aaf.channelsPerFrame, 8);
        EXPECT_EQ(aafNominalSampleRate(d.aaf), 48000u);
        EXPECT_EQ(d.avtp.streamId, 0x0200ac5e00010001ull);
    }
}

TEST(EthAvtp, CvfH264AndMjpeg)
{
    EthPacketDissector d;
    QByteArray cvf = hex("02 01 0000 03EC 10 00 00000000");  // H.264, length 1004, M bit
    d.dissect(QString(), QString(), 0x22F0, avtpStream(0x03, true, cvf + QByteArray(1000, '\x41')));
    ASSERT_TRUE(d.hasCvf);
    EXPECT_EQ(d.cvf.streamDataLength, 1000);
    EXPECT_EQ(d.cvf.marker, 1);
    EXPECT_TRUE(d.cvf.hasH264Timestamp);
    EXPECT_EQ(d.avtpPayload.size(), 1000);
    EXPECT_EQ(quint8(d.avtpPayload[0]), 0x41);

    d.dissect(QString(), QString(), 0x22F0, avtpStream(0x03, true, hex("02 01 0000 0006 00 00 00000001 7C 85 00 00")));
    EXPECT_EQ(d.cvf.nalNri, 3);
    EXPECT_EQ(d.cvf.nalType, 28);
    EXPECT_EQ(d.cvf.fuStart, 1);
    EXPECT_EQ(d.cvf.fuEnd, 0);
    EXPECT_EQ(d.cvf.fuNalType, 5);

    d.dissect(QString(), QString(), 0x22F0, avtpStream(0x03, true, hex("02 00 0000 0000 00 00 00 00 00 00 01 4B 50 2D")));
    ASSERT_TRUE(d.cvf.hasJpegHeader);
    EXPECT_EQ(d.cvf.jpegFragmentOffset, 0u);
    EXPECT_EQ(d.cvf.jpegType, 1);
    EXPECT_EQ(d.cvf.jpegQ, 75);
    EXPECT_EQ(d.cvf.jpegWidth, 640);
    EXPECT_EQ(d.cvf.jpegHeight, 360);
}

// SPS of a 1920 x 1080 stream (High profile, 120 x 68 macroblocks, cropped bottom 4).
const char kSps1080[] = "67 64 00 28 AC D9 40 78 02 27 E5 C0 44 00 00 03 00 04 00 00 03 00 08 3C 60 C6 58";

TEST(EthAvtp, StapACarriesSpsPpsIdr)
{
    const QByteArray sps = hex(kSps1080);
    QByteArray stap = hex("18");
    auto add = [&stap](const QByteArray &nal) {
        QByteArray size(2, 0);
        put16(size, 0, nal.size());
        stap += size + nal;
    };
    add(sps);
    add(hex("68 EB E3 CB 22 C0"));
    add(hex("65 88 84 00 33"));
    QByteArray cvf = hex("02 01 0000 0000 00 00 00000000");
    EthPacketDissector d;
    d.dissect(QString(), QString(), 0x22F0, avtpStream(0x03, true, cvf + stap));
    EXPECT_EQ(d.cvf.stapNalTypes, QStringLiteral("SPS, PPS, IDR slice"));
    EXPECT_EQ(d.cvf.spsWidth, 1920);
    EXPECT_EQ(d.cvf.spsHeight, 1080);
}

TEST(EthAvtp, SpsPictureSizeLimits)
{
    int w = 0, h = 0;
    ASSERT_TRUE(h264SpsPictureSize(hex(kSps1080), w, h));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    // Baseline SPS of 8 x 8 pixels is implausible: width and height untouched.
    int w2 = 7, h2 = 7;
    // Baseline, one macroblock, cropped right 4 and bottom 4 (units of 2): 8 x 8.
    EXPECT_FALSE(h264SpsPictureSize(hex("67 42 00 0A DA 76 59 40"), w2, h2));
    EXPECT_EQ(w2, 7);
    EXPECT_EQ(h2, 7);
    EXPECT_FALSE(h264SpsPictureSize(hex("67 42 00"), w2, h2));
    EXPECT_TRUE(h264SpsPictureSize(hex("67 42 00 0A DA 70"), w2, h2)) << "the same SPS uncropped is 16 x 16";
    EXPECT_EQ(w2, 16);
    EXPECT_EQ(h2, 16);
}

TEST(EthAvtp, NameTables)
{
    EXPECT_EQ(aafNominalSampleRate(EthAafHeader{0, 0, 0, 0, 0}), 0u);
    EXPECT_EQ(aafNominalSampleRate(EthAafHeader{0, 11, 0, 0, 0}), 0u);
    EXPECT_EQ(aafNominalSampleRate(EthAafHeader{0, 10, 0, 0, 0}), 24000u);
    EXPECT_EQ(h264NalUnitTypeName(0), QStringLiteral("Type 0"));
    EthAvtpInfo info;
    info.formatSubtype = 3;
    EXPECT_EQ(cvfFormatSubtypeName(info), QStringLiteral("Format Subtype 0x03"));
    bool control = true;
    EXPECT_EQ(avtpSubtypeName(0x08, &control), QStringLiteral("Reserved/Vendor (0x08)"));
    EXPECT_FALSE(control);
}

} // namespace
