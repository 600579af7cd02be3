#pragma once
// Encoding of the UART firmware's event words as the instrument streams them
// in protocol-analyzer mode: one word per received character or break.

#include <QtGlobal>

namespace simpa {

enum UARTErrorCode : quint8 { UARTNoError = 0, UARTParityError = 1, UARTStopBitError = 2 };

struct UARTEvent {
    quint16 value = 0;
    bool received = true;
    bool breakCondition = false;
    quint8 error = UARTNoError;   // 0..3
    bool rx = false;              // line: false Tx, true Rx
    quint8 levels = 0x3;          // line-level snapshot (6 bits)
};

inline quint32 EncodeUARTEvent(const UARTEvent &e)
{
    return 0x80000000u | e.value | (e.received ? 1u << 16 : 0u) | (e.breakCondition ? 1u << 18 : 0u) |
           (quint32(e.error & 3u) << 19) | (e.rx ? 1u << 21 : 0u) | (quint32(e.levels & 0x3Fu) << 22);
}

inline quint32 UARTCharWord(quint16 value, bool rx = false, quint8 error = UARTNoError)
{
    UARTEvent e;
    e.value = value;
    e.rx = rx;
    e.error = error;
    return EncodeUARTEvent(e);
}

inline quint32 UARTBreakWord(bool rx = false)
{
    UARTEvent e;
    e.received = false;
    e.breakCondition = true;
    e.rx = rx;
    return EncodeUARTEvent(e);
}

} // namespace simpa
