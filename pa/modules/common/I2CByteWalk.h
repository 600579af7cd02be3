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
    //  - ByteRun(): a taker of such bytes (kept in registers by the walk):
    //    its Take(w, time) takes the byte of event word w at running time
    //    `time` as OnEvent would (its fields are not cut for it) and may
    //    answer false to end the run after this byte (the next one is
    //    OnEvent's); its End() leaves d as the bytes taken would have.
    template <class D, const auto &Fields> void WalkByteRuns(D &d)
    {
        constexpr int levelShift = PALineLevels<Fields>::shift;
        constexpr quint32 levelMask = PALineLevels<Fields>::mask;
        const bool trace = m_trace && m_traceStore;
        WalkEvents<D, Fields>(d, [&](quint32 w, qint64 &i) -> quint32 {
            if (!PlainByte(w))
                return 0;
            const int room = d.ByteRoom();
            if (!room)
                return 0;
            return trace ? takeByteRun<levelShift, levelMask, true>(d, i, room)
                         : takeByteRun<levelShift, levelMask, false>(d, i, room);
        });
    }

private:
    // The byte alone at word i - 1 (its time and trace sample taken) and the
    // pairs after it, each a time word of ticks (at least one, no data lost)
    // and a byte alone, at most `room` bytes in all, taken in one loop as
    // TakeEventPairs would take them one by one: the running time advanced,
    // the trace sample collected (Trace), the byte taken. The tick is below
    // 2^30 and the running time below 2^62 at each pair (a pair adds less
    // than 2^59: no saturation, each sample later than the one before).
    // Moves i past the bytes taken and answers the last one's event word.
    template <int LevelShift, quint32 LevelMask, bool Trace, class D>
    quint32 takeByteRun(D &d, qint64 &i, int room)
    {
        const quint32 *const words = m_words;
        auto run = d.ByteRun();
        qint64 now = m_runningTime;
        const quint64 tick = m_tick;
        if (!run.Take(words[i - 1], now) || tick == 0 || tick >= (quint64(1) << 30)) {
            run.End();
            return words[i - 1];
        }
        // Pairs while the block holds both words, and (Trace) the batch has room.
        const int count = m_traceCount;
        qint64 most = qMin<qint64>(room - 1, (m_wordCount - i) / 2);
        if constexpr (Trace)
            most = qMin<qint64>(most, kTraceBatch - count);
        const quint32 *p = words + i;
        const quint32 *const end = p + 2 * most;
        qint64 *times = m_traceTimes + count;
        quint16 *levels = m_traceLevels + count;
        qint64 delta = 0;
        while (p != end) {
            const quint32 t = p[0], b = p[1];
            if (t - 0xC0000001u > 0x1FFFFFFEu || (b & (0xC0000000u | PlainByteMask)) != (0x80000000u | PlainByteBits) ||
                now >= (qint64(1) << 62))
                break;
            delta = qint64(quint64(t & 0x1FFFFFFFu) * tick);
            now += delta;
            if constexpr (Trace) {
                *times++ = now;
                *levels++ = quint16((b >> LevelShift) & LevelMask);
            }
            p += 2;
            if (!run.Take(b, now))
                break;
        }
        run.End();
        if (p != words + i) {
            m_runningTime = now;
            m_lastDelta = delta;
            m_dataLost = 0;
            if constexpr (Trace)
                m_traceCount = int(times - m_traceTimes);
            i = p - words;
        }
        return words[i - 1];
    }
};

} // namespace pa::modules::common
