#pragma once
// The software glitch filter: removes pulses shorter than a width from chosen
// channels of a page's sample store after the capture.
//
// The run goes through the store in blocks of 1 MiB of sample bytes. Every
// block's unfiltered samples are kept in a temporary file ("<stem><block>.bin",
// the raw sample bytes) so that a later run filters the captured data again and
// the capture-file writer can save the unfiltered samples; every filtered block
// goes to a second file ("<stem>_<block>.bin": int32 n, n x u64 timestamps,
// n x bytes-per-entry samples, little-endian). Only when every block has been
// filtered and written is the store emptied and refilled from the filtered
// files: a run that fails or is cancelled before that leaves the store as it was.
//
// Threads: runSWFilter runs in the worker thread; it holds the store's read
// lock while it copies a block and the write lock for the whole refill.

#include <QObject>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <functional>

struct WFM_LIST;

// The filter settings the capture controller keeps and saves (160 raw bytes).
struct SWFilterSettings {
    quint8 enables[128] = {};     // byte c non-zero: channel c is filtered
    qint32 type = 0;              // unit of the width: 0 samples, 1 ms, 2 us, 3 ns
    qint32 reserved = 0;
    double width = 0;             // the width in that unit
    bool widthValid = true;       // clear: the next run uses width 0
    quint8 padding[15] = {};
};
static_assert(sizeof(SWFilterSettings) == 160, "software filter settings are 160 bytes");

// Some enable byte is non-zero.
bool swFilterAnyChannel(const quint8 enables[128]);
// The filter is on: a non-zero width and some channel enabled.
bool swFilterIsOn(const SWFilterSettings &s);
// The width in picoseconds for a run (0 when the width is not valid or the filter is off).
double swFilterWidthPs(const SWFilterSettings &s, qint64 sampleRate);
// "<width> <unit>", the width in the shortest 'g' form ("2.5 us", "3 samples").
QString swFilterDisplayText(const SWFilterSettings &s);

// The carried state of a run: per channel its level at the entry read last, the
// level the last accepted edge set, the time of its last edge and (within the
// current block) the index of that edge.
struct SWFilterRunState {
    quint8 prevLevel[256];
    quint8 acceptedLevel[256];
    quint64 lastEdgeTime[256];
    qint64 lastEdgeIndex[256];
    quint8 seenEdge[256];         // the channel had an edge in this run
    SWFilterRunState() { reset(); }
    void reset();
};

// Filters one block of n entries in place. `enable` has 256 entries (0 or not);
// only channels below min(channelCount, 256) and below the entry width are
// visited. Edges closer than widthPs to the channel's previous edge make the
// segment since that edge a glitch: its entries in this block get the
// complement of the accepted level.
void swFilterBlock(const quint64 *times, quint8 *samples, qint64 n, int bytesPerSample, int channelCount,
                   const quint8 enable[256], double widthPs, SWFilterRunState &state);
// The ways swFilterBlock works, with the same results: entry by entry (any
// processor, and entries of widths other than 1, 2, 4 and 8 bytes), channel
// by channel over maps of the changes found with AVX2, or (AVX-512 F and BW)
// over whole entry words, where only the channels with changes closer than
// the width allows are walked change by change (a block whose times do not
// rise all through, or reach 2^53 ps, takes the AVX2 way). swFilterBlock
// takes the fastest the processor has.
enum class SWFilterPath { Portable, Avx2, Avx512 };
bool swFilterPathAvailable(SWFilterPath path);
// swFilterBlock on a chosen path (Avx512 on a processor without it takes Avx2,
// Avx2 without it Portable).
void swFilterBlockOn(SWFilterPath path, const quint64 *times, quint8 *samples, qint64 n, int bytesPerSample,
                     int channelCount, const quint8 enable[256], double widthPs, SWFilterRunState &state);

// swFilterBlock for a block whose entry k has the time firstTime + k * periodPs
// (a store that holds an entry for every sample period): the same bytes and
// state as swFilterBlock with those times, the spacing of changes judged from
// entry indices so that no time is read. Blocks that reach past 2^64 ps, and
// processors without AVX2, take swFilterBlock with the times made.
void swFilterBlockEven(quint64 firstTime, quint64 periodPs, quint8 *samples, qint64 n, int bytesPerSample,
                       int channelCount, const quint8 enable[256], double widthPs, SWFilterRunState &state);
// swFilterBlockEven on a chosen path (Portable: the times made, entry by entry).
void swFilterBlockEvenOn(SWFilterPath path, quint64 firstTime, quint64 periodPs, quint8 *samples, qint64 n,
                         int bytesPerSample, int channelCount, const quint8 enable[256], double widthPs,
                         SWFilterRunState &state);
// The n times step by one period above zero (at least two times): true, with
// that period in *periodPs.
bool swFilterEvenSpacing(const quint64 *times, qint64 n, quint64 *periodPs);

struct SWFilterJob {
    WFM_LIST *store = nullptr;
    quint8 enable[256] = {};
    bool saveOriginal = false;     // store each block's unfiltered samples first
    int channelCount = 16;         // the store's sample width in bits
    double widthPs = 0;
    QString folder;                // where the block files lie (with a trailing separator)
    QString stem;                  // file name stem, unique per page
    std::function<void(double)> progress;    // 0..1
    std::function<void(int)> updateSize;     // the entry count, once per block
    const std::atomic<bool> *cancel = nullptr;
};

struct SWFilterResult {
    bool ok = false;
    bool cancelled = false;
    QString error;
    qint64 blocks = 0;
};

// Entries per block for an entry width.
qint64 swFilterBlockEntries(int bytesPerSample);
QString swFilterOriginalPath(const QString &folder, const QString &stem, qint64 block);
QString swFilterFilteredPath(const QString &folder, const QString &stem, qint64 block);
// The default stem of a process: "SWFilter<pid>".
QString swFilterDefaultStem();

SWFilterResult runSWFilter(const SWFilterJob &job);

// Reads unfiltered block `block` of `entries` entries of `bytesPerSample` bytes
// (the capture-file writer takes the captured samples from these). False when the
// file is missing or does not hold exactly that many bytes.
bool swFilterReadOriginalBlock(const QString &folder, const QString &stem, qint64 block, qint64 entries,
                               int bytesPerSample, QByteArray *out);

// One run in a worker thread; the controller makes one object per run.
class SWFilterThread : public QThread {
    Q_OBJECT
public:
    explicit SWFilterThread(const SWFilterJob &job, QObject *parent = nullptr);
    void requestCancel() { m_cancel.store(true); }
    SWFilterResult result() const { return m_result; }

signals:
    void sig_Init_Processing();
    void sig_Save_Processing(double);
    void sig_Load_Processing(double);
    void sig_UpdateSize(int);
    void Done();
    void sig_Replace_Processing(double);

protected:
    void run() override;

private:
    SWFilterJob m_job;
    std::atomic<bool> m_cancel{false};
    SWFilterResult m_result;
};
