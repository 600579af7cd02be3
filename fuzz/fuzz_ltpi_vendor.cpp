// The LTPI vendor field file ("KvLTPI_Vendor.csv", edited by the user): each
// line of the input parsed as a definition, and every accepted one applied
// to frames made of the input's first bytes (extract, the four texts and the
// HTML rows of a frame page must take any definition).

#include "fuzz/FuzzSupport.h"
#include "pa/modules/ltpi/LTPIModule.h"

#include <QStringList>

using namespace pa::modules::ltpi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    quint8 frame[16] = {};
    for (int i = 0; i < 16 && i < bytes.size(); ++i)
        frame[i] = quint8(bytes[i]);
    for (const QString &line : QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'))) {
        LtpiVendorField f;
        if (!ltpiParseVendorLine(line, f))
            continue;
        FUZZ_CHECK(f.firstByte >= 0 && f.firstByte <= 15 && f.lastByte >= f.firstByte && f.lastByte <= 15 &&
                   f.lastByte - f.firstByte <= 3);
        FUZZ_CHECK(f.enums.size() <= 32 && f.name.size() <= 47 && f.unit.size() <= 15);
        const quint32 raw = f.extract(frame);
        (void)f.formatValue(raw);
        (void)f.decodeText(raw);
        (void)f.byteText();
        (void)f.bitsText();
    }
    return 0;
}
