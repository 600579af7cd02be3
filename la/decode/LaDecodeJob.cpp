/*
 * Runs one plug-in decode over stored logic samples and keeps a host-side copy of its results.
 * While the plug-in's analysis function runs, its callbacks find their job through a thread-local
 * pointer and locate samples with cursors and a window of contiguous entries, all kept in the job.
 * When it returns, the results are checked, copied into result blocks in memory or a mapped file,
 * and then grouped to give one flag byte per result. One program-wide lock covers the whole run,
 * and the store's read lock covers the analysis. An atomic hand-off settles whether the thread or
 * the handler gives the plug-in its DeleteNotify.
 */
#include "la/decode/LaDecodeJob.h"

#include "core/settings/EnvSetting.h"
#include "core/device/cMemManager.h"
#include "la/store/WfmList.h"
#include "la/decode/PluginChecks.h"

#include <QReadLocker>

#include <cstring>
#include <exception>
#include <new>

namespace {
// The host callbacks take no job argument, so this is how they find theirs. It is set only around
// the analysis call; at other times, or on another thread, they see null and answer that there is
// no data.
thread_local LaDecodeJob *t_job = nullptr;
std::atomic<qint64> g_memoryLimitForTest{-1};
// A single streamOutput call above 1 GiB is refused whole, not cut short.
constexpr qint64 kMaxStreamCall = qint64(1) << 30;
} // namespace

// ---- Result blocks ----------------------------------------------------------

ResultBlockFile::ResultBlockFile()
{
    // Only the name is set here. The file is created when store() first has to spill to it.
    m_file.setFileName(EnvSetting::tempFileName());
}

ResultBlockFile::~ResultBlockFile()
{
    release();
    m_file.remove();
}

void ResultBlockFile::setMemoryLimitForTest(qint64 bytes) { g_memoryLimitForTest = bytes; }

// Can be called with nothing held: free() accepts null, and the block ends in the same empty
// state. Every pointer that store() gave out is dead afterwards.
void ResultBlockFile::release()
{
    // When mapped, m_data is only an alias of m_map and did not come from malloc, so just one of
    // the two ways of giving it back may run.
    if (m_mapped) {
        if (m_map)
            m_file.unmap(m_map);
    } else {
        std::free(m_data);
    }
    m_map = nullptr;
    m_data = nullptr;
    m_mapped = false;
    m_file.close();
    m_file.remove();
}

// Drops the previous copy before making the new one, so a block holds one array at a time. A
// length of zero or less answers null, which a caller can't tell from a failure.
const void *ResultBlockFile::store(const void *data, qint64 length)
{
    release();
    if (length <= 0)
        return nullptr;
    qint64 limit = g_memoryLimitForTest.load();
    if (limit < 0) {
        cMemManager mem;
        limit = qint64(mem.refresh()) * 1024;
    }
    // A length equal to the limit already goes to the file, so a test limit of 0 forces every copy
    // there. A failed malloc is not an error either: it falls through to the file.
    if (length < limit) {
        m_data = std::malloc(size_t(length));
        if (m_data) {
            std::memcpy(m_data, data, size_t(length));
            return m_data;
        }
    }
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return nullptr;
    // The flush has to come before map(): QFile buffers writes, and the mapping would otherwise
    // miss bytes that have not reached the file.
    if (m_file.write(static_cast<const char *>(data), length) != length || !m_file.flush()) {
        m_file.close();
        return nullptr;
    }
    m_map = m_file.map(0, length);
    if (!m_map) {
        m_file.close();
        return nullptr;
    }
    m_mapped = true;
    m_data = m_map;
    return m_data;
}

// ---- Host callbacks ---------------------------------------------------------

namespace ladecode {

QMutex &decodeLock()
{
    static QMutex lock;
    return lock;
}

// Needs n of at least 1 and times in ascending order; a hint of -1 means none. With times 0, 10,
// 20, 30 and t1 = 25 the answer is entry 2, because entry 3 starts after the window. Hints change
// only the cost, not the entry found.
qint64 findEntry(const WFM_LIST &store, qint64 n, quint64 t0, quint64 t1, qint64 hint)
{
    // The entry valid at the window is the last one stored at or before t1.
    auto valid = [&](qint64 g) { return store.timeAt(g) <= t1 && (g + 1 >= n || store.timeAt(g + 1) > t1); };
    if (hint >= 0 && hint < n && valid(hint))
        return hint;
    // The entry answered last (decoders read where they just were, then move on).
    if (hint > 0 && hint <= n && valid(hint - 1))
        return hint - 1;
    qint64 lo, hi;   // timeAt(lo) <= t1 < timeAt(hi)
    if (hint >= 0 && hint < n && store.timeAt(hint) <= t1) {
        // Gallop forward from the hint: decoders mostly move forward.
        lo = hint;
        // The distance doubles from the hint: hint 5 probes 6, 7, 9, 13 and so on, with lo left on
        // the last probe still at or before t1. A short move forward thus costs a few reads
        // instead of a search of the whole store.
        qint64 step = 1;
        hi = hint + 1;
        while (hi < n && store.timeAt(hi) <= t1) {
            lo = hi;
            step *= 2;
            hi = hint + step;
        }
        // n stands for an imaginary entry after t1, so the bisection below never reads it.
        if (hi > n)
            hi = n;
    } else {
        if (store.timeAt(0) > t1)
            return 0;   // before the first entry: the first entry's states
        lo = 0;
        hi = n;
    }
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (store.timeAt(mid) <= t1)
            lo = mid;
        else
            hi = mid;
    }
    // The start of the window doesn't matter: the entry valid in it may have been stored long
    // before t0.
    Q_UNUSED(t0);
    return lo;
}

namespace {

// Makes entry i (below n) part of the job's window.
inline void windowAt(LaDecodeJob &job, const WFM_LIST &s, qint64 n, qint64 i)
{
    // Walking inside the window costs only this comparison; the store is asked again when i leaves
    // it. A new window starts at i, so a step back before winFirst also refills it.
    if (i >= job.winFirst && i < job.winEnd)
        return;
    const qint64 bytes = s.u16SampleBytes;
    // The window is cut to what is contiguous in both lists. With 2-byte entries, 1000 contiguous
    // times but 600 contiguous state bytes give 300 entries. It holds at least entry i, so callers
    // may read i straight after this call.
    qint64 len = qMin<qint64>(4096, n - i);
    len = contiguousListRun(s.pTimeList, i, len);
    // Entries never straddle a chunk: the byte run ends on an entry.
    len = qMax<qint64>(1, contiguousListRun(s.pDataList, i * bytes, len * bytes) / bytes);
    job.winFirst = i;
    job.winEnd = i + len;
    // These point into the store's own memory, so they hold only while the store is unchanged. The
    // read lock that run() keeps during the analysis ensures that.
    job.winTimes = s.pTimeList->DataAt(quint64(i));
    job.winStates = s.pDataList->DataAt(quint64(i) * quint64(bytes));
}

// Neither this nor windowState checks its range: call windowAt for the same i first.
inline quint64 windowTime(const LaDecodeJob &job, qint64 i) { return job.winTimes[i - job.winFirst]; }
inline const quint8 *windowState(const LaDecodeJob &job, const WFM_LIST &s, qint64 i)
{
    return job.winStates + (i - job.winFirst) * qint64(s.u16SampleBytes);
}

// The first 8 state bytes of an entry (fewer when an entry is narrower), read
// at the entry's width so that no partial copy stalls the load after it.
inline quint64 firstBytes(const quint8 *p, int bytes)
{
    switch (bytes) {
    case 1: return p[0];
    case 2: { quint16 v; std::memcpy(&v, p, 2); return v; }
    case 4: { quint32 v; std::memcpy(&v, p, 4); return v; }
    default:
        if (bytes >= 8) {
            quint64 v;
            std::memcpy(&v, p, 8);
            return v;
        }
        quint64 v = 0;
        std::memcpy(&v, p, size_t(bytes));
        return v;
    }
}

} // namespace

namespace {

// The first entry after `from` (below n) whose state differs from entry
// `from`'s on `mask` (the first 8 state bytes); n when none does. Reads
// through the job's window, which it moves along.
qint64 nextChangeIn(LaDecodeJob &job, const WFM_LIST &store, qint64 n, qint64 from, quint64 mask)
{
    const int bytes = store.u16SampleBytes;
    windowAt(job, store, n, from);
    // The reference is taken by value, because the windowAt calls in the loop may replace the
    // window that entry `from` was read from.
    const quint64 ref = firstBytes(windowState(job, store, from), bytes) & mask;
    qint64 i = from + 1;
    while (i < n) {
        windowAt(job, store, n, i);
        const quint8 *p0 = windowState(job, store, i);
        const qint64 len = job.winEnd - i;
        // The fast path needs a mask within the entry's 16 bits. Wider masks take the general
        // path, where firstBytes gives zeros above the entry's width, so those bits never differ.
        if (bytes == 2 && mask <= 0xFFFF) {
            const quint16 m16 = quint16(mask), r16 = quint16(ref);
            // Eight entries a step: two words of four, each entry's bits
            // against the reference at once (entries are little-endian).
            const quint64 m4 = quint64(m16) * 0x0001000100010001ull, r4 = quint64(r16) * 0x0001000100010001ull;
            qint64 k = 0;
            for (; k + 8 <= len; k += 8) {
                quint64 w0, w1;
                std::memcpy(&w0, p0 + 2 * k, 8);
                std::memcpy(&w1, p0 + 2 * k + 8, 8);
                const quint64 d0 = (w0 ^ r4) & m4, d1 = (w1 ^ r4) & m4;
                // The lowest set bit divided by 16 is the entry's place in its word: bit 33 of d0
                // means entry k + 2, the same bit of d1 entry k + 6. d0 is looked at first because
                // the earliest change is wanted.
                if (d0 | d1)
                    return i + k + (d0 ? __builtin_ctzll(d0) >> 4 : 4 + (__builtin_ctzll(d1) >> 4));
            }
            // Fewer than eight entries are left in this window and are compared singly, so no read
            // runs past its end.
            for (; k < len; ++k) {
                quint16 v;
                std::memcpy(&v, p0 + 2 * k, 2);
                if ((v & m16) != r16)
                    return i + k;
            }
        } else {
            for (qint64 k = 0; k < len; ++k) {
                if ((firstBytes(p0 + k * bytes, bytes) & mask) != ref)
                    return i + k;
            }
        }
        i += len;
    }
    return n;
}

} // namespace

// Channel map {0, 3} with offset 16 sets bits 0, 3, 16 and 19, giving 0x90009. A single channel
// out of range makes the whole answer 0, which turns the filtering off: the mask covers only the
// first 8 state bytes, and a partial one would hide changes the decoder needs.
quint64 decoderChannelMask(const LaDecoderContext &ctx, int inputs)
{
    if (inputs <= 0 || inputs > 256)
        return 0;
    quint64 mask = 0;
    for (int i = 0; i < inputs; ++i) {
        const qint64 c = ctx.channelMap[i];
        const qint64 c2 = c + qint64(ctx.channelOffset);
        if (c < 0 || c >= 64 || c2 < 0 || c2 >= 64)
            return 0;
        mask |= quint64(1) << c;
        mask |= quint64(1) << c2;
    }
    return mask;
}

namespace {

// The sample index of a stored time: time / period without a division (the
// estimate is off by little).
inline quint64 sampleIndexOf(const LaDecodeJob &job, quint64 time)
{
    const quint64 period = job.period;
    const double est = double(time) * job.perPeriod;
    // A double carries 53 bits, so the estimate can miss by a little for large times, and the two
    // loops below put it right. Estimates too near the 64-bit limit use the real division instead.
    quint64 q = est < 9.0e18 ? quint64(est) : time / period;
    // The products are 128 bits wide because (q + 1) * period can exceed 64 bits near the top of
    // the range. With period 10 and time 29, q stays 2, since 20 <= 29 < 30.
    while (q > 0 && static_cast<unsigned __int128>(q) * period > time)
        --q;
    while (static_cast<unsigned __int128>(q + 1) * period <= time)
        ++q;
    return q;
}

// The bytes of a stored sample as the sample access copies them.
inline void copySample(const WFM_LIST &s, const quint8 *here, void *out16)
{
    // All 16 bytes of out16 are written whatever the entry's width: narrower entries are padded
    // with zeros and wider ones cut.
    const int bytes = qMin<int>(16, s.u16SampleBytes);
    if (bytes == 2) {
        const quint64 v = firstBytes(here, 2);
        std::memcpy(out16, &v, 8);
        std::memset(static_cast<quint8 *>(out16) + 8, 0, 8);
    } else {
        std::memset(out16, 0, 16);
        std::memcpy(out16, here, size_t(bytes));
    }
}

} // namespace

// Answers the index of the first later sample that differs from sample `index` on the mask and
// writes that sample to out16. The -1 for no change or a bad argument leaves out16 untouched,
// unlike sampleAccess.
int64_t nextChange(uint64_t index, uint64_t mask, void *out16)
{
    LaDecodeJob *job = t_job;
    // The maxIndex test comes before any multiplication, so that index * period + period - 1 can't
    // wrap.
    if (!job || !job->store || job->storeCount <= 0 || !out16 || !mask || index > job->maxIndex)
        return -1;
    const WFM_LIST &s = *job->store;
    const qint64 n = job->storeCount;
    const quint64 period = job->period;
    const quint64 t0 = index * period;
    if (t0 > job->lastStoredPs)
        return -1;
    qint64 g = findEntry(s, n, t0, t0 + period - 1, job->cursor);
    windowAt(*job, s, n, g);
    const quint64 ref = firstBytes(windowState(*job, s, g), s.u16SampleBytes) & mask;
    // At the top of each round entry g holds the levels of ref on the mask, so a change against g
    // is also a change against the starting sample.
    for (;;) {
        const qint64 k = nextChangeIn(*job, s, n, g, mask);
        if (k >= n)
            return -1;
        windowAt(*job, s, n, k);
        const quint64 kTime = windowTime(*job, k);
        const quint64 q = sampleIndexOf(*job, kTime);
        // The sample there is the last entry of its period, which may have
        // gone back to the levels before.
        const quint64 qLast = q * period + period - 1;
        qint64 h = k;
        while (h + 1 < n) {
            windowAt(*job, s, n, h + 1);
            if (windowTime(*job, h + 1) > qLast)
                break;
            ++h;
        }
        windowAt(*job, s, n, h);
        const quint8 *here = windowState(*job, s, h);
        if ((firstBytes(here, s.u16SampleBytes) & mask) != ref) {
            copySample(s, here, out16);
            // A sample access at q (decoders read where they arrived) starts there.
            job->lastEntry = -1;
            // k is kept and not h, since sampleAccess walks on from aheadIndex to the last entry
            // of the period and so reaches h itself. Clearing lastEntry turns off its search
            // between two answers, which would no longer fit this cursor.
            job->cursor = k;
            job->aheadIndex = k;
            job->aheadTime = kTime;
            return int64_t(q);
        }
        // The levels came back within one period, so no sample shows the change. With period 10, a
        // pulse from 20 to 24 lies inside sample 2, whose last entry is the one at 24; the search
        // goes on from there.
        g = h;
    }
}

// Copies the sample at `index` and answers the index of the next one worth reading: the next
// stored entry, or with a channel mask the next that changes on it. An index past the stored data
// gives -1 and zeroes only the first 8 bytes of out16.
int64_t sampleAccess(uint64_t index, void *out16, uint64_t, uint64_t)
{
    LaDecodeJob *job = t_job;
    if (!job || !job->store || job->storeCount <= 0 || !out16)
        return -1;
    const WFM_LIST &s = *job->store;
    const qint64 n = job->storeCount;
    const quint64 period = job->period;
    if (index > job->maxIndex) {
        std::memset(out16, 0, 8);
        return -1;
    }
    const quint64 t0 = index * period, t1 = t0 + period - 1;
    if (t0 > job->lastStoredPs) {
        std::memset(out16, 0, 8);
        return -1;
    }
    qint64 g;
    const qint64 ahead = job->aheadIndex;
    if (ahead >= 0 && job->aheadTime >= t0 && job->aheadTime <= t1) {
        // The sample answered as the next one; a later entry may still fall in
        // the same sample period.
        g = ahead;
        while (g + 1 < n) {
            windowAt(*job, s, n, g + 1);
            if (windowTime(*job, g + 1) > t1)
                break;
            ++g;
        }
    } else {
        const qint64 last = job->lastEntry, cur = job->cursor;
        // findEntry would try only the cursor and the entry before it, then bisect the whole
        // store, because the cursor already lies after t1. The two known ends keep the search
        // inside the gap.
        if (last >= 0 && cur > last + 1 && cur < n && s.timeAt(last) <= t1 && s.timeAt(cur) > t1) {
            // Between the entry answered last and the next one answered: the
            // entries skipped there (the same levels on the decoder's channels).
            qint64 lo = last, hi = cur;   // timeAt(lo) <= t1 < timeAt(hi)
            while (hi - lo > 1) {
                const qint64 mid = lo + (hi - lo) / 2;
                if (s.timeAt(mid) <= t1)
                    lo = mid;
                else
                    hi = mid;
            }
            g = lo;
        } else {
            g = findEntry(s, n, t0, t1, cur);
        }
    }
    windowAt(*job, s, n, g);
    const quint8 *here = windowState(*job, s, g);
    copySample(s, here, out16);
    // This -1 comes with a valid sample in out16: it is the last entry and nothing follows. The
    // walk state is reset, so a later access searches afresh.
    if (g + 1 >= n) {
        job->cursor = 0;
        job->lastEntry = job->aheadIndex = -1;
        return -1;
    }
    qint64 next = g + 1;
    if (job->channelMask) {
        const quint64 a = firstBytes(here, s.u16SampleBytes);
        windowAt(*job, s, n, next);
        const quint64 b = firstBytes(windowState(*job, s, next), s.u16SampleBytes);
        if (((a ^ b) & job->channelMask) == 0) {
            // The end of an unchanged run is remembered. If entries 100 to 4999 are alike on the
            // mask, an access at 101 answers 5000 at once; scanning again from each entry would
            // make reading a long run quadratic.
            if (g >= job->sameFrom && g < job->sameTo) {
                next = job->sameTo;
            } else {
                next = nextChangeIn(*job, s, n, g, job->channelMask);
                job->sameFrom = g;
                job->sameTo = next;
            }
            // With no change left on the decoder's channels, the last entry
            // stands for the rest: the decoder still meets the end where it lies.
            if (next >= n)
                next = n - 1;
        }
    }
    windowAt(*job, s, n, next);
    const quint64 nextTime = windowTime(*job, next);
    // These four carry the walk to the next call: the usual follow-up, a read at the index
    // answered here, finds its entry through aheadIndex without a search.
    job->lastEntry = g;
    job->cursor = next;
    job->aheadIndex = next;
    job->aheadTime = nextTime;
    return int64_t(sampleIndexOf(*job, nextTime));
}

uint8_t noData()
{
    LaDecodeJob *job = t_job;
    return !job || !job->store || job->storeCount <= 0;
}

uint8_t streamOutput(const void *data, int32_t length)
{
    LaDecodeJob *job = t_job;
    if (!job)
        return 0;
    if (job->reportEnded)
        return 0;
    // Null data with length 0 is the end mark. After it every further write is refused, and run()
    // adds no second mark.
    if (!data && length == 0) {
        job->report.append(nullptr, 0);
        job->reportEnded = true;
        return 1;
    }
    if (!data || length <= 0 || length > kMaxStreamCall)
        return 0;
    job->report.append(static_cast<const char *>(data), length);
    return 1;
}

} // namespace ladecode

// ---- The decode --------------------------------------------------------------

void LaDecodeThread::run() { m_job->run(); }

// The decode lock is held to the very end, so grouping and a DeleteNotify called from here don't
// overlap another decode either.
void LaDecodeJob::run()
{
    QMutexLocker lock(&ladecode::decodeLock());
    qint64 n = 0;
    // A job stopped while it waited for the lock never enters the plug-in, but still passes
    // through the finishing steps below.
    if (analysis && !stop.load()) {
        t_job = this;
        cursor = 0;
        lastEntry = sameFrom = sameTo = aheadIndex = -1;
        if (period == 0)
            period = 1;
        // Leaves room for the end of the last period as well as its start. On an 8-bit scale with
        // period 10 it would give (255 - 10) / 10 = 24, and 24 * 10 + 9 = 249 still fits.
        maxIndex = (~quint64(0) - period) / period;
        perPeriod = 1.0 / double(period);
        winFirst = winEnd = 0;
        // The plug-in gets the address of the live flag, so a stop request made during the
        // analysis is visible to it.
        ctx.stopFlag = reinterpret_cast<uint32_t *>(&stop);
        {
            // Held for the whole analysis: storeCount, the cursors and the window pointers all
            // assume that the store doesn't change. With no store the locker does nothing.
            QReadLocker storeLock(store ? &store->rwLock : nullptr);
            storeCount = store ? store->count() : 0;
            try {
                // An exception must not leave QThread::run(), which would end the program, so
                // whatever the plug-in throws becomes an error text and a count of 0.
                n = analysis(&ctx);
            } catch (const std::exception &e) {
                errors << QStringLiteral("Decoder Exception(%1)").arg(QString::fromLocal8Bit(e.what()));
                n = 0;
            } catch (...) {
                errors << QStringLiteral("Decoder Exception(Unknown)");
                n = 0;
            }
        }
        // Callbacks made from the conversion function in group() therefore find no job; by then
        // the store is no longer locked.
        t_job = nullptr;
        ctx.hostValues = nullptr;
        ctx.hostIndices = nullptr;
        if (stream && !reportEnded) {
            // A plug-in that did not end its report file: end it here.
            report.append(nullptr, 0);
            reportEnded = true;
        }
        if (n != 0 && !stop.load()) {
            const quint64 lastIndex = storeCount > 0 ? lastStoredPs / period : 0;
            // The count comes from the plug-in and sizes the copies below, so it is checked before
            // anything is read. A negative count gets here too; only 0 skips the check.
            const QString err = decodecheck::checkResults(n, ctx.resultValues, ctx.resultIndices, ctx.resultCapacity,
                                                          lastIndex);
            if (!err.isEmpty()) {
                errors << err;
                n = 0;
            } else {
                // Values take 4 bytes and indices 8. Both copies must succeed: one without the
                // other is released, and the context's host pointers stay null.
                const void *v = values.store(ctx.resultValues, n * 4);
                const void *i = indices.store(ctx.resultIndices, n * 8);
                if (!v || !i) {
                    values.release();
                    indices.release();
                    errors << QStringLiteral("Memory not enough!");
                    n = 0;
                } else {
                    ctx.hostValues = static_cast<const int32_t *>(v);
                    ctx.hostIndices = static_cast<const uint64_t *>(i);
                }
            }
        }
        if (n > 0 && !stop.load())
            group(n);
    }
    count = stop.load() ? 0 : n;
    // Set after count and the results, so a thread that sees it true also sees them complete.
    finished.store(true);
    // Whichever side comes second finds the other's mark and makes the call. If letGo() ran first,
    // this reads 2 and notifies; if not, it reads 0 and letGo() later reads 1. A second letGo()
    // reads 2 and does nothing.
    if (handoff.exchange(1) == 2 && lib->api().DeleteNotify)
        lib->api().DeleteNotify(&ctx);
}

void LaDecodeJob::letGo()
{
    if (handoff.exchange(2) == 1 && lib->api().DeleteNotify)
        lib->api().DeleteNotify(&ctx);
}

// Converts each run of results with equal index to text and stores one flag byte per result: the
// run length, plus 0x20 when idle. Without a conversion function or stored results, flags stays
// empty.
void LaDecodeJob::group(qint64 n)
{
    flags.clear();
    if (!dataConv || !ctx.hostIndices)
        return;
    grouping = true;
    // The conversion works on a copy, so its option and colour changes stay out of ctx. Progress
    // goes to ctx itself, where other threads can read it.
    LaDecoderContext copy = ctx;
    ctx.progress = 0;
    flags.reserve(size_t(n));
    const uint64_t *idx = ctx.hostIndices;
    const int32_t *val = ctx.hostValues;
    bool textError = false;
    for (qint64 j = 0; j < n;) {
        // A stopped grouping leaves no flags at all, so they never cover just part of the results.
        if (stop.load()) {
            flags.clear();
            grouping = false;
            return;
        }
        // Progress is in thousandths: j = 512 of 2000 gives 256. j moves by whole groups and may
        // step over a multiple of 256, which only delays the update.
        if ((j & 0xFF) == 0)
            __atomic_store_n(&ctx.progress, int32_t(double(j) * 1000.0 / double(n)), __ATOMIC_RELAXED);
        int len = 1;
        // Indices 5, 5, 5, 9 give a group of three and a single. A run longer than LA_GROUP_MAX is
        // split into several groups.
        while (j + len < n && idx[j + len] == idx[j] && len < LA_GROUP_MAX)
            ++len;
        decodecheck::TextBuffer buf;
        LaDecoderGroup g;
        uint64_t arg;
        // Reset for every group, since the copy is reused and would carry over what the last
        // conversion set.
        copy.textColour = 0xFFFFFF;
        copy.textAttribute = 0;
        if (len == 1) {
            copy.options &= ~LA_OPTION_GROUP;
            // A single value travels in the argument itself, through uint32_t so that -1 arrives
            // as 0xFFFFFFFF without sign extension. A group passes the address of g, which is good
            // only during the call.
            arg = uint64_t(uint32_t(val[j]));
        } else {
            copy.options |= LA_OPTION_GROUP;
            g.count = len;
            std::memcpy(g.values, val + j, size_t(len) * 4);
            arg = uint64_t(reinterpret_cast<uintptr_t>(&g));
        }
        const bool ok = dataConv(&copy, arg, buf.bytes, decodecheck::kTextBuffer);
        QByteArray text;
        bool idle = !ok;
        if (ok) {
            if (!buf.take(&text)) {
                // Reported once per decode, however many texts overrun; each such group still
                // counts as idle.
                if (!textError)
                    errors << QStringLiteral("Decoder error: a result text does not end inside its %1-byte buffer")
                                  .arg(decodecheck::kTextBuffer);
                textError = true;
                idle = true;
            } else if (text.size() >= 4 && text.left(4).toUpper() == "IDLE") {
                idle = true;
            }
        }
        // An idle group of three gives 0x23 for each of its three results. The length shares the
        // byte with the idle bit, so it has to stay below 0x20.
        const quint8 f = quint8(len) | (idle ? 0x20 : 0);
        for (int k = 0; k < len; ++k)
            flags.push_back(f);
        j += len;
    }
    grouping = false;
}
