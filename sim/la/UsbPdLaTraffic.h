#pragma once
// The demonstration board's USB PD CC line for the USB PD trigger (work
// mode 124) on the channel the trigger names (its first mask; channel 0
// without one): the packets of the protocol analyzer's line (sim/pa/
// UsbPdWords.h, seed 1) as BMC at 300 kbit/s, four packets per episode from
// 200 us on with 300 us between them, the packet list walked in a circle
// (episode e begins with packet 4 e of the list); the line is low while idle.

#include "sim/core/ScenarioLayer.h"
#include "sim/pa/UsbPdWords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simla {

constexpr int32_t kUsbPdWorkMode = 124;
constexpr int kUsbPdPacketsPerEpisode = 4;

struct UsbPdLaPacket {
    simpa::UsbPdPacket packet;
    uint64_t startPs = 0;   // the first edge of the preamble
    uint64_t sopPs = 0;     // the first edge of the ordered set
    uint64_t endPs = 0;     // the last edge
};

// The packets whose preamble starts in [fromPs, toPs).
std::vector<UsbPdLaPacket> usbPdLaPackets(uint64_t fromPs, uint64_t toPs);

std::shared_ptr<const sim::ScenarioLayer> makeUsbPdLayer(int channel);

} // namespace simla
