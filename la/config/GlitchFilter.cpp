/*
 * Reads and edits the filter block: the activity test decides between the width text and
 * "Disabled" in the summary, and the copy for the instrument is made through the channel setter,
 * leaving the caller's block unchanged.
 */
#include "la/config/GlitchFilter.h"

#include <QCoreApplication>

bool glitchFilterActive(const GlitchFilterData &g)
{
    if ((g.value & 0xFF) == 0)
        return false;
    for (quint8 b : g.channels)
        if (b)
            return true;
    return false;
}

QString glitchFilterWidthText(quint64 timingClockHz, int width)
{
    if (timingClockHz == 0)
        return QString();
    // One timing-clock period is 1e9 / clock ns: at 200 MHz a width of 3 gives 3 x 5 = "15 ns".
    return QString::number(double(width) * (1e9 / double(timingClockHz)), 'g', 6) + QStringLiteral(" ns");
}

QString glitchFilterSummary(quint64 timingClockHz, const GlitchFilterData &g)
{
    if (!glitchFilterActive(g) || timingClockHz == 0)
        return QCoreApplication::translate("GlitchFilterDlg", "Disabled");
    return glitchFilterWidthText(timingClockHz, int(g.value & 0xFF));
}

bool glitchFilterChannel(const GlitchFilterData &g, int channel)
{
    return channel >= 0 && channel < 128 && (g.channels[channel >> 3] >> (channel & 7) & 1);
}

void setGlitchFilterChannel(GlitchFilterData &g, int channel, bool on)
{
    if (channel < 0 || channel >= 128)
        return;
    // Channel 10 is byte 10 >> 3 = 1 and bit 10 & 7 = 2, mask 0x04.
    const quint8 bit = quint8(1u << (channel & 7));
    if (on)
        g.channels[channel >> 3] |= bit;
    else
        g.channels[channel >> 3] = quint8(g.channels[channel >> 3] & ~bit);
}

GlitchFilterData glitchFilterSendCopy(const GlitchFilterData &g, bool portMapping, int firstPortChannel,
                                      int portChannels)
{
    GlitchFilterData copy = g;
    // Port channels outside 0..127 are skipped by the setter's range check.
    if (portMapping)
        for (int c = firstPortChannel; c < firstPortChannel + portChannels; ++c)
            setGlitchFilterChannel(copy, c, false);
    return copy;
}
