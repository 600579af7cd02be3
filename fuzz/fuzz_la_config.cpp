// The logic-analyzer capture settings files: a selector byte, then the data.
//   0: a capture settings block (any version) in the typed binary stream
//   1: the oscilloscope-waveform section
// (bit 7 of the selector: block mode). A block that is read is written again
// and reads back unchanged.

#include "core/storage/cBinStream.h"
#include "fuzz/FuzzSupport.h"
#include "la/config/LaSettingsBlock.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t selector = in.u8();
    QByteArray bytes = in.rest();
    cBinStream stream(&bytes, QIODevice::ReadOnly);
    stream.setBlockMode(selector & 0x80);
    LaCaptureSettings s;
    QString error;
    switch (selector & 0x7F) {
    case 0: {
        if (!readLaSettings(stream, s, &error)) {
            FUZZ_CHECK(!error.isEmpty());
            break;
        }
        QByteArray again;
        cBinStream out(&again, QIODevice::WriteOnly);
        writeLaSettings(out, s, false);
        out.finish();
        cBinStream back(&again, QIODevice::ReadOnly);
        LaCaptureSettings t;
        FUZZ_CHECK(readLaSettings(back, t, &error));
        FUZZ_CHECK(t.workMode == s.workMode && t.portMapping == s.portMapping && t.dso == s.dso);
        FUZZ_CHECK(std::memcmp(&t.trigger, &s.trigger, sizeof t.trigger) == 0);
        break;
    }
    case 1:
        if (!readDsoWaveforms(stream, s, &error))
            FUZZ_CHECK(!error.isEmpty());
        break;
    default:
        break;
    }
    return 0;
}
