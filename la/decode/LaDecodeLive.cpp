/*
 * Decodes while samples are still arriving, by driving a plug-in's decode and report procedures
 * step by step. startLiveDecode comes first: it builds the result stores and two callback tables,
 * through which the decode step appends results and the report step reads them. One mutex guards
 * the stores, and it is given up during waits and text conversions, so positions are checked again
 * afterwards. A semaphore unit is held while plug-in code runs and handed back while it waits for
 * samples. Old results are dropped from the head of the lists and counted, so the positions the
 * plug-in uses stay the same. The remaining methods turn held results into times, texts and flags
 * for display.
 */
#include "la/decode/LaDecodeLive.h"

#include "la/store/WfmList.h"
#include "la/decode/DecodeTextStore.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/decode/LaDecodeJob.h"
#include "la/decode/LaDecodeReport.h"
#include "la/decode/PluginChecks.h"

#include <QReadLocker>
#include <QSemaphore>
#include <QThread>
#include <QWaitCondition>

#include <cstring>

namespace {
constexpr int kWaitMs = 50;   // every wait also looks at the stop flag this often
constexpr int kMaxRecordWidth = 4096;

// The owner must have been stored as a LaDecodeHandler pointer, as startLiveDecode does, because a
// cast back from void * adjusts nothing.
LaDecodeHandler *handlerOf(void *owner) { return static_cast<LaDecodeHandler *>(owner); }
} // namespace

// ---- Stores -----------------------------------------------------------------

qint64 LaLiveStores::held(int type) const
{
    // Counts the entries still in memory, 0 for a store that was never created. The caller holds
    // the mutex, as for absoluteCount, at and bytesHeld.
    switch (type) {
    case LA_STORE_INDEX: return index ? index->Count() : 0;
    case LA_STORE_VALUE: return value ? value->Count() : 0;
    case LA_STORE_INDEX2: return index2 ? index2->Count() : 0;
    case LA_STORE_VALUE2: return value2 ? value2->Count() : 0;
    default: {
        // Records of one type lie end to end in a byte array, so 36 bytes of width 12 are 3
        // records. The width test also keeps the division from a zero.
        auto it = records.find(type);
        return it == records.end() || it->second.width <= 0 ? 0 : it->second.bytes.size() / it->second.width;
    }
    }
}

qint64 LaLiveStores::absoluteCount(int type) const
{
    // Entries removed from the head still count: 100 dropped and 50 held give 150. Type 2 has no
    // list of its own and is looked up among the records.
    if (type >= 0 && type <= 4 && type != 2)
        return dropped[type] + held(type);
    auto it = records.find(type);
    return it == records.end() ? 0 : it->second.dropped + held(type);
}

void *LaLiveStores::at(int type, qint64 p)
{
    // p counts from the first entry still held, not from the first ever appended. Anything
    // outside, such as -1 for the last entry of an empty store, answers null.
    if (p < 0 || p >= held(type))
        return nullptr;
    switch (type) {
    case LA_STORE_INDEX: return index->At(quint64(p));
    case LA_STORE_VALUE: return value->At(quint64(p));
    case LA_STORE_INDEX2: return index2->At(quint64(p));
    case LA_STORE_VALUE2: return value2->At(quint64(p));
    default: {
        // The range test above has shown that this type has records, so the lookup inserts
        // nothing. The pointer is good only until the next append to the type, which may move the
        // bytes.
        Records &r = records[type];
        return r.bytes.data() + p * r.width;
    }
    }
}

qint64 LaLiveStores::bytesHeld() const
{
    qint64 b = 0;
    b += index ? index->Count() * 8 : 0;
    b += index2 ? index2->Count() * 8 : 0;
    b += value ? value->Count() * 4 : 0;
    b += value2 ? value2->Count() * 4 : 0;
    b += flags ? flags->Count() : 0;
    for (const auto &r : records)
        b += r.second.bytes.size();
    return b;
}

// ---- Callbacks ----------------------------------------------------------------

uint8_t LaLiveStores::create(void *owner, int32_t type, int32_t width)
{
    LaDecodeHandler *h = handlerOf(owner);
    if (!h || !h->m_liveStores)
        return 0;
    LaLiveStores &s = *h->m_liveStores;
    QMutexLocker l(&s.mutex);
    switch (type) {
    case LA_STORE_INDEX:
        // The flag list is made anew together with the index list, because flag n belongs to index
        // n; a flag list that outlived its indices would mark the wrong results.
        s.index.reset(new kVListRAM<quint64>);
        s.flags.reset(new kVListRAM<qint8>);
        s.dropped[0] = s.flagsDropped = 0;
        return 1;
    case LA_STORE_VALUE: s.value.reset(new kVListRAM<qint32>); s.dropped[1] = 0; return 1;
    case LA_STORE_INDEX2: s.index2.reset(new kVListRAM<quint64>); s.dropped[3] = 0; return 1;
    case LA_STORE_VALUE2: s.value2.reset(new kVListRAM<qint32>); s.dropped[4] = 0; return 1;
    default:
        // append() reads this many bytes from each record the plug-in passes, so the width is
        // bounded here, once. Creating a type again discards its records.
        if (width <= 0 || width > kMaxRecordWidth)
            return 0;
        s.records[type] = Records{width, QByteArray(), 0};
        return 1;
    }
}

void LaLiveStores::clear(void *owner, int32_t type) { clearTrue(owner, type); }

// Empties a store but keeps it, and leaves the dropped count alone: after 100 dropped and 50 held,
// count() answers 100. It answers 1 even if the store was never created.
uint8_t LaLiveStores::clearTrue(void *owner, int32_t type)
{
    LaDecodeHandler *h = handlerOf(owner);
    if (!h || !h->m_liveStores)
        return 0;
    LaLiveStores &s = *h->m_liveStores;
    QMutexLocker l(&s.mutex);
    switch (type) {
    case LA_STORE_INDEX: if (s.index) s.index->Clear(); if (s.flags) s.flags->Clear(); break;
    case LA_STORE_VALUE: if (s.value) s.value->Clear(); break;
    case LA_STORE_INDEX2: if (s.index2) s.index2->Clear(); break;
    case LA_STORE_VALUE2: if (s.value2) s.value2->Clear(); break;
    default: {
        auto it = s.records.find(type);
        if (it != s.records.end())
            it->second.bytes.clear();
    }
    }
    return 1;
}

int64_t LaLiveStores::count(void *owner, int32_t type)
{
    LaDecodeHandler *h = handlerOf(owner);
    if (!h || !h->m_liveStores)
        return 0;
    QMutexLocker l(&h->m_liveStores->mutex);
    return h->m_liveStores->absoluteCount(type);
}

// Looks at held entries only, so a store whose results were all dropped is empty although count()
// is above 0.
uint8_t LaLiveStores::isEmpty(void *owner, int32_t type)
{
    LaDecodeHandler *h = handlerOf(owner);
    if (!h || !h->m_liveStores)
        return 1;
    QMutexLocker l(&h->m_liveStores->mutex);
    return h->m_liveStores->held(type) == 0;
}

// Reads 8 bytes for an index, 4 for a value, or the created width for other types. Appending to a
// store that was not created answers 0.
uint8_t LaLiveStores::append(void *owner, int32_t type, const void *record)
{
    LaDecodeHandler *h = handlerOf(owner);
    if (!h || !h->m_liveStores || !record)
        return 0;
    LaLiveStores &s = *h->m_liveStores;
    QMutexLocker l(&s.mutex);
    switch (type) {
    case LA_STORE_INDEX: {
        if (!s.index)
            return 0;
        quint64 v;
        // Copied bytewise, since the plug-in's record need not be aligned for a 64-bit read.
        std::memcpy(&v, record, 8);
        s.index->Append(v);
        return 1;
    }
    case LA_STORE_INDEX2: {
        if (!s.index2)
            return 0;
        quint64 v;
        std::memcpy(&v, record, 8);
        s.index2->Append(v);
        return 1;
    }
    case LA_STORE_VALUE:
    case LA_STORE_VALUE2: {
        kVListRAM<qint32> *list = type == LA_STORE_VALUE ? s.value.get() : s.value2.get();
        if (!list)
            return 0;
        qint32 v;
        std::memcpy(&v, record, 4);
        list->Append(v);
        return 1;
    }
    default: {
        auto it = s.records.find(type);
        if (it == s.records.end())
            return 0;
        it->second.bytes.append(static_cast<const char *>(record), it->second.width);
        return 1;
    }
    }
}

void *LaLiveStores::last(void *owner, int32_t type)
{
    LaDecodeHandler *h = handlerOf(owner);
    if (!h || !h->m_liveStores)
        return nullptr;
    QMutexLocker l(&h->m_liveStores->mutex);
    return h->m_liveStores->at(type, h->m_liveStores->held(type) - 1);
}

// Takes the plug-in's absolute position. With 100 dropped and 50 held, 120 is held entry 20, a
// dropped 30 gives the oldest entry held, and 150 gives null.
void *LaLiveStores::at(void *owner, int32_t type, int64_t index)
{
    LaDecodeHandler *h = handlerOf(owner);
    if (!h || !h->m_liveStores)
        return nullptr;
    LaLiveStores &s = *h->m_liveStores;
    QMutexLocker l(&s.mutex);
    const qint64 dropped = s.absoluteCount(type) - s.held(type);
    return s.at(type, qMax<qint64>(0, index - dropped));
}

// As at(), but waits for an entry that has not been appended yet. Only the report table uses it;
// the decoding side produces the entries and would be waiting for itself.
void *LaLiveStores::atWaiting(void *owner, int32_t type, int64_t index)
{
    LaDecodeHandler *h = handlerOf(owner);
    if (!h || !h->m_liveStores)
        return nullptr;
    LaLiveStores &s = *h->m_liveStores;
    for (;;) {
        {
            // Taken anew in each round and released before any waiting, as otherwise append()
            // could never add the entry. The dropped count is read again too, since the head may
            // have moved meanwhile.
            QMutexLocker l(&s.mutex);
            const qint64 dropped = s.absoluteCount(type) - s.held(type);
            const qint64 p = qMax<qint64>(0, index - dropped);
            if (p < s.held(type))
                return s.at(type, p);
            // On a stop the last entry held stands in for the missing one, so the plug-in's report
            // code gets an answer and can finish; null if nothing is held.
            if (h->m_liveStop && h->m_liveStop->load())
                return s.at(type, s.held(type) - 1);
        }
        // While the decoder itself waits for samples no new results will come, so this side sleeps
        // and hands back its semaphore unit. Otherwise results may come at any moment and it only
        // yields.
        if (h->m_sampleWaiting.load() && h->m_liveMutex && h->m_liveWait) {
            if (h->m_liveSemaphore)
                h->m_liveSemaphore->release();
            h->m_liveMutex->lock();
            h->m_liveWait->wait(h->m_liveMutex, kWaitMs);
            h->m_liveMutex->unlock();
            if (h->m_liveSemaphore)
                h->m_liveSemaphore->acquire();
        } else {
            QThread::yieldCurrentThread();
        }
    }
}

int64_t LaLiveStores::unused(void *, int32_t) { return 0; }

uint8_t LaLiveStores::textSink(void *owner, int64_t timestamp, const char *text, int32_t length)
{
    LaDecodeHandler *h = handlerOf(owner);
    if (!h || !h->m_textStore)
        return 0;
    if (!text || length <= 0 || length > DecodeTextStore::kMaxText)
        return 0;
    return h->m_textStore->append(timestamp, text, length);
}

// Answers like the file-mode access, except that it blocks until the sample is there. It gives -1
// only for a bad argument, an index whose time would not fit in 64 bits, or a stop.
int64_t LaLiveStores::liveSampleAccess(void *owner, uint64_t index, void *out16)
{
    LaDecodeHandler *h = handlerOf(owner);
    if (!h || !h->m_store || !out16)
        return -1;
    WFM_LIST &store = *h->m_store;
    const quint64 period = h->m_period ? h->m_period : 1;
    if (index > (~quint64(0) - period) / period)
        return -1;
    const quint64 t0 = index * period, t1 = t0 + period - 1;
    auto stopped = [h] { return h->m_liveStop && h->m_liveStop->load(); };
    for (;;) {
        {
            // The read lock ends with this block, before the wait, so that the writer can add the
            // samples being waited for.
            QReadLocker l(&store.rwLock);
            const qint64 n = store.count();
            // A sample must start before the newest entry to be answered. At the newest entry or
            // later, more entries could still fall into its period, so the call waits for the
            // store to grow.
            if (n > 0 && t0 < store.timeAt(n - 1)) {
                const qint64 g = ladecode::findEntry(store, n, t0, t1, -1);
                std::memset(out16, 0, 16);
                store.readSample(g, out16);
                if (g + 1 >= n)
                    return int64_t(index + 1);
                // With period 10 and entries at 0 and 40, index 1 answers 4. The floor of index +
                // 1 means a decoder that follows the answers always moves forward.
                return int64_t(qMax<quint64>(store.timeAt(g + 1) / period, index + 1));
            }
        }
        if (stopped())
            return -1;
        // Wait for samples; the semaphore unit is given up meanwhile.
        if (h->m_liveSemaphore)
            h->m_liveSemaphore->release();
        h->m_sampleWaitMutex.lock();
        // Tells atWaiting() that the decoder is short of samples, so a report waiting for results
        // can sleep instead of spinning.
        h->m_sampleWaiting = true;
        if (h->m_liveMutex && h->m_liveWait) {
            h->m_liveMutex->lock();
            // The wait is limited, so a wake-up that came just before it, or a stop that wakes
            // nobody, costs at most kWaitMs.
            h->m_liveWait->wait(h->m_liveMutex, kWaitMs);
            h->m_liveMutex->unlock();
        } else {
            QThread::msleep(1);
        }
        h->m_sampleWaiting = false;
        h->m_sampleWaitMutex.unlock();
        // Taken back only after the mutexes are released, and before every return that follows a
        // wait: liveDecodeStep gives the unit back once after DecodeProc, so the count has to
        // match.
        if (h->m_liveSemaphore)
            h->m_liveSemaphore->acquire();
        if (stopped())
            return -1;
    }
}

// ---- Handler: live decoding ----------------------------------------------------

bool LaDecodeHandler::startLiveDecode(int decoderIndex, QSemaphore *semaphore, QWaitCondition *wait, QMutex *mutex,
                                      const std::atomic<int> *stop)
{
    // Must answer true before any step is run. The semaphore, condition, mutex and stop flag stay
    // the caller's and have to outlive the live decode; the first three may be null.
    m_live = true;
    m_liveIndex = decoderIndex;
    m_liveSemaphore = semaphore;
    m_liveWait = wait;
    m_liveMutex = mutex;
    m_liveStop = stop;
    clearResults();
    if (!isLoaded())
        return false;
    m_ctx.clearedWord = 0;
    std::memset(m_ctx.exchangeName, 0, sizeof m_ctx.exchangeName);
    std::memcpy(m_ctx.exchangeName, "Unused", 6);
    ensureReportModel();
    m_textStore->clear();
    // Clears by byte offset, so it depends on the layout of LaDecoderContext. It stands before the
    // assignments below, so that a field set there keeps its value.
    std::memset(reinterpret_cast<char *>(&m_ctx) + 296, 0, 40);
    m_ctx.lastSampleIndex = m_ctx.lastSampleIndex2 = LA_LIVE_LAST_INDEX;
    m_ctx.clearedWord2 = 0;
    // The plug-in reads the caller's flag directly through this pointer, as a 32-bit word.
    m_ctx.stopFlag = const_cast<uint32_t *>(reinterpret_cast<const uint32_t *>(stop));
    m_ctx.owner = this;
    m_ctx.progress = 0;
    m_ctx.liveSampleAccess = LaLiveStores::liveSampleAccess;
    m_ctx.nextChange = nullptr;   // a file-mode search: live decoders walk
    // An empty store is no reason to give up here: samples may still come, and liveSampleAccess
    // waits for them.
    m_ctx.noData = [] () -> uint8_t { return 0; };
    m_ctx.textSink = LaLiveStores::textSink;
    const LaDecoderPluginApi &a = api();
    if (!a.InitProc || !a.DecodeProc || !a.ReportProc)
        return false;
    emit sig_DecodeProgress(0, 5);
    // Built before InitProc, which gets the callback table and may create its stores at once.
    m_liveStores = std::make_unique<LaLiveStores>();
    for (int t = 0; t < 2; ++t) {
        LaDecoderHostCallbacks &c = m_liveTables[t];
        c.owner = this;
        c.create = LaLiveStores::create;
        c.clear = LaLiveStores::clear;
        c.clearTrue = LaLiveStores::clearTrue;
        c.count = LaLiveStores::count;
        c.count2 = LaLiveStores::count;
        c.isEmpty = LaLiveStores::isEmpty;
        c.append = LaLiveStores::append;
        c.last = LaLiveStores::last;
        // The one difference between the tables: table 0, for InitProc and DecodeProc, answers
        // null for an entry not there yet, while table 1, for ReportProc, waits for it. The cast
        // picks the static callback among the overloads of at.
        c.at = t == 0 ? static_cast<void *(*)(void *, int32_t, int64_t)>(&LaLiveStores::at) : &LaLiveStores::atWaiting;
        c.unused = LaLiveStores::unused;
    }
    m_running = true;
    a.InitProc(&m_ctx, &m_liveTables[0]);
    return true;
}

// Makes one DecodeProc call, after a pause of at most kWaitMs for the caller's condition. It goes
// on whether the pause ended by a signal or by time, and answers false without decoding once
// stopped.
bool LaDecodeHandler::liveDecodeStep(bool clearRunning)
{
    const LaDecoderPluginApi &a = api();
    if (!a.DecodeProc || !m_live)
        return false;
    if (m_liveMutex && m_liveWait) {
        m_liveMutex->lock();
        m_liveWait->wait(m_liveMutex, kWaitMs);
        m_liveMutex->unlock();
    }
    if (m_liveStop && m_liveStop->load())
        return false;
    if (m_liveSemaphore)
        m_liveSemaphore->acquire();
    // Held exactly as long as the plug-in decodes, so that liveReportStep can wait for a running
    // step to end. The semaphore comes first, so a step queued for a unit doesn't hold this mutex.
    m_stepMutex.lock();
    const bool ok = a.DecodeProc(&m_ctx, &m_liveTables[0]);
    m_stepMutex.unlock();
    if (m_liveSemaphore)
        m_liveSemaphore->release();
    if (clearRunning)
        m_running = false;
    return ok;
}

// Waits for the first result, then makes one ReportProc call. It answers true only if that
// succeeded and no stop came in the meantime.
bool LaDecodeHandler::liveReportStep()
{
    const LaDecoderPluginApi &a = api();
    if (!a.ReportProc || !m_live)
        return false;
    if (m_liveMutex && m_liveWait) {
        m_liveMutex->lock();
        m_liveWait->wait(m_liveMutex, kWaitMs);
        m_liveMutex->unlock();
    }
    auto stopped = [this] { return m_liveStop && m_liveStop->load(); };
    // Polls without a semaphore unit, leaving it to the decode step that has to produce the first
    // result. An entry in either index list is enough.
    for (;;) {
        if (stopped())
            return false;
        {
            QMutexLocker l(&m_liveStores->mutex);
            if (m_liveStores->held(LA_STORE_INDEX) > 0 || m_liveStores->held(LA_STORE_INDEX2) > 0)
                break;
        }
        QThread::msleep(1);
    }
    if (m_liveSemaphore)
        m_liveSemaphore->acquire();
    // The report gets its own copy, so what ReportProc writes to it doesn't disturb the context
    // DecodeProc uses.
    LaDecoderContext copy = m_ctx;
    bool ok = false;
    // Checked again, because the stop may have come while this thread waited for the semaphore.
    if (!stopped())
        ok = a.ReportProc(&copy, &m_liveTables[1]);
    if (m_liveSemaphore)
        m_liveSemaphore->release();
    // Locking and unlocking at once only waits: a DecodeProc call under way has returned before
    // m_running goes false.
    m_stepMutex.lock();
    m_stepMutex.unlock();
    m_running = false;
    return ok && !stopped();
}

qint64 LaDecodeHandler::liveResultCount() const
{
    if (!m_liveStores)
        return 0;
    QMutexLocker l(&m_liveStores->mutex);
    if (!m_liveStores->index || !m_liveStores->value)
        return 0;
    // Index and value are appended by separate calls, so one list can be ahead. The shorter one
    // counts the complete pairs.
    return qMin(m_liveStores->index->Count(), m_liveStores->value->Count());
}

// The position counts from the oldest result held, so the same position means a later result after
// a drop. Outside the list the answer is -1.
qint64 LaDecodeHandler::liveResultTime(qint64 position) const
{
    if (!m_liveStores)
        return -1;
    QMutexLocker l(&m_liveStores->mutex);
    const quint64 *p = static_cast<const quint64 *>(m_liveStores->at(LA_STORE_INDEX, position));
    return p ? qint64(*p * m_period) : -1;
}

bool LaDecodeHandler::liveResultValid(qint64 position) const
{
    if (!m_liveStores)
        return false;
    QMutexLocker l(&m_liveStores->mutex);
    // Flags are added later, by markLiveResults, so a result not marked yet answers false.
    if (!m_liveStores->flags || position < 0 || position >= m_liveStores->flags->Count())
        return false;
    return *m_liveStores->flags->At(quint64(position)) != 0;
}

// Finds the first result of the last group that starts before t, since that group may still reach
// into t. With indices 5, 5, 9, 12, period 10 and t = 95, s is 9, the search stops at position 2,
// and the answer goes back from 1 to 0. With nothing earlier it answers 0.
qint64 LaDecodeHandler::liveResultIndexAt(qint64 t) const
{
    if (!m_liveStores)
        return 0;
    QMutexLocker l(&m_liveStores->mutex);
    const qint64 n = m_liveStores->held(LA_STORE_INDEX);
    const quint64 s = quint64(qMax<qint64>(0, t)) / (m_period ? m_period : 1);
    qint64 lo = 0, hi = n;   // first position whose index is not below s
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (*m_liveStores->index->At(quint64(mid)) < s)
            lo = mid + 1;
        else
            hi = mid;
    }
    qint64 p = lo - 1;
    if (p < 0)
        return 0;
    while (p > 0 && *m_liveStores->index->At(quint64(p - 1)) == *m_liveStores->index->At(quint64(p)))
        --p;
    return p;
}

// Gathers the values that share one index, starting at `position`; a position inside a group gives
// only the rest of it. The time is left at 0 for the caller to fill in.
LA_DECODE_DATA LaDecodeHandler::liveGroupText(qint64 position)
{
    LA_DECODE_DATA d;
    int32_t values[LA_GROUP_MAX];
    int n = 0;
    {
        if (!m_liveStores)
            return d;
        // The values are copied out so that the mutex is free during convert(): it isn't
        // recursive, and the host callbacks take it too.
        QMutexLocker l(&m_liveStores->mutex);
        const qint64 count = qMin(m_liveStores->held(LA_STORE_INDEX), m_liveStores->held(LA_STORE_VALUE));
        if (position < 0 || position >= count)
            return d;
        const quint64 s = *m_liveStores->index->At(quint64(position));
        while (n < LA_GROUP_MAX && position + n < count && *m_liveStores->index->At(quint64(position + n)) == s) {
            values[n] = *m_liveStores->value->At(quint64(position + n));
            ++n;
        }
    }
    QByteArray text;
    // The colour and attribute are read back from this copy, and m_ctx keeps its own.
    LaDecoderContext copy = m_ctx;
    const bool ok = convert(copy, values, n, &text, false);
    d.time = 0;
    d.colour = copy.textColour;
    d.attribute = copy.textAttribute;
    d.text = QString::fromLatin1(text);
    d.flag = ok ? 0 : 1;
    return d;
}

// Starts one group before t0, to include a text that began earlier and is still showing. The
// reference answered is to m_window, which the next call overwrites.
const QVector<LA_DECODE_DATA> &LaDecodeHandler::liveTextsInRange(qint64 t0, qint64 t1)
{
    m_window.clear();
    if (!m_liveStores)
        return m_window;
    const quint64 period = m_period ? m_period : 1;
    const quint64 s0 = quint64(qMax<qint64>(0, t0)) / period, s1 = quint64(qMax<qint64>(0, t1)) / period;
    qint64 a = liveResultIndexAt(t0);
    const qint64 count = liveResultCount();
    for (qint64 i = a; i < count;) {
        quint64 s;
        {
            QMutexLocker l(&m_liveStores->mutex);
            // Checked again for each group, since results may be dropped or cleared whenever the
            // mutex is free.
            if (i >= m_liveStores->held(LA_STORE_INDEX))
                break;
            s = *m_liveStores->index->At(quint64(i));
        }
        // The second test matters only when t1 lies before t0: groups up to the sample of t0 are
        // then still included.
        if (s > s1 && s > s0)
            break;
        LA_DECODE_DATA d = liveGroupText(i);
        d.time = qint64(s * period);
        m_window.append(d);
        // Advance over the group.
        qint64 n = 1;
        {
            QMutexLocker l(&m_liveStores->mutex);
            const qint64 held = m_liveStores->held(LA_STORE_INDEX);
            // Counts by the same rule and limit as liveGroupText, so the next round starts exactly
            // where that text ended.
            while (n < LA_GROUP_MAX && i + n < held && *m_liveStores->index->At(quint64(i + n)) == s)
                ++n;
        }
        i += n;
    }
    return m_window;
}

// Converts results that have no flag yet and appends one flag for each. The length of the flag
// list is the resume point, so a later call continues where this one stopped.
void LaDecodeHandler::markLiveResults()
{
    if (!m_liveStores)
        return;
    // Fixed before the loop, so marking ends even if the decoder appends faster than texts are
    // converted.
    const qint64 count = liveResultCount();
    LaDecoderContext copy = m_ctx;
    for (;;) {
        qint64 p;
        int n = 0;
        int32_t values[LA_GROUP_MAX];
        {
            QMutexLocker l(&m_liveStores->mutex);
            if (!m_liveStores->flags)
                return;
            p = m_liveStores->flags->Count();
            if (p >= count || p >= m_liveStores->held(LA_STORE_INDEX) || p >= m_liveStores->held(LA_STORE_VALUE))
                break;
            const qint64 end = qMin(count, qMin(m_liveStores->held(LA_STORE_INDEX), m_liveStores->held(LA_STORE_VALUE)));
            const quint64 s = *m_liveStores->index->At(quint64(p));
            while (n < LA_GROUP_MAX && p + n < end && *m_liveStores->index->At(quint64(p + n)) == s) {
                values[n] = *m_liveStores->value->At(quint64(p + n));
                ++n;
            }
        }
        QByteArray text;
        const bool ok = convert(copy, values, n, &text, false);
        QMutexLocker l(&m_liveStores->mutex);
        // The conversion ran without the mutex. If the flag list changed length in between, p no
        // longer names the same result, and appending would shift every later flag.
        if (!m_liveStores->flags || m_liveStores->flags->Count() != p)
            break;   // the stores were dropped meanwhile
        for (int k = 0; k < n; ++k)
            m_liveStores->flags->Append(ok ? 0 : 1);
    }
    refreshLiveReport();
}

void LaDecodeHandler::refreshLiveReport()
{
    // The report model lives in the GUI thread; the live reader calls from its own.
    if (!m_report || !m_textStore)
        return;
    if (QThread::currentThread() == m_report->thread()) {
        // Cleared before filling, so texts that arrive during the fill can queue another refresh.
        m_reportRefreshPending = false;
        m_report->fillFromTexts(m_textStore.get(), m_period, m_triggerPs);
    } else if (!m_reportRefreshPending.exchange(true)) {
        QMetaObject::invokeMethod(this, [this] { refreshLiveReport(); }, Qt::QueuedConnection);
    }
}

// Drops every result whose index is at or before the sample of ps, including those exactly on it,
// and adjusts the dropped counts so that plug-in positions stay valid.
void LaDecodeHandler::dropResultsBefore(qint64 ps)
{
    if (!m_report || !m_liveStores)
        return;
    QWriteLocker w(m_report->lock());
    const quint64 s = quint64(qMax<qint64>(0, ps)) / (m_period ? m_period : 1);
    auto countUpTo = [&](kVListRAM<quint64> *list) -> qint64 {
        if (!list || list->Count() == 0 || *list->At(0) > s)
            return 0;
        // With indices 5, 5, 9, 12 and s = 9 this gives 3, the number of entries to take from the
        // head.
        qint64 lo = 0, hi = list->Count();   // first position whose index is above s
        while (lo < hi) {
            const qint64 mid = lo + (hi - lo) / 2;
            if (*list->At(quint64(mid)) <= s)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    {
        QMutexLocker l(&m_liveStores->mutex);
        LaLiveStores &st = *m_liveStores;
        // Counted once, before anything is removed, and used for index, value and flags alike, so
        // that equal positions still belong together.
        const qint64 k = countUpTo(st.index.get());
        auto drop = [](auto *list, qint64 n) -> qint64 {
            if (!list)
                return 0;
            // A list can be shorter than n, such as flags not all marked yet. The number really
            // removed is answered, so each dropped count matches its own list.
            const qint64 take = qMin(n, list->Count());
            if (take >= list->Count())
                list->Clear();
            else if (take > 0)
                list->RemoveFromHead(take);
            return take;
        };
        st.dropped[0] += drop(st.index.get(), k);
        st.dropped[1] += drop(st.value.get(), k);
        st.flagsDropped += drop(st.flags.get(), k);
        if (st.index2) {
            // The second pair of lists has its own indices and so needs its own count.
            const qint64 k2 = countUpTo(st.index2.get());
            st.dropped[3] += drop(st.index2.get(), k2);
            st.dropped[4] += drop(st.value2.get(), k2);
        }
    }
    if (m_textStore)
        m_textStore->dropBefore(qint64(s));
    // Released before the refresh, which fills this same report.
    w.unlock();
    refreshLiveReport();
}

// Adds up the payload of the result lists and the text store. Text blocks count at full size even
// when partly filled, so the sum can exceed the text really stored.
qint64 LaDecodeHandler::liveBytesHeld() const
{
    qint64 b = 0;
    if (m_liveStores) {
        QMutexLocker l(&m_liveStores->mutex);
        b += m_liveStores->bytesHeld();
    }
    if (m_textStore) {
        m_textStore->lockLists();
        b += qint64(m_textStore->texts().size()) * 20;
        m_textStore->unlockLists();
        b += m_textStore->blockCount() * DecodeTextStore::kBlockBytes;
    }
    return b;
}
