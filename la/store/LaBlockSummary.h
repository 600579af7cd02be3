#pragma once
// Per-10,000-sample summary of a sample store: for every block the timestamp of
// its first sample and the bitwise OR and AND of all its samples, so a painter
// can tell whether a channel changes level inside a block without reading it.
//
// Blocks are aligned at absolute sample numbers (counting every sample ever
// appended to the store, also those later trimmed from its head), so a live
// store that drops samples from its head keeps every block where it was.

#include <QByteArray>
#include <QMutex>
#include <QVector>
#include <QtGlobal>

#include <memory>
#include <vector>

struct WFM_LIST;
class LaSummaryLevels;

struct BlockSummarySnapshot {
    QVector<quint64> blocks;
    QByteArray orMasks;
    QByteArray andMasks;
    quint16 width = 16;
    quint16 bytesPerSample = 2;
    qint64 trimRemainder = 0;
    qint64 summarisedCount = 0;
    qint64 blockBase = 0;
    bool valid = false;

    // Number of blocks: the length of the block vector when valid, else 0.
    qint64 blockCount() const { return valid ? blocks.size() : 0; }
    // Channel bit c of block k; a block or channel outside the snapshot reads
    // as "changes" (AND 0, OR 1).
    int andBit(qint64 k, int c) const;
    int orBit(qint64 k, int c) const;
};

// A snapshot is immutable once published: a painter keeps its reference for as
// long as it paints, whatever clear() or the next takeSnapshot() do meanwhile.
using BlockSummarySnapshotPtr = std::shared_ptr<const BlockSummarySnapshot>;

class LaBlockSummary {
public:
    static constexpr qint64 kBlockSize = 10000;

    LaBlockSummary();
    ~LaBlockSummary();
    LaBlockSummary(const LaBlockSummary &) = delete;
    LaBlockSummary &operator=(const LaBlockSummary &) = delete;

    // Empties the lists, zeroes the counters and invalidates the snapshot (takes the mutex).
    void clear();

    // Format, set by whoever fills the summary after clear().
    quint16 width = 16;
    quint16 bytesPerSample = 2;

    // Appends one block. No lock.
    void appendBlock(quint64 key, const quint8 *orMask, const quint8 *andMask);

    void setLocked(bool locked);

    // Summarises every complete block appended to `store` since the last call
    // (a block is taken once a sample after it exists). The caller holds the mutex.
    void update(const WFM_LIST *store);

    // Follows the removal of n samples from the head of the store (takes the mutex).
    void trimFront(qint64 n);

    // Full rebuild from a store: clear, set the format, one pass over all samples,
    // ending with a block for the last, possibly partial, run. No store lock is taken.
    void rebuild(const WFM_LIST *store);
    // The same blocks taken from the store's summary index (synced to the
    // store): no pass over the samples. The caller holds the store's read lock.
    void rebuildFrom(const WFM_LIST *store, const LaSummaryLevels &levels);
    // update() with the blocks' masks taken from the index (synced to the store).
    // The caller holds the mutex and the store's read lock.
    void updateFrom(const WFM_LIST *store, const LaSummaryLevels &levels);
    // Bytes the blocks hold.
    qint64 bytesHeld() const;

    // Copies the summary into a new snapshot without waiting and publishes it;
    // false when busy (the previous snapshot stays published).
    bool takeSnapshot();
    // The published snapshot (never null; empty and not valid after clear()).
    // Any thread may call it; the reference stays readable after a clear().
    BlockSummarySnapshotPtr snapshot() const;
    qint64 snapshotBlockCount() const { return snapshot()->blockCount(); }
    // Channel bit c of block k of the published snapshot. A painter reading many
    // bits takes snapshot() once and asks it instead.
    int blockAndBit(qint64 k, int c) const { return snapshot()->andBit(k, c); }
    int blockOrBit(qint64 k, int c) const { return snapshot()->orBit(k, c); }

    // Direct reads (the caller holds the mutex or owns the summary).
    qint64 blockCount() const;
    quint64 blockKey(qint64 k) const;
    const quint8 *orMask(qint64 k) const;
    const quint8 *andMask(qint64 k) const;
    qint64 trimRemainder() const { return m_trimRemainder; }
    qint64 summarisedCount() const { return m_summarised; }
    // Store index of the first sample of block 0 (negative when block 0 began in
    // samples that were trimmed from the store's head since).
    qint64 blockBase() const { return m_blockBase; }

private:
    void recomputeBase();
    template <typename Fold>
    void updateWith(const WFM_LIST *store, Fold fold);
    void dropHeadBlocks(qint64 n);

    // The blocks from m_head on (the ones before were trimmed and are erased
    // from time to time): key, then bytesPerSample OR and AND bytes each.
    std::vector<quint64> m_keys;
    std::vector<quint8> m_orBytes, m_andBytes;
    qint64 m_head = 0;
    qint64 m_trimRemainder = 0;
    qint64 m_summarised = 0;     // absolute sample number where update() continues
    qint64 m_blockBase = 0;
    qint64 m_trimmed = 0;        // samples trimmed from the store's head since clear()
    qint64 m_firstBlockAbs = 0;  // absolute sample number of block 0's first sample
    void publish(BlockSummarySnapshotPtr snap);

    QMutex m_mutex;
    // Swapped with std::atomic_load/atomic_store, never read in place.
    BlockSummarySnapshotPtr m_snap;
};
