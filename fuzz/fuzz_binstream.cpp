// The typed binary stream: a flag byte (bit 0: block mode; bit 1: also unpack
// the data as one compressed array), a list of up to 16 read operations, then
// the stream's data. The operations are applied in turn until the stream
// fails or ends.

#include "core/storage/cBinStream.h"
#include "fuzz/FuzzSupport.h"

#include <QRect>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t flags = in.u8();
    const int opCount = 1 + in.u8() % 16;
    std::vector<uint8_t> ops;
    for (int i = 0; i < opCount; ++i)
        ops.push_back(in.u8());
    QByteArray bytes = in.rest();
    if (flags & 2) {
        QByteArray plain;
        const bool ok = cBinStream::uncompress(bytes, plain);
        FUZZ_CHECK(ok || plain.isEmpty());
    }
    cBinStream stream(&bytes, QIODevice::ReadOnly);
    stream.setBlockMode(flags & 1);
    char raw[300];
    for (int n = 0; n < 4096 && !stream.hasError() && !stream.atEnd(); ++n) {
        const uint8_t op = ops[size_t(n) % ops.size()];
        switch (op % 16) {
        case 0: { qint8 v; stream >> v; break; }
        case 1: { qint16 v; stream >> v; break; }
        case 2: { qint32 v; stream >> v; break; }
        case 3: { qint64 v; stream >> v; break; }
        case 4: { quint8 v; stream >> v; break; }
        case 5: { quint32 v; stream >> v; break; }
        case 6: { bool v; stream >> v; break; }
        case 7: { double v; stream >> v; break; }
        case 8: {
            char *text = nullptr;
            stream >> text;
            if (text)
                FUZZ_CHECK(std::strlen(text) < size);
            delete[] text;
            break;
        }
        case 9: { QByteArray v; stream >> v; FUZZ_CHECK(v.size() <= stream.maxRemainingBytes() + qint64(size) * 1032 + 16); break; }
        case 10: { QString v; stream >> v; break; }
        case 11: { QRect v; stream >> v; break; }
        case 12: {
            const int want = 1 + op / 16 * 19;   // 1 .. 286
            const int got = stream.readRawData(raw, want);
            FUZZ_CHECK(got >= 0 && got <= want);
            break;
        }
        case 13: stream.checkCount(quint64(op) << (op % 40), 1 + op % 8); break;
        case 14: { quint64 v; stream >> v; break; }
        default: { quint16 v; stream >> v; break; }
        }
    }
    return 0;
}
