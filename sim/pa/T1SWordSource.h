#pragma once
// The demonstration instrument's 10BASE-T1S firmware words: the frames of the
// scenario's Ethernet part (sim/core/EthernetScenario.h), or of a PCAP file
// named in the settings, on a PLCA link at 10 Mbit/s. Registered under
// protocol id 0x1100514; tests may make one directly.
//
// Per frame: SYNC/COMMIT 1.6 us and SSD 0.8 us before the first byte, one
// byte every 800 ns from the destination address through the FCS (the first
// with the frame start), then ESD/HB and ESDOK with the frame end 0.8 and 1.6
// us after the last byte; now and then ESDBRS alone instead, and on request
// ESD/HB with ESDERR or ESDJAB. The coordinator's BEACON opens a PLCA cycle
// of eight transmit opportunities every 27.6 us while the link is idle.
//
// Receive errors only on request (settings "t1sReceiveErrorEvery"): the
// preamble and not-in-table codes come with the first byte, the format and
// FCS codes with the frame end; a frame with an FCS error carries wrong FCS
// bytes. The frames sent can be written to a reference PCAP with their FCS
// ("t1sReferencePcap").

#include "sim/core/SimGenerators.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace simpa {

constexpr uint64_t kT1SPlcaCyclePs = 27600000;   // BEACON (2 us) and 8 transmit opportunities of 3.2 us

enum class T1SReceiveError { None, Fcs, PreambleAndFcs, NotInTable, Format, Preamble };
enum class T1SDelimiter { Ok, Brs, Err, Jab };

struct T1SFrame {
    uint64_t startPs = 0;
    std::vector<uint8_t> bytes;   // with the FCS as sent
    T1SReceiveError error = T1SReceiveError::None;
    T1SDelimiter delimiter = T1SDelimiter::Ok;
    std::string kind;
};

struct T1STimedWord {
    uint64_t timePs;
    uint32_t word;
};

// The event words of one frame, in time order.
std::vector<T1STimedWord> T1SFrameWords(const T1SFrame &f);

// The frames of a PCAP file (link type 1; nanosecond files too), without an
// FCS where they carry one, padded to 60 bytes. Empty (with a message) for a
// file that cannot be read; a damaged record ends the list.
struct T1SPcapRecord {
    uint64_t timeUs = 0;
    std::vector<uint8_t> bytes;
};
bool readT1SPcap(const std::string &path, std::vector<T1SPcapRecord> &out, std::string *error = nullptr);
// The same from bytes in memory.
bool parseT1SPcap(const uint8_t *data, size_t size, std::vector<T1SPcapRecord> &out, std::string *error = nullptr);

std::unique_ptr<sim::PaWordSource> makeT1SWordSource(const sim::PaStreamConfig &config);

} // namespace simpa
