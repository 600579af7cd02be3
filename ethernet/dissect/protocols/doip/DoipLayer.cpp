// DoIP (ISO 13400-2) generic header on port 13400, over UDP or TCP alike. The
// payload after the 8-byte header is not decoded and gets no section.

#include "ethernet/dissect/EthDissectRegistry.h"
#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthTexts.h"

namespace ethernet::dissect::protocols::doip {

namespace {

bool matches(quint16 sourcePort, quint16 destinationPort, bool)
{
    return sourcePort == 13400 || destinationPort == 13400;
}

bool decode(EthPacketDissector &d, const uchar *b, int len)
{
    if (len < 8 || (b[0] ^ b[1]) != 0xFF)
        return false;
    d.hasDoip = true;
    d.doip.version = b[0];
    d.doip.inverseVersion = b[1];
    d.doip.payloadType = ethRead16(b + 2);
    d.doip.payloadLength = ethRead32(b + 4);
    if (!d.lean())
        d.doip.payloadTypeName = doipPayloadTypeName(d.doip.payloadType);
    return true;
}

} // namespace

void registerModule()
{
    EthTransportHandler h;
    h.id = EthTransportDoip;
    h.kind = EthTransportKind::Layer;
    h.matches = &matches;
    h.decode = &decode;
    registerEthTransportHandler(h);
}

} // namespace ethernet::dissect::protocols::doip
