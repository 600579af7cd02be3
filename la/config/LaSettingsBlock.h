#pragma once
// The logic-analyzer capture settings block of a page's section in the capture
// file, and the oscilloscope-waveform section written next to the samples.
//
// Block (cBinStream values, big-endian; "raw" = bytes as they lie in memory):
//   int32 marker (257; 258 for the short form of a converted capture)
//   int32 version (116 written; 100..116 read)
//   int32 work mode
//   int32 threshold of pod 0 (mV); int32 threshold of pod 1        (version > 112)
//   int64 memory size in bytes
//   int32 clock mode                                                (version != 100)
//   raw 1264-byte trigger record
//   int64 captured sample rate                                      (version > 107)
//   raw 24 bytes: glitch filter block (16) and its value (8)        (version > 101)
//   raw 160 bytes: software glitch filter settings                  (version > 111)
//   saved trigger records: int32 count, count x raw 1264 bytes      (version > 102)
//   int64 capture start time (ms since the epoch)                   (version > 104)
//   int64 trigger time, int64 stop time                             (version > 109)
//   bool stop with time, int32 stop time (ms)                       (version > 106)
//   int32 oscilloscope sample rate, int32 oscilloscope value, int32 pairs n
//   2n oscilloscope entries: double d3, d2, d0, d1, int32 probe value,
//     int32 trigger sample, sample count (int64; int32 before 115), int64
//     sample interval, int16 flags B, int16 flags A, int32 format (> 110),
//     int32 extra (> 113)
//   per entry with samples: its samples (count bytes, twice for format 3;
//     before 111: twice the count)                                  (not when settings only)
//   C string oscilloscope identity, at most 31 characters           (version > 110)
//   int32 protocol-port mapping                                     (version > 115)
//
// Reading distrusts the data: every count is checked against what the stream
// can still hold before anything is allocated, and a block that is cut or
// damaged is refused as a whole (the caller's settings stay as they were).

#include "dso/DsoChannelWaveform.h"
#include "la/config/SWGlitchFilter.h"
#include "la/trigger/LaTrigInfoArray.h"
#include "la/trigger/TrigRecord.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class cBinStream;

constexpr qint32 kLaSettingsMarker = 257;
constexpr qint32 kLaSettingsMarkerConverted = 258;
constexpr qint32 kLaSettingsVersion = 116;

// One oscilloscope channel stacked with the capture: the stack's record
// (dso/DsoChannelWaveform.h). In the block and the section its fields stand
// as: d3 reserved, d2 gain, d0 zeroCode, d1 offset, probe, trigger sample
// triggerIndex, sample count (byteCount, halved for the 16-bit format 3 in
// the block), sample interval, flags B flags, flags A probeIsDivider, format
// brandId, extra viewFlags.
using DsoWaveEntry = DsoStackV2::DsoChannelWaveform;

// The glitch filter block with its value, as the block stores them.
struct GlitchFilterData {
    quint8 channels[16] = {};     // channel n: bit n mod 8 of byte n div 8
    quint64 value = 0;            // low byte: width in timing-clock periods
};
static_assert(sizeof(GlitchFilterData) == 24, "glitch filter data is 24 bytes");

struct LaCaptureSettings {
    qint32 marker = kLaSettingsMarker;
    qint32 version = kLaSettingsVersion;
    qint32 workMode = 0;
    qint32 threshold[2] = {1600, 1600};
    qint64 memorySize = 0xFA00000;
    qint32 clockMode = 0;
    alignas(8) TRIG_RECORD trigger;
    qint64 sampleRate = 200000000;   // taken from the record when it holds one
    qint64 capturedRate = 0;
    GlitchFilterData glitch;
    SWFilterSettings swFilter;
    LaTrigInfoArray savedTriggers;
    qint64 startTime = 0;
    qint64 trigTime = 0;
    qint64 stopTime = 0;
    bool stopWithTime = false;
    qint32 stopTimeMs = 0;
    qint32 dsoRate = 500000000;
    qint32 dsoValue = 1;
    qint32 dsoPairs = 0;
    QVector<DsoWaveEntry> dso;       // 2 x pairs entries
    QString dsoIdentity;
    qint32 portMapping = -1;

    LaCaptureSettings();
    LaCaptureSettings(const LaCaptureSettings &o);
    LaCaptureSettings &operator=(const LaCaptureSettings &o);
};

// Writes the version-116 block. With settingsOnly the oscilloscope pair count
// is 0 and no samples follow. The progress counter gets 1000 after the pair
// count and 2000 at the end.
void writeLaSettings(cBinStream &out, const LaCaptureSettings &s, bool settingsOnly, qint64 *progress = nullptr);

// Reads a block of any version from 100 to 116 into `s` (trigger types
// renumbered for old versions, the record's sample rate taken over). False with
// a reason when the block is cut or damaged; `s` is then unchanged.
// `dsoInfoText` gets what the page shows for the oscilloscope (brand and identity).
bool readLaSettings(cBinStream &in, LaCaptureSettings &s, QString *error = nullptr, qint64 *progress = nullptr,
                    QString *dsoInfoText = nullptr);

// The short version-106 block of a protocol capture converted to a
// logic-analyzer page.
void writeLaSettingsV106(cBinStream &out, qint32 workMode, qint64 sampleRate, quint32 threshold,
                         const TRIG_RECORD &trigger);
// The rate the short block stores for a requested rate.
qint64 laConvertedSampleRate(qint64 rate);

// The oscilloscope-waveform section next to the samples.
void writeDsoWaveforms(cBinStream &out, const LaCaptureSettings &s, qint64 *progress = nullptr);
// Reads the section; when it holds no pairs the previous entries stay. False
// with a reason when it is cut or damaged (`s` unchanged).
bool readDsoWaveforms(cBinStream &in, LaCaptureSettings &s, QString *error = nullptr, qint64 *progress = nullptr);

// The renumbering of a saved trigger type for a block of version `version`
// written with `marker`.
qint32 laRenumberTriggerType(qint32 type, qint32 version, qint32 marker);
