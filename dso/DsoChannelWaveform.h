#pragma once
// One oscilloscope channel of a stacked capture: what the session reads into
// it, what the logic-analyzer capture controller holds, what capture files
// store and what the page's analog rows draw.
//
// A sample's value in millivolts is (code - zeroCode) x gain + offset, with
// code = byte - 128 for 8-bit samples (signed instruments' bytes are turned
// into offset binary when read) and the signed 16-bit word for the 16-bit
// brands (brandId 1 and 3, two bytes per sample in host order).
//
// The analog row's conversion coefficients come from it as:
//   o = zeroCode, k = gain (mV per code), v = offset (mV),
//   p = probe (1 from the SCPI devices; 1 also when probeIsDivider is set,
//       the scale factor already holding the probe), q = 0,
//   sample type = 3 (16-bit, millivolts) for brandId 1 and 3, otherwise 2
//       (8-bit, millivolts: p x (k x (r - o - 128) + v) - q).

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

namespace DsoStackV2 {

struct DsoChannelWaveform {
    double zeroCode = 0;
    double offset = 0;
    double gain = 0;
    double reserved = 0;
    qint32 probe = 0;
    qint16 probeIsDivider = 0;
    qint16 flags = 0;
    qint64 byteCount = 0;          // bytes in samples; 0 = no data
    qint32 triggerIndex = 0;
    qint64 sampleIntervalPs = 0;
    QByteArray samples;
    qint32 brandId = 0;
    qint32 viewFlags = 0;          // owned by the page

    bool isSixteenBit() const { return brandId == 1 || brandId == 3; }
    qint64 sampleCount() const { return isSixteenBit() ? byteCount / 2 : byteCount; }
    // The analog row's sample type for this record.
    int rowSampleType() const { return isSixteenBit() ? 3 : 2; }
    // The raw sample i (the byte, or the signed 16-bit word).
    int rawAt(qint64 i) const;
    bool operator==(const DsoChannelWaveform &o) const;
};

// The minimum and maximum raw sample of every block of kDsoSummaryBlock
// samples (min, max, min, max, ...), for drawing long records quickly.
constexpr int kDsoSummaryBlock = 1024;
QVector<qint16> dsoMinMaxBlocks(const DsoChannelWaveform &record);

} // namespace DsoStackV2
