#pragma once
// The demonstration instrument's trigger: evaluates the basic trigger forms
// (single level with edges, pulse width, timeout) on the frames of a capture and
// finds the frame where the condition first holds after the pre-trigger part.
// Other forms (free running, manual, protocol triggers) are not evaluated.

#include "la/capture/LaFrameLayout.h"

#include <cstdint>
#include <vector>

namespace simla {

// The clock the instrument's trigger timers count with at a sample rate.
uint64_t timingClockOf(uint64_t rate);

enum class BasicTrigKind { None, SingleLevel, Width, Timeout };

// The kind of a 256-byte basic form; None for any other buffer.
BasicTrigKind basicTrigKindOf(const std::vector<uint8_t> &form);

// Walks the transition frames of buf (bytes, whole frames) and returns true with
// the byte offset of the first transition frame at or after fromOffset where the
// form's condition holds, after passCount earlier matches at or after fromOffset
// have been passed over. sampleRate converts the form's time limits. The sample
// ticks (from the first frame) of the frame at fromOffset and of the trigger frame
// go to fromTick and trigTick when given.
bool findBasicTrigger(const uint8_t *buf, uint64_t bytes, const LaFrameLayout &layout, uint64_t fromOffset,
                      const std::vector<uint8_t> &form, int passCount, uint64_t sampleRate, uint64_t *trigOffset,
                      uint64_t *fromTick = nullptr, uint64_t *trigTick = nullptr);

} // namespace simla
