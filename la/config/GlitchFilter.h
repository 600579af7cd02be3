#pragma once
// The hardware glitch filter block the instrument applies before sampling:
// 16 bytes of channel enable bits (channel n is bit n mod 8 of byte n div 8)
// and a 64-bit value whose low byte is the width in timing-clock periods.

#include "la/config/LaSettingsBlock.h"

#include <QString>

// At least one channel bit set and a non-zero width.
bool glitchFilterActive(const GlitchFilterData &g);
// The width in nanoseconds for a timing clock: width x (10^9 / clock), 'g' with
// six significant digits, then " ns" ("5 ns", "3.003 ns").
QString glitchFilterWidthText(quint64 timingClockHz, int width);
// What the page shows: the width text when the filter is active and the clock
// is known, else "Disabled".
QString glitchFilterSummary(quint64 timingClockHz, const GlitchFilterData &g);

// Channel bits.
bool glitchFilterChannel(const GlitchFilterData &g, int channel);
void setGlitchFilterChannel(GlitchFilterData &g, int channel, bool on);
// The copy sent to the instrument: the channels a protocol port uses cleared
// (the port's first channel and those after it).
GlitchFilterData glitchFilterSendCopy(const GlitchFilterData &g, bool portMapping, int firstPortChannel,
                                      int portChannels);
