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
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace la::files {

enum ExportRowKind { ExportRowChannel = 0, ExportRowBus = 1, ExportRowProtocol = 2 };

// One label row as the exports see it. Channel rows use their first channel; bus
// rows their channel list (the first channel is bit 0); protocol rows the
// decoder's channels when it has a decoder, else their own list. Rows of other
// kinds keep their place (and their index in identifiers) but export nothing.
struct ExportRow {
    int kind = ExportRowChannel;
    QByteArray name;
    std::vector<int> channels;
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
    const volatile quint8 *stop = nullptr;     // set by another thread to stop, may be null
    // Asked once when the stop flag ended an export: true keeps the unfinished
    // file at the target. Without it the unfinished file is dropped.
    std::function<bool()> keepUnfinished;
    QString *error = nullptr;                  // why an export failed, may be null
};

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
// The Value Change Dump: its header, plus the value and time lines of the
// changes measured on up to 16 windows of 4096 stored samples spread over the
// range and scaled to the range (not a pass over the whole range).
quint64 estimateVcdFileSize(const WFM_LIST &store, const std::vector<ExportRow> &rows, qint64 startTs, qint64 endTs,
                            qint64 sampleRate);

} // namespace la::files
