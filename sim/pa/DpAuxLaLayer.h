#pragma once
// The demonstration sink's DisplayPort AUX traffic as logic levels: the same
// script the DP AUX word source plays (DpAuxWords.h), driven onto two probe
// channels for logic-analyzer captures in the DP AUX trigger's work mode
// (126), so that a capture shows real AUX frames and the instrument's trigger
// evaluates them.
//
// AUX (one channel, the single-ended view of the pair): Manchester-II at
// 1 Mbit/s, idle low. A 0 is high in the first half of its bit and low in the
// second, a 1 low then high. Each transaction begins 20 us before its start
// word: 16 zeros (precharge and SYNC), then SYNC-END (2 us high, 2 us low);
// the data bytes follow most significant bit first, then STOP (2 us high,
// 2 us low, the end word), and the line is idle again. AUX_PHY_WAKE is a burst
// of eight zeros without SYNC-END (no frame). HPD (a second channel) is high
// while the sink is plugged; its low pulses are the script's HPD edges.
//
// Channels: AUX on the trigger buffer's channel (the lowest bit of its first
// word; 0x8000, the DP AUX port, is channel 15), HPD on the channel below it
// (channel 1 when AUX is on channel 0).

#include "sim/core/ScenarioLayer.h"
#include "sim/pa/DpAuxWords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simpa {

constexpr size_t kDpAuxTrigBufferBytes = 456;

// The AUX level changes of one script item (time, level), in time order;
// empty for HPD edges.
std::vector<std::pair<uint64_t, bool>> DpAuxItemLevels(const DpAuxItem &item);

// The AUX and HPD channels a DP AUX trigger buffer names; false for a buffer
// of another length or without a channel.
bool DpAuxTriggerChannels(const std::vector<uint8_t> &trigger, int *aux, int *hpd);

// The layer of the script for a seed on the given channels (null when a
// channel is out of 0..15 or both are one).
std::shared_ptr<const sim::ScenarioLayer> MakeDpAuxLayer(uint64_t seed, int aux, int hpd);

} // namespace simpa
