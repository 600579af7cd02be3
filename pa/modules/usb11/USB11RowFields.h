#pragma once
// The compact form of a USB 1.1 row (module-internal): the field word, then
// for a data packet with a payload its Data cell's blob.
//
//   bits 0..3    the PID index (0 .. 10)
//   bit 4        the row has an address and an endpoint
//   bits 5..11   the address, bits 12..15 the endpoint
//   bits 16..18  the error text (an index into Usb11ErrorText)
//   bits 19..20  Information: 0 none, 1 frame number and CRC5, 2 CRC5, 3 CRC16
//   bits 21..31  the frame number
//   bits 32..47  the CRC field
//   bit 48       the bytes are the Data cell's blob

#include "pa/framework/PAReportRecord.h"

#include <QtGlobal>

namespace pa::modules::usb11::USB11Fields {
constexpr quint64 PidMask = 0x0F;
constexpr quint64 HasAddress = 1ull << 4;
constexpr int AddressShift = 5;
constexpr int EndpointShift = 12;
constexpr int ErrorShift = 16;
constexpr int InfoShift = 19;
enum Info { InfoNone = 0, InfoFrame = 1, InfoCrc5 = 2, InfoCrc16 = 3 };
constexpr int FrameShift = 21;
constexpr int CrcShift = 32;
constexpr quint64 HasData = 1ull << 48;
} // namespace pa::modules::usb11::USB11Fields

namespace pa::modules::usb11 {
// The layout of the module's compact rows.
extern const PACompactLayout kUsb11CompactRow;
} // namespace pa::modules::usb11
