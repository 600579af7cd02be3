#include "la/capture/LaConvertWfmThread.h"

#include "la/capture/LaCapture.h"
#include "la/store/WfmList.h"

#include <QWriteLocker>

#include <limits>
#include <memory>

quint64 laPicosecondsPerSample(qint64 sampleRate)
{
    if (sampleRate <= 0)
        return 0;
    return quint64(1e12 / double(sampleRate));
}

namespace {

// Collects entries and moves them into the store in blocks, each under the
// store's write lock, so readers see whole entries and the lock is not taken
// once per entry. Entries reach it with strictly increasing times.
class EntrySink {
public:
    explicit EntrySink(WFM_LIST *store)
        : m_store(store), m_times(new quint64[kBatch]), m_states(new quint8[kBatch * 2])
    {
    }

    void add(quint64 time, quint32 state)
    {
        m_times[m_n] = time;
        m_states[2 * m_n] = quint8(state);
        m_states[2 * m_n + 1] = quint8(state >> 8);
        m_last = time;
        m_any = true;
        if (++m_n == kBatch)
            flush();
    }

    void flush()
    {
        if (m_n == 0)
            return;
        QWriteLocker lock(&m_store->rwLock);
        m_store->appendEntries(m_times.get(), m_states.get(), qint64(m_n));
        m_n = 0;
    }

    bool any() const { return m_any; }
    quint64 last() const { return m_last; }

private:
    static constexpr size_t kBatch = 1 << 16;
    WFM_LIST *m_store;
    std::unique_ptr<quint64[]> m_times;
    std::unique_ptr<quint8[]> m_states;
    size_t m_n = 0;
    quint64 m_last = 0;
    bool m_any = false;
};

struct Decoder {
    const LaConvertJob &job;
    EntrySink &sink;
    LaConvertResult &res;
    quint64 ps;

    quint64 T = 0;
    bool haveState = false;
    quint32 lastState = 0;
    bool pending = false;
    quint64 pendingTime = 0;
    quint32 pendingState = 0;
    bool written = false;
    quint32 writtenState = 0;
    bool stop = false;

    void flushPending()
    {
        if (pending && (!written || pendingState != writtenState)) {
            sink.add(pendingTime, pendingState);
            written = true;
            writtenState = pendingState;
        }
        pending = false;
    }

    // Decodes frames at offsets [begin, limit) that fit whole before `limit`.
    // The decoding state lives in locals for the loop (the sink's stores cannot
    // alias them) and goes back into the members at the end.
    template <int FrameBytes>
    void segment(quint64 begin, quint64 limit)
    {
        const LaFrameLayout &l = *job.layout;
        const uchar *buf = job.buffer;
        const quint64 validMask = laLowMask(l.validBits);
        const int typeShift = l.validBits - 3;
        const quint64 stateMask = laLowMask(l.stateBits);
        const quint64 deltaMask = laLowMask(l.deltaBits);
        const quint64 extMask = laLowMask(l.extensionBits);
        const int stateBits = l.stateBits;
        const quint64 trig = job.trigOffset;
        const quint64 step = ps;
        quint64 t = T, pTime = pendingTime;
        quint32 last = lastState, pState = pendingState, wState = writtenState;
        bool have = haveState, pend = pending, wrote = written, halt = stop;
        quint64 off = begin;
        for (; !halt && limit >= FrameBytes && off <= limit - FrameBytes; off += FrameBytes) {
            const quint64 w = laReadFrameWord(buf + off, FrameBytes) & validMask;
            const int type = int(w >> typeShift) & 7;
            if (type >= LaFrameTransitionA) {
                if (type == LaFrameTimeExtension) {
                    t += (w & extMask) * step;
                } else if (type == LaFrameMemoryFull) {
                    t += (w & extMask) * step;
                    if (res.markerCount++ == 0)
                        res.firstMarkerTime = t;
                    halt = job.stopAtMemoryFull;
                } else {
                    t += ((w >> stateBits) & deltaMask) * step;
                    const quint32 state = quint32(w & stateMask);
                    if (!have || state != last) {
                        have = true;
                        last = state;
                        if (!wrote && !pend) {
                            t = 0;   // the first change is the capture's time origin
                            pTime = 0;
                        } else if (!(pend && pTime == t)) {
                            if (pend && (!wrote || pState != wState)) {
                                sink.add(pTime, pState);
                                wrote = true;
                                wState = pState;
                            }
                            pTime = t;
                        }
                        pend = true;
                        pState = state;
                    }
                }
            }
            if (off == trig) {
                res.trigFound = true;
                res.trigTime = t;
            }
        }
        res.frames += qint64((off - begin) / FrameBytes);
        T = t;
        pendingTime = pTime;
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
        if (job.layout->frameBytes() == 4)
            segment<4>(begin, limit);
        else if (job.layout->frameBytes() == 2)
            segment<2>(begin, limit);
        else if (job.layout->frameBytes() == 8)
            segment<8>(begin, limit);
        else if (job.layout->frameBytes() == 1)
            segment<1>(begin, limit);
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
        job.store->clearEntries();
        job.store->u16SampleBits = 16;
        job.store->u16SampleBytes = 2;
    }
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
    if (!d.stop && d.haveState && (!sink.any() || d.T > sink.last()))
        sink.add(d.T, d.lastState);
    sink.flush();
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
