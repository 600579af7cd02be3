#pragma once
// Exports of a logic-analyzer sample store for other tools: binary sample words
// at the sample rate, timestamp binary records, a Matlab script with one array
// per label row, and a Value Change Dump.
//
// Every export streams over the store (a block of entries at a time, never a
// copy of the store), reports progress in ten-thousandths, polls a stop flag
// and writes through a temporary file in the target's folder that replaces the
// target only at the end: a failed export, or a stopped one whose unfinished
// file is not kept, leaves whatever was at the target untouched.
//
// Range of an export (start and end times in picoseconds, -1 or 0 = the store's
// start or end): the first index F is the stored sample in effect at the start
// (the first sample at or after the start, minus one, not below 0), the last
// index L the first sample at or after the end (the last stored one when none is).

#include "la/store/WfmList.h"

#include <QByteArray>
#include <QAtomicInt>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <string>
#include <vector>

namespace la::files {

enum ExportRowKind { ExportRowChannel = 0, ExportRowBus = 1, ExportRowProtocol = 2 };

// One result group of a protocol row's decoder: its text holds from startPs
// until endPs (where the next group starts).
struct ExportTextGroup {
    qint64 startPs = 0;
    qint64 endPs = 0;
    QByteArray text;
};

// The result groups of a protocol row in time order: called with null it
// starts over (the result is ignored); else it fills the next group and
// returns false when none is left.
using ExportTextSource = std::function<bool(ExportTextGroup *)>;

// Text of a bus value in a row's display radix: `value` holds `bits` bits
// (bit j = bit j % 8 of byte j / 8).
using ExportBusFormat = std::function<void(const quint8 *value, int bits, int radix, std::string &out)>;

// One label row as the exports see it. Channel rows use their first channel; bus
// rows their channel list (the first channel is bit 0); protocol rows the
// decoder's channels when it has a decoder, else their own list. Rows of other
// kinds keep their place (and their index in identifiers) but export nothing.
struct ExportRow {
    int kind = ExportRowChannel;
    QByteArray name;
    std::vector<int> channels;
    int radix = 0;                  // bus rows in the text exports (see ExportJob::formatBus)
    ExportTextSource texts;         // protocol rows in the text exports; empty: no decoder
    qint64 firstTextPs = -1;        // time of the first result group; -1: no results
};

struct ExportRange {
    qint64 first = 0;
    qint64 last = -1;
    bool isEmpty() const { return last < first; }
};

// First stored index whose time is at or after t (the count when none is). No lock.
qint64 firstIndexAtOrAfter(const WFM_LIST &store, quint64 t);

// The range of an export over `store`; empty for an empty store.
ExportRange exportRange(const WFM_LIST &store, qint64 startTs, qint64 endTs);

// Sample period in picoseconds: 10^12 / rate, truncated (0 for a rate of 0 or below).
quint64 samplePeriodPs(qint64 sampleRate);

// Bytes per word of the binary export for a store of `sampleBits` bits per sample.
int binaryWordBytes(int sampleBits);

struct ExportJob {
    const WFM_LIST *store = nullptr;
    qint64 startTs = -1;
    qint64 endTs = -1;
    qint64 sampleRate = 0;
    bool stateMode = false;         // binary and Matlab: one word per stored sample
    qint64 timeOffsetPs = 0;        // subtracted from written times (the trigger position)
    std::vector<ExportRow> rows;
    int *progress = nullptr;                   // ten-thousandths, may be null
    QAtomicInt *sharedProgress = nullptr;      // the same, for a watcher on another thread; may be null
    const volatile quint8 *stop = nullptr;     // set by another thread to stop, may be null
    // Asked once when the stop flag ended an export: true keeps the unfinished
    // file at the target. Without it the unfinished file is dropped.
    std::function<bool()> keepUnfinished;
    QString *error = nullptr;                  // why an export failed, may be null
    // Bus values of the text exports; without it they are written in decimal.
    ExportBusFormat formatBus;
};

// Option flags of the text exports.
enum TextExportFlag { TextHeader = 1, TextTimeColumn = 2, TextSeconds = 4 };

// Each returns true when the file was written, and also when the stop flag cut
// it short (kept or dropped); false when the store is empty, the sample rate is
// unusable for the export, or the file cannot be created or written.

// Binary sample words: the first binaryWordBytes() bytes of each stored sample
// F .. L - 1, repeated for as many sample periods as the sample lasts (once per
// sample in state mode).
bool saveBinFile(const ExportJob &job, const QString &path);

// Timestamp binary: for each stored sample F .. L an int64 time (minus the time
// offset) followed by dataBits / 8 bytes of the sample (zero-padded); little-endian.
bool saveTimestampBinFile(const ExportJob &job, const QString &path, int dataBits);

// Matlab script: "name=[v, v, ...];" per channel or bus row, one value per sample
// period for the stored samples F .. L - 2 (per stored sample in state mode).
bool saveMatlabFile(const ExportJob &job, const QString &path);

// Value Change Dump (IEEE 1364): times in sample periods from the range start;
// channel rows one-bit variables, bus and protocol rows vectors, identifier
// "L<row index>"; the value of a stored sample is its first 64 bits.
bool saveVcdFile(const ExportJob &job, const QString &path);
// The time scale of a VCD file at `sampleRate` and the picoseconds one step of
// its times stands for. The times count sample periods, written in the unit
// the rate suggests (ms below 1 kHz, us below 1 MHz, ns below 1 GHz, ps from
// there) or a finer one when the period is no whole number of it (400 MHz:
// "2500 ps", not "2 ns"). A period that is no whole number of picoseconds
// counts in picoseconds ("1 ps", step 1). False for a rate below 1 Hz.
bool vcdTimescale(qint64 sampleRate, QByteArray *scale, quint64 *stepPs);

// Text exports: comma-separated lines of the label rows' values (channel rows
// "1"/"0", bus rows their value, protocol rows the decoder's text in effect),
// each line ending in "\r\n", optionally with a header line of the row names
// and a time column (minus the time offset; picoseconds, or seconds with
// TextSeconds). The end of the range in time is endTs, or the last stored
// sample's time when endTs is -1 or 0.
//
// One line per sample period from max(start, time of F) until the end; the
// values follow the stored samples (at most one stored sample is taken per
// line, and the export ends when it passes L).
bool saveSampleText(const ExportJob &job, const QString &path, int flags);
// One line per stored sample F .. L, at its time.
bool saveStateText(const ExportJob &job, const QString &path, int flags);
// One line where the channels of the channel and bus rows change (lines of F
// and F + 1 always). With protocol rows that have results the lines are taken
// once per sample period from the time of F, and a new decoder text also
// makes a line.
bool saveTransText(const ExportJob &job, const QString &path, int flags);

// Time column text of the text exports in seconds: "-" for negative times, the
// digits of |ps| with a "." before the last 12 (or "0." and 12 digits), trailing
// zeros removed (never the "."), then ",". Writes at most `space` - 1 characters
// and a terminating zero; returns the number of characters written.
int FormatPsAsSeconds(char *buffer, int space, qint64 ps);

// Size estimates in bytes (a rate of 0 counts as 200 MHz).
quint64 estimateBinFileSize(const WFM_LIST &store, qint64 startTs, qint64 endTs, qint64 sampleRate,
                            bool stateMode);
quint64 estimateMatlabFileSize(const WFM_LIST &store, const std::vector<ExportRow> &rows, qint64 startTs,
                               qint64 endTs, qint64 sampleRate, bool stateMode);
// The text exports: line width 13 + for each row (channels + 3) / 4 + 1; the
// per-sample text that times (end - start) / period lines, the transition and
// the state text that times the count of stored samples in the range.
quint64 estimateSampleTextSize(const WFM_LIST &store, const std::vector<ExportRow> &rows, qint64 startTs,
                               qint64 endTs, qint64 sampleRate);
quint64 estimateTransTextSize(const WFM_LIST &store, const std::vector<ExportRow> &rows, qint64 startTs,
                              qint64 endTs);
quint64 estimateStateTextSize(const WFM_LIST &store, const std::vector<ExportRow> &rows, qint64 startTs,
                              qint64 endTs);
// The Value Change Dump: its header, plus the value and time lines of the
// changes measured on up to 16 windows of 4096 stored samples spread over the
// range and scaled to the range (not a pass over the whole range).
quint64 estimateVcdFileSize(const WFM_LIST &store, const std::vector<ExportRow> &rows, qint64 startTs, qint64 endTs,
                            qint64 sampleRate);

} // namespace la::files
