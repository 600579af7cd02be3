#pragma once
// The I3C SDR bus of the demonstration instrument's logic-analyzer side (work
// mode 125): per episode, from 0.3 ms on, a bus start and private traffic of
// the board's three I3C targets, frame after frame with the bus free between
// them:
//   RSTDAA (CCC 06h);
//   ENTDAA (07h): three rounds, each a repeated START, 7Eh/R ACKed, the
//     target's 48-bit PID, BCR and DCR, the dynamic address with its odd
//     parity bit and the target's ACK; a last round NACKed; STOP;
//   ENEC (00h) with one data byte;
//   a private write of two bytes to the first dynamic address (7Eh/W, Sr,
//     address/W), a private read of C3h 3Ch from the second (end-of-data T
//     bits 1, 0) and a private write of three bytes to the third.
// The broadcast header and every address byte run open drain (twice the bit
// period), the rest push-pull; data bytes written carry odd-parity T bits.
// The simulated-device settings ("scenario": {"i3cLaErrors": mask}) add one
// frame per bit k of the mask carrying SDR error TEk:
//   TE0 an address of 7Fh/W after START (7Eh with one bit wrong), NACKed;
//   TE1 DISEC (01h) with a wrong T bit;
//   TE2 a private write of 5Ah to the first dynamic address with a wrong T bit;
//   TE3 an ENTDAA round whose dynamic address (33h) has a wrong parity bit;
//   TE4 ENTDAA followed by 7Fh/W instead of 7Eh/R after the repeated START;
//   TE5 the direct GETSTATUS (90h) ended by STOP without a repeated START.
// HDR-DDR words are not driven onto the logic-analyzer channels (the frame
// source says so in its journal).

#include "sim/core/SimGenerators.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace simla {

constexpr uint8_t kI3cDynamicAddress[3] = {0x30, 0x31, 0x32};
constexpr uint8_t kI3cTe3Address = 0x33;

// One frame (START to STOP) of the script with the times a trigger meets.
struct I3cLaFrame {
    std::string what;      // "RSTDAA", "ENTDAA", "write", "read", "TE2", ...
    int error = -1;        // the SDR error it carries (0..5), -1 none
    uint8_t address = 0;   // the private target (0 for CCC frames)
    uint8_t ccc = 0;
    std::vector<uint8_t> data;   // private data bytes
    uint64_t startPs = 0;
    uint64_t stopPs = 0;   // the SDA rise of the STOP
    // Per segment (START or repeated START onward): the SCL rises of its bits
    // in order; bit 9u + 8 ends the unit u (address or byte with its 9th bit).
    std::vector<std::vector<uint64_t>> rises;
    uint64_t unitEndPs(size_t segment, size_t unit) const;
};

// The push-pull bit period at a sample rate: 16 samples, 80 ns .. 2 us.
uint64_t i3cLaBitPs(uint64_t sampleRate);

// The frames of an episode and their level events (SCL bit 0, SDA bit 1 of
// the events' masks), in time order.
std::vector<I3cLaFrame> i3cLaFrames(uint64_t seed, uint64_t episode, uint64_t bitPs, uint32_t errorMask,
                                    std::vector<sim::LayerEvent> *events = nullptr);

// The layer of the script on SCL `scl` and SDA `sda`.
std::shared_ptr<const sim::ScenarioLayer> makeI3cLaLayer(uint64_t seed, uint64_t bitPs, uint32_t errorMask, int scl,
                                                         int sda);

// The odd-parity T bit of a byte written.
inline bool i3cOddParityBit(uint8_t v)
{
    int ones = 0;
    for (int k = 0; k < 8; ++k)
        ones += (v >> k) & 1;
    return (ones & 1) == 0;
}

} // namespace simla
