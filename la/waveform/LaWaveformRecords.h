#pragma once
// The waveform records (la/store/LaWaveformRecords.h) with the colours of the
// label palette.

#include "la/store/LaWaveformRecords.h"

#include <QColor>

// 17 entries: 16 row colours and black (index 16, cursor letters only).
QColor laPaletteColor(int index);
