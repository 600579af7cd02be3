#pragma once
// The demonstration board's SPI bus for the SPI trigger (work mode 101) on
// the channels the trigger names (clock, chip select, MOSI, MISO: its first
// four masks) when they are not the scenario's own SPI channels (3, 6, 4,
// 5, whose traffic then stays): per episode four transfers of six bytes at
// 1, 3, 5 and 7 ms, the k-th in SPI mode k (CPOL = k / 2, CPHA = k % 2), at
// the scenario's SPI clock, MSB first, chip select active low.
//   MOSI: A0h + k, the episode's low byte, 3Ch, A5h, 10h * k, FFh - episode's low byte
//   MISO: FFh, 5Ah, the episode's high byte, k, 0C3h, 00h

#include "sim/core/ScenarioLayer.h"
#include "sim/core/TrafficScenario.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simla {

struct SpiModeTransfer {
    uint64_t csLowPs = 0;   // chip select active
    uint64_t csHighPs = 0;
    int mode = 0;           // 0..3
    std::vector<uint8_t> mosi, miso;
    std::vector<uint64_t> latchPs;   // the latch edge of each bit (8 per byte)
};

// The transfers of the layer that start in [fromPs, toPs).
std::vector<SpiModeTransfer> spiModeTransfers(uint32_t clockHz, uint64_t fromPs, uint64_t toPs);

// The layer on the four channels; onlyMode 0..3 sends every transfer in that
// mode (-1: the k-th in mode k).
std::shared_ptr<const sim::ScenarioLayer> makeSpiModeLayer(uint32_t clockHz, int clock, int cs, int mosi, int miso,
                                                           int onlyMode = -1);

} // namespace simla
