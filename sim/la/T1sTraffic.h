#pragma once
// The demonstration board's 10BASE-T1S line for the 10BASE-T1S trigger
// (work mode 0x1100514) on the channel the trigger names (its first mask; 15
// on the 10BASE-T1S port): the ARP and IPv4/UDP frames of the scenario's
// Ethernet part (sim/core/EthernetScenario.h) with their FCS, and the PLCA
// coordinator's BEACONs while the line is idle, as 4B/5B code-groups in
// differential Manchester (DME) at 12.5 MBd.
//
// Line coding as this board drives it:
// - A code-group is five code bits, sent in the order written (leftmost
//   first); data nibbles use the 4B/5B table (0 = 11110 ... F = 11101), low
//   nibble of each byte first. Control code-groups: SYNC 11000 (J), SSD 10001
//   (K), ESD 01101 (T), ESDOK 00111 (R), ESDERR 00100 (H), ESDBRS 11001 (S),
//   ESDJAB 00110 (Q), BEACON 01000 (N); other patterns are not in the table.
// - DME: every 80 ns code bit starts with a change of level; a 1 changes it
//   once more in its middle (40 ns). Between bursts the line rests low
//   (silence); a burst that ends high returns low at the end of its last bit.
// - A frame burst: COMMIT (two SYNC) and the preamble (two SYNC), SSD, the
//   frame's bytes from the destination address through the FCS, ESD and
//   ESDOK. The first data code-group starts at the frame's start in the
//   scenario. A BEACON burst is two BEACON code-groups, at the start of each
//   27.6 us PLCA cycle that stays clear of the frames.
// - One line error: in every fourth episode (episode % 4 == 0) the fourth
//   frame carries a code-group that is not in the table (00000) in place of
//   the high nibble of its byte 20.

#include "sim/core/ScenarioLayer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace simla {

constexpr uint64_t kT1sBitPs = 80000;          // 12.5 MBd
constexpr uint64_t kT1sGroupPs = 5 * kT1sBitPs;
constexpr uint64_t kT1sPlcaCyclePs = 27600000;

namespace T1sCode {
constexpr uint8_t Sync = 0x18, Ssd = 0x11, Esd = 0x0D, EsdOk = 0x07, EsdErr = 0x04, EsdBrs = 0x19,
                  EsdJab = 0x06, Beacon = 0x08, Invalid = 0x00;
// The code-group of a data nibble.
uint8_t data(uint8_t nibble);
// The nibble of a data code-group; -1 for a control or unknown code-group.
int nibble(uint8_t group);
} // namespace T1sCode

struct T1sBurst {
    bool beacon = false;
    uint64_t startPs = 0;             // the first code bit
    std::vector<uint8_t> groups;      // code-groups in order
    // Frame bursts:
    std::vector<uint8_t> frame;       // destination address .. FCS as sent
    int syncCount = 0;                // SYNC code-groups before SSD
    int firstDataGroup = 0;           // the group of the low nibble of byte 0
    int errorGroup = -1;              // the code-group not in the table, -1 none
    std::string kind;                 // "ARP request", "DNS query", ... ("BEACON")

    uint64_t groupEndPs(int g) const { return startPs + uint64_t(g + 1) * kT1sGroupPs; }
    uint64_t endPs() const { return startPs + groups.size() * kT1sGroupPs; }
};

// The bursts that start in [fromPs, toPs), in time order.
std::vector<T1sBurst> t1sLineBursts(uint64_t seed, uint64_t fromPs, uint64_t toPs);

// The level changes of a burst on the line (DME), from low: (time, level).
std::vector<std::pair<uint64_t, bool>> t1sDme(const T1sBurst &burst);

// The layer on one channel.
std::shared_ptr<const sim::ScenarioLayer> makeT1sLayer(uint64_t seed, int channel);

} // namespace simla
