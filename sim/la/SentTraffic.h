#pragma once
// The demonstration board's SENT sensor for the SENT trigger (work mode
// 0x11003E8) on the channel the trigger names (its first mask; channel 0
// without one): fast-channel messages at 3 us clock ticks, each a sync pulse
// of 56 ticks, the status and communication nibble, six data nibbles, the
// CRC nibble (recommended CRC) and a pause pulse that makes the message 300
// ticks long. Every pulse is low for 5 ticks from its falling edge; idle is
// high. Per episode eleven messages from 10 us on; the last one's pause
// pulse lasts until the first message of the next episode.
//
// Messages are numbered over the whole run (episode * 11 + place). Data
// nibbles 1-3 carry signal 1, (73 n + 256) mod 4096, nibbles 4-6 signal 2,
// 5 n mod 4096 (most significant nibble first). Bits 2 and 3 of the status
// nibble carry serial messages in a cycle of 34 messages: a Short serial
// message over 16 (identifier k mod 16, data (37 k + 5Ah) mod 256, k = n /
// 34) followed by an Enhanced serial message with 8-bit identifier and 12-bit
// data over 18 (identifier 40h + k mod 32, data (291 k + 123h) mod 4096);
// the Short message's CRC is the 4-bit CRC of its three nibbles, the
// Enhanced message's the 6-bit CRC of its 24 message bits. In episodes 1,
// 4, 7, ... the sixth message has a wrong CRC nibble.
//
// CRCs as SAE J2716 describes them: the 4-bit CRC x^4+x^3+x^2+1 with seed
// 0101b over the nibbles (the recommended form appends a zero nibble), the
// 6-bit CRC x^6+x^4+x^3+1 with seed 010101b over the bits in message order
// (bit 2 then bit 3 of messages 7..18), with six zero bits appended.

#include "sim/core/ScenarioLayer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simla {

constexpr uint64_t kSentTickPs = 3000000;
constexpr int kSentDataNibbles = 6;
constexpr int kSentMessageTicks = 300;
constexpr int kSentMessagesPerEpisode = 11;
constexpr uint64_t kSentFirstMessagePs = 10000000;   // 10 us into the episode
constexpr int kSentSerialCycle = 34;

struct SentMessage {
    uint64_t number = 0;     // over the whole run
    uint64_t startPs = 0;    // falling edge of the sync pulse
    uint64_t endPs = 0;      // falling edge after the CRC nibble (the pause pulse starts)
    uint64_t nextPs = 0;     // the next message's sync edge
    uint8_t status = 0;
    uint8_t data[kSentDataNibbles] = {};
    uint8_t crc = 0;         // as sent
    bool badCrc = false;
};

// A serial message and the fast-channel messages it spans.
struct SentSerialMessage {
    bool enhanced = false;
    uint64_t first = 0;      // number of its first fast-channel message
    int id = 0;
    int data = 0;
    int crc = 0;
};

uint8_t sentCrc4(const uint8_t *nibbles, int n, bool recommended);
uint8_t sentCrc6(const uint8_t *bits, int n);
// The fast-channel messages whose sync edge lies in [fromPs, toPs).
std::vector<SentMessage> sentMessages(uint64_t fromPs, uint64_t toPs);
// The serial message that message `number` belongs to.
SentSerialMessage sentSerialOf(uint64_t number);

std::shared_ptr<const sim::ScenarioLayer> makeSentLayer(int channel);

} // namespace simla
