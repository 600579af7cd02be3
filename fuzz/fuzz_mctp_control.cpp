// The MCTP Control body decoder on any body: the first byte is the offset
// base, the rest the body (copied to a buffer of exactly its length, so a
// read past it is an ASan report). Every row it adds must name a byte of the
// body, and both renderers must take the grid.

#include "fuzz/FuzzSupport.h"
#include "pa/modules/mctp/MctpDecoders.h"

#include <vector>

using namespace pa::modules::mctp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const int base = in.u8();
    const QByteArray rest = in.rest();
    std::vector<quint8> body(rest.begin(), rest.end());
    body.shrink_to_fit();
    FieldGrid grid;
    DecodeMctpControl(grid, body.empty() ? nullptr : body.data(), int(body.size()), base);
    int last = base - 1;
    for (const FieldGridRow &row : grid) {
        FUZZ_CHECK(row.label.startsWith(QLatin1Char('+')));
        const int at = row.label.mid(1).toInt();
        // One row per byte, in order, inside the body.
        FUZZ_CHECK(at > last && at < base + int(body.size()));
        last = at;
        FUZZ_CHECK(!row.cells.isEmpty());
    }
    (void)RenderFieldGrid(grid);
    (void)RenderFieldList(grid);
    return 0;
}
