#pragma once
// The demonstration board's LIN cluster: one master polling its slaves on a
// single line, idle high, drawn from the scenario's seed. The same frames
// feed the protocol-analyzer word source (protocol id 110), the LIN line of
// a logic-analyzer capture in work mode 110 (the channel the trigger names)
// and the tests.
//
// The cluster follows the settings it is captured with: a LIN 1.3 cluster
// sends classic checksums only; a LIN 2.x cluster with the enhanced model
// sends enhanced checksums (protected identifier included) except for the
// diagnostic frames 3Ch and 3Dh, which keep the classic one. The bit rate
// is the capture's (300 .. 20,000 bit/s, 9600 and 19200 in the tests).
//
// Per episode (10 ms) frames from 0.2 ms on, each a break of 13 dominant
// bits, a one-bit break delimiter, the sync field 55h, the protected
// identifier, one bit of response space, the data bytes and the checksum,
// characters 8N1 LSB first; 10 bits of idle between frames, as many frames
// as end 20 bit times before the episode's end (a frame that would not is
// sent with fewer data bytes, down to one, or not at all). The first frame of an episode
// carries the episode's fault (episode mod 8): 2 an identifier with wrong
// parity bits, 4 a wrong checksum, 5 a sync field of 54h; in episodes with
// 6 the episode begins with a wake-up pulse (0.4 ms dominant, 4 ms of idle
// after it) instead.

#include "sim/core/ScenarioLayer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simpa {

struct LinCluster {
    uint32_t baud = 9600;
    bool lin2x = true;      // false: LIN 1.3
    bool enhanced = true;   // the enhanced checksum model (LIN 2.x only)
};

enum class LinFault { None, Parity, Checksum, Sync, WakeUp };

struct LinFrame {
    uint64_t breakPs = 0;      // falling edge of the break (or of the wake-up pulse)
    uint64_t breakEndPs = 0;   // its rising edge
    uint64_t endPs = 0;        // end of the checksum's stop bit (of the pulse's idle time)
    LinFault fault = LinFault::None;
    uint8_t sync = 0x55;
    uint8_t pid = 0;           // as sent
    std::vector<uint8_t> data;
    uint8_t checksum = 0;      // as sent
    bool enhancedChecksum = false;   // the model the correct checksum follows
    // Start bits of the characters: sync, identifier, data..., checksum.
    std::vector<uint64_t> charPs;
};

constexpr uint32_t kLinBitsPerChar = 10;
constexpr uint32_t kLinBreakBits = 13;

// Time of bit cell k of a character (or break) starting at startPs.
inline uint64_t LinCellPs(uint32_t baud, uint64_t startPs, uint64_t k)
{
    return startPs + (k * 1000000000000ull + baud / 2) / baud;
}

// The protected identifier of a 6-bit identifier (P0 = ID0^ID1^ID2^ID4 in
// bit 6, P1 = not(ID1^ID3^ID4^ID5) in bit 7).
uint8_t LinProtectedId(uint8_t id);
// The checksum over the data (classic), with the protected identifier
// included when pid >= 0 (enhanced): the inverted sum with carries added.
uint8_t LinChecksum(const uint8_t *data, size_t n, int pid);
// Whether the cluster's frame with this identifier uses the enhanced checksum.
bool LinUsesEnhanced(const LinCluster &c, uint8_t id);

// The frames (and wake-up pulses) whose break starts in [fromPs, toPs).
std::vector<LinFrame> LinFrames(uint64_t seed, const LinCluster &cluster, uint64_t fromPs, uint64_t toPs);

// The LIN line of a logic-analyzer capture: the cluster's frames on `channel`.
std::shared_ptr<const sim::ScenarioLayer> MakeLinLayer(uint64_t seed, const LinCluster &cluster, int channel);

// The cluster a logic-analyzer trigger buffer of 269 bytes describes at the
// sample rate: its bit time (bytes 111-113) gives the nearest LIN bit rate,
// byte 110 the version (bit 5) and checksum model (bit 6); its channel
// comes from the mask at 0 (0 without one). False for another buffer.
bool LinClusterOfTrigger(const std::vector<uint8_t> &trigger, uint64_t sampleRate, LinCluster *cluster, int *channel);
// The nearest bit rate of the LIN rates 300 .. 20,000 to `rate`.
uint32_t LinNearestBaud(double rate);

} // namespace simpa
