#pragma once
// The demonstration board's CAN bus for the CAN trigger (work mode 104) on
// the channel the trigger names (its first mask; 15 on the CAN port): the
// frames of the board's CAN traffic (sim/pa/CANWordSource.h: base, extended
// and remote frames, CAN FD frames with bit-rate switch, error and overload
// frames, a frame with a damaged CRC) at 500 kbit/s with a 2 Mbit/s data
// phase, as a transceiver's receive output (dominant low). Each frame is
// bit-stuffed from start of frame through its data (CAN FD) or its CRC
// (classical); a CAN FD frame's CRC field (ISO: the stuff count first)
// carries a fixed stuff bit before every four bits.

#include "sim/core/ScenarioLayer.h"
#include "sim/pa/CANWordSource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simla {

constexpr uint32_t kCanBitRate = 500000;
constexpr uint32_t kCanDataRate = 2000000;

// One bit on the wire.
struct CanWireBit {
    uint64_t startPs = 0;
    uint64_t lengthPs = 0;
    bool level = true;     // true recessive
    bool stuff = false;    // a stuff bit (dynamic or fixed)
    int field = 0;         // the unstuffed bit index it carries (-1 for stuff bits and the frame end)
};

// The wire bits of a frame from its start of frame (or error flag) through
// the end of frame (or the error delimiter).
std::vector<CanWireBit> canWire(const simpa::CANFrame &f);

// The frames of the bus that start in [fromPs, toPs), in time order: the
// board's CAN traffic, an overload frame moved to the first bit of the
// intermission after the frame before it.
std::vector<simpa::CANFrame> canBusFrames(uint64_t seed, uint64_t fromPs, uint64_t toPs);

// The layer on one channel.
std::shared_ptr<const sim::ScenarioLayer> makeCanLayer(uint64_t seed, int channel);

} // namespace simla
