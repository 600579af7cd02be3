#pragma once
// Encoding of the 10BASE-T1S firmware's event words as the instrument streams
// them in protocol-analyzer mode: one word per received byte (bits 7..0, data
// valid bit 10), the frame start (bit 9) and end (bit 8) flags, a receive
// error code (bits 13..11) and a delimiter or PLCA event code (bits 17..14).

#include <QtGlobal>

namespace simpa {

enum T1SWordEvent : quint8 {
    T1SWordNoEvent = 0, T1SWordSilence = 1, T1SWordSyncCommit = 2, T1SWordEsdErr = 3, T1SWordEsdHb = 4,
    T1SWordEsdOkBrs = 5, T1SWordSsd = 6, T1SWordBeacon = 7, T1SWordEsdJab = 8,
};
enum T1SWordError : quint8 {
    T1SWordNoError = 0, T1SWordPreambleError = 1, T1SWordNotInTable = 2, T1SWordFormatError = 3, T1SWordFcsError = 4,
};

struct T1SEvent {
    quint8 byte = 0;
    bool valid = false;
    bool start = false;
    bool end = false;
    quint8 error = T1SWordNoError;
    quint8 event = T1SWordNoEvent;
};

inline quint32 EncodeT1SEvent(const T1SEvent &e)
{
    return 0x80000000u | e.byte | (e.end ? 1u << 8 : 0u) | (e.start ? 1u << 9 : 0u) | (e.valid ? 1u << 10 : 0u) |
           (quint32(e.error & 7u) << 11) | (quint32(e.event & 0xFu) << 14);
}

// A received byte (optionally the frame's first, with an error code).
inline quint32 T1SByteWord(quint8 byte, bool start = false, quint8 error = T1SWordNoError)
{
    T1SEvent e;
    e.byte = byte;
    e.valid = true;
    e.start = start;
    e.error = error;
    return EncodeT1SEvent(e);
}

// A delimiter or PLCA event, optionally ending the frame.
inline quint32 T1SEventWord(quint8 event, bool end = false, quint8 error = T1SWordNoError)
{
    T1SEvent e;
    e.event = event;
    e.end = end;
    e.error = error;
    return EncodeT1SEvent(e);
}

} // namespace simpa
