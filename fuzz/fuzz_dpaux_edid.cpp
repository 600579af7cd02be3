// EDID blocks as a DisplayPort sink hands them out over the AUX channel.
// Input: one byte of block count (0..255, the decoder clamps it to 1..16), one
// byte whose bit 0 says whether block 0 was read intact, then up to 2,048
// bytes of blocks (missing bytes are 0). The whole image is decoded group by
// group, and the last 128 bytes also as a lone CTA-861 block and the first 18
// as a detailed timing descriptor.

#include "fuzz/FuzzSupport.h"
#include "pa/modules/dpaux/edid/Edid.h"

using namespace pa::modules::dpaux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    EdidImage image;
    image.blockCount = in.u8();
    image.block0Valid = in.u8() & 1;
    const QByteArray bytes = in.take(2048);
    for (int i = 0; i < bytes.size(); ++i)
        image.bytes[i] = quint8(bytes[i]);

    QList<EdidRow> group;
    int cursor = 0, calls = 0;
    while (calls < 8192 && EdidNextGroup(image, &group, &cursor) >= 0) {
        ++calls;
        // Continuation rows carry no offset; every row has a label or a value.
        for (const EdidRow &r : group)
            FUZZ_CHECK(r.offset.isEmpty() || r.offset.startsWith(QLatin1String("0x")));
    }
    FUZZ_CHECK(calls == image.groups.size());
    FUZZ_CHECK(EdidNextGroup(image, nullptr, &cursor) == -1);

    unsigned char block[128] = {};
    const int from = bytes.size() > 128 ? bytes.size() - 128 : 0;
    for (int i = from; i < bytes.size(); ++i)
        block[i - from] = quint8(bytes[i]);
    QList<QList<EdidRow>> groups;
    cEdidListSink sink(&groups);
    EdidDecodeCtaBlock(block, 0, sink);
    EdidDecodeBaseBlock(block, sink);
    FUZZ_CHECK(EdidCountDtds(block, 1) >= 0 && EdidCountDtds(block, 1) <= 6);

    EdidTiming t;
    std::string sync;
    if (EdidParseDtd(block, t, &sync))
        FUZZ_CHECK(!EdidDescribeTiming(t, sync).empty());
    return 0;
}
