#pragma once
// Encoding of the MDIO firmware's event words as the instrument streams them
// in protocol-analyzer mode: a frame-start event after the preamble, one event
// per received frame byte (the end flag on the last one), and a turnaround
// error event right after the second byte when the PHY does not drive TA.

#include <QtGlobal>

#include <array>

namespace simpa {

struct MdioEvent {
    quint8 data = 0;
    bool end = false;
    bool start = false;
    bool valid = false;
    bool taError = false;
    quint16 levels = 0;
};

inline quint32 EncodeMdioEvent(const MdioEvent &e)
{
    return 0x80000000u | e.data | (e.end ? 1u << 8 : 0u) | (e.start ? 1u << 9 : 0u) | (e.valid ? 1u << 10 : 0u) |
           (e.taError ? 1u << 11 : 0u) | (quint32(e.levels) << 12 & 0x0FFFF000u);
}

// The frame's four bytes: ST OP PHYAD[4:1] | PHYAD[0] REGAD TA | data high | data low.
inline std::array<quint8, 4> MdioFrameBytes(int st, int op, int phy, int reg, quint16 data, int ta = 2)
{
    return {quint8((st & 3) << 6 | (op & 3) << 4 | (phy >> 1 & 0xF)), quint8((phy & 1) << 7 | (reg & 0x1F) << 2 | (ta & 3)),
            quint8(data >> 8), quint8(data)};
}

inline quint32 MdioStartWord()
{
    MdioEvent e;
    e.start = true;
    return EncodeMdioEvent(e);
}

inline quint32 MdioByteWord(quint8 b, bool end = false)
{
    MdioEvent e;
    e.data = b;
    e.valid = true;
    e.end = end;
    return EncodeMdioEvent(e);
}

inline quint32 MdioTaErrorWord(bool end = false)
{
    MdioEvent e;
    e.taError = true;
    e.end = end;
    return EncodeMdioEvent(e);
}

} // namespace simpa
