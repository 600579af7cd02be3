#include "pa/framework/PATrace.h"

#include "la/store/WfmList.h"
#include "la/store/LaBlockSummary.h"

#include <QWriteLocker>

#include <cstring>

void PATraceAppend(WFM_LIST *store, qint64 timePs, const quint8 *bytes, int n)
{
    if (!store || !store->pTimeList || !store->pDataList)
        return;
    QWriteLocker lock(&store->rwLock);
    store->append(quint64(timePs), bytes, quint32(qMin<int>(n, store->u16SampleBytes)));
}

void PATraceAppendBatch(WFM_LIST *store, const qint64 *timesPs, const quint16 *levels, int n, bool climbing)
{
    if (!store || !store->pTimeList || !store->pDataList || n <= 0)
        return;
    QWriteLocker lock(&store->rwLock);
    if (store->u16SampleBytes != 2) {
        for (int i = 0; i < n; ++i) {
            const quint8 bytes[2] = {quint8(levels[i]), quint8(levels[i] >> 8)};
            store->append(quint64(timesPs[i]), bytes, 2);
        }
        return;
    }
    // Samples that climb from the first one later than the store's last are
    // appended as they lie (a level's two bytes are its little-endian word).
    quint64 last = quint64(store->i64LastTime);   // all bits set: nothing stored yet
    int first = 0;
    while (first < n && last != ~quint64(0) && quint64(timesPs[first]) <= last)
        ++first;
    bool climbs = true;
    for (int i = first + 1; i < n && climbs && !climbing; ++i)
        climbs = quint64(timesPs[i]) > quint64(timesPs[i - 1]);
    if (climbs && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        if (first < n)
            store->appendEntries(reinterpret_cast<const quint64 *>(timesPs + first),
                                 reinterpret_cast<const quint8 *>(levels + first), n - first);
        return;
    }
    // Otherwise the samples that are later than the one before, in runs of one bulk append.
    constexpr int kRun = 1024;
    quint64 t[kRun];
    quint8 d[kRun * 2];
    int k = 0;
    for (int i = 0; i < n; ++i) {
        const quint64 time = quint64(timesPs[i]);
        if (last != ~quint64(0) && time <= last)
            continue;
        last = time;
        t[k] = time;
        d[2 * k] = quint8(levels[i]);
        d[2 * k + 1] = quint8(levels[i] >> 8);
        if (++k == kRun) {
            store->appendEntries(t, d, k);
            k = 0;
        }
    }
    if (k)
        store->appendEntries(t, d, k);
}

void PATraceClear(WFM_LIST *store)
{
    if (!store)
        return;
    QWriteLocker lock(&store->rwLock);
    if (store->pTimeList && store->pDataList)
        store->clearEntries();
    store->i64LastTime = -1;
}

void PATraceRebuildSummary(WFM_LIST *store, LaBlockSummary *summary)
{
    if (!store || !summary)
        return;
    store->openForRead();
    summary->clear();
    // Painters copy the lists under the summary's try-lock: hold it for the refill.
    summary->setLocked(true);
    struct Unlock {
        LaBlockSummary *s;
        ~Unlock() { s->setLocked(false); }
    } unlock{summary};
    summary->width = store->u16SampleBits;
    summary->bytesPerSample = quint16(store->u16SampleBits / 8);
    const qint64 n = store->count();
    if (n <= 0)
        return;
    const int width = summary->bytesPerSample;
    quint8 sample[8] = {};
    quint8 orMask[8] = {}, andMask[8] = {};
    // Masks over the first 16 bits of every sample, written with the entry width.
    quint16 orBits = 0, andBits = 0xFFFF;
    auto flush = [&](quint64 key) {
        std::memset(orMask, 0, sizeof(orMask));
        std::memset(andMask, 0, sizeof(andMask));
        for (int b = 0; b < width && b < 2; ++b) {
            orMask[b] = quint8(orBits >> (8 * b));
            andMask[b] = quint8(andBits >> (8 * b));
        }
        summary->appendBlock(key, orMask, andMask);
    };
    quint64 key = store->timeAt(0);
    const int bytes = qMin<int>(store->u16SampleBytes, int(sizeof(sample)));
    for (qint64 i = 0; i < n; ++i) {
        if (i > 0 && i % LaBlockSummary::kBlockSize == 0) {
            flush(key);
            orBits = 0;
            andBits = 0xFFFF;
            key = store->timeAt(i);
        }
        std::memset(sample, 0, sizeof(sample));
        if (bytes > 0 && bytes <= int(sizeof(sample)) && store->u16SampleBytes <= sizeof(sample))
            store->readSample(i, sample);
        const quint16 v = quint16(sample[0] | (sample[1] << 8));
        orBits |= v;
        andBits &= v;
    }
    flush(key);
}
