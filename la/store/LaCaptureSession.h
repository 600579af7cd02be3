#pragma once
// The capture session of one logic-analyzer page: it owns the page's sample
// store, the store's summary, the decode results of the protocol rows and what
// the samples were captured with. The page makes one session and gives it to
// its parts when they are made; the capture engine, the conversion thread, the
// file loader and the filters write into it, the waveform view, the decoders,
// the reports, the searches, the exports and the remote handlers read it.
// Nobody hands its store to anybody else.
//
// Threads: the store has its read/write lock (see WfmList.h), the summary its
// mutex and published snapshots (see LaBlockSummary.h). finishWriting() may be
// called from the writing thread; the session's signals are then delivered
// queued to its readers in the GUI thread. The settings are guarded by the
// session's own mutex. Decode results are made, moved and dropped in the GUI
// thread only.

#include "dso/DsoChannelWaveform.h"

#include <QVector>
#include <QMutex>
#include <QObject>
#include <QtGlobal>

#include <array>
#include <memory>

struct WFM_LIST;
class LaBlockSummary;
class LaSummaryLevels;

// What the samples in the store were captured (or loaded) with.
struct LaSessionSettings {
    qint64 sampleRate = 0;     // hertz; 0 unknown
    quint64 trigTime = 0;      // picoseconds
    bool trigValid = false;
    bool fileMapped = false;   // the lists are a file's mapping, not memory
};

class LaCaptureSession : public QObject {
    Q_OBJECT
public:
    // The rows a page holds at most; a decode result belongs to one of them.
    static constexpr int kMaxRows = 250;

    explicit LaCaptureSession(QObject *parent = nullptr);
    ~LaCaptureSession() override;
    LaCaptureSession(const LaCaptureSession &) = delete;
    LaCaptureSession &operator=(const LaCaptureSession &) = delete;

    // ---- Samples (never null) ------------------------------------------------
    WFM_LIST *store() const { return m_store.get(); }
    // The summaries of the samples: the multi-level index that the view, the
    // searches and the measurements query (LaSummaryLevels.h), and the per-block
    // OR/AND masks with lock-free snapshots that the reports and the live
    // stream read (LaBlockSummary.h). Both come from one pass over the samples:
    // the writer that fills the store brings the index up to it (in its own
    // thread, incrementally behind a live store) and the blocks are read from
    // the index. A reader may still sync() the index (a no-op when it is up to
    // date; it follows a store changed without the session being told).
    LaBlockSummary *blockSummary() const { return m_summary.get(); }
    LaSummaryLevels *levels() const { return m_levels.get(); }

    // ---- Oscilloscope channels stacked with the capture ---------------------
    // One record per channel slot, as the capture controller read them; the
    // analog rows draw from them. Set and read in the GUI thread.
    // Each record comes with its block minima and maxima (dsoMinMaxBlocks).
    const QVector<DsoStackV2::DsoChannelWaveform> &dsoWaveforms() const { return m_dsoWaves; }
    const QVector<QVector<qint16>> &dsoSummaries() const { return m_dsoSummaries; }
    void setDsoWaveforms(const QVector<DsoStackV2::DsoChannelWaveform> &waves)
    {
        m_dsoWaves = waves;
        m_dsoSummaries.clear();
        for (const DsoStackV2::DsoChannelWaveform &w : waves)
            m_dsoSummaries.append(DsoStackV2::dsoMinMaxBlocks(w));
    }

    // Empties the store (keeping its lists) and the summaries. Takes the locks.
    void clear();
    // Replaces the store's lists by new empty in-memory lists, empties the
    // summaries and notes whether the next fill is a file's mapping. Takes the locks.
    void resetStore(bool fileMapped);
    // Samples summarised and announced: a writer that filled the store calls it
    // when it is done (the conversion thread, a file load, a filter). Prepares
    // the store for reading and builds the index and the block summary in the
    // writer's thread; with `summarise` false (a repeated capture, shown only at
    // its end) both are emptied (the index is built by its first reader then).
    // Any thread; the caller holds no lock. Emits samplesReady().
    void finishWriting(bool summarise = true);
    // Summarises the whole store again (after a change of the samples in place).
    void rebuildSummary();
    // Entries in the store (takes the read lock).
    qint64 sampleCount() const;

    // ---- Capture settings ------------------------------------------------------
    LaSessionSettings settings() const;
    void setSampleRate(qint64 hertz);
    void setTrigger(quint64 time, bool valid);
    bool fileMapped() const { return settings().fileMapped; }

    // ---- Decode results ----------------------------------------------------------
    // One result object per protocol row (the decoder with its results), owned by
    // the session and moving with its row. GUI thread only.
    QObject *decodeResult(int row) const;
    // Gives row `row` a result object (replacing and deleting the previous one).
    void setDecodeResult(int row, std::unique_ptr<QObject> result);
    // Deletes row `row`'s result.
    void dropDecodeResult(int row);
    // Deletes row `row`'s result; the results of the rows after it move up one row.
    void removeDecodeRow(int row);
    // Row `from`'s result goes to row `to`; rows in between shift by one towards `from`.
    void moveDecodeResult(int from, int to);
    // Deletes every result (they read the store: they end before it goes).
    void dropDecodeResults();

signals:
    // The store was filled (or changed in place) and its summary is ready.
    void samplesReady();
    // The store was emptied or replaced.
    void cleared();

private:
    QVector<DsoStackV2::DsoChannelWaveform> m_dsoWaves;
    QVector<QVector<qint16>> m_dsoSummaries;
    void summariseStore();

    std::unique_ptr<WFM_LIST> m_store;
    std::unique_ptr<LaBlockSummary> m_summary;
    std::unique_ptr<LaSummaryLevels> m_levels;
    mutable QMutex m_settingsLock;
    LaSessionSettings m_settings;
    std::array<std::unique_ptr<QObject>, kMaxRows> m_decodeResults;
};
