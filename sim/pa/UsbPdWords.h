#pragma once
// The demonstration instrument's USB Power Delivery CC line (protocol id
// 124) as the firmware's event words: one event per 5-bit line symbol
// (bits 0-4 the symbol, 5 end of packet, 6 start of packet, 7 symbol valid,
// 8-10 the error code, 12-27 line levels). The script is a revision-3.0
// contract (Source_Capabilities with fixed 5 V, 9 V, 15 V and a PPS APDO,
// Request, Accept, PS_RDY, each answered by GoodCRC), Discover Identity,
// SVIDs and Modes with the DisplayPort SVID, an Attention with HPD high, a
// vendor VDM (SVID 8087h, command 10h), a chunked
// Source_Capabilities_Extended, PPS_Status, Manufacturer_Info with markup
// in its text, an EPR_Mode exchange, SOP' traffic to a cable plug, a Hard
// Reset, a packet with a CRC error (code 3), one cut short (code 2) and a
// revision-2.0 Source_Capabilities with the single PDO 0001912Ch.
//
// The 4b5b symbols, the K-codes of the ordered sets and the CRC-32 are
// computed here. The same packets render as BMC levels on CC1.

#include "sim/core/SimGenerators.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace simpa {

class LaTrace;

constexpr int32_t kUsbPdProtocolId = 124;
constexpr uint64_t kUsbPdBitRate = 300000;   // bit/s on the line (the settings' data rate is twice it)

// One packet of the script.
struct UsbPdPacket {
    int sop = 0;                     // 0 SOP .. 6 Cable Reset (the ordered sets of the decoder)
    uint16_t header = 0;
    bool hasExtHeader = false;
    uint16_t extHeader = 0;
    std::vector<uint32_t> objects;   // data objects
    std::vector<uint8_t> extData;    // extended data bytes (padded to the objects' length)
    bool crcError = false;           // a wrong CRC, reported with error code 3
    bool cutShort = false;           // ends after the header with error code 2
    uint64_t gapPs = 0;              // idle time before the packet
    std::string sequence;            // the Sequence text the decoder should show on the packet's last row
};

// The packets of one cycle of the script (cycle 0 first; message ids run on).
std::vector<UsbPdPacket> UsbPdScriptCycle(uint64_t seed, uint64_t cycle);

// CRC-32 of the standard (zlib's: reflected 0xEDB88320, all ones in and out).
uint32_t UsbPdCrc32(const uint8_t *bytes, size_t n);
// The 5-bit symbols of a packet (ordered set, header, objects or data, CRC, EOP).
std::vector<uint8_t> UsbPdPacketSymbols(const UsbPdPacket &p);
// The CRC the packet carries.
uint32_t UsbPdPacketCrc(const UsbPdPacket &p);

// The events of a packet starting at `startPs`: (time, word) pairs; answers the end.
uint64_t UsbPdPacketEvents(const UsbPdPacket &p, uint64_t startPs, std::vector<std::pair<uint64_t, uint32_t>> &out);

// The packet as BMC levels from `startPs` (preamble, symbols, the line low
// after the end): the level changes in time order; answers the end.
uint64_t UsbPdBmcLevels(uint64_t startPs, const UsbPdPacket &p, std::vector<std::pair<uint64_t, bool>> &out);
// The same on `channel` of a trace.
uint64_t RenderUsbPdBmc(LaTrace &t, int channel, uint64_t startPs, const UsbPdPacket &p);

// The first cycle's packets played from 10 us on: the packets and their start times.
struct UsbPdTimedPacket {
    UsbPdPacket packet;
    uint64_t startPs = 0;
};
std::vector<UsbPdTimedPacket> UsbPdScriptUntil(uint64_t seed, uint64_t untilPs);

std::unique_ptr<sim::PaWordSource> makeUsbPdWordSource(const sim::PaStreamConfig &config);

} // namespace simpa
