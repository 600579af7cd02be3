#pragma once
// The demonstration instrument's clause-trigger program: the 89-byte program
// block every protocol trigger family sends at offset 20 of its firmware buffer
// (condition states 0..7 with two branches each, counter states 8 and 9, two
// timers), run over the event matches a family's bus evaluator reports.
//
// Reading of the block as this instrument runs it:
// - The program starts in the start state; without one it never fires.
// - At each event point the current condition state tries branch A, then
//   branch B. A branch holds when its event mask is met (all of its events with
//   the AND bit, any one without) and its timer conditions hold; a branch with
//   neither events nor timer conditions is unused. A branch taken performs its
//   actions (reset counters, start timers from this point, fire) and moves to
//   its next state (none: the state stays).
// - When neither branch holds and an event of the program happened, the else
//   state (if any) becomes current.
// - Entering counter state 8 + k counts one pass; after counter value + 1 passes
//   the counter restarts and the state's next state follows (its fire flag
//   fires), before that its else state; a counter state that is its own
//   else target returns to the state that entered it (it counts that
//   state's condition).
// - Timer conditions: 2 "reached" (elapsed >= the timer's ticks), 3 "below"
//   (elapsed < ticks); a timer not started has elapsed 0. Timers count ticks of
//   the timing clock.

#include <cstdint>

namespace simla {

constexpr int kClauseProgramBytes = 89;

class ClauseProgram {
public:
    // block: 89 bytes; timingClockHz: the clock the timers count.
    ClauseProgram(const uint8_t *block, uint64_t timingClockHz);

    // Whether any state can fire.
    bool canFire() const;
    // The events the program names (bit n = event n).
    uint8_t eventsUsed() const { return m_used; }
    // Feeds the events matching at time ps (bit n = event n); answers true when
    // the program fires there. After firing the program starts again.
    bool onEvents(uint8_t matches, uint64_t ps);
    void restart();

private:
    struct Branch {
        uint8_t mask = 0, timerCond = 0;
        bool andLogic = false, fire = false, resetC1 = false, resetC2 = false, startT1 = false, startT2 = false;
        int next = -1;
    };
    bool branchHolds(const Branch &b, uint8_t matches, uint64_t ps) const;
    // Enters state s from state `from` (counter states count at once); answers
    // true when it fires.
    bool enter(int s, int from);

    Branch m_a[8], m_b[8];
    int m_else[10];
    int m_cntNext[2], m_cntElse[2];
    bool m_cntFire[2], m_cntResetC1[2], m_cntResetC2[2];
    uint32_t m_cntLimit[2];
    uint64_t m_timerPs[2];
    int m_start = -1;
    uint8_t m_used = 0;

    int m_cur = -1;
    uint32_t m_count[2] = {};
    bool m_timerRunning[2] = {};
    uint64_t m_timerFrom[2] = {};
};

} // namespace simla
