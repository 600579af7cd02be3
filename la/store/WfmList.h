#pragma once
// The logic-analyzer sample store of one page: a run-length list of
// (timestamp in picoseconds, channel states) entries. An entry holds the
// channel states from its time until the next entry's time.

#include "core/storage/kVList.h"

#include <QReadWriteLock>
#include <QtGlobal>

#include <functional>

struct WFM_LIST {
    WFM_LIST() = default;
    ~WFM_LIST();
    WFM_LIST(const WFM_LIST &) = delete;
    WFM_LIST &operator=(const WFM_LIST &) = delete;

    kVListBase<quint64> *pTimeList = nullptr;   // one timestamp per entry, strictly increasing
    kVListBase<quint8> *pDataList = nullptr;    // u16SampleBytes state bytes per entry
    quint16 u16SampleBits = 16;
    quint16 u16SampleBytes = 2;
    qint64 i64LastTime = -1;                    // -1: nothing appended yet
    QReadWriteLock rwLock;

    // Appends one entry unless its time is not later than the last one (the very
    // first entry is always taken). `n` state bytes are copied, the rest of the
    // entry is zero. Returns the last stored time after the call. No lock.
    quint64 append(quint64 time, const quint8 *data, quint32 n);

    // Appends n entries whose times are known to be strictly increasing and later
    // than the last stored one: one bulk append per list. `states` holds
    // n x u16SampleBytes bytes. Updates i64LastTime when `updateLastTime`. No lock.
    void appendEntries(const quint64 *times, const quint8 *states, qint64 n, bool updateLastTime = true);

    // Number of entries (0 without lists). No lock.
    qint64 count() const;

    // Copies the state bytes of entry `index` to `dest`. No lock, no checks.
    void readSample(qint64 index, void *dest) const;
    // Bit `bit` (channel number) of entry `index`: 0 or 1. No lock, no checks.
    int sampleBit(qint64 index, int bit) const;
    // Timestamp of entry `index`. No lock, no checks.
    quint64 timeAt(qint64 index) const { return *pTimeList->At(quint64(index)); }
    // Binary search over [lo, hi] (lo < hi): an index whose time equals t, else
    // the first one whose time is above t (hi when none in range is). No lock.
    qint64 lowerBound(qint64 lo, qint64 hi, quint64 t) const;

    // Entry width for a capture file whose states are `stateBytes` bytes wide: the
    // smallest power of two of bits that holds them, so entries never straddle a
    // chunk of the lists.
    void setWidthForStateBytes(int stateBytes);

    // Ends a writing phase: prepares both lists for reading (modes 1, 2, 4).
    bool openForRead();

    // Replaces both lists by new empty in-memory lists. The caller holds the write lock.
    void resetToRam();

    // Clears both lists and forgets the last time. The caller holds the write lock.
    void clearEntries();

    // Drops entries from the head (takes the write lock). With newFirstTime != 0,
    // drops n - 1 entries and gives the new first entry that time; with 0 drops n.
    // Returns the timestamp of the first remaining entry (0 when empty).
    quint64 RemoveItemFromHead(quint64 n, quint64 newFirstTime);

    // Calls fn(pointer, count) for consecutive runs of state bytes covering the
    // entries [first, first + n); each run is contiguous in memory. No lock.
    void forEachStateRun(qint64 first, qint64 n, const std::function<void(const quint8 *, qint64)> &fn) const;
};

// The length of the longest run of elements from `first` (at most n > 0) that
// lie one after the other in memory in a chunked list.
template <typename T>
qint64 contiguousListRun(kVListBase<T> *list, qint64 first, qint64 n)
{
    // A run never spans more than two chunks when it is at most one chunk long,
    // so equal end pointers prove that it is one contiguous piece.
    const T *p0 = list->DataAt(quint64(first));
    if (list->DataAt(quint64(first + n - 1)) == p0 + (n - 1))
        return n;
    // The run crosses a chunk boundary: find the contiguous prefix.
    qint64 lo = 1, hi = n - 1;   // prefix of length lo is contiguous; hi is not
    while (lo < hi) {
        const qint64 mid = (lo + hi + 1) / 2;
        if (list->DataAt(quint64(first + mid - 1)) == p0 + (mid - 1))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Calls fn(pointer, count) for runs of consecutive elements [first, first + n) of
// a chunked list, each run contiguous in memory.
template <typename T, typename Fn>
void forEachListRun(kVListBase<T> *list, qint64 first, qint64 n, Fn &&fn)
{
    constexpr qint64 kRun = 1 << 16;
    qint64 i = first;
    const qint64 end = first + n;
    while (i < end) {
        const qint64 len = contiguousListRun(list, i, qMin(kRun, end - i));
        fn(list->DataAt(quint64(i)), len);
        i += len;
    }
}
