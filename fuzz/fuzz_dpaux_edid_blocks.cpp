// EDID images of several blocks whose checksums hold, so that the decoder
// goes past the checksum test into every block: the base block and CTA-861
// extensions as a sink would hand them out. Input: u8 flags (bits 0-3: the
// number of blocks less one; bit 4: block 0 keeps its own header and
// extension count instead of the fixed header and the real count; bit 5:
// the extensions keep their own tag instead of 02h; bit 6: block 0 is read
// intact), then 127 bytes for each block (missing bytes are 0); each block's
// last byte is made its checksum.
// Properties: no block is refused for its checksum; with the real count no
// block lies beyond it; every row has an offset ("0x..") or none; the
// detailed timings counted per block stay within what a block holds; each
// block alone decodes as a CTA-861 block and as a base block.

#include "fuzz/FuzzSupport.h"
#include "pa/modules/dpaux/edid/Edid.h"

using namespace pa::modules::dpaux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const quint8 flags = in.u8();
    const int n = 1 + (flags & 0x0F);
    const bool ownHeader = flags & 0x10, ownTags = flags & 0x20;
    EdidImage image;
    image.blockCount = n;
    image.block0Valid = (flags & 0x40) ? 1 : 0;
    unsigned char blocks[16][128] = {};
    for (int b = 0; b < n; ++b) {
        const QByteArray bytes = in.take(127);
        for (int i = 0; i < bytes.size(); ++i)
            blocks[b][i] = quint8(bytes[i]);
    }
    if (!ownHeader) {
        static const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        std::memcpy(blocks[0], header, 8);
        blocks[0][126] = quint8(n - 1);
    }
    for (int b = 0; b < n; ++b) {
        if (b > 0 && !ownTags)
            blocks[b][0] = 0x02;
        int sum = 0;
        for (int i = 0; i < 127; ++i)
            sum += blocks[b][i];
        blocks[b][127] = quint8(-sum);
        for (int i = 0; i < 128; ++i)
            image.bytes[128 * b + i] = blocks[b][i];
    }

    // A CTA block 1 that overrides the count of block 0 (its HDMI Forum block
    // at byte 4) makes blocks past its own count legitimately unread.
    const unsigned char *b1 = blocks[1];
    const bool overridden = n >= 2 && b1[0] == 0x02 && b1[1] >= 3 && b1[2] >= 7 && (b1[4] >> 5) == 7 &&
                            (b1[4] & 0x1F) >= 2 && b1[5] == 0x78;
    QList<EdidRow> group;
    int cursor = 0;
    while (EdidNextGroup(image, &group, &cursor) >= 0) {
        for (const EdidRow &r : group) {
            FUZZ_CHECK(r.offset.isEmpty() || r.offset.startsWith(QLatin1String("0x")));
            FUZZ_CHECK(!r.label.contains(QLatin1String("checksum error")));
            if (!ownHeader && image.block0Valid && !overridden)
                FUZZ_CHECK(!r.label.contains(QLatin1String("beyond the extension block count")));
        }
    }
    FUZZ_CHECK(cursor == image.groups.size() && image.groups.size() >= n);

    for (int b = 0; b < n; ++b) {
        FUZZ_CHECK(EdidCountDtds(blocks[b], b) >= 0 && EdidCountDtds(blocks[b], b) <= 6);
        QList<QList<EdidRow>> groups;
        cEdidListSink sink(&groups);
        EdidDecodeCtaBlock(blocks[b], 0, sink);
        EdidDecodeBaseBlock(blocks[b], sink);
    }
    return 0;
}
