#pragma once
// The demonstration MCTP bus's NC-SI, Ethernet, CXL (FM API and Type 3 CCI),
// vendor-defined (PCI and IANA) and PCIe-MI messages, which MctpWordSource
// adds to each cycle's script.
//
// Every cycle carries: an Ethernet frame with an 802.1ad and an 802.1Q tag;
// an NC-SI OEM Command response with payload padding and checksum (its
// return data holds '<', '&' and a quote); an AEN; a vendor-defined PCI and
// IANA message each way; a PCIe-MI request and response; and bodies cut at
// the decoders' edge lengths. Besides, cycle k carries a slice of the
// commands of NC-SI, CXL FM API and CXL Type 3 CCI, each as a request, a
// successful response and an error response, so that every command shows
// up within the first kMctpCommandCycles cycles.
//
// NC-SI checksums are those of DSP0222: the 32-bit two's complement of the
// sum of the header and payload as 16-bit big-endian words.

#include <cstdint>
#include <vector>

namespace simpa {

struct MctpTrafficMessage {
    bool request = true;   // requests go from the BMC to the first endpoint, responses back
    int type = 0;
    std::vector<uint8_t> body;   // after the message-type byte
};

std::vector<MctpTrafficMessage> MctpNetworkTraffic(uint64_t index);

// The cycles after which every command of the sweep has been sent.
extern const int kMctpCommandCycles;

// An NC-SI control packet: the 16-byte header (MC ID 0, revision 1), the
// payload, zero padding to four bytes and the checksum.
std::vector<uint8_t> MctpNcsiPacket(uint8_t type, uint8_t instance, uint8_t channel,
                                    const std::vector<uint8_t> &payload);
uint32_t MctpNcsiChecksum(const std::vector<uint8_t> &bytes);

} // namespace simpa
