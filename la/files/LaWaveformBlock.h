#pragma once
// The waveform block of a capture file: one waveform area's view, its label
// rows with their channel lists, the 26 cursors, the captured samples, the
// decoder settings of its protocol rows and its notes. The same sample
// encoding, standing alone, is the swap image an inactive page keeps in its
// temporary file.
//
// Block, in stream order (int, bool and QRect values in stream encoding, the
// rest raw little-endian):
//   int32 magic 0x62179694, int32 version (107; 106 from the conversion writer),
//   bool settings only, int64 view start, int64 data end, int64 visible span,
//   int32 time/div index, int32 reserved view word, int32 row count n,
//   QRect label column, QRect channel column, int64 trigger position,
//   int64 oscilloscope phase delay, bool trigger valid (>= 101),
//   int32 vertical scroll (>= 103), int32 report row (>= 107),
//   n row images of 96 bytes, each row's channel list (count x int32),
//   the 240-byte cursor record, the sample section (not settings-only),
//   int32 0, per row an int8 decoder mark (1: the decoder's settings follow),
//   int32 note count and the notes (>= 104): a 136-byte record, then as many
//   data bytes as the int32 at byte 120 of the record says.
//
// Sample section: int32 N, int32 W (bytes per sample), N int64 timestamps, then
// N x W sample bytes, both moved in raw pieces of 1,048,576 bytes. Blocks of
// version 105 and below hold int32 N, then N records of an int64 timestamp and
// a 2-byte sample.
//
// Readers check every count against what the stream can still hold and
// against the area's limits (250 rows, 10 notes) before allocating; a damaged
// block is refused with a reason and leaves the store empty rather than half
// of a wrong capture.
//
// Threads: the writers and readers run on the thread of the page's save or
// load. A writer's caller holds the store's read lock; the readers take the
// write lock to empty the store and for each piece they append.

#include "la/store/WfmList.h"
#include "la/store/LaWaveformRecords.h"

#include "core/storage/cBinStream.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace la::files {

constexpr qint32 kWaveformBlockMagic = 0x62179694;
constexpr qint32 kWaveformBlockVersion = 107;
constexpr qint32 kConvertedBlockVersion = 106;
constexpr qint32 kOldestBlockVersion = 100;
constexpr int kRowImageBytes = 96;
constexpr int kNoteRecordBytes = 136;
constexpr int kNoteLengthOffset = 120;
constexpr int kMaxNotes = 10;
constexpr int kSamplePieceBytes = 1 << 20;
// Widest sample record a file may announce (bytes); far above any instrument.
constexpr int kMaxSampleBytes = 1024;
// Most channels one label row may list.
constexpr int kMaxRowChannels = 1024;

// The view fields of a block (all times in picoseconds).
struct WaveformViewState {
    qint64 viewStart = 0;
    qint64 dataEnd = 0;
    qint64 span = 1;
    qint32 timeDivIndex = 0;
    qint32 reservedView = 0;
    QRect labelRect;
    QRect channelRect;
    qint64 triggerPos = 0;
    qint64 dsoPhase = 0;
    bool triggerValid = false;
    qint32 vScroll = 0;
    qint32 reportRow = -1;
};

// One note: its 136-byte record and the data (text or picture) it announces.
struct WaveformNote {
    QByteArray record;
    QByteArray data;
};

// Label rows read from a block; owns the rows' channel lists.
class BlockRows
{
public:
    BlockRows() = default;
    ~BlockRows() { clear(); }
    BlockRows(const BlockRows &) = delete;
    BlockRows &operator=(const BlockRows &) = delete;
    int count() const { return int(m_rows.size()); }
    CHINFO &operator[](int i) { return m_rows[size_t(i)]; }
    const CHINFO &operator[](int i) const { return m_rows[size_t(i)]; }
    CHINFO &append();
    void clear();

private:
    std::vector<CHINFO> m_rows;
};

// The 96-byte row image of a label row (zero-filled, then the fields set).
void encodeRowImage(const CHINFO &row, char *image);
// Fills `row` (zeroed first, no channel list) from an image; the decoder index
// is -1 (the reader looks it up by the decoder name).
void decodeRowImage(const char *image, CHINFO &row);

// Progress in ten-thousandths of a page operation, shared with the page (may be
// null); the writers and readers only add to it.
struct BlockProgress {
    QAtomicInt *counter = nullptr;
    int value() const { return counter ? counter->loadAcquire() : 0; }
    void set(int v) const { if (counter) counter->storeRelease(v); }
    void add(int v) const { if (counter) counter->fetchAndAddOrdered(v); }
};

// What a sample-section writer or reader needs besides the stream and store.
struct SampleIo {
    BlockProgress progress;
    // The page's stop flag: polled after each piece; a reader sets it when the
    // sample bytes end early. May be null.
    QAtomicInt *stop = nullptr;
    // Asked before a reader appends N samples (the page's memory check): how
    // many the store can take. A reader keeps the first that many (none: 0)
    // and reads past the others. Unset: all of them.
    std::function<qint64(qint64 sampleCount)> room;
    // Where a reader reports how many samples it kept, and how many the
    // section held (may be null).
    qint64 *kept = nullptr;
    qint64 *announced = nullptr;
    QString *error = nullptr;
};

enum class BlockStatus {
    Ok,
    Stopped,   // the stop flag ended the writing or reading
    Short,     // sample data ended early (the stop flag is set too)
    Damaged,   // a count, length or value the block cannot hold
    Refused,   // the page refused the sample count (memory)
};

// ---- Sample section -------------------------------------------------------

// Writes samples first .. last of the store (the caller holds its read lock):
// N, W, the timestamps, the sample bytes. With startTs / endTs not -1 the first
// and last timestamps are replaced by those times. Progress: 1500 across the
// timestamps, 1500 across the sample bytes. Stopped when the stop flag is seen
// after a full piece (the section is then incomplete).
BlockStatus writeSampleSection(cBinStream &stream, const WFM_LIST &store, qint64 first, qint64 last,
                               qint64 startTs, qint64 endTs, const SampleIo &io);

// Reads a sample section into `store` (emptied first under its write lock): the
// current layout for version >= 106, the 10-byte records below. The store's
// record width becomes the power of two of bits that holds W bytes. With less
// room than samples (SampleIo::room) the first samples that fit are kept; the
// rest is read past, not checked.
BlockStatus readSampleSection(cBinStream &stream, WFM_LIST &store, int blockVersion, const SampleIo &io);

// ---- Conversion of a protocol-analyzer capture -----------------------------

// The channel move of a converted capture: channels from `cut` on move to
// channel + 16 - hole - cut; a 16-bit sample's bits move the same way.
struct ChannelRemap {
    int cut = 16;
    int hole = 0;
    int channel(int ch) const { return ch >= cut ? ch + 16 - hole - cut : ch; }
    quint16 sample(quint16 v) const
    {
        const quint32 low = quint32(v) & ((1u << cut) - 1);
        return quint16(low | ((quint32(v) >> cut) << (16 - hole)));
    }
};
// The move for a capture's firmware id ('d', 'p', 'f', 'h', '~'); none without
// mapping or for other ids.
ChannelRemap convertedChannelRemap(qint32 firmwareId, bool mapping);

// Writes the whole store as the converted block's sample section: N, W = 2,
// the timestamps in 4096-byte pieces, each sample's first 16 bits moved by
// `remap` in 4096-byte pieces. The caller holds the store's read lock.
void writeConvertedSampleSection(cBinStream &stream, const WFM_LIST &store, const ChannelRemap &remap);

// ---- Waveform block -------------------------------------------------------

struct WaveformBlockSource {
    qint32 version = kWaveformBlockVersion;
    bool settingsOnly = false;
    WaveformViewState view;
    const CHINFO *rows = nullptr;
    int rowCount = 0;
    const CURSOR_INFO *cursors = nullptr;
    const WFM_LIST *store = nullptr;   // the caller holds its read lock
    qint64 startTs = -1;               // range of the saved samples, -1 = store start / end
    qint64 endTs = -1;
    // Channel list written for a row (unset: the row's own); the conversion writer remaps.
    std::function<std::vector<qint32>(int row)> channelsOf;
    std::function<bool(int row)> hasDecoder;
    std::function<void(int row, cBinStream &stream)> writeDecoder;
    std::vector<WaveformNote> notes;
    // Set: the converted sample section (whole store, 16-bit samples moved by it).
    const ChannelRemap *convert = nullptr;
};

// The stored samples a block saves for a range (times in picoseconds, -1 = the
// store's start or end): first is the sample in effect at the start, last the
// first sample at or after the end (the last stored one when none is).
void savedRange(const WFM_LIST &store, qint64 startTs, qint64 endTs, qint64 &first, qint64 &last);

// Writes a whole block. Ok, or Stopped when the stop flag ended the samples
// (nothing more is written then). Progress: 1000 for the head, 3000 for the
// samples, 1000 for the tail.
BlockStatus writeWaveformBlock(cBinStream &stream, const WaveformBlockSource &src, const SampleIo &io);

struct WaveformBlockHead {
    qint32 magic = 0;
    qint32 version = 0;
    bool settingsOnly = false;
    WaveformViewState view;
    BlockRows rows;
    CURSOR_INFO cursors{};
};

// Fields 1 .. 19 (up to the cursor record). Damaged for an unknown version, a
// row count above 250 or below 0, or a channel list the stream cannot hold.
BlockStatus readWaveformBlockHead(cBinStream &stream, WaveformBlockHead &head, QString *error = nullptr);

// After the samples: the reserved word, the decoder marks (readDecoder reads a
// marked row's settings; false or unset makes the block damaged) and the notes.
using DecoderReader = std::function<bool(int row, cBinStream &stream, int blockVersion)>;
BlockStatus readWaveformBlockTail(cBinStream &stream, const WaveformBlockHead &head, const DecoderReader &readDecoder,
                                  std::vector<WaveformNote> &notes, QString *error = nullptr);

// The width in bits a store keeps for W-byte samples (a power of two, at least 8 x W).
int storeBitsForSampleBytes(int sampleBytes);

// The label column rectangle as a reader applies it (too narrow: (0, 0, 74, 149)).
QRect loadedLabelRect(const QRect &stored);

} // namespace la::files
