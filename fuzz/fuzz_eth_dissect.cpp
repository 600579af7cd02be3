// Captured Ethernet frames: the dissector (every layer decoder and section
// builder), the packet detail HTML and the display filter's values.
// Input: u16 EtherType or length (little-endian), then the bytes after the
// type field. The detail is one well-formed table, and the lean dissection of
// the filter gives the same values as the full one.

#include "core/base/ModuleRegistry.h"
#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthPacketHtml.h"
#include "ethernet/filter/DisplayFilter.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (registerAllModules(), true);
    (void)registered;
    static EthPacketDissector full;
    static EthPacketDissector lean;
    lean.setLean(true);

    FuzzInput in(data, size);
    DisplayFilterPacket packet;
    packet.typeOrLength = in.u16();
    packet.dstMac = 0x0200AC5E0002ull;
    packet.srcMac = 0x001B210A4C5Dull;
    packet.payload = in.rest();

    full.dissect(QStringLiteral("02-00-AC-5E-00-02"), QStringLiteral("00-1B-21-0A-4C-5D"), packet.typeOrLength,
                 packet.payload);
    const QString html = EthPacketHtml(full);
    FUZZ_CHECK(html.startsWith(QLatin1String("<table ")) && html.endsWith(QLatin1String("</table>")));
    FUZZ_CHECK(html.count(QLatin1String("<table")) == 1);
    FUZZ_CHECK(full.transportPayloadOffset < 0 ||
               full.transportPayloadOffset + full.transportPayloadLength <= packet.payload.size());
    FUZZ_CHECK(full.moreSomeIp.size() <= 31);
    for (const RcpMessage &m : full.rcpMessages)
        if (m.isRcp)
            FUZZ_CHECK(!m.summary().isEmpty());

    DisplayFilterValues a, b;
    DisplayFilter::extractFields(packet, a, full);
    DisplayFilter::extractFields(packet, b, lean);
    FUZZ_CHECK(a == b);
    return 0;
}
