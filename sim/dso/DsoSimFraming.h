#pragma once
// The message framing between the stand-in VISA library and the simulated
// oscilloscopes' framed port (HiSLIP's form): "HS", type, control, 32-bit
// message id, 64-bit length (big-endian), then the bytes. Types: 6 data,
// 7 data with END, 8 device clear (answered by 9), 20 the analyzer's trigger.

#include <cstdint>

namespace dsosim {

constexpr uint8_t kFrameData = 6;
constexpr uint8_t kFrameDataEnd = 7;
constexpr uint8_t kFrameClear = 8;
constexpr uint8_t kFrameClearAck = 9;
constexpr uint8_t kFrameTrigger = 20;
constexpr int kFrameHeader = 16;

inline void putFrameHeader(char *out, uint8_t type, uint32_t id, uint64_t length)
{
    out[0] = 'H';
    out[1] = 'S';
    out[2] = char(type);
    out[3] = 0;
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((id >> (24 - 8 * i)) & 0xFF);
    for (int i = 0; i < 8; ++i)
        out[8 + i] = char((length >> (56 - 8 * i)) & 0xFF);
}

inline bool parseFrameHeader(const char *in, uint8_t *type, uint32_t *id, uint64_t *length)
{
    if (in[0] != 'H' || in[1] != 'S')
        return false;
    *type = uint8_t(in[2]);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | uint8_t(in[4 + i]);
    *id = v;
    uint64_t l = 0;
    for (int i = 0; i < 8; ++i)
        l = (l << 8) | uint8_t(in[8 + i]);
    *length = l;
    return true;
}

} // namespace dsosim
