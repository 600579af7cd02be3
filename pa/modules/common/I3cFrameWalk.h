#pragma once
// The block walk of the decoders that collect I3C event words into a frame
// (I3C, MCTP over I3C and over SMBus/I2C): the words as WalkEvents walks
// them, with a data byte alone of a frame past its address taken into the
// frame by the walk itself, and after a plain one (no firmware error) the
// pairs that follow it while each is a time word of ticks and another plain
// data byte: the running time, the trace sample and the byte taken in one
// loop, as AdvanceTime and the frame machine would take them one by one.
// Every other event goes to the decoder's OnEvent with its fields cut.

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
            const int room = f.TakeDataByteAlone(w, m_runningTime, ibiData);
            if (room < 0)
                return 0;
            taken(w);
            quint32 last = w;
            if (room > 0)
                i = TakeEventPairs<levelShift, levelMask>(
                    i, room, trace, last,
                    [](quint32 e, qint64) { return I3cFrameBuffer::PlainDataByte(e) && (e >> 30) == 2; },
                    [&](quint32 e) {
                        f.AddSdrDataByte(e, m_runningTime);
                        taken(e);
                        return true;
                    });
            return last;
        });
    }
};

} // namespace pa::modules::common::i3c
