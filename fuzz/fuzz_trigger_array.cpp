// The saved trigger records of a logic-analyzer page: a flag byte (bit 0: the
// typed binary stream instead of a plain data stream; bit 1: block mode),
// then the stream. Every record read is packed as the capture sends it, and
// the array is written and read back unchanged.

#include "core/storage/cBinStream.h"
#include "fuzz/FuzzSupport.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/LaTrigInfoArray.h"

#include <QDataStream>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t flags = in.u8();
    QByteArray bytes = in.rest();
    LaTrigInfoArray array;
    bool ok;
    if (flags & 1) {
        cBinStream stream(&bytes, QIODevice::ReadOnly);
        stream.setBlockMode(flags & 2);
        ok = array.load(stream);
    } else {
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        ok = array.read(stream);
    }

    quint8 block[kClauseBlockSize];
    for (int i = 0; i < array.count(); ++i) {
        const TRIG_RECORD &rec = *array.record(i);
        FUZZ_CHECK(PackClauseTrigInfo(rec.programBytes(), block) == kClauseBlockSize);
        if (const ClauseFamilyLayout *layout = clauseFamilyLayout(i)) {
            std::vector<quint8> buf(size_t(layout->bufferLength), 0);
            writeFwTrigChannelHeader(buf.data(), {0, 1}, false);
            FUZZ_CHECK(packClauseFamily(rec, *layout, buf.data()) <= layout->bufferLength);
        }
    }
    if (!ok)
        return 0;
    QByteArray copy;
    {
        cBinStream out(&copy, QIODevice::WriteOnly);
        array.save(out);
        out.finish();
    }
    LaTrigInfoArray again;
    cBinStream back(&copy, QIODevice::ReadOnly);
    FUZZ_CHECK(again.load(back));
    FUZZ_CHECK(std::memcmp(again.records(), array.records(), sizeof(TRIG_RECORD) * size_t(array.count())) == 0);
    return 0;
}
