#pragma once
// The demonstration board's MDIO management bus: a station manager polling
// two PHYs (addresses 1 and 2) with clause-22 and clause-45 frames. MDC runs
// at 2.5 MHz (a bit cell of 400 ns, low for its first half) only during a
// frame; MDIO is sampled on the rising edge, idles high (pulled up) and
// reads as 1 while nobody drives it (the first turnaround bit of a read).
//
// Per episode (offsets inside it) 20 frames, one every 200 us from 100 us on
// (MdioEpisodeFrames gives them): clause-22 reads of the basic control and
// status registers and the PHY identifiers (PHY 1: 0141h, 0CC2h; PHY 2:
// 0022h, 1622h) and writes of the control and advertisement registers;
// clause-45 address, read, write and read-increment frames to MMD 1, 3 and
// 7, and an address frame with a read of the vendor-specific register
// 1.8005h; a clause-22 read in which PHY 2 does not drive the turnaround
// (both bits read 1); a read with a preamble of only 3 bits, all the others
// with 32. Status and vendor data vary with the seed and the episode.
//
// The protocol-analyzer firmware (id 103, MdioWords.h) reports a frame
// whose preamble has at least the configured number of bits; with the
// turnaround error bypassed (parameter byte 109 bit 4) a frame goes on after
// its TA error event, otherwise the TA error event ends it.

#include "sim/core/ScenarioLayer.h"
#include "sim/core/SimGenerators.h"
#include "sim/pa/LaRender.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simpa {

constexpr uint64_t kMdioBitPs = 400000;   // 2.5 MHz
constexpr int kMdioFramesPerEpisode = 20;

struct MdioFrame {
    uint64_t startPs = 0;   // first preamble bit
    int preamble = 32;
    int st = 1, op = 2, phy = 0, reg = 0;
    uint16_t data = 0;
    int ta = 2;             // the two turnaround bits as read (2 = "10"; 3: not driven)
    bool taError() const { return ta != 2; }
    uint64_t stPs() const { return startPs + uint64_t(preamble) * kMdioBitPs; }
};

std::vector<MdioFrame> MdioEpisodeFrames(uint64_t seed, uint64_t episode);
// The firmware's events of a frame (time, word) for the given preamble setting and bypass flag.
void MdioFrameEvents(const MdioFrame &f, int preambleSetting, bool bypassTa,
                     std::vector<std::pair<uint64_t, uint32_t>> &out);
// Renders a frame onto t (MDC, MDIO channels).
void RenderMdioFrame(LaTrace &t, const MdioFrame &f, int mdc, int mdio);

std::unique_ptr<sim::PaWordSource> makeMdioWordSource(const sim::PaStreamConfig &config);
std::shared_ptr<const sim::ScenarioLayer> makeMdioLayer(uint64_t seed, int mdc, int mdio);

} // namespace simpa
