#pragma once
// The EDID of the demonstration DisplayPort sink: a base block (EDID 1.4,
// digital DisplayPort input, established, standard and detailed timings,
// range limits, name and serial descriptors) and a CTA-861 extension block
// (VICs 16 native, 4, 97 and 193, audio, speaker allocation, HDMI and HDMI
// Forum vendor blocks, colorimetry, HDR static metadata and a 4:2:0
// capability map, one detailed timing). Checksums are filled in.

#include <array>
#include <cstdint>

namespace simpa {

using DpAuxEdidBlock = std::array<uint8_t, 128>;

DpAuxEdidBlock DpAuxEdidBaseBlock();
DpAuxEdidBlock DpAuxEdidCtaBlock();
// Sets byte 127 so that the block's bytes sum to 0 modulo 256.
void DpAuxEdidSetChecksum(DpAuxEdidBlock &block);

} // namespace simpa
