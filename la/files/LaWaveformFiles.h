#pragma once
// A waveform view in capture files and sample exports: its waveform block
// (view, label rows, cursors, samples, decoder settings, notes), the sample
// section of a page's swap image, the block of a converted protocol-analyzer
// capture, and the exports of its rows. The samples and the decoders are the
// page's capture session's; what the code needs of the view itself (its rows,
// cursors, view state and notes, and taking a loaded block over) is the
// interface below, which the waveform widget provides.
//
// Threads: the page saves and loads on a worker thread. The store is read
// under its read lock while saving and filled under its write lock while
// loading; the view's operations marshal to the view's own thread themselves.

#include "la/files/LaWaveformBlock.h"
#include "la/files/SampleExport.h"

#include <QAtomicInt>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

class LaCaptureSession;
class LaDecodeHandler;

namespace la::files {

class WaveFileLoader;

class WaveformFileView {
public:
    virtual ~WaveformFileView() = default;

    // ---- What is written ----
    virtual LaCaptureSession &fileSession() = 0;
    virtual WaveformViewState fileViewState() const = 0;
    virtual const CHINFO *fileRows() const = 0;
    virtual int fileRowCount() const = 0;
    virtual CURSOR_INFO fileCursors() const = 0;
    virtual std::vector<WaveformNote> fileNotes() const = 0;

    // ---- Taking a read block over ----
    // The display stops reading the samples (true) or reads them again (false).
    virtual void freezeForFile(bool frozen) = 0;
    // The rows of the file replace the view's rows (their widgets follow when
    // the page ends the load); then the report row and the cursors.
    virtual void takeFileRows(QVector<CHINFO> &rows, int reportRow, const CURSOR_INFO &cursors) = 0;
    // Row `row`'s decoder, made when the row has none.
    virtual LaDecodeHandler *fileDecoder(int row) = 0;
    // The block's view state and notes, once everything is read.
    virtual void takeFileState(const WaveformViewState &view, std::vector<WaveformNote> notes) = 0;
    // The samples were replaced (or emptied by a failed read).
    virtual void fileSamplesChanged() = 0;
    // A page swapped out lets its samples go: the decoders stop and drop their
    // results, then the session is emptied.
    virtual void releaseSamples() = 0;
};

// What a read brings besides the block.
struct WaveformReadIo {
    QAtomicInt *progress = nullptr;
    QAtomicInt *stop = nullptr;
    // The samples the store can take of the N a file holds (unset: all).
    std::function<qint64(qint64)> room;
    qint64 kept = 0;        // samples read into the store
    qint64 announced = 0;   // samples the file held
    QString error;
};

// The waveform block of the page section: false only when the stop flag ended it.
bool saveWaveformBlock(cBinStream &stream, WaveformFileView &view, bool settingsOnly, QAtomicInt *progress,
                       qint64 startTs, qint64 endTs, QAtomicInt *stop);
// Reads a waveform block into the view and the session: false when it is
// damaged, cut short or stopped (the reason in io.error).
bool loadWaveformBlock(cBinStream &stream, WaveformFileView &view, WaveformReadIo &io);
// A foreign capture file read by the loader: its rows (with their decoders'
// settings), view and cursors replace the view's; its samples are not taken.
void takeForeignWaveform(const WaveFileLoader &loader, WaveformFileView &view);
// The sample section of a page's swap image; with `release` the samples go afterwards.
bool saveSwapSamples(cBinStream &stream, WaveformFileView &view, bool release, QAtomicInt *progress);
bool loadSwapSamples(cBinStream &stream, WaveformFileView &view, WaveformReadIo &io);
// The block of a protocol-analyzer capture converted into a logic-analyzer
// file (version 106): the whole store as 16-bit samples, channels moved by the
// capture's firmware id when `mapping` is set.
void saveConvertedBlock(cBinStream &stream, WaveformFileView &view, qint32 firmwareId, bool mapping);

// ---- Exports -----------------------------------------------------------------

// The rows as the sample exports see them: a protocol row exports the
// channels its decoder reads and its decoder's texts.
std::vector<ExportRow> exportRowsOf(const CHINFO *rows, int count, const LaCaptureSession &session);
// An export job over the session's store (the caller holds its read lock).
// Bus values are formatted as the value column shows them.
ExportJob exportJobOf(const LaCaptureSession &session, std::vector<ExportRow> rows, int *progress, qint64 startTs,
                      qint64 endTs, qint64 sampleRate, bool stateMode, const volatile quint8 *stop,
                      std::function<bool()> keepUnfinished, QAtomicInt *sharedProgress = nullptr);

} // namespace la::files
