#pragma once
// The demonstration instrument's LIN firmware words (protocol id 110): the
// frames of sim/pa/LinTraffic.h as the firmware reports them, with time
// words at the programmed sample rate. The firmware reads the 516-byte
// parameter block: the channel mask at 0, byte 110 (bit 5 LIN 2.x, bit 6
// the enhanced checksum model) and the samples per bit at 111-113.
//
// Event words: bits 0-7 the character, bit 8 frame end, bit 9 break, bit 10
// character received, bits 11-13 the error code (1 sync, 2 parity, 3
// checksum, 4 stop bit), bits 14-27 the line levels. Per frame:
//   - the break when the line rises after it (a wake-up pulse is reported
//     as a break too: no characters follow it);
//   - each character in the middle of its stop bit: the sync field (code 1
//     when it is not 55h; the firmware then waits for the next break), the
//     protected identifier (code 2 when its parity bits are wrong), the data;
//   - the checksum, checked with the classic model, or with the enhanced
//     one when the block asks for LIN 2.x and the enhanced model (except
//     for the identifiers 3Ch and 3Dh). A wrong checksum is reported as an
//     event with code 3 and no character, and ends the frame. A good one
//     carries the frame end itself in LIN 1.3; in LIN 2.x the frame end
//     follows one character time later as an event of its own whose
//     character is the checksum the firmware computed (the same value).

#include "sim/core/SimGenerators.h"
#include "sim/pa/LinTraffic.h"

#include <memory>

namespace simpa {

struct LinFirmwareSetup {
    LinCluster cluster;
    int channel = 0;
};
// What the firmware reads from a parameter block at the sample rate
// (defaults for a missing or short block).
LinFirmwareSetup LinSetupOfBlock(const std::vector<uint8_t> &block, uint64_t sampleRate);

// The event words of one frame as (time, word) pairs in time order.
void LinFrameEvents(const LinFrame &f, const LinFirmwareSetup &setup, std::vector<std::pair<uint64_t, uint32_t>> &out);

std::unique_ptr<sim::PaWordSource> makeLinWordSource(const sim::PaStreamConfig &config);

} // namespace simpa
