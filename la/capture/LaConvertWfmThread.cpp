#include "la/capture/LaConvertWfmThread.h"

#include "la/capture/LaCapture.h"
#include "la/store/WfmList.h"

#include <QWriteLocker>

#include <cstring>
#include <limits>

#include <memory>

quint64 laPicosecondsPerSample(qint64 sampleRate)
{
    if (sampleRate <= 0)
        return 0;
    return quint64(1e12 / double(sampleRate));
}

namespace {

// Moves entries into the store. Entries reach it with strictly increasing
// times. With in-memory lists the entries are written in place at the lists'
// tails and counted in blocks, each under the store's write lock, so readers
// see whole entries, the lock is not taken once per entry and nothing is
// copied twice; other lists get the entries in blocks through appendEntries.
class EntrySink {
public:
    // Where the next entries go: `room` entries of times and of two state bytes.
    struct Run {
        quint64 *times = nullptr;
        quint8 *states = nullptr;
        size_t room = 0;
    };

    explicit EntrySink(WFM_LIST *store)
        : m_store(store),
          m_timeRam(dynamic_cast<kVListRAM<quint64> *>(store->pTimeList)),
          m_dataRam(dynamic_cast<kVListRAM<quint8> *>(store->pDataList))
    {
        if (!m_timeRam || !m_dataRam) {
            m_timeRam = nullptr;
            m_dataRam = nullptr;
            m_timeBuf.reset(new quint64[kBatch]);
            m_dataBuf.reset(new quint8[kBatch * 2]);
        }
    }

    // Counts the n entries written at the start of `run` (n may be 0) and
    // answers the next run, which has room for at least one entry.
    Run next(const Run &run, size_t n)
    {
        commit(run, n);
        Run r;
        if (!m_timeRam) {
            r.times = m_timeBuf.get();
            r.states = m_dataBuf.get();
            r.room = kBatch;
            return r;
        }
        if (run.room > n) {
            // Counted in blocks: the rest of the room stays in use.
            r.times = run.times + n;
            r.states = run.states + 2 * n;
            r.room = qMin(run.room - n, kBatch);
            return r;
        }
        // Taking a chunk changes the lists' chunk tables: under the write lock.
        QWriteLocker lock(&m_store->rwLock);
        qint64 timeRoom = 0, dataRoom = 0;
        r.times = m_timeRam->AppendRoom(timeRoom);
        r.states = m_dataRam->AppendRoom(dataRoom);
        r.room = size_t(qMin<qint64>(qMin<qint64>(timeRoom, dataRoom / 2), qint64(kBatch)));
        return r;
    }

    // Counts the n entries written at the start of `run`.
    void commit(const Run &run, size_t n)
    {
        if (n == 0)
            return;
        std::memcpy(&m_last, run.times + (n - 1), sizeof(m_last));
        m_any = true;
        QWriteLocker lock(&m_store->rwLock);
        if (m_timeRam) {
            m_timeRam->CommitAppend(qint64(n));
            m_dataRam->CommitAppend(qint64(n) * 2);
            m_store->i64LastTime = qint64(m_last);
        } else {
            m_store->appendEntries(run.times, run.states, qint64(n));
        }
    }

    bool any() const { return m_any; }
    quint64 last() const { return m_last; }

    static constexpr size_t kBatch = 1 << 16;

private:
    WFM_LIST *m_store;
    kVListRAM<quint64> *m_timeRam;
    kVListRAM<quint8> *m_dataRam;
    std::unique_ptr<quint64[]> m_timeBuf;
    std::unique_ptr<quint8[]> m_dataBuf;
    quint64 m_last = 0;
    bool m_any = false;
};

// The field layout of the frames, known at run time...
struct RuntimeLayout {
    explicit RuntimeLayout(const LaFrameLayout &l)
        : validMask(laLowMask(l.validBits)), typeShift(l.validBits - 3), stateMask(laLowMask(l.stateBits)),
          deltaMask(laLowMask(l.deltaBits)), extMask(laLowMask(l.extensionBits)), stateBits(l.stateBits)
    {
    }
    quint64 validMask;
    int typeShift;
    quint64 stateMask;
    quint64 deltaMask;
    quint64 extMask;
    int stateBits;
};

// ...or the 32-bit frames of the usual work modes, known to the compiler.
struct Layout32 {
    static bool matches(const LaFrameLayout &l)
    {
        return l.frameBits == 32 && l.validBits == 32 && l.extensionBits == 29 && l.deltaBits == 12 && l.stateBits == 16;
    }
    static constexpr quint64 validMask = 0xFFFFFFFFu;
    static constexpr int typeShift = 29;
    static constexpr quint64 stateMask = 0xFFFF;
    static constexpr quint64 deltaMask = 0xFFF;
    static constexpr quint64 extMask = 0x1FFFFFFF;
    static constexpr int stateBits = 16;
};

// Times are counted in sample periods while decoding and turned into
// picoseconds only for the entries written and the reported times.
struct Decoder {
    const LaConvertJob &job;
    EntrySink &sink;
    LaConvertResult &res;
    quint64 ps;
    // The last sample period whose time fits the store's (signed) times: the
    // record ends before an entry past it (a low rate and long quiet stretches,
    // or damaged frames, would wrap the time round).
    quint64 maxTicks = ps ? quint64(std::numeric_limits<qint64>::max()) / ps : 0;

    quint64 ticks = 0;
    bool haveState = false;
    quint32 lastState = 0;
    bool pending = false;
    quint64 pendingTicks = 0;
    quint32 pendingState = 0;
    bool written = false;
    quint32 writtenState = 0;
    bool stop = false;
    EntrySink::Run out;   // entries [0, outN) of it are written, not yet counted
    size_t outN = 0;

    quint64 time() const { return timeOf(ticks); }
    quint64 timeOf(quint64 t) const { return t > maxTicks ? quint64(std::numeric_limits<qint64>::max()) : t * ps; }

    void add(quint64 time, quint32 state)
    {
        if (outN == out.room) {
            out = sink.next(out, outN);
            outN = 0;
        }
        out.times[outN] = time;
        const quint16 v = quint16(state);
        std::memcpy(out.states + 2 * outN, &v, 2);
        ++outN;
    }

    // Counts what is written; the sink's last() is then the last entry's time.
    void finish()
    {
        sink.commit(out, outN);
        out.times += outN;
        out.states += 2 * outN;
        out.room -= outN;
        outN = 0;
    }

    void flushPending()
    {
        if (pending && pendingTicks > maxTicks) {
            stop = true;
        } else if (pending && (!written || pendingState != writtenState)) {
            add(pendingTicks * ps, pendingState);
            written = true;
            writtenState = pendingState;
        }
        pending = false;
    }

    // Decodes frames at offsets [begin, limit) that fit whole before `limit`.
    // The decoding state lives in locals for the loop (the sink's stores cannot
    // alias them) and goes back into the members at the end.
    template <int FrameBytes, class Layout>
    void segment(quint64 begin, quint64 limit, const Layout &l)
    {
        const uchar *buf = job.buffer;
        const quint64 validMask = l.validMask;
        const int typeShift = l.typeShift;
        const quint64 stateMask = l.stateMask;
        const quint64 deltaMask = l.deltaMask;
        const quint64 extMask = l.extMask;
        const int stateBits = l.stateBits;
        const quint64 trig = job.trigOffset;
        const quint64 step = ps;
        const quint64 lastTick = maxTicks;
        quint64 t = ticks, pTicks = pendingTicks;
        quint32 last = lastState, pState = pendingState, wState = writtenState;
        bool have = haveState, pend = pending, wrote = written, halt = stop;
        quint64 *oTimes = out.times;
        quint8 *oStates = out.states;
        size_t oRoom = out.room, oN = outN;
        quint64 off = begin;
        const quint64 end = limit >= FrameBytes ? limit - FrameBytes + 1 : 0;   // frames start below this
        // The loop runs in two legs, up to and including the trigger frame and
        // after it, so it carries no test for the trigger. Every variable it
        // uses is a local whose address is never taken: the entries' state
        // bytes are stored as bytes, which could otherwise alias anything.
        const bool trigHere = trig >= off && trig < end && (trig - off) % FrameBytes == 0;
        const quint64 legEnd[2] = {trigHere ? trig + FrameBytes : end, end};
        quint64 markers = 0, firstMarker = 0;
        for (int leg = 0; leg < (trigHere ? 2 : 1); ++leg) {
            const quint64 stopAt = legEnd[leg];
            // Until the first entry is written: every case of the state machine.
            for (; !halt && !wrote && off < stopAt; off += FrameBytes) {
                const quint64 w = laReadFrameWord(buf + off, FrameBytes) & validMask;
                const int type = int(w >> typeShift) & 7;
                if (type < LaFrameTransitionA)
                    continue;
                if (type >= LaFrameTimeExtension) {
                    t += w & extMask;
                    if (type == LaFrameMemoryFull) {
                        if (markers++ == 0)
                            firstMarker = t;
                        halt = job.stopAtMemoryFull;
                    }
                    continue;
                }
                t += (w >> stateBits) & deltaMask;
                const quint32 state = quint32(w & stateMask);
                if (have && state == last)
                    continue;
                have = true;
                last = state;
                if (!wrote && !pend) {
                    t = 0;   // the first change is the capture's time origin
                    pTicks = 0;
                } else if (!(pend && pTicks == t)) {
                    if (pend && (!wrote || pState != wState)) {
                        if (Q_UNLIKELY(pTicks > lastTick)) {
                            halt = true;
                            pend = false;
                            break;
                        }
                        if (oN == oRoom) {
                            const EntrySink::Run r = sink.next(EntrySink::Run{oTimes, oStates, oRoom}, oN);
                            oTimes = r.times;
                            oStates = r.states;
                            oRoom = r.room;
                            oN = 0;
                        }
                        oTimes[oN] = pTicks * step;
                        const quint16 v = quint16(pState);
                        std::memcpy(oStates + 2 * oN, &v, 2);
                        ++oN;
                        wrote = true;
                        wState = pState;
                    }
                    pTicks = t;
                }
                pend = true;
                pState = state;
            }
            // From then on an entry is pending and the last change is its state:
            // a new state at a later time writes the pending entry (unless the
            // state came back to the one written) and becomes pending itself.
            for (; !halt && off < stopAt; off += FrameBytes) {
                const quint64 w = laReadFrameWord(buf + off, FrameBytes) & validMask;
                const int type = int(w >> typeShift) & 7;
                if (Q_UNLIKELY(type != LaFrameTransitionA && type != LaFrameTransitionB)) {
                    if (type >= LaFrameTimeExtension) {
                        t += w & extMask;
                        if (type == LaFrameMemoryFull) {
                            if (markers++ == 0)
                                firstMarker = t;
                            halt = job.stopAtMemoryFull;
                        }
                    }
                    continue;
                }
                t += (w >> stateBits) & deltaMask;
                const quint32 state = quint32(w & stateMask);
                if (state == pState)
                    continue;
                if (pTicks != t) {
                    if (pState != wState) {
                        if (Q_UNLIKELY(pTicks > lastTick)) {
                            halt = true;
                            pend = false;
                            break;
                        }
                        if (Q_UNLIKELY(oN == oRoom)) {
                            const EntrySink::Run r = sink.next(EntrySink::Run{oTimes, oStates, oRoom}, oN);
                            oTimes = r.times;
                            oStates = r.states;
                            oRoom = r.room;
                            oN = 0;
                        }
                        oTimes[oN] = pTicks * step;
                        const quint16 v = quint16(pState);
                        std::memcpy(oStates + 2 * oN, &v, 2);
                        ++oN;
                        wState = pState;
                    }
                    pTicks = t;
                }
                pState = state;
            }
            last = pState;
            if (leg == 0 && trigHere && off == trig + FrameBytes) {
                res.trigFound = true;
                res.trigTime = timeOf(t);
            }
        }
        if (markers) {
            if (res.markerCount == 0)
                res.firstMarkerTime = timeOf(firstMarker);
            res.markerCount += qint64(markers);
        }
        res.frames += qint64((off - begin) / FrameBytes);
        out = EntrySink::Run{oTimes, oStates, oRoom};
        outN = oN;
        ticks = t;
        pendingTicks = pTicks;
        lastState = last;
        pendingState = pState;
        writtenState = wState;
        haveState = have;
        pending = pend;
        written = wrote;
        stop = halt;
    }

    void run(quint64 begin, quint64 limit)
    {
        const LaFrameLayout &l = *job.layout;
        const RuntimeLayout any(l);
        if (Layout32::matches(l))
            segment<4>(begin, limit, Layout32());
        else if (l.frameBytes() == 4)
            segment<4>(begin, limit, any);
        else if (l.frameBytes() == 2)
            segment<2>(begin, limit, any);
        else if (l.frameBytes() == 8)
            segment<8>(begin, limit, any);
        else if (l.frameBytes() == 1)
            segment<1>(begin, limit, any);
    }
};

} // namespace

LaConvertResult laConvertCaptureBuffer(const LaConvertJob &job)
{
    LaConvertResult res;
    if (!job.store || !job.store->pTimeList || !job.store->pDataList)
        return res;
    {
        QWriteLocker lock(&job.store->rwLock);
        // In-memory lists keep their chunks for the refill (a capture usually
        // fills about what the last one did); the spare ones go at the end.
        auto *times = dynamic_cast<kVListRAM<quint64> *>(job.store->pTimeList);
        auto *data = dynamic_cast<kVListRAM<quint8> *>(job.store->pDataList);
        if (times && data) {
            times->Rewind();
            data->Rewind();
            job.store->i64LastTime = -1;
        } else {
            job.store->clearEntries();
        }
        job.store->u16SampleBits = 16;
        job.store->u16SampleBytes = 2;
    }
    struct ReleaseSpare {
        WFM_LIST *store;
        ~ReleaseSpare()
        {
            QWriteLocker lock(&store->rwLock);
            if (auto *times = dynamic_cast<kVListRAM<quint64> *>(store->pTimeList))
                times->ReleaseSpare();
            if (auto *data = dynamic_cast<kVListRAM<quint8> *>(store->pDataList))
                data->ReleaseSpare();
        }
    } releaseSpare{job.store};
    if (!job.layout || job.layout->frameBytes() <= 0 || !job.buffer || job.bufferSize <= 0)
        return res;
    res.converted = true;

    // Ring segments. Offsets come from the driver and are not trusted: they are
    // clamped to the buffer, and frames are taken only while they fit whole.
    const quint64 size = quint64(job.bufferSize);
    quint64 start = job.startOffset;
    quint64 end = job.endOffset;
    if (start == 0 && end == 0)
        end = size;
    const bool wrapped = start > end;
    start = qMin(start, size);
    end = qMin(end, size);

    EntrySink sink(job.store);
    Decoder d{job, sink, res, laPicosecondsPerSample(job.sampleRate)};
    d.run(start, wrapped ? size : end);
    if (wrapped && job.startOffset != 0 && !d.stop)
        d.run(0, end);

    d.flushPending();
    d.finish();
    if (!d.stop && d.haveState && (!sink.any() || d.time() > sink.last()))
        d.add(d.time(), d.lastState);
    d.finish();
    return res;
}

LaConvertWfmThread::LaConvertWfmThread(const LaConvertJob &job, LaCapture *controller, QObject *parent)
    : QThread(parent), m_job(job), m_controller(controller)
{
}

void LaConvertWfmThread::run()
{
    const LaConvertResult res = laConvertCaptureBuffer(m_job);
    if (m_controller)
        m_controller->buildBlockSummary();
    emit UpdateTrigPos(res.trigTime, res.trigFound);
    if (res.markerCount > 0)
        emit sigWaveError(qint64(res.firstMarkerTime),
                          int(qMin<qint64>(res.markerCount, std::numeric_limits<int>::max())));
    emit Done();
}
