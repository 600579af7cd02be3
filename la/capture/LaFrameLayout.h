#pragma once
// The logic-analyzer sample frame: a little-endian word of frameBits bits whose
// low validBits bits carry a 3-bit type at their top:
//   0..3 no data; 4, 5 transition (state in bits 0..stateBits-1, delta in the next
//   deltaBits bits: sample periods since the previous frame); 6 time extension
//   (extensionBits bits of sample periods); 7 memory-full marker (as 6).

#include <QtEndian>
#include <QtGlobal>

#include <cstring>

struct LaFrameLayout {
    quint32 mode;
    quint8 frameBits;
    quint8 validBits;
    quint8 extensionBits;
    quint8 deltaBits;
    quint8 stateBits;

    int frameBytes() const { return frameBits / 8; }
};

enum LaFrameType : int {
    LaFrameTransitionA = 4,
    LaFrameTransitionB = 5,
    LaFrameTimeExtension = 6,
    LaFrameMemoryFull = 7,
};

// The plain logic-analyzer work mode.
constexpr quint32 kLaModePlain = 0x110041A;

// The layout of a work mode; nullptr for a mode no row serves. Header-only, so
// the demonstration driver renders frames with the very same table.
inline const LaFrameLayout *laFrameLayoutForMode(quint32 mode)
{
    static const LaFrameLayout kLayouts[] = {
        {200, 32, 32, 29, 12, 16},
        {kLaModePlain, 32, 32, 29, 12, 16},
        {201, 16, 16, 13, 8, 4},
        {100, 32, 32, 29, 12, 16},
    };
    if ((mode >= 100 && mode <= 126) || mode == 0x11003E8 || mode == 0x1100514)
        mode = 100;
    for (const LaFrameLayout &l : kLayouts) {
        if (l.mode == mode)
            return &l;
    }
    return nullptr;
}

// Decoded frame fields.
struct LaFrame {
    int type;
    quint32 state;   // transition frames
    quint64 ticks;   // delta (transition) or extension value (types 6, 7)
};

inline quint64 laReadFrameWord(const uchar *p, int frameBytes)
{
    if (frameBytes == 4) {
        quint32 v;
        std::memcpy(&v, p, 4);
        return qFromLittleEndian(v);
    }
    if (frameBytes == 2) {
        quint16 v;
        std::memcpy(&v, p, 2);
        return qFromLittleEndian(v);
    }
    quint64 v = 0;
    for (int k = frameBytes - 1; k >= 0; --k)
        v = (v << 8) | p[k];
    return v;
}

inline quint64 laLowMask(int bits)
{
    return bits >= 64 ? ~quint64(0) : ((quint64(1) << bits) - 1);
}

inline LaFrame laDecodeFrame(quint64 word, const LaFrameLayout &l)
{
    word &= laLowMask(l.validBits);
    LaFrame f;
    f.type = int((word >> (l.validBits - 3)) & 7);
    if (f.type == LaFrameTransitionA || f.type == LaFrameTransitionB) {
        f.state = quint32(word & laLowMask(l.stateBits));
        f.ticks = (word >> l.stateBits) & laLowMask(l.deltaBits);
    } else {
        f.state = 0;
        f.ticks = word & laLowMask(l.extensionBits);
    }
    return f;
}

// Encoders, used by the demonstration instrument and the tests.
inline quint64 laEncodeTransition(const LaFrameLayout &l, quint32 state, quint64 delta)
{
    return (quint64(LaFrameTransitionA) << (l.validBits - 3)) | ((delta & laLowMask(l.deltaBits)) << l.stateBits)
        | (state & laLowMask(l.stateBits));
}

inline quint64 laEncodeExtension(const LaFrameLayout &l, quint64 ticks, bool memoryFull = false)
{
    return (quint64(memoryFull ? LaFrameMemoryFull : LaFrameTimeExtension) << (l.validBits - 3))
        | (ticks & laLowMask(l.extensionBits));
}

inline void laWriteFrameWord(uchar *p, int frameBytes, quint64 word)
{
    for (int k = 0; k < frameBytes; ++k)
        p[k] = uchar(word >> (8 * k));
}
