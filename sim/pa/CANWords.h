#pragma once
// Encoding of the CAN firmware's event words as the instrument streams them in
// protocol-analyzer mode: one word per destuffed frame byte, the first with the
// start flag, the last with the end flag, error codes where the firmware saw
// an error.

#include <QtGlobal>

namespace simpa {

struct CANEvent {
    quint8 byte = 0;
    bool valid = true;
    bool start = false;
    bool end = false;
    quint8 code = 0;       // 0 none, 1..7 error kinds, 8 overload frame, 9 error frame
    quint16 levels = 0;    // line-level snapshot (12 bits)
};

inline quint32 EncodeCANEvent(const CANEvent &e)
{
    return 0x80000000u | e.byte | (e.end ? 1u << 8 : 0u) | (e.start ? 1u << 9 : 0u) | (e.valid ? 1u << 10 : 0u) |
           (quint32(e.code & 0xFu) << 11) | (quint32(e.levels & 0xFFFu) << 16);
}

inline quint32 CANByteWord(quint8 byte, bool start = false, bool end = false, quint8 code = 0)
{
    CANEvent e;
    e.byte = byte;
    e.start = start;
    e.end = end;
    e.code = code;
    return EncodeCANEvent(e);
}

} // namespace simpa
