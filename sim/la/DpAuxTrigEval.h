#pragma once
// The demonstration instrument's DisplayPort AUX trigger: reads the 456-byte
// buffer the DP AUX trigger sends (channel mask at 0, clause program at 20,
// half-bit, quarter-bit and no-reply counts at 109, 111 and 113, the simple
// triggers at 115, eight 42-byte event slots at 120) and evaluates it on the
// AUX line of the capture's frames, as the instrument's AUX monitor does.
//
// The monitor reads Manchester-II frames on the AUX channel (the lowest bit of
// the channel mask): a high phase of at least three half bits that ends
// outside a frame is SYNC-END, whose low phase of four half bits leads to the
// first data bit; inside a frame such a high phase is STOP and ends it. A bit
// is 1 when the line is low a quarter bit into it. A frame that starts while
// the source waits for an answer (a request ended, no-reply time not yet
// over) is the sink's reply; any other frame is a request of the source.
//
// What fires, whichever comes first after the pre-trigger part:
// - the simple triggers of byte 115: SOF(Source) (bit 6) and SOF(Sink)
//   (bit 4) at the first frame at or after the first data bit, EOF(Source)
//   (bit 5) and EOF(Sink) (bit 3) at the falling edge that ends STOP's high
//   phase, No Reply (bit 0) at the first frame once the no-reply time
//   (byte 113 x 256 samples) has passed since a request's STOP without a
//   new AUX edge;
// - the clause program over the eight event slots, fed at each frame's end.
//   Slot byte 1 bits 0-4 are the compared byte count n (at most 20), bit 5
//   a reply pattern; bytes 2..21 the values and 22..41 the masks of the
//   frame's first n bytes. A slot matches a frame of its direction whose
//   first n bytes equal the values under the masks; positions past the
//   frame's end match only with a mask of 0 (a native read request of 16
//   bytes is four bytes long, its pattern twenty with the data masked out).
// Buffers with a half-bit count below 2 never fire.

#include "la/capture/LaFrameLayout.h"

#include <cstdint>
#include <vector>

namespace simla {

constexpr size_t kDpAuxTrigBytes = 456;

bool isDpAuxTrigWorkMode(int32_t workMode);

enum class DpAuxTrigCause { None = 0, Simple = 1, Program = 2 };

struct DpAuxTrigHit {
    uint64_t offset = 0;   // byte offset of the trigger frame
    uint64_t tick = 0;     // its sample tick (from the first frame)
    DpAuxTrigCause cause = DpAuxTrigCause::None;
    int detail = 0;        // Simple: the bit of byte 115; Program: the program's events matching there
};

// Walks the transition frames of buf (bytes, whole frames) and returns true with
// the first trigger at or after fromOffset. The tick of the frame at fromOffset
// goes to fromTick when given.
bool findDpAuxTrigger(const uint8_t *buf, uint64_t bytes, const LaFrameLayout &layout, uint64_t fromOffset,
                      const std::vector<uint8_t> &trigger, uint64_t sampleRate, DpAuxTrigHit *hit,
                      uint64_t *fromTick = nullptr);

} // namespace simla
