#pragma once
// The capture configuration a protocol's settings blob carries in header
// bytes 76 to 115 (edited by the configuration dialog, read by the capture
// session): repetition, the PC memory share a capture may fill and the limit
// on the records it keeps.

namespace PAConfig {
enum : int {
    Repeat = 76,            // u8
    RepeatTimes = 80,       // u32, 0 infinite
    PCRAMLimit = 84,        // u8
    PCRAMPercent = 88,      // u32 1..100
    DeviceRAMLimit = 92,    // u8
    DeviceRAMPercent = 96,  // u32
    LineNumLimit = 104,     // u8
    LineNumMode = 108,      // u32: 1 largest, 2 smallest, 0 custom
    LineNumCustom = 112,    // u32 10000..50000000
    End = 116,
};
}
