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
                i = TakeEventPairs<levelShift, levelMask>(
                    i, room, trace, last, [](quint32 e, qint64) {
                        return (e & (0xC0000000u | PlainByteMask)) == (0x80000000u | PlainByteBits);
                    },
                    [&d](quint32 e) { return d.TakeByteAlone(e); });
            return last;
        });
    }
};

} // namespace pa::modules::common
