#pragma once
// The length of the command-1 trigger buffer the instrument takes in each of
// its logic-analyzer protocol-trigger work modes (I2C 279 at 100, SPI 396 at
// 101, UART 388 at 102, CAN 336 at 104, Modbus 388 at 117, HID over I2C 279
// at 121, DP AUX 456 at 126, SENT 260 at 0x11003E8, 10BASE-T1S 536 at
// 0x1100514, PROFIBUS 371 at 112, LIN 269 at 110, USB 1.1 269 at 111,
// DALI 172 at 122, BiSS-C 316 at 115). The driver refuses a buffer of another length in these modes.

#include <cstddef>
#include <cstdint>

namespace sim {

// 0 for a mode that takes any buffer (the basic forms, protocol-analyzer modes).
size_t laTriggerBufferLength(int32_t workMode);

} // namespace sim
