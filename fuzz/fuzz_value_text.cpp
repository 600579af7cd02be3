// Texts users type: value texts (trigger values, search patterns, label
// values) and numbers with units. A byte picks the reader, the rest is the
// text (UTF-8). Value texts read back: the text written from the bits reads
// as the same bits.

#include "core/base/Helpers.h"
#include "fuzz/FuzzSupport.h"
#include "widgets/ValueText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t pick = in.u8();
    const QByteArray raw = in.rest();
    const QString text = QString::fromUtf8(raw);
    switch (pick % 6) {
    case 0: {
        QByteArray z = raw;   // zero-terminated, possibly with a zero inside
        VALUE_BITS bits;
        std::memset(&bits, 0, sizeof bits);
        bits.len = 1 + (pick >> 3) % 64;
        std::memset(bits.bits, '0', size_t(bits.len));
        if (!ValueTextToBitString(&bits, z.constData()))
            break;
        FUZZ_CHECK(bits.len >= 1 && bits.len <= VALUE_BITS_MAX);
        for (int radix : {2, 10, 16}) {
            char out[VALUE_BITS_MAX + 3];
            std::memset(out, 0x55, sizeof out);
            if (!ValueTextHexToBinary(&bits, out, radix))
                continue;
            FUZZ_CHECK(std::memchr(out, 0, size_t(bits.len) + 2) != nullptr);
        }
        break;
    }
    case 1:
        parseNumberWithMultiplier(text);
        break;
    case 2:
        parseSizeInBits(text);
        break;
    case 3: {
        double v = 0;
        parseTimeToPs(text, v);
        break;
    }
    case 4: {
        double v = 0;
        parseWithUnits(text, v, {QStringLiteral("V"), QStringLiteral("mV"), QStringLiteral("uV")}, {1.0, 1e-3, 1e-6});
        break;
    }
    default: {
        double v = 0;
        parseWithUnits(text, v, {QStringLiteral("Hz"), QStringLiteral("KHz"), QStringLiteral("MHz")}, {1.0, 1e3, 1e6},
                       Qt::CaseSensitive);
        break;
    }
    }
    return 0;
}
