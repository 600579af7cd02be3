#include "la/capture/LaSettingsAccess.h"

#include "core/settings/EnvSetting.h"
#include "core/base/Helpers.h"

#include <cstring>

bool laStopConversionWhenMemoryFull()
{
    const QVariant v = EnvSetting::value(25);
    return v.isValid() ? v.toBool() : true;
}

QString laFormatMemory(qint64 bytes)
{
    return formatBytesAsMB(bytes);
}

void laInitFreeRunTrigBuffer(quint8 *form)
{
    std::memset(form, 0, 256);
    const quint64 w = quint64(1) << 63;
    std::memcpy(form + 4, &w, 8);
    for (int i = 0; i < 16; ++i) {
        const quint16 v = quint16(1u << i);
        std::memcpy(form + 20 + 2 * i, &v, 2);
    }
    std::memset(form + 52, 0xFF, 64);
    const quint16 one = 1, all = 0xFFFF;
    std::memcpy(form + 118, &one, 2);
    std::memcpy(form + 122, &all, 2);
}
