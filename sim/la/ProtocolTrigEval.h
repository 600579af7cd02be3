#pragma once
// The demonstration instrument's protocol-trigger bus monitors, one per work
// mode (the table in ProtocolTrigEval.cpp names each family's finder, written
// in its own file: UartTrigEval.cpp, SpiTrigEval.cpp, ...), run by the frame
// source on each capture whose trigger buffer has the family's length. Each monitor reads the buffer as
// the instrument does (channel masks, the clause program at 20, the family's
// parameter bytes and event slots), decodes its protocol from the capture's
// frames and answers the first frame after the pre-trigger part where a
// simple condition holds or the clause program (ClauseProgramEval.h) fires.
//
// A monitor is armed when the pre-trigger part is full: it matches only
// transactions that begin at or after that frame.

#include "la/capture/LaFrameLayout.h"

#include <cstdint>
#include <vector>

namespace simla {

enum class ProtoTrigCause { None = 0, Simple = 1, Program = 4 };

struct ProtoTrigHit {
    uint64_t offset = 0;   // byte offset of the trigger frame
    uint64_t tick = 0;     // its sample tick (from the first frame)
    ProtoTrigCause cause = ProtoTrigCause::None;
    int detail = 0;        // Simple: the family's condition bit; Program: the events that matched
};

// One transition frame of a capture.
struct FrameEdge {
    uint64_t offset = 0;
    uint64_t tick = 0;
    uint16_t state = 0;
};

// The transition frames of buf in order (ticks counted from the first frame,
// time extensions included); the tick of the first transition frame at or
// after fromOffset goes to fromTick (the last tick when there is none).
std::vector<FrameEdge> transitionFrames(const uint8_t *buf, uint64_t bytes, const LaFrameLayout &layout,
                                        uint64_t fromOffset, uint64_t *fromTick);

// The levels of one channel over a capture: where it changes.
class ChannelLevels {
public:
    ChannelLevels(const std::vector<FrameEdge> &frames, int channel);
    bool levelAt(uint64_t tick) const;          // after every change at or before tick
    // Index into the frames of the last change at or before tick (-1: none).
    long changeAtOrBefore(uint64_t tick) const;
    // The first change after tick (~0: none).
    uint64_t nextChangeAfter(uint64_t tick) const;
    const std::vector<uint64_t> &changeTicks() const { return m_ticks; }
    const std::vector<size_t> &changeFrames() const { return m_frames; }

private:
    bool m_first = false;
    std::vector<uint64_t> m_ticks;
    std::vector<bool> m_levels;
    std::vector<size_t> m_frames;
};

// The lowest channel of a 16-bit mask, -1 for none.
int maskChannel(const uint8_t *maskLe);

typedef bool (*ProtoTrigFinder)(const std::vector<FrameEdge> &frames, uint64_t fromTick,
                                const std::vector<uint8_t> &trigger, uint64_t sampleRate, ProtoTrigHit *hit);

struct ProtoTrigMonitor {
    int32_t workMode = 0;
    size_t bufferLength = 0;
    ProtoTrigFinder find = nullptr;
};

// The monitor of a work mode; null when the instrument has none.
const ProtoTrigMonitor *protoTrigMonitor(int32_t workMode);

// The families' finders.
bool findUartTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                     uint64_t sampleRate, ProtoTrigHit *hit);
bool findModbusTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                       uint64_t sampleRate, ProtoTrigHit *hit);
bool findCanTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                    uint64_t sampleRate, ProtoTrigHit *hit);
bool findSpiTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                    uint64_t sampleRate, ProtoTrigHit *hit);
bool findUsbPdTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                      uint64_t sampleRate, ProtoTrigHit *hit);
bool findSentTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                     uint64_t sampleRate, ProtoTrigHit *hit);
bool findProfibusTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                         uint64_t sampleRate, ProtoTrigHit *hit);
bool findLinTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                    uint64_t sampleRate, ProtoTrigHit *hit);
bool findUsb11Trigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                      uint64_t sampleRate, ProtoTrigHit *hit);
bool findI2STrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                    uint64_t sampleRate, ProtoTrigHit *hit);
bool findMdioTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                     uint64_t sampleRate, ProtoTrigHit *hit);
bool findT1sTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                    uint64_t sampleRate, ProtoTrigHit *hit);
bool findDaliTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                     uint64_t sampleRate, ProtoTrigHit *hit);
bool findBisscTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &trigger,
                      uint64_t sampleRate, ProtoTrigHit *hit);

// Runs the work mode's monitor over a capture: true with the hit when it
// fires at or after fromOffset. fromTick receives the tick of the frame there.
bool findProtocolTrigger(int32_t workMode, const uint8_t *buf, uint64_t bytes, const LaFrameLayout &layout,
                         uint64_t fromOffset, const std::vector<uint8_t> &trigger, uint64_t sampleRate,
                         ProtoTrigHit *hit, uint64_t *fromTick);

} // namespace simla
