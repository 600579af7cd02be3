#include "la/capture/LaConvertWfmThread.h"

#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"

#include <QWriteLocker>

#include <algorithm>
#include <cstring>
#include <limits>

#include <memory>
#include <thread>
#include <vector>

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
//
// Two more kinds serve the conversion in parts: one writes at a given entry
// index of lists whose chunks are already reserved (the part knows where its
// entries go and nothing is counted until all parts are done), one only counts
// the entries a part would write.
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

    // Writes at entry `at` onwards of reserved in-memory lists, without locks.
    static EntrySink placing(kVListRAM<quint64> *times, kVListRAM<quint8> *data, qint64 at)
    {
        EntrySink s;
        s.m_mode = Mode::Place;
        s.m_timeRam = times;
        s.m_dataRam = data;
        s.m_pos = at;
        return s;
    }

    // Writes nothing that stays: counts the entries.
    static EntrySink counting()
    {
        EntrySink s;
        s.m_mode = Mode::Count;
        s.m_timeBuf.reset(new quint64[kCountBatch]);
        s.m_dataBuf.reset(new quint8[kCountBatch * 2]);
        return s;
    }

    // Counts the n entries written at the start of `run` (n may be 0) and
    // answers the next run, which has room for at least one entry.
    Run next(const Run &run, size_t n)
    {
        commit(run, n);
        Run r;
        if (m_mode == Mode::Count) {
            r.times = m_timeBuf.get();
            r.states = m_dataBuf.get();
            r.room = kCountBatch;
            return r;
        }
        if (m_mode == Mode::Place) {
            constexpr qint64 chunk = kVListRAM<quint64>::ChunkElements;
            const qint64 timeRoom = chunk - (m_pos & (chunk - 1));
            const qint64 dataRoom = (chunk - ((2 * m_pos) & (chunk - 1))) / 2;
            r.times = m_timeRam->At(quint64(m_pos));
            r.states = m_dataRam->At(quint64(2 * m_pos));
            r.room = size_t(qMin(timeRoom, dataRoom));
            return r;
        }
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
        if (m_mode != Mode::Append) {
            m_pos += qint64(n);
            return;
        }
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
    // Placing: the index after the last entry written; counting: the count.
    qint64 position() const { return m_pos; }

    static constexpr size_t kBatch = 1 << 16;
    static constexpr size_t kCountBatch = 1 << 12;

private:
    enum class Mode { Append, Place, Count };
    EntrySink() = default;

    Mode m_mode = Mode::Append;
    WFM_LIST *m_store = nullptr;
    kVListRAM<quint64> *m_timeRam = nullptr;
    kVListRAM<quint8> *m_dataRam = nullptr;
    std::unique_ptr<quint64[]> m_timeBuf;
    std::unique_ptr<quint8[]> m_dataBuf;
    qint64 m_pos = 0;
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
    Decoder(const LaConvertJob &j, EntrySink &s, LaConvertResult &r, quint64 periodPs)
        : job(j), sink(s), res(r), ps(periodPs)
    {
    }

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

// The frames of the buffer in the order they are read: the first segment
// (start to its end) and, when the ring wrapped, the second (from 0). Frame i
// of that sequence is at offsetOf(i).
struct FrameSequence {
    quint64 aBegin = 0;
    quint64 aFrames = 0;
    quint64 bFrames = 0;
    quint64 frameBytes = 1;
    quint64 frames() const { return aFrames + bFrames; }
    quint64 offsetOf(quint64 i) const { return i < aFrames ? aBegin + i * frameBytes : (i - aFrames) * frameBytes; }
};

// The conversion of a large buffer in parts on several threads.
//
// A part always begins at a frame that moves time on, so the changes of one
// sample time never straddle two parts, and the last change before a part is
// the state of the last transition frame before it. Under the conversion rule
// an entry is written for a sample time when its last state differs from the
// last state of the previous sample time with a change, so once a part knows
// that state (found by looking back from its first frame) it decides all of
// its entries alone. A first pass counts each part's entries and the sample
// periods it spans; the entries' places and the parts' start times follow,
// and a second pass writes every part at its place in the reserved lists.
class PartedConversion {
public:
    PartedConversion(const LaConvertJob &job, const FrameSequence &seq, quint64 ps, int parts)
        : m_job(job), m_seq(seq), m_ps(ps), m_layout(*job.layout), m_wantParts(parts)
    {
    }

    // False when the buffer is better converted in one piece (nothing is
    // written then); otherwise the entries are in the store and res is set.
    bool run(LaConvertResult &res)
    {
        auto *times = dynamic_cast<kVListRAM<quint64> *>(m_job.store->pTimeList);
        auto *data = dynamic_cast<kVListRAM<quint8> *>(m_job.store->pDataList);
        if (!times || !data || m_ps == 0 || !split())
            return false;
        const size_t n = m_parts.size();
        for (Part &p : m_parts)
            if (!lookBack(p))
                return false;

        // First pass: entries and sample periods of each part.
        onThreads([this](size_t k) { countPart(m_parts[k]); });

        // Where each part starts in time and in the store. A part that stops
        // the record (a memory-full marker) ends the conversion.
        const quint64 maxTicks = quint64(std::numeric_limits<qint64>::max()) / m_ps;
        size_t used = n;
        quint64 base = 0;
        qint64 entries = 0;
        bool origin = false;
        for (size_t k = 0; k < n; ++k) {
            Part &p = m_parts[k];
            p.startTicks = base;
            p.entryIndex = entries;
            entries += p.entries;
            // Before the first change the periods count from the buffer's
            // start; the first change is time 0 and the part holding it spans
            // only what follows it.
            if (!origin && p.hasChange) {
                origin = true;
                base = p.spanTicks;
            } else if (__builtin_add_overflow(base, p.spanTicks, &base)) {
                return false;
            }
            if (p.stops) {
                used = k + 1;
                break;
            }
        }
        if (base > maxTicks)
            return false;   // the record ends early: one piece keeps that simple
        m_parts.resize(used);
        {
            QWriteLocker lock(&m_job.store->rwLock);
            times->Reserve(quint64(entries));
            data->Reserve(quint64(entries) * 2);
        }

        // Second pass: every part writes its entries at their place.
        std::vector<LaConvertResult> partRes(used);
        std::vector<char> exact(used, 0);
        onThreads([&](size_t k) {
            Part &p = m_parts[k];
            EntrySink sink = EntrySink::placing(times, data, p.entryIndex);
            Decoder d{m_job, sink, partRes[k], m_ps};
            start(d, p, p.startTicks);
            decodePart(d, p);
            d.flushPending();
            d.finish();
            p.endTicks = d.ticks;
            p.endState = d.lastState;
            p.endHave = d.haveState;
            exact[k] = sink.position() == p.entryIndex + p.entries && d.stop == p.stops;
        });
        // The two passes decode the same frames by the same rules; were they
        // ever to differ, the entries' places would be wrong: then the parts'
        // work is dropped and the buffer is converted in one piece.
        if (std::find(exact.begin(), exact.end(), 0) != exact.end()) {
            QWriteLocker lock(&m_job.store->rwLock);
            times->Rewind();
            data->Rewind();
            return false;
        }

        quint64 lastTime = 0;
        {
            QWriteLocker lock(&m_job.store->rwLock);
            times->CommitAppend(entries);
            data->CommitAppend(entries * 2);
            if (entries > 0) {
                lastTime = *times->At(quint64(entries - 1));
                m_job.store->i64LastTime = qint64(lastTime);
            }
        }
        for (size_t k = 0; k < used; ++k) {
            const LaConvertResult &r = partRes[k];
            if (r.trigFound) {
                res.trigFound = true;
                res.trigTime = r.trigTime;
            }
            if (r.markerCount) {
                if (res.markerCount == 0)
                    res.firstMarkerTime = r.firstMarkerTime;
                res.markerCount += r.markerCount;
            }
            res.frames += r.frames;
        }
        const Part &last = m_parts.back();
        m_stopped = last.stops;
        m_endHave = last.endHave;
        m_endState = last.endState;
        m_endTime = last.endTicks * m_ps;
        m_anyEntry = entries > 0;
        m_lastEntryTime = lastTime;
        return true;
    }

    bool stopped() const { return m_stopped; }
    bool endHave() const { return m_endHave; }
    quint32 endState() const { return m_endState; }
    quint64 endTime() const { return m_endTime; }
    bool anyEntry() const { return m_anyEntry; }
    quint64 lastEntryTime() const { return m_lastEntryTime; }

private:
    struct Part {
        quint64 first = 0, end = 0;   // frames [first, end) of the sequence
        bool haveBefore = false;      // a transition frame comes before the part
        quint32 sinceState = 0;       // the state of the last one
        qint64 entries = 0;
        quint64 spanTicks = 0;
        bool hasChange = false;       // the part holds a transition frame
        bool stops = false;
        quint64 startTicks = 0;
        qint64 entryIndex = 0;
        quint64 endTicks = 0;
        quint32 endState = 0;
        bool endHave = false;
    };

    quint64 frameWord(quint64 i) const
    {
        return laReadFrameWord(m_job.buffer + m_seq.offsetOf(i), m_layout.frameBytes()) & laLowMask(m_layout.validBits);
    }
    int typeOf(quint64 w) const { return int(w >> (m_layout.validBits - 3)) & 7; }
    bool movesTime(quint64 i) const
    {
        const quint64 w = frameWord(i);
        const int type = typeOf(w);
        if (type >= LaFrameTimeExtension)
            return (w & laLowMask(m_layout.extensionBits)) != 0;
        if (type >= LaFrameTransitionA)
            return ((w >> m_layout.stateBits) & laLowMask(m_layout.deltaBits)) != 0;
        return false;
    }

    // Parts of about equal size, each beginning at a frame that moves time on.
    bool split()
    {
        const quint64 frames = m_seq.frames();
        constexpr quint64 kMinFrames = quint64(1) << 19;
        int parts = m_wantParts;
        if (parts <= 0) {
            const quint64 byCores = quint64(qBound(1, QThread::idealThreadCount(), 32));
            parts = int(qMin<quint64>(byCores, frames / kMinFrames));
        }
        if (parts <= 1 || frames < quint64(parts))
            return false;
        quint64 first = 0;
        for (int k = 1; k <= parts && first < frames; ++k) {
            quint64 cut = k == parts ? frames : frames / quint64(parts) * quint64(k);
            if (cut <= first)
                continue;
            while (cut < frames && !movesTime(cut))
                ++cut;
            m_parts.push_back(Part{first, cut});
            first = cut;
        }
        return m_parts.size() > 1;
    }

    // The state of the last transition frame before the part, looking back at
    // most a few million frames (false: not found that near, though frames
    // lie further back; a buffer of little but time extensions is converted
    // in one piece).
    bool lookBack(Part &p) const
    {
        constexpr quint64 kLookBack = quint64(1) << 22;
        quint64 i = p.first;
        const quint64 stopAt = i > kLookBack ? i - kLookBack : 0;
        while (i > stopAt) {
            --i;
            const quint64 w = frameWord(i);
            const int type = typeOf(w);
            if (type == LaFrameTransitionA || type == LaFrameTransitionB) {
                p.haveBefore = true;
                p.sinceState = quint32(w & laLowMask(m_layout.stateBits));
                return true;
            }
        }
        return stopAt == 0;
    }

    // The decoder as it stands at the part's first frame: the changes before
    // it are settled and their last state is the one to compare with.
    void start(Decoder &d, const Part &p, quint64 ticks) const
    {
        d.ticks = ticks;
        if (p.haveBefore) {
            d.haveState = true;
            d.lastState = p.sinceState;
            d.pending = true;
            d.pendingTicks = ticks;   // every change of the part comes later
            d.pendingState = p.sinceState;
            d.written = true;
            d.writtenState = p.sinceState;
        }
    }

    void decodePart(Decoder &d, const Part &p) const
    {
        const quint64 fb = m_seq.frameBytes;
        if (p.first < m_seq.aFrames)
            d.run(m_seq.offsetOf(p.first), m_seq.aBegin + qMin(p.end, m_seq.aFrames) * fb);
        if (p.end > m_seq.aFrames && !d.stop)
            d.run(m_seq.offsetOf(qMax(p.first, m_seq.aFrames)), (p.end - m_seq.aFrames) * fb);
    }

    void countPart(Part &p) const
    {
        EntrySink sink = EntrySink::counting();
        LaConvertResult scratch;
        Decoder d{m_job, sink, scratch, m_ps};
        start(d, p, 0);
        decodePart(d, p);
        d.flushPending();
        d.finish();
        p.entries = sink.position();
        p.spanTicks = d.ticks;
        p.hasChange = !p.haveBefore && d.haveState;
        p.stops = d.stop;
    }

    template <class F>
    void onThreads(F f) const
    {
        std::vector<std::thread> threads;
        threads.reserve(m_parts.size());
        for (size_t k = 1; k < m_parts.size(); ++k)
            threads.emplace_back(f, k);
        f(0);
        for (std::thread &t : threads)
            t.join();
    }

    const LaConvertJob &m_job;
    const FrameSequence m_seq;
    const quint64 m_ps;
    const LaFrameLayout &m_layout;
    const int m_wantParts;
    std::vector<Part> m_parts;
    bool m_stopped = false;
    bool m_endHave = false;
    quint32 m_endState = 0;
    quint64 m_endTime = 0;
    bool m_anyEntry = false;
    quint64 m_lastEntryTime = 0;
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

    const quint64 ps = laPicosecondsPerSample(job.sampleRate);
    const quint64 fb = quint64(job.layout->frameBytes());
    const bool second = wrapped && job.startOffset != 0;
    if (job.parts != 1) {
        FrameSequence seq;
        seq.frameBytes = fb;
        seq.aBegin = start;
        const quint64 aLimit = wrapped ? size : end;
        seq.aFrames = aLimit > start ? (aLimit - start) / fb : 0;
        seq.bFrames = second ? end / fb : 0;
        PartedConversion parted(job, seq, ps, job.parts);
        if (parted.run(res)) {
            if (!parted.stopped() && parted.endHave() && (!parted.anyEntry() || parted.endTime() > parted.lastEntryTime())) {
                EntrySink sink(job.store);
                EntrySink::Run out = sink.next(EntrySink::Run{}, 0);
                out.times[0] = parted.endTime();
                const quint16 v = quint16(parted.endState());
                std::memcpy(out.states, &v, 2);
                sink.commit(out, 1);
            }
            return res;
        }
    }

    EntrySink sink(job.store);
    Decoder d{job, sink, res, ps};
    d.run(start, wrapped ? size : end);
    if (second && !d.stop)
        d.run(0, end);

    d.flushPending();
    d.finish();
    if (!d.stop && d.haveState && (!sink.any() || d.time() > sink.last()))
        d.add(d.time(), d.lastState);
    d.finish();
    return res;
}

LaConvertWfmThread::LaConvertWfmThread(const LaConvertJob &job, LaCaptureSession *session, bool summarise,
                                       QObject *parent)
    : QThread(parent), m_job(job), m_session(session), m_summarise(summarise)
{
}

void LaConvertWfmThread::run()
{
    const LaConvertResult res = laConvertCaptureBuffer(m_job);
    if (m_session)
        m_session->finishWriting(m_summarise);
    emit UpdateTrigPos(res.trigTime, res.trigFound);
    if (res.markerCount > 0)
        emit sigWaveError(qint64(res.firstMarkerTime),
                          int(qMin<qint64>(res.markerCount, std::numeric_limits<int>::max())));
    emit Done();
}
