// The IP and transport layers: IPv4 and IPv6 (with the extension-header
// walk) by EtherType, UDP and TCP by IP protocol number. A UDP or TCP payload
// goes on to the transport dispatch of the dissector. Checksums are not
// verified and fragments are not reassembled: a non-first fragment ends the
// decoding at the IP layer.

#include "ethernet/dissect/EthDissectRegistry.h"
#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthTexts.h"

#include <cstring>

namespace ethernet::dissect::protocols::ip {

namespace {

void decodeIpv4(EthPacketDissector &d, const uchar *p, int n)
{
    if (n < 20)
        return;
    d.hasIpv4 = true;
    EthIpv4Header &h = d.ipv4;
    h.version = p[0] >> 4;
    h.headerLength = p[0] & 15;
    h.tos = p[1];
    h.totalLength = ethRead16(p + 2);
    h.identification = ethRead16(p + 4);
    const quint16 ff = ethRead16(p + 6);
    h.flags = quint8(ff >> 13);
    h.fragmentOffset = ff & 0x1FFF;
    h.ttl = p[8];
    h.protocol = p[9];
    h.checksum = ethRead16(p + 10);
    h.source = ethRead32(p + 12);
    h.destination = ethRead32(p + 16);
    if (!d.lean()) {
        h.sourceText = ipv4AddressText(h.source);
        h.destinationText = ipv4AddressText(h.destination);
    }
    const int hl = h.headerLength * 4;
    const int end = (hl < h.totalLength && h.totalLength < n) ? h.totalLength : n;
    if (hl < 20 || end <= hl || h.fragmentOffset != 0)
        return;
    d.dissectIp(h.protocol, p + hl, end - hl);
}

void decodeIpv6(EthPacketDissector &d, const uchar *p, int n)
{
    if (n < 40)
        return;
    d.hasIpv6 = true;
    EthIpv6Header &h = d.ipv6;
    const quint32 w = ethRead32(p);
    h.version = quint8(w >> 28);
    h.trafficClass = quint8((w >> 20) & 0xFF);
    h.flowLabel = w & 0xFFFFF;
    h.payloadLength = ethRead16(p + 4);
    h.nextHeader = p[6];
    h.hopLimit = p[7];
    std::memcpy(h.sourceBytes, p + 8, 16);
    std::memcpy(h.destinationBytes, p + 24, 16);
    if (!d.lean()) {
        h.sourceText = ipv6AddressText(p + 8);
        h.destinationText = ipv6AddressText(p + 24);
    }
    if (h.payloadLength != 0)
        n = qMin(n, int(h.payloadLength) + 40);
    int o = 40;
    quint8 v = h.nextHeader;
    while ((v == 0 || v == 43 || v == 44 || v == 51 || v == 60) && o + 8 <= n) {
        int size;
        if (v == 44) {
            size = 8;
            if ((ethRead16(p + o + 2) & 0xFFF8) != 0)
                h.isLaterFragment = true;
        } else if (v == 51) {
            size = (p[o + 1] + 2) * 4;
        } else {
            size = (p[o + 1] + 1) * 8;
        }
        v = p[o];
        o += size;
    }
    h.upperProtocol = v;
    h.extensionBytes = quint16(qMin(o, n) - 40);
    if (o < n && !h.isLaterFragment)
        d.dissectIp(v, p + o, n - o);
}

void decodeUdp(EthPacketDissector &d, const uchar *b, int len)
{
    if (len < 8)
        return;
    d.hasUdp = true;
    d.udp.sourcePort = ethRead16(b);
    d.udp.destinationPort = ethRead16(b + 2);
    d.udp.length = ethRead16(b + 4);
    d.udp.checksum = ethRead16(b + 6);
    if (len > 8) {
        d.transportPayloadOffset = int(b - d.payloadBase) + 8;
        d.transportPayloadLength = len - 8;
        d.dissectTransport(d.udp.sourcePort, d.udp.destinationPort, b + 8, len - 8);
    }
}

void decodeTcp(EthPacketDissector &d, const uchar *b, int len)
{
    if (len < 20)
        return;
    d.hasTcp = true;
    EthTcpHeader &t = d.tcp;
    t.sourcePort = ethRead16(b);
    t.destinationPort = ethRead16(b + 2);
    t.sequence = ethRead32(b + 4);
    t.acknowledgement = ethRead32(b + 8);
    t.dataOffset = b[12] >> 4;
    t.flags = quint16(((b[12] & 1) << 8) | b[13]);
    t.window = ethRead16(b + 14);
    t.checksum = ethRead16(b + 16);
    t.urgentPointer = ethRead16(b + 18);
    const int h = t.dataOffset * 4;
    if (h >= 20 && len > h) {
        d.transportPayloadOffset = int(b - d.payloadBase) + h;
        d.transportPayloadLength = len - h;
        d.dissectTransport(t.sourcePort, t.destinationPort, b + h, len - h);
    }
}

} // namespace

void registerModule()
{
    registerEthEtherTypeDecoder({0x0800, &decodeIpv4, false});
    registerEthEtherTypeDecoder({0x86DD, &decodeIpv6, false});
    registerEthIpProtocolDecoder({17, &decodeUdp, false});
    registerEthIpProtocolDecoder({6, &decodeTcp, false});
}

} // namespace ethernet::dissect::protocols::ip
