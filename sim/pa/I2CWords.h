#pragma once
// Encoding of the I2C family's firmware words (event words and time words) as
// the instrument streams them in protocol-analyzer mode.

#include <QtGlobal>

#include <vector>

namespace simpa {

struct I2CEvent {
    bool start = false;
    bool restart = false;
    bool stop = false;
    bool byteDone = false;
    quint8 data = 0;
    quint8 nack = 0;        // acknowledge bit: 1 = not acknowledged
    quint8 condition = 0;   // 12, 13, 14: clock-stretching conditions
    quint16 levels = 0x600; // line levels (SCL, SDA high)
};

inline quint32 EncodeI2CEvent(const I2CEvent &e)
{
    return 0x80000000u | (e.nack & 1u) | (quint32(e.data) << 1) | (e.stop ? 1u << 9 : 0u) |
           (e.restart ? 1u << 10 : 0u) | (e.start ? 1u << 11 : 0u) | (e.byteDone ? 1u << 12 : 0u) |
           (quint32(e.condition & 0xF) << 13) | (quint32(e.levels & 0x7FF) << 17);
}

// A time word of `ticks` sample ticks (at most 0x1FFFFFFF), optionally flagging lost data.
inline quint32 EncodeTimeWord(quint32 ticks, bool dataLost = false)
{
    return 0xC0000000u | (ticks & 0x1FFFFFFFu) | (dataLost ? 0x20000000u : 0u);
}

inline quint32 I2CStartWord(bool repeated = false)
{
    I2CEvent e;
    (repeated ? e.restart : e.start) = true;
    return EncodeI2CEvent(e);
}

inline quint32 I2CByteWord(quint8 byte, bool nack = false, bool stop = false)
{
    I2CEvent e;
    e.byteDone = true;
    e.data = byte;
    e.nack = nack ? 1 : 0;
    e.stop = stop;
    return EncodeI2CEvent(e);
}

inline quint32 I2CStopWord()
{
    I2CEvent e;
    e.stop = true;
    return EncodeI2CEvent(e);
}

} // namespace simpa
