#pragma once
// Encoding of the DALI firmware's event words as the instrument streams them
// in protocol-analyzer mode: one word per received frame byte, and one with
// an end flag after each frame's stop condition.
//
//   bits 31-30 10 (event)   bits 13-27 line levels   bits 11-12 frame error
//   bit 10 the word carries a byte   bit 9 end flag B   bit 8 end flag A
//   bits 0-7 the byte

#include <QtGlobal>

namespace simpa {

enum DaliErrorCode : quint8 { DaliNoError = 0, DaliFrameSizeError = 1, DaliForwardFrameError = 2, DaliBackwardFrameError = 3 };

inline quint32 DaliByteWord(quint8 byte, quint8 error = DaliNoError, bool end = false, quint16 levels = 1)
{
    return 0x80000000u | byte | (end ? 1u << 8 : 0u) | (1u << 10) | (quint32(error & 3u) << 11) |
           (quint32(levels & 0x7FFFu) << 13);
}

inline quint32 DaliEndWord(bool flagB = false, quint16 levels = 1)
{
    return 0x80000000u | (flagB ? 1u << 9 : 1u << 8) | (quint32(levels & 0x7FFFu) << 13);
}

} // namespace simpa
