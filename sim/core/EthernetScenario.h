#pragma once
// The Ethernet part of the demonstration traffic: the frames the board's
// 10BASE-T1S link carries (10 Mbit/s, one byte every 800 ns), cut into the
// scenario's episodes of 10 ms and made from (seed, episode) alone.
//
// Each episode carries one group of frames, the groups in turn (episode % 4):
//   0  ARP request and reply, ICMP echo request and reply, DNS query and response
//   1  DHCP discover, offer, request and ack, an LLC frame with an STP BPDU
//   2  SOME/IP request and response over UDP, a SOME/IP-SD offer, VLAN-tagged
//      UDP, an ARP request and its reply on another VLAN
//   3  AVTP CVF H.264 video packets, NTSCF frames with RCP read request and response
// and every episode one AVTP AAF audio packet (10 ms of an 8 kHz stereo tone). A frame starts at 500 us into
// its episode and then every 1.1 ms; frames are padded to 60 bytes and their
// bytes end before the frame check sequence (ethernetFcs adds it).
//
// Addresses: the nodes 02:00:ac:5e:00:01 .. 04 (192.168.2.1 .. 4), the
// server 00:1b:21:0a:4c:5d (192.168.2.254).

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

constexpr uint64_t kEthernetBytePs = 800000;   // 10 Mbit/s
constexpr uint64_t kEthernetFirstFramePs = 500ull * 1000000ull;
constexpr uint64_t kEthernetFrameSpacingPs = 1100ull * 1000000ull;
constexpr size_t kEthernetMinFrame = 60;       // without the frame check sequence

struct EthernetFrame {
    uint64_t startPs = 0;          // the first byte of the destination address
    std::vector<uint8_t> bytes;    // destination .. payload (padding included), no FCS
    std::string kind;              // "ARP request", "DHCP offer", ... (for tests)
    uint64_t number = 0;           // episode * 16 + place in the episode: the frame's number on the link
};

// The frames whose start lies in [fromPs, toPs), in time order.
std::vector<EthernetFrame> ethernetFramesIn(uint64_t seed, uint64_t fromPs, uint64_t toPs);

// CRC-32 of IEEE 802.3 (reflected, polynomial 0x04C11DB7, as zlib's crc32).
uint32_t ethernetCrc32(const uint8_t *bytes, size_t n);
// The four FCS bytes of a frame as they go on the wire: the CRC least
// significant byte first.
void appendEthernetFcs(std::vector<uint8_t> &frame);

} // namespace sim
