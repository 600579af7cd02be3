#pragma once
// Generator exports: a time range of the logic-analyzer sample store turned
// into vectors of one fixed period for the pattern and digital generators that
// replay it — the pattern-vector text file (.NTV), the command-vector text file
// (.VRV) and the binary generator waveform file (.VRW).

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <atomic>

struct WFM_LIST;

// What to convert and how (a plain value, copied into the conversion thread).
struct GeneratorExportSettings {
    quint64 rangeStart = 0;      // ps, clamped by the page into the stored times
    quint64 rangeEnd = 0;        // ps, clamped the same way
    quint64 workFrequency = 0;   // generator working frequency, Hz
    double ratio = 1.0;          // 1.0 real time; sample rate / working frequency for the slower replay
    qint32 channelCount = 0;     // exported channels (text files)
    qint32 memoryDepth = 0;      // vectors the model holds when the range ends at its limit, else 0
    qint32 idleThresholdUs = -1; // idle conversion threshold in microseconds, -1 off
    quint8 repeatOutput = 0;
    quint8 timestamped = 0;
    quint8 remapFlag = 0;        // channel remapping is not offered: always 0
    qint32 channelOffset = 0;    // always 0
    qint32 deviceCode = 0;       // the model's code, stored in the waveform file
};

// What was converted: the stored times and indices of the first and last
// transitions taken. All zero when a writer gave up before converting.
struct ConvertedRange {
    quint64 startTimestamp = 0;
    quint64 endTimestamp = 0;
    quint64 startIndex = 0;
    quint64 endIndex = 0;
};

// Shared with the page: the fraction done (written by the writer, read by the
// page's timer) and the stop request (raised by the page's stop button).
using GeneratorProgress = std::atomic<double>;
using GeneratorStopFlag = std::atomic<quint8>;

// One named signal of the waveform file (100 bytes in the file).
struct ExportSignalRecord {
    qint32 channel = 0;
    QByteArray name;          // Latin-1, at most 31 bytes
    qint32 position = 1;      // 1 alone, 2 first of a label, 12 middle, 9999 last
};

// A label row of the page as the signal table sees it.
struct GeneratorLabelRow {
    int kind = 0;                 // 0 channel, 1 bus, 2 protocol; others are skipped
    QString name;
    QVector<int> channels;        // the row's channels (for a protocol row: its decoder's)
    QStringList decoderNames;     // a protocol row's decoder channel names
    bool hasDecoder = false;      // a protocol row without a decoder is skipped
};

// The signal records of the label rows, in row order and within a row in its
// channel order; names cut to 29 characters and made unique with "_1", "_2"…
QVector<ExportSignalRecord> BuildExportSignalNames(const QVector<GeneratorLabelRow> &rows);

// ",Data[7..0]:7..0,Data[15..8]:15..8" for n = 15 with ranges; without them
// ",Data[7..0],Data[15..8]".
QString BuildDataFieldList(int n, bool withRanges);

// The three writers. Each reads the store under its read lock, writes the file
// through a temporary file that replaces `path` only when it is complete, and
// answers false (leaving any file at `path` as it was) when the store is
// empty, the settings cannot give a period, the range has no transition to
// start from or the file cannot be written. A stop request or the model's
// memory limit is no failure: the file is complete and holds the range
// converted so far (`range`).
bool WritePatternVectorFile(const QString &path, const WFM_LIST *store, const GeneratorExportSettings &settings,
                            GeneratorProgress &progress, const GeneratorStopFlag &stop, ConvertedRange &range);
bool WriteCommandVectorFile(const QString &path, const WFM_LIST *store, const GeneratorExportSettings &settings,
                            GeneratorProgress &progress, const GeneratorStopFlag &stop, ConvertedRange &range);
bool WriteGeneratorWaveformFile(const QString &path, const WFM_LIST *store, const GeneratorExportSettings &settings,
                                GeneratorProgress &progress, const GeneratorStopFlag &stop, ConvertedRange &range,
                                const QVector<ExportSignalRecord> &signalList);

// A generator model the export can write for (in display order; the id is the
// row index and decides the file kind: 0-4 pattern vectors, 5 command
// vectors, 6-9 generator waveform).
struct GeneratorModel {
    int id;
    const char *name;
    quint64 maxClock;      // Hz
    qint32 memoryDepth;    // vectors
    qint32 channels;
    qint32 flags;          // bit 0 timestamped format, bit 1 command budget note, bit 2 idle holds
    qint32 deviceCode;
};
const QVector<GeneratorModel> &generatorModelTable();

// The waveform file's identification text (31 characters).
extern const char kGeneratorWaveformIdent[];
