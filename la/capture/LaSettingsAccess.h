#pragma once
// Small services of the capture controller that come from program-wide settings
// and forms: kept in one place so the controller reads them one way.

#include <QString>
#include <QtGlobal>

// The option "Stop Waveform Conversion When Device Memory Is Full" (default on).
bool laStopConversionWhenMemoryFull();

// The memory-size text of the memory signal ("250 MB").
QString laFormatMemory(qint64 bytes);

// The 256-byte free-running form of the firmware trigger buffer (InitFreeRunTrigBuffer).
void laInitFreeRunTrigBuffer(quint8 *form);
