#pragma once
// Logger recordings (".log") and their conversion into capture files (".PLW").
//
// A logger capture writes its samples in sections (one per recording run)
// and ends the file with a table of them. Layout, little-endian throughout:
//   0   char[8] "PLLOGREC"
//   8   int32   format version (1)
//   12  int32   bytes per sample W (1 .. 32)
//   16  int32   channel count (1 .. 8 x W)
//   20  int32   threshold in millivolts
//   24  int64   sample rate in Hz (above 0)
//   32  sections: per section N int64 timestamps (picoseconds from the start of
//       the recording, strictly rising), then N x W sample bytes
//   T   section table: int32 count S (0 .. 4096), S entries of 32 bytes:
//       int64 offset of the section, int64 sample count N, int64 time of the
//       first sample, int64 time of the last sample (picoseconds)
//   end int64 T, char[8] "PLLOGEND" (the last 16 bytes)
// Sections lie in file order between the header and the table and do not
// overlap.
//
// The reader trusts nothing: the table and every section are checked against
// the file before anything is allocated; a recording of a newer format is
// refused with code 1, any other damage with code 2 (the main window's texts
// for both). A section whose timestamps do not rise is found while it is
// converted; its file is then not written.
//
// Threads: the converter runs on a worker thread; the windows read the
// counters of LoggerConvertShared and set its stop flag from the GUI thread.
//
// Each converted section becomes one capture file of a logic-analyzer page
// (times counted from the section's first sample, one channel row per
// channel), written through a temporary file that replaces the target only
// when complete. A section with more samples than a page may hold is cut
// (the conversion then reports itself incomplete).

#include <QAtomicInt>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <vector>

namespace la::files {

constexpr char kLoggerHeadMagic[] = "PLLOGREC";
constexpr char kLoggerTailMagic[] = "PLLOGEND";
constexpr qint32 kLoggerFormatVersion = 1;
constexpr int kLoggerHeaderBytes = 32;
constexpr int kLoggerTrailerBytes = 16;
constexpr int kLoggerTableEntryBytes = 32;
constexpr int kLoggerMaxSampleBytes = 32;
constexpr int kLoggerMaxSections = 4096;
// Result codes of a conversion (the main window's logger error texts).
constexpr int kLoggerOk = 0;
constexpr int kLoggerNewerFormat = 1;
constexpr int kLoggerDamaged = 2;

struct LoggerSection {
    qint64 offset = 0;
    qint64 count = 0;
    qint64 firstPs = 0;
    qint64 lastPs = 0;
};

struct LoggerRecording {
    qint32 version = kLoggerFormatVersion;
    qint32 sampleBytes = 2;
    qint32 channels = 16;
    qint32 thresholdMv = 1600;
    qint64 sampleRate = 100000000;
    std::vector<LoggerSection> sections;
};

// Reads and checks the header and the section table (the device must be
// open and seekable). kLoggerOk, or the code with a reason in `detail`.
int readLoggerRecording(QIODevice &device, LoggerRecording &recording, QString *detail = nullptr);
int readLoggerRecording(const QString &path, LoggerRecording &recording, QString *detail = nullptr);

// Writes a recording (the logger capture's writer, also used by tests):
// `times[s]` and `samples[s]` (times[s].size() x W bytes) for each section.
bool writeLoggerRecording(QIODevice &device, const LoggerRecording &head,
                          const std::vector<std::vector<qint64>> &times,
                          const std::vector<QByteArray> &samples);

// Output name of row `row` of the selection: `base` alone for row 0, `base`
// followed by `suffixFormat` (one integer conversion, e.g. "_%03d") applied to
// the row for the others.
QString loggerOutputName(const QString &base, const QString &suffixFormat, int row);

// A duration in milliseconds (0 or more) as "h:mm:ss" with at least two digits
// per field; hours do not wrap (360,000,000 ms gives "100:00:00").
QString FormatHms(qint64 ms);

// What one conversion shares with the windows that show it (read on the GUI
// thread while the converter writes them).
constexpr int kLoggerFileProgressEnd = 5000;
struct LoggerConvertShared {
    std::atomic<int> fileCount{0};     // capture files written so far
    std::atomic<int> progress{0};      // 0 .. 5000 reading the current section, 5000 while writing it
    QAtomicInt fileProgress{0};        // kLoggerFileProgressEnd once the current capture file is in place
    // The current capture file's body: the bytes its writer has put into the
    // file so far and what the body will hold (estimated before it is written).
    std::atomic<qint64> fileBytesWritten{0};
    std::atomic<qint64> fileBytesExpected{0};
    QAtomicInt forceStop{0};           // nonzero: stop between pieces
    std::atomic<int> error{kLoggerOk};
    bool stopRequested() const { return forceStop.loadAcquire() != 0; }
    // The file progress on the 0 .. 10000 scale of a capture-file save: the
    // share of the body in the file, full only once the file is in place.
    int fileLoadProgress() const
    {
        if (fileProgress.loadAcquire() >= kLoggerFileProgressEnd)
            return 10000;
        const qint64 expected = fileBytesExpected.load();
        if (expected <= 0)
            return 0;
        return int(std::min<qint64>(9999, 10000 * fileBytesWritten.load() / expected));
    }
    // Before each capture file.
    void startFile(qint64 expectedBodyBytes)
    {
        fileProgress.storeRelease(0);
        fileBytesWritten.store(0);
        fileBytesExpected.store(expectedBodyBytes);
    }
};

struct LoggerConvertJob {
    QString logFile;
    QString outDir;                    // ends with a separator or not
    QString outBase;                   // names as loggerOutputName gives them, ".PLW" added
    QString outSuffixFormat = QStringLiteral("_%03d");
    QList<int> selected;               // rows (sections) to convert, ascending
    int loadIndex = -1;                // the row whose file is loaded afterwards
    qint64 maxSamplesPerFile = qint64(1) << 28;
    QString deviceText = QStringLiteral("LA Logger");
};

struct LoggerConvertResult {
    QString loadFile;                  // path of the load row's file when it was written
    bool complete = false;             // every selected section converted whole
    QString detail;                    // reason of an error (for the log)
    QStringList written;               // every file written, in row order
};

// Converts the selected sections; `shared.error` tells how it ended (also set
// when the recording cannot be read). Stops between pieces when
// `shared.forceStop` becomes true (the file being written is dropped).
LoggerConvertResult convertLoggerRecording(const LoggerConvertJob &job, LoggerConvertShared &shared);

// The logger converter the conversion windows call: converts a recording with
// the output names the window shows and keeps the result code of the last
// conversion and the progress of the file it writes. The main window gives
// the texts of the result codes.
class LaLoggerConverter
{
public:
    virtual ~LaLoggerConverter() = default;

    // Names of the output files (see loggerOutputName); set before converting.
    void setOutputNames(const QString &base, const QString &suffixFormat)
    {
        m_base = base;
        m_suffix = suffixFormat;
    }
    void setMaxSamplesPerFile(qint64 n) { m_maxSamples = n; }
    // Runs on the conversion thread: converts the selected rows of `logFile`
    // into `outDir`; answers the path of the load row's file (empty when it was
    // not written). `*cvtOk` becomes true when every section was converted whole.
    virtual QString convertLoggerFile(const QString &logFile, const QString &outDir, const QList<int> *selected,
                                      int loadIndex, LoggerConvertShared &shared, bool *cvtOk);
    // 0, or the code of the last conversion (kLoggerNewerFormat, kLoggerDamaged).
    int loggerCvtError() const { return m_error.load(); }
    // Progress of the capture file being written, 0 .. 10000.
    int fileLoadProgress() const;
    // The message for a result code (empty for 0).
    virtual QString errorText(int code) const;
    QString lastDetail() const;

private:
    QString m_base;
    QString m_suffix = QStringLiteral("_%03d");
    qint64 m_maxSamples = qint64(1) << 28;
    std::atomic<int> m_error{kLoggerOk};
    std::atomic<LoggerConvertShared *> m_active{nullptr};
    QString m_detail;
};

} // namespace la::files
