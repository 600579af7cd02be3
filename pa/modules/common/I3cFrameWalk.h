#pragma once
// The block walk of the decoders that collect I3C event words into a frame
// (I3C, MCTP over I3C and over SMBus/I2C): the words as WalkEvents walks
// them, with a data byte alone of a frame past its address taken into the
// frame by the walk itself, and after a plain one (no firmware error) the
// pairs that follow it while each is a time word of ticks and another plain
// data byte: the running time, the trace sample and the byte taken in one
// loop, as AdvanceTime and the frame machine would take them one by one.
// A START and a STOP alone go to the decoder's TakeStart() and TakeStop()
// (its OnEvent's steps for them). Every other event goes to the decoder's
// OnEvent with its fields cut.

#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/I3cFrameBuffer.h"

#include <type_traits>

namespace pa::modules::common::i3c {

class cI3cFrameWalker : public cPAFWData {
public:
    using cPAFWData::cPAFWData;

protected:
    // The walk of a block with decoder d (a class of its own) and its table
    // of event fields into frame f (an IBI's bytes are data with ibiData);
    // taken(w) is called for every event word whose byte the walk took.
    template <class D, const auto &Fields, class Taken>
    void WalkFrameBytes(D &d, I3cFrameBuffer &f, bool ibiData, Taken &&taken)
    {
        constexpr int levelShift = PALineLevels<Fields>::shift;
        constexpr quint32 levelMask = PALineLevels<Fields>::mask;
        const bool trace = m_trace && m_traceStore;
        WalkEvents<D, Fields>(d, [&](quint32 w, qint64 &i) -> quint32 {
            // A START (bit 11) without a repeated START (10) or STOP (9),
            // and a STOP alone (no byte, bit 12, either), need none of the
            // event's fields: the decoder takes them as OnEvent would.
            if ((w & 0xE00u) == 0x800u) {
                d.TakeStart();
                return w;
            }
            if ((w & 0x1E00u) == 0x200u) {
                d.TakeStop();
                return w;
            }
            const int room = f.TakeDataByteAlone(w, m_runningTime, ibiData);
            if (room < 0)
                return 0;
            taken(w);
            quint32 last = w;
            if (room > 0)
                i = takeSdrDataPairs<levelShift, levelMask>(f, i, room, trace, last, taken);
            return last;
        });
    }

private:
    // TakeEventPairs for the plain data bytes after one the frame took: each
    // (time word of ticks, plain data byte) pair added as AddSdrDataByte adds
    // it, with the frame's counts and the running time kept in registers
    // for the run (a byte store could otherwise be any of them).
    template <int LevelShift, quint32 LevelMask, class Taken>
    qint64 takeSdrDataPairs(I3cFrameBuffer &f, qint64 i, int room, bool trace, quint32 &lastTaken, Taken &taken)
    {
        const quint64 tick = m_tick;
        if (tick == 0 || tick >= (quint64(1) << 30))
            return i;
        int count = m_traceCount;
        if (trace)
            room = qMin(room, kTraceBatch - count);
        const quint32 *words = m_words;
        // The pairs end before the last word, and at `room` of them.
        const qint64 end = qMin(m_wordCount - 1, i + 2 * qint64(room));
        qint64 now = m_runningTime;
        qint64 delta = m_lastDelta;
        int sc = f.symbolCount, vc = f.valueCount, tc = f.tCount;
        // TE2: write data of a frame addressed for writing whose T bit does
        // not make the byte's parity odd (past the first value).
        const bool te2 = f.kind != I3cI2cStatic && vc >= 1 && !(f.values[0] & 1);
        quint32 lastByte = 0;
        while (i < end && now < (qint64(1) << 62)) {
            const quint32 t = words[i], e = words[i + 1];
            // t: 0xC0000001 .. 0xDFFFFFFF; e: an event word of a plain data byte.
            if (t - 0xC0000001u > 0x1FFFFFFEu || (e & 0xC001FE00u) != 0x80001000u)
                break;
            delta = qint64(quint64(t & 0x1FFFFFFFu) * tick);
            now += delta;
            if (trace) {
                m_traceTimes[count] = now;
                m_traceLevels[count] = quint16((e >> LevelShift) & LevelMask);
                ++count;
            }
            i += 2;
            const int data = int((e >> 1) & 0xFF), tbit = int(e & 1);
            f.times[sc] = now;
            f.valueSym[vc] = quint16(sc);
            f.symbols[sc++] = quint8(I3cSymData);
            f.values[vc++] = quint16(data);
            f.tbits[tc++] = quint8(tbit);
            if (te2 && !((I3cOddOnes(quint32(data)) + tbit) & 1))
                f.AddError(I3cErrTe2);
            taken(e);
            lastByte = e;
        }
        m_traceCount = count;
        if (lastByte) {
            f.symbolCount = sc;
            f.valueCount = vc;
            f.tCount = tc;
            m_runningTime = now;
            m_lastDelta = delta;
            m_dataLost = 0;
            lastTaken = lastByte;
        }
        return i;
    }
};

} // namespace pa::modules::common::i3c
