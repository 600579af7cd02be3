// The MCTP body decoders of NC-SI, Ethernet, CXL (FM API and Type 3 CCI) and
// vendor-defined messages on outside bytes: the first byte picks the decoder
// (mod 6: NC-SI, Ethernet, CXL FM API, CXL Type 3 CCI, vendor PCI, vendor
// IANA), the second is the offset of the first body byte, the rest is the
// body, read in place (libFuzzer's buffer ends with it, so a read past the
// body is caught). Every row must name a byte of the body, in order, with
// cells of eight bits in all; the bit table and the line list are drawn.

#include "fuzz/FuzzSupport.h"
#include "pa/modules/mctp/MctpCxl.h"
#include "pa/modules/mctp/MctpEthernet.h"
#include "pa/modules/mctp/MctpNcsi.h"
#include "pa/modules/mctp/MctpVendor.h"

using namespace pa::modules::mctp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int which = data[0] % 6;
    const int base = data[1];
    const quint8 *body = data + 2;
    const int len = int(size - 2);
    FieldGrid grid;
    switch (which) {
    case 0: DecodeNcsiBody(grid, body, len, base); break;
    case 1: DecodeEthernetBody(grid, body, len, base); break;
    case 2: DecodeCxlCciBody(grid, body, len, base, 1); break;
    case 3: DecodeCxlCciBody(grid, body, len, base, 0); break;
    case 4: DecodeVendorDefinedBody(grid, body, len, base, 0x7E); break;
    default: DecodeVendorDefinedBody(grid, body, len, base, 0x7F); break;
    }
    FUZZ_CHECK(grid.isEmpty() == (len == 0));
    int previous = base - 1;
    for (const FieldGridRow &row : grid) {
        bool ok = false;
        const int at = row.label.mid(1).toInt(&ok);
        FUZZ_CHECK(row.label.startsWith(QLatin1Char('+')) && ok);
        FUZZ_CHECK(at > previous && at < base + len);
        previous = at;
        int bits = 0;
        for (const FieldTextRow &c : row.cells)
            bits += c.bits;
        FUZZ_CHECK(bits == 8);
    }
    const QString table = RenderFieldGrid(grid);
    const QString list = RenderFieldList(grid);
    FUZZ_CHECK(table.startsWith(QLatin1String("<table")) && table.endsWith(QLatin1String("</table>")));
    FUZZ_CHECK(list.count(QLatin1String("<br>")) >= grid.size());
    return 0;
}
