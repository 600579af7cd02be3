#pragma once
// Pieces of the brand devices' common frame: the channel entry, the block
// read of one channel and the end of a read.

#include "dso/DsoScpiDevice.h"

namespace DsoStackV2 {
namespace brand {

// Fills the channel's scaling entry (probe 1: the instruments include the
// probe in their scale factor already).
inline void setScale(DsoChannelInfo &ch, double voltsPerCode, double zeroCode, double offsetMv, bool ac, bool limited)
{
    ch.gain = voltsPerCode * 1000.0;
    ch.zeroCode = zeroCode;
    ch.offset = offsetMv;
    ch.flags = qint16((ac ? 4 : 0) | (limited ? 2 : 1));
    ch.probe = 1;
    ch.probeIsDivider = 0;
}

inline QString probeText(bool ok, double ratio)
{
    return QString::number((ok && ratio > 0) ? ratio : 1.0, 'g');
}

// Reads the block that follows `dataCommand` (already written by the caller
// when empty) into the channel's buffer. Returns the bytes kept (> 0) or 0.
inline qint64 readChannelBlock(ScpiDsoDevice &dev, DsoWaveformSet &set, int i, qint64 capacity, bool isSigned,
                               const QString &failNote, qint64 expected)
{
    char *buf = dev.channelBuffer(i, capacity);
    if (!buf)
        return 0;
    qint64 declared = 0;
    const int got = dev.readBlock(buf, capacity, &declared, 64, nullptr);
    if (got <= 0) {
        dev.note(failNote.arg(i + 1).arg(expected));
        return 0;
    }
    if (got != declared)
        dev.note(QStringLiteral("CH%1 waveform truncated: block declared %2 bytes, kept %3").arg(i + 1).arg(declared).arg(got));
    dev.convertSamples(buf, got, isSigned);
    set.data[i] = buf;
    set.dataLength[i] = got;
    return got;
}

inline QString arg2(const char *format, const QString &a, const QString &b)
{
    return QString::fromLatin1(format).arg(a, b);
}

} // namespace brand
} // namespace DsoStackV2
