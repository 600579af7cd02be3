#pragma once
// Multi-level summary of a sample store, for queries whose cost depends on the
// number of pixels, not on the number of samples.
//
// Level 0 holds, for every node of 64 consecutive samples, the bitwise OR and
// AND of their sample bytes; each level above is 16 times coarser (1,024,
// 16,384, ... samples per node). Levels from 1 up also count, per channel, the
// level changes between consecutive samples inside each node (channels below
// 128), so the transitions of a channel over any range are counted without
// walking it. Nodes are aligned at store index 0 of the last full build; when
// samples are dropped from the store's head (live streaming), sync() finds the
// new alignment from the remembered first timestamp of every 1,024-sample node
// (or trimFront() is told), so a trim costs nothing but the new samples; the
// nodes of samples no longer stored are dropped from time to time, so a store
// that keeps trimming its head keeps a summary of its own size.
// A store that is emptied and refilled must be followed by clear().
//
// Queries:
// - rangeMasks(a, b): OR and AND of the sample bytes over [a, b): a channel
//   (or a bus's masked value) changes inside the range exactly when its OR
//   and AND differ.
// - findChange: the first (or last) sample in a range whose masked bytes
//   differ from a reference, skipping whole nodes whose OR and AND both equal it.
// - countChanges: level changes of one channel between consecutive samples.
// All answer in O(16 x levels) node reads plus at most 2 x 63 samples read
// from the store (2 x 1,023 for countChanges). Samples appended after the
// last sync() are read from the store; after the store lost samples at its
// head the queries read the store alone until the next sync() (always right,
// slower for long ranges).
//
// Thread contract: sync(), trimFront() and clear() take the summary's write
// lock, every query its read lock, so worker threads (searches, statistics)
// may query while the GUI thread syncs. The caller of sync() and of every
// query holds the store's read lock (or owns the store), because both read it.

#include <QReadWriteLock>
#include <QtGlobal>

#include <vector>

struct WFM_LIST;

class LaSummaryLevels {
public:
    static constexpr int kLeafShift = 6;     // 64 samples per level-0 node
    static constexpr int kLevelShift = 4;    // each level 16x coarser
    static constexpr int kMaxLevels = 8;
    static constexpr int kCountedChannels = 128;

    LaSummaryLevels() = default;
    LaSummaryLevels(const LaSummaryLevels &) = delete;
    LaSummaryLevels &operator=(const LaSummaryLevels &) = delete;

    void clear();
    // Brings the summary up to the store: summarises samples appended since the
    // last call (incremental, the last partial node is re-summarised); a store
    // whose head or width changed without trimFront() is summarised again from
    // scratch. O(new samples).
    void sync(const WFM_LIST &store);
    // n samples were removed from the store's head.
    void trimFront(qint64 n);
    // Samples summarised (the store count at the last sync).
    qint64 count() const;
    int bytesPerSample() const;
    // Bytes the index holds (its vectors' capacities).
    qint64 bytesHeld() const;

    // OR and AND of sample bytes over [first, end) (bytesPerSample bytes each).
    // An empty range gives OR 0 and AND all ones. Ranges beyond the summarised
    // count are read from the store.
    void rangeMasks(const WFM_LIST &store, qint64 first, qint64 end, quint8 *orOut, quint8 *andOut) const;

    // First index in [from, to) whose bytes & mask differ from ref & mask, or -1.
    qint64 findNextChange(const WFM_LIST &store, qint64 from, qint64 to, const quint8 *mask, const quint8 *ref) const;
    // Last index in [from, to) whose bytes & mask differ from ref & mask, or -1.
    qint64 findPrevChange(const WFM_LIST &store, qint64 from, qint64 to, const quint8 *mask, const quint8 *ref) const;

    // LaTime::lowerBound through the remembered start time of every 1,024-sample
    // node: the search touches one node of the store instead of log2(count)
    // scattered timestamps. Same result as LaTime::lowerBound(store, lo, hi, t).
    qint64 lowerBound(const WFM_LIST &store, qint64 lo, qint64 hi, quint64 t) const;

    // Number of i in (first, last] where channel c's level differs from sample
    // i - 1's (the transitions of c among samples first..last).
    qint64 countChanges(const WFM_LIST &store, qint64 first, qint64 last, int channel) const;

private:
    struct Level {
        int shift = 0;                 // samples per node = 1 << shift
        std::vector<quint8> orMask;    // nodes x bytes
        std::vector<quint8> andMask;
        std::vector<quint32> changes;  // nodes x counted channels (levels >= 1)
    };
    void rebuildLocked(const WFM_LIST &store);
    void extendLocked(const WFM_LIST &store, qint64 newCount);
    void summariseRaw(const WFM_LIST &store, qint64 from, qint64 total);
    void summariseUpper(int level, qint64 fromNode);
    void summariseLevelsAbove(qint64 from);
    void dropTrimmedHeadLocked();
    bool realignLocked(const WFM_LIST &store);
    struct Piece {
        int level;        // -1: raw samples [a, b)
        qint64 a, b;      // summary indices
    };
    void pieces(qint64 a, qint64 b, int minLevel, std::vector<Piece> &out) const;
    void rangeMasksLocked(const WFM_LIST &store, qint64 first, qint64 end, quint8 *orOut, quint8 *andOut) const;
    qint64 countChangesLocked(const WFM_LIST &store, qint64 first, qint64 last, int channel) const;
    bool usableLocked(const WFM_LIST &store) const;
    qint64 findChange(const WFM_LIST &store, qint64 from, qint64 to, const quint8 *mask, const quint8 *ref,
                      bool forward) const;
    bool nodeUniform(int level, qint64 node, const quint8 *mask, const quint8 *ref) const;

    mutable QReadWriteLock m_lock;
    std::vector<Level> m_levels;
    std::vector<quint64> m_nodeTime;   // timestamp of the first sample of every level-1 node
    std::vector<quint64> m_leafTime;   // timestamp of the first sample of every leaf
    std::vector<quint8> m_first, m_last; // first / last sample bytes of every level-1 node
    int m_bytes = 0;
    int m_counted = 0;          // channels with change counts
    qint64 m_count = 0;         // samples summarised (store indices)
    qint64 m_offset = 0;        // summary index of store index 0 (grows with trimFront)
    quint64 m_headTime = 0;     // timestamp of store index 0 at the last sync
    quint64 m_lastTime = 0;     // timestamp of the last summarised sample
    bool m_headMoved = false;   // trimFront() was called since the last sync
    bool m_valid = false;
};
