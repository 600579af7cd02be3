// The MCTP message-body decoders of the detail page on any body: the first
// byte picks the decoder (PLDM, NVMe-MI without and with the integrity
// check, SPDM, secured message), u16 signature size, u8 hash size and u8
// measurement-summary flag size the SPDM fields, u8 offset base; the rest is
// the body, copied into a block of exactly its length so that a read past it
// trips the address sanitizer. Every row must lie inside the body, in body
// order, and both renderings must take the grid; the SPDM sizes taken from
// the body as an algorithm message must be sizes the algorithms have.

#include "fuzz/FuzzSupport.h"
#include "pa/modules/mctp/MctpDecoders.h"
#include "pa/modules/mctp/MctpFieldGrid.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/mctp/MctpSpdm.h"

#include <memory>

using namespace pa::modules::mctp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const int which = in.u8() % 5;
    SpdmSizeState sizes;
    sizes.s = 1 + in.u16() % 512;
    sizes.h = 1 + in.u8() % 64;
    sizes.measurementSummary = in.u8() & 1;
    const int base = in.u8() % 16;
    const QByteArray rest = in.rest();
    const int len = rest.size();
    std::unique_ptr<quint8[]> body(new quint8[size_t(len) + (len ? 0 : 1)]);
    std::memcpy(body.get(), rest.constData(), size_t(len));

    FieldGrid grid;
    switch (which) {
    case 0: DecodePldm(grid, body.get(), len, base); break;
    case 1: DecodeNvmeMiBody(grid, body.get(), len, base, 0); break;
    case 2: DecodeNvmeMiBody(grid, body.get(), len, base, 1); break;
    case 3: DecodeSpdm(grid, body.get(), len, base, sizes); break;
    default: DecodeSecuredMessage(grid, body.get(), len, base); break;
    }
    int last = base - 1;
    for (const FieldGridRow &row : grid) {
        FUZZ_CHECK(row.label.startsWith(QLatin1Char('+')));
        bool ok = false;
        const int at = row.label.mid(1).toInt(&ok);
        FUZZ_CHECK(ok && at > last && at < base + len);
        last = at;
        FUZZ_CHECK(!row.cells.isEmpty());
        for (const FieldTextRow &cell : row.cells)
            FUZZ_CHECK(cell.bits > 0 && !cell.name.isEmpty());
    }
    FUZZ_CHECK(RenderFieldGrid(grid).size() >= 0);
    FUZZ_CHECK(RenderFieldList(grid).isEmpty() == grid.isEmpty());

    if (len >= 2) {
        SpdmSizeState st;
        UpdateSpdmSizes(body.get(), len, body[1], st);
        FUZZ_CHECK(st.s == 256 || st.s == 384 || st.s == 64 || st.s == 512 || st.s == 96 || st.s == 132);
        FUZZ_CHECK(st.h == 2 || st.h == 32 || st.h == 48 || st.h == 64);
        FUZZ_CHECK(st.a >= 0 && st.a <= 255 && st.e >= 0 && st.e <= 255 && st.measurementSummary == 1);
    }
    return 0;
}
