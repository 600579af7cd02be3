#pragma once
// The demonstration instrument's CAN firmware words. The demonstration board's
// CAN bus (500 kbit/s arbitration, 2 Mbit/s CAN FD data phase) carries six
// frames per 10 ms episode, made from (seed, episode) alone: base and extended
// data frames, remote frames, CAN FD frames with bit-rate switch (classical
// frames in their place when the capture is set for classical CAN), and now and
// then an error frame, an overload frame or a frame whose CRC was damaged on
// the wire (the firmware reports it with the CRC error code). Registered under
// protocol id 104; tests may make one directly.

#include "sim/core/SimGenerators.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simpa {

enum class CANFrameKind { Data, Remote, ErrorFrame, Overload };

struct CANFrame {
    uint64_t startPs = 0;
    CANFrameKind kind = CANFrameKind::Data;
    bool extended = false;
    bool fd = false;          // CAN FD format
    bool brs = true;          // CAN FD: bit-rate switch (the data phase at 2 Mbit/s)
    bool esi = false;         // CAN FD: error state indicator (error passive)
    uint32_t id = 0;          // 11 or 29 bits
    uint8_t dlc = 0;
    std::vector<uint8_t> data;
    bool ack = true;
    bool badCrc = false;      // the CRC field was damaged on the wire
    uint32_t crc = 0;         // the CRC field as sent (15, 17 or 21 bits)
    uint8_t stuffCount = 0;   // CAN FD: dynamic stuff bits modulo 8
};

// One decoded byte event of the firmware. The bytes of a frame: b0 identifier
// bits 10-6, b1 identifier bits 5-0, RTR/SRR (bit 1) and IDE (bit 0); base
// format: b2 FDF in bit 0 (res in bit 1), b3 the length byte; extended
// format: b2 and b3 extension bits 17-2, b4 extension bits 1-0 (bits 4-3),
// RTR/RRS (bit 2), res (bit 1) and FDF (bit 0), b5 the length byte. The length
// byte holds the DLC in bits 3-0 and, in a CAN FD frame, BRS in bit 5 and ESI
// in bit 4. Then the data, then a classical frame's CRC field in two bytes or
// a CAN FD frame's stuff count (ISO CRC) and CRC in three, then the
// acknowledge byte.
struct CANByteEvent {
    uint64_t timePs = 0;
    uint8_t byte = 0;
    bool start = false;
    bool end = false;
    uint8_t code = 0;
};

// CRC of a bit string (most significant bit first) with the generator
// polynomial `poly` (without its top bit) of `width` bits and the start value `init`.
uint32_t CANCrcBits(const std::vector<uint8_t> &bits, uint32_t poly, int width, uint32_t init);
// The frame's bits from start of frame through its data, without stuff bits.
std::vector<uint8_t> CANFrameBits(const CANFrame &f, bool isoCrc);
// The bits with a bit of the other level after every five equal ones; the
// number of those in `stuffBits`.
std::vector<uint8_t> CANStuffed(const std::vector<uint8_t> &bits, int *stuffBits = nullptr);
// Sets the frame's CRC field and (CAN FD) stuff count as a transmitter sends
// them: classical frames CRC-15 over the unstuffed bits; CAN FD frames CRC-17
// (up to 16 data bytes) or CRC-21 over the stuffed bits, with the ISO CRC
// also over the stuff count.
void CANFrameCheck(CANFrame &f, bool isoCrc);

// The frames that start in [fromPs, toPs) for a seed, in time order.
// `fd`: the CAN FD slot of an episode carries a CAN FD frame (else a
// classical data frame), as the bus of a CAN FD capture does.
std::vector<CANFrame> CANFramesIn(uint64_t seed, uint64_t fromPs, uint64_t toPs, bool isoCrc = true, bool fd = true);
// The firmware's byte events of a frame (the byte layout the instrument uses).
std::vector<CANByteEvent> CANFrameEvents(const CANFrame &f, bool isoCrc = true);

std::unique_ptr<sim::PaWordSource> makeCANWordSource(const sim::PaStreamConfig &config);

} // namespace simpa
