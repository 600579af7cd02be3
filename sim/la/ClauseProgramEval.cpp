/*
 * Runs a small state machine over event matches and decides when a trigger fires. The constructor
 * decodes the byte table and arms the machine; onEvents then takes each set of matches with its
 * time, which should not run backwards. States 0 to 7 wait for events through two branches and an
 * else target, while 8 and 9 are counters that enter passes through at once. Counters and timers
 * persist between calls until a firing calls restart.
 */
#include "sim/la/ClauseProgramEval.h"

#include <initializer_list>

namespace simla {

namespace {
// Targets are stored plus one, so a zero nibble becomes -1, meaning none: byte 0x21 yields 0 for
// its low half and 1 for its high half.
int nibble(const uint8_t *b, int first, int k)   // k-th nibble from byte `first`, low nibble first
{
    const uint8_t v = b[first + k / 2];
    return int((k % 2) ? (v >> 4) : (v & 0x0F)) - 1;
}
bool bitOf(uint8_t v, int i) { return (v >> i) & 1; }
} // namespace

// Reads b up to index 86, so the caller must supply at least 87 bytes.
ClauseProgram::ClauseProgram(const uint8_t *b, uint64_t timingClockHz)
{
    m_start = int(b[20] & 0x0F) - 1;
    // next + 1 of states 0..9: state 0 in the high nibble of byte 20, states 1..9 from byte 21.
    int next[10];
    next[0] = int(b[20] >> 4) - 1;
    for (int i = 1; i < 10; ++i)
        next[i] = nibble(b, 21, i - 1);
    for (int i = 0; i < 10; ++i)
        m_else[i] = nibble(b, 26, i);
    for (int i = 0; i < 8; ++i) {
        Branch &a = m_a[i];
        a.mask = b[3 + 2 * i];
        a.timerCond = b[4 + 2 * i] & 0x0F;
        a.andLogic = bitOf(b[19], i);
        a.fire = bitOf(b[31], i);
        a.resetC1 = bitOf(b[33], i);
        a.resetC2 = bitOf(b[35], i);
        a.startT1 = bitOf(b[37], i);
        a.startT2 = bitOf(b[39], i);
        a.next = next[i];
        Branch &bb = m_b[i];
        bb.mask = b[61 + 2 * i];
        bb.timerCond = b[62 + 2 * i] & 0x0F;
        bb.andLogic = bitOf(b[77], i);
        bb.fire = bitOf(b[82], i);
        bb.resetC1 = bitOf(b[83], i);
        bb.resetC2 = bitOf(b[84], i);
        bb.startT1 = bitOf(b[85], i);
        bb.startT2 = bitOf(b[86], i);
        bb.next = nibble(b, 78, i);
        m_used |= a.mask | bb.mask;
    }
    // Whole picoseconds, rounded down: 250 MHz gives 4000. A zero clock makes both timer lengths
    // 0, so they count as reached at once.
    const uint64_t tickPs = timingClockHz ? 1000000000000ull / timingClockHz : 0;
    for (int k = 0; k < 2; ++k) {
        m_cntNext[k] = next[8 + k];
        m_cntElse[k] = m_else[8 + k];
        m_cntFire[k] = bitOf(b[32], k);
        m_cntResetC1[k] = bitOf(b[34], k);
        m_cntResetC2[k] = bitOf(b[36], k);
        m_cntLimit[k] = uint32_t(b[45 + 2 * k] | (b[46 + 2 * k] << 8)) & 0x7FFF;
        uint64_t t = 0;
        for (int i = 5; i >= 0; --i)
            t = (t << 8) | b[49 + 6 * k + i];
        m_timerPs[k] = t * tickPs;
    }
    restart();
}

// Looks for a valid start and some fire flag; it does not check that the firing state can be
// reached.
bool ClauseProgram::canFire() const
{
    if (m_start < 0 || m_start > 9)
        return false;
    for (int i = 0; i < 8; ++i)
        if (m_a[i].fire || m_b[i].fire)
            return true;
    return m_cntFire[0] || m_cntFire[1];
}

// m_timerFrom may stay stale, since it is read only while its timer runs.
void ClauseProgram::restart()
{
    m_cur = m_start;
    m_count[0] = m_count[1] = 0;
    m_timerRunning[0] = m_timerRunning[1] = false;
}

// Event and timer conditions must all hold. Timer codes 0 and 1 are ignored, 2 wants the time
// reached and 3 wants it not yet reached: timerCond 0x0B needs timer 1 still short and timer 2
// reached.
bool ClauseProgram::branchHolds(const Branch &b, uint8_t matches, uint64_t ps) const
{
    const int t1 = b.timerCond & 3, t2 = (b.timerCond >> 2) & 3;
    if (b.mask == 0 && t1 < 2 && t2 < 2)
        return false;   // unused branch
    if (b.mask != 0) {
        const bool met = b.andLogic ? (matches & b.mask) == b.mask : (matches & b.mask) != 0;
        if (!met)
            return false;
    }
    const int conds[2] = {t1, t2};
    for (int k = 0; k < 2; ++k) {
        if (conds[k] < 2)
            continue;
        // A stopped timer, or a time before its start, counts as 0 elapsed; this also keeps the
        // unsigned subtraction from wrapping.
        const uint64_t elapsed = m_timerRunning[k] && ps >= m_timerFrom[k] ? ps - m_timerFrom[k] : 0;
        const bool reached = elapsed >= m_timerPs[k];
        if ((conds[k] == 2) != reached)
            return false;
    }
    return true;
}

// Returns true only when a counter fires. `from` is the waiting state that led here.
bool ClauseProgram::enter(int s, int from)
{
    // A counter state leads on at once; a loop of counter states ends after a few rounds.
    for (int guard = 0; guard < 4; ++guard) {
        if (s < 8 || s > 9) {
            m_cur = s;
            return false;
        }
        const int k = s - 8;
        // The limit is the number of entries let pass: with 2, the third entry goes through and
        // clears the count.
        if (++m_count[k] > m_cntLimit[k]) {
            m_count[k] = 0;
            if (m_cntResetC1[k])
                m_count[0] = 0;
            if (m_cntResetC2[k])
                m_count[1] = 0;
            if (m_cntFire[k])
                return true;
            s = m_cntNext[k] >= 0 ? m_cntNext[k] : m_start;
        } else {
            // A counter state that is its own else target (the editor's
            // default) waits for the condition that led into it again.
            const int e = m_cntElse[k];
            s = e == s ? from : e >= 0 ? e : m_start;
        }
    }
    m_cur = m_start;
    return false;
}

bool ClauseProgram::onEvents(uint8_t matches, uint64_t ps)
{
    if (m_cur < 0 || m_cur > 7)
        return false;
    // Branch A has priority: once it holds, neither B nor the else target is looked at.
    for (const Branch *b : {&m_a[m_cur], &m_b[m_cur]}) {
        if (!branchHolds(*b, matches, ps))
            continue;
        // Resets come before enter, so a branch that clears counter 1 and leads to state 8 leaves
        // it at 1 when the limit is above 0.
        if (b->resetC1)
            m_count[0] = 0;
        if (b->resetC2)
            m_count[1] = 0;
        if (b->startT1) {
            m_timerRunning[0] = true;
            m_timerFrom[0] = ps;
        }
        if (b->startT2) {
            m_timerRunning[1] = true;
            m_timerFrom[1] = ps;
        }
        if (b->fire) {
            restart();
            return true;
        }
        // With no next state the machine stays put, but the resets and timer starts above have
        // taken effect.
        if (b->next >= 0 && enter(b->next, m_cur)) {
            restart();
            return true;
        }
        return false;
    }
    // Only an event that some branch of the program names can take the else path; other events
    // leave the state alone.
    if ((matches & m_used) && m_else[m_cur] >= 0 && enter(m_else[m_cur], m_cur)) {
        restart();
        return true;
    }
    return false;
}

} // namespace simla
