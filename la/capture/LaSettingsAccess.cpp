/*
 * Forwards to the settings store and the shared helpers; the memory-full option reads as true
 * while the store returns an invalid value.
 */
#include "la/capture/LaSettingsAccess.h"

#include "core/settings/EnvSetting.h"
#include "core/base/Helpers.h"
#include "la/trigger/FwTrigBuffer.h"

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

void laInitFreeRunTrigBuffer(quint8 *form) { InitFreeRunTrigBuffer(form); }
