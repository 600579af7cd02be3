#pragma once
// The block walk of the decoders that collect I2C transfers from the
// instrument's I2C event words (SMBus, PMBus, HID over I2C): the words as
// WalkEvents walks them, with the data bytes that come alone (no START,
// repeated START, STOP or condition with them) taken by the walk itself.
// After such a byte the walk goes on along the pairs that follow it, while
// each is a time word of ticks and another byte alone: the running time,
// the trace sample and the byte taken in one tight loop, as AdvanceTime and
// the event step would take them one by one. Every other event goes to the
// decoder's OnEvent with its fields cut.

#include "pa/framework/cPAFWData.h"

#include <type_traits>

namespace pa::modules::common {

class cI2CByteWalker : public cPAFWData {
public:
    using cPAFWData::cPAFWData;

    // The bits of an event word that make a data byte alone: the byte-done
    // bit set, no STOP (9), repeated START (10), START (11) nor condition
    // code (13..16).
    static constexpr quint32 PlainByteMask = 0x1FE00u;
    static constexpr quint32 PlainByteBits = 0x01000u;
    static bool PlainByte(quint32 w) { return (w & PlainByteMask) == PlainByteBits; }

protected:
    // The walk of a block with decoder d (a class of its own) and its table
    // of event fields. d provides:
    //  - ByteRoom(): how many bytes alone it takes in a row from now, as
    //    OnEvent would take them (0: none; OnEvent takes the next one);
    //  - TakeByteAlone(w): takes the byte of event word w at the running time, as
    //    OnEvent would (its fields are not cut for it); it may answer false
    //    to end a run after this byte (the next one is OnEvent's).
    template <class D, const auto &Fields> void WalkByteRuns(D &d)
    {
        constexpr size_t N = std::extent<std::remove_reference_t<decltype(Fields)>>::value;
        static_assert(N > 0, "the line levels are the last field");
        constexpr int levelShift = Fields[N - 1].msb - Fields[N - 1].width + 1;
        constexpr quint32 levelMask = quint32((quint64(1) << Fields[N - 1].width) - 1);
        const bool trace = m_trace && m_traceStore;
        WalkEvents<D, Fields>(d, [&](quint32 w, qint64 &i) -> quint32 {
            if (!PlainByte(w))
                return 0;
            int room = d.ByteRoom();
            if (!room)
                return 0;
            quint32 last = w;
            if (d.TakeByteAlone(w) && --room > 0)
                i = byteRun<D, levelShift, levelMask>(d, i, room, trace, last);
            return last;
        });
    }

private:
    // The pairs from word i on, at most `room` of them: a time word of ticks
    // without lost data, then a byte alone. The running time is below 2^62
    // and the tick below 2^30 at each pair, so a pair's time adds less than
    // 2^59 and never saturates, and it is later than the one before: every
    // event is sampled. Answers the index after the pairs taken.
    template <class D, int levelShift, quint32 levelMask>
    qint64 byteRun(D &d, qint64 i, int room, bool trace, quint32 &lastTaken)
    {
        const quint64 tick = m_tick;
        if (tick == 0 || tick >= (quint64(1) << 30))
            return i;
        if (trace)
            room = qMin(room, kTraceBatch - m_traceCount);
        const quint32 *words = m_words;
        const qint64 last = m_wordCount - 1;
        qint64 now = m_runningTime;
        qint64 delta = m_lastDelta;
        bool took = false;
        while (room > 0 && i < last && now < (qint64(1) << 62)) {
            const quint32 t = words[i], e = words[i + 1];
            // t: 0xC0000001 .. 0xDFFFFFFF; e: an event word, a byte alone.
            if (t - 0xC0000001u > 0x1FFFFFFEu || (e & (0xC0000000u | PlainByteMask)) != (0x80000000u | PlainByteBits))
                break;
            delta = qint64(quint64(t & 0x1FFFFFFFu) * tick);
            now += delta;
            m_runningTime = now;
            if (trace) {
                m_traceTimes[m_traceCount] = now;
                m_traceLevels[m_traceCount] = quint16((e >> levelShift) & levelMask);
                ++m_traceCount;
            }
            i += 2;
            --room;
            took = true;
            lastTaken = e;
            if (!d.TakeByteAlone(e))
                break;
        }
        if (took) {
            m_lastDelta = delta;
            m_dataLost = 0;
        }
        return i;
    }
};

} // namespace pa::modules::common
