#include "sim/core/LaTriggerLengths.h"

namespace sim {

namespace {
struct ModeLength {
    int32_t mode;
    size_t length;
};
constexpr ModeLength kModeLengths[] = {
    {100, 279}, {101, 396}, {125, 279}, {118, 279}, {119, 279}, {102, 388}, {104, 336}, {117, 388}, {121, 279}, {126, 456},
    {0x11003E8, 260}, {0x1100514, 536},
    {112, 371},   // PROFIBUS
    {124, 292},   // USB PD
    {110, 269},   // LIN
    {111, 269},   // USB 1.1
    {113, 50}, {103, 184},
    {122, 172},   // DALI
    {115, 316},   // BiSS-C
};
} // namespace

size_t laTriggerBufferLength(int32_t workMode)
{
    for (const ModeLength &m : kModeLengths)
        if (m.mode == workMode)
            return m.length;
    return 0;
}

} // namespace sim
