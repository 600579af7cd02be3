/*
 * Moves a clause trigger program between an editable model of states and objects and the packed
 * bit fields of a TRIG_RECORD. transferProgram works in both directions: the objects go first,
 * because on saving their state numbers build the event masks the states need, then the states
 * handle their branch nibbles, then the program-wide flags are merged in. transferProgramAndFamily
 * runs this on the model's own record copy and, after saving, lets linkStates derive branch B from
 * the finished branch A. The clause owns its objects by pointer and holds its states by value.
 */
#include "la/trigger/ClauseTrig.h"

#include <QtEndian>

#include <cstring>

namespace {

using namespace TrigProg;

// The record is little-endian whatever the host's byte order, and the offset need not be aligned.
quint16 getWord(const quint8* P, int at) { return qFromLittleEndian<quint16>(P + at); }
void putWord(quint8* P, int at, quint16 v) { qToLittleEndian(v, P + at); }
// Read, modify, write: one control word holds the next nibble, the timer conditions and the action
// flags, which are stored in separate steps and must not wipe each other out.
void setBits(quint8* P, int at, quint16 mask, bool on)
{
    const quint16 w = getWord(P, at);
    putWord(P, at, on ? quint16(w | mask) : quint16(w & ~mask));
}
void setByteBits(quint8& b, quint8 mask, bool on) { b = on ? quint8(b | mask) : quint8(b & ~mask); }

// States 10 and 11 pass neither test, so code that branches on the two leaves the record alone for
// them.
bool isCondition(int s) { return s >= 0 && s < kTrigCondStates; }
bool isCounterState(int s) { return s >= kTrigCondStates && s < kTrigProgramStates; }

} // namespace

// ---------------------------------------------------------------------------
void cTrigState::transfer(bool toRecord, TRIG_RECORD* record)
{
    if (!record)
        return;
    quint8* P = record->programBytes();
    if (toRecord) {
        // The mask comes from the objects, so a state to which no object belongs leaves its bytes
        // in the record as they were.
        if (iMask == 0)
            return;
        if (isCondition(iIndex)) {
            const int i = iIndex;
            P[maskA(i)] = quint8(iMask);
            quint16 w = getWord(P, wordA(i));
            // State numbers are stored plus one in four bits: -1 becomes 0 for none, state 7
            // becomes 8, and loading subtracts the one again. The old nibble is cleared first
            // because the OR could not remove its bits.
            w = quint16((w & ~TrigCtl::NextMask) | ((iNext + 1) & 15) << TrigCtl::NextShift);
            putWord(P, wordA(i), quint16(w | TrigCtl::Written));
            P[elseByte(i)] = quint8((P[elseByte(i)] & 0xF0) | ((iElse + 1) & 15));
        } else if (isCounterState(iIndex)) {
            const int k = iIndex - kTrigCondStates;
            // Both targets share one byte, next in the low nibble: next 2 and else 8 give 3 | 9 <<
            // 4 = 0x93.
            P[cntNextElse(k)] = quint8(((iNext + 1) & 15) | ((iElse + 1) & 15) << 4);
            P[cntFlags(k)] |= TrigCntFlag::Written;
        }
    } else {
        if (isCondition(iIndex)) {
            const int i = iIndex;
            iNext = ((getWord(P, wordA(i)) & TrigCtl::NextMask) >> TrigCtl::NextShift) - 1;
            iElse = (P[elseByte(i)] & 15) - 1;
        } else if (isCounterState(iIndex)) {
            const int k = iIndex - kTrigCondStates;
            iNext = (P[cntNextElse(k)] & 15) - 1;
            iElse = (P[cntNextElse(k)] >> 4) - 1;
        }
    }
}

// Takes the mask and control bits of the source from the record, not from the model, so the
// program must be saved before states are linked. The next state alone comes from iNext.
void cTrigState::linkInto(int target, TRIG_RECORD* record)
{
    if (!record || !isCondition(iIndex) || !isCondition(target))
        return;
    quint8* P = record->programBytes();
    const quint16 targetA = getWord(P, wordA(target));
    // An occupied branch B stays. When several states lead to the same target, the first one
    // linked with a non-zero mask therefore wins.
    if ((targetA & TrigCtl::Timer1CondMask) != 0 || P[maskB(target)] != 0)
        return;
    // The fire flag is not in this set, so word B of the target keeps its own.
    constexpr quint16 copied = TrigCtl::Timer1CondMask | TrigCtl::Timer2CondMask | TrigCtl::And
                               | TrigCtl::StartTimer1 | TrigCtl::StartTimer2
                               | TrigCtl::ResetCounter1 | TrigCtl::ResetCounter2;
    P[maskB(target)] = P[maskA(iIndex)];
    quint16 w = getWord(P, wordB(target));
    w = quint16((w & ~copied) | (getWord(P, wordA(iIndex)) & copied));
    w = quint16((w & ~TrigCtl::NextMask) | ((iNext + 1) & 15) << TrigCtl::NextShift);
    putWord(P, wordB(target), quint16(w | TrigCtl::Written));
}

// Words 0..7 go to the control words of the condition states, words 8 and 9 to the flag bytes of
// the counter states: flags[9] = 0x100 sets ResetCounter2 in cntFlags(1). No member of the state
// is used, so one call on one state serves the whole program.
void cTrigState::storeActions(const qint32 flags[kTrigActionWords], TRIG_RECORD* record)
{
    if (!record)
        return;
    quint8* P = record->programBytes();
    for (int i = 0; i < kTrigCondStates; ++i) {
        setBits(P, wordA(i), TrigCtl::ResetCounter1, flags[i] & 0x001);
        setBits(P, wordA(i), TrigCtl::ResetCounter2, flags[i] & 0x100);
    }
    for (int k = 0; k < kTrigCounterStates; ++k) {
        setByteBits(P[cntFlags(k)], TrigCntFlag::ResetCounter1, flags[kTrigCondStates + k] & 0x001);
        setByteBits(P[cntFlags(k)], TrigCntFlag::ResetCounter2, flags[kTrigCondStates + k] & 0x100);
    }
}

// Overwrites all ten words; with a null record the array keeps its old contents.
void cTrigState::loadActions(qint32 flags[kTrigActionWords], TRIG_RECORD* record)
{
    if (!record)
        return;
    const quint8* P = record->programBytes();
    for (int i = 0; i < kTrigCondStates; ++i) {
        const quint16 w = getWord(P, wordA(i));
        flags[i] = ((w & TrigCtl::ResetCounter1) ? 0x001 : 0) | ((w & TrigCtl::ResetCounter2) ? 0x100 : 0);
    }
    for (int k = 0; k < kTrigCounterStates; ++k) {
        const quint8 f = P[cntFlags(k)];
        flags[kTrigCondStates + k] = ((f & TrigCntFlag::ResetCounter1) ? 0x001 : 0)
                                     | ((f & TrigCntFlag::ResetCounter2) ? 0x100 : 0);
    }
}

// ---------------------------------------------------------------------------
cClauseTrig_Virtual::cClauseTrig_Virtual(const TRIG_RECORD* record, int nObjects, int nEvents, int nStates)
    : m_nObjects(qMax(nObjects, 0)), m_nEvents(nEvents), m_nStates(qMax(nStates, 0))
{
    if (record)
        std::memcpy(&m_record, record, sizeof m_record);
    else
        std::memset(&m_record, 0, sizeof m_record);
    // The places stay null until createObjects or setObject fills them, so loops that call into
    // objects test for null.
    m_objects.assign(size_t(m_nObjects), nullptr);
    m_states.reserve(size_t(m_nStates));
    for (int i = 0; i < m_nStates; ++i)
        m_states.emplace_back(i);
    // Points into this object's own record copy; it stays valid because the class cannot be
    // copied.
    m_pProgram = m_record.programBytes();
}

cClauseTrig_Virtual::~cClauseTrig_Virtual()
{
    for (cTrigObj* obj : m_objects)
        delete obj;
}

// makeEvent is called for all eight event places even when the clause has fewer objects; setObject
// deletes the surplus.
void cClauseTrig_Virtual::createObjects(const std::function<cTrigObj*(int state, int number)>& makeEvent)
{
    for (int i = 0; i < kTrigFirstCounterObj; ++i)
        setObject(i, makeEvent(i, i));
    for (int n = kTrigFirstCounterObj; n < kTrigFirstTimerObj; ++n)
        setObject(n, new cCounterObj(n, n));
    for (int n = kTrigFirstTimerObj; n < kTrigFirstTimerObj + 2; ++n)
        setObject(n, new cTimerObj(-1, n));
}

void cClauseTrig_Virtual::setObject(int i, cTrigObj* obj)
{
    // Ownership passes with the call even when the place does not exist, so the object is deleted
    // here and the caller must not use it afterwards.
    if (i < 0 || i >= m_nObjects) {
        delete obj;
        return;
    }
    // Storing the same pointer again must not delete it, or the array would keep a dangling
    // pointer.
    if (m_objects[size_t(i)] != obj)
        delete m_objects[size_t(i)];
    m_objects[size_t(i)] = obj;
}

cTrigObj* cClauseTrig_Virtual::object(int i) const
{
    return i >= 0 && i < m_nObjects ? m_objects[size_t(i)] : nullptr;
}

cTrigState* cClauseTrig_Virtual::state(int i)
{
    return i >= 0 && i < m_nStates ? &m_states[size_t(i)] : nullptr;
}

const cTrigState* cClauseTrig_Virtual::state(int i) const
{
    return i >= 0 && i < m_nStates ? &m_states[size_t(i)] : nullptr;
}

bool cClauseTrig_Virtual::transferProgram(bool toRecord, TRIG_RECORD* record)
{
    if (!record)
        return false;
    quint8* P = record->programBytes();
    const int programStates = qMin(m_nStates, kTrigProgramStates);

    // 1, 2: objects, and the event masks of the states they belong to.
    if (toRecord)
        for (cTrigState& s : m_states)
            s.iMask = 0;
    for (cTrigObj* obj : m_objects) {
        if (!obj)
            continue;
        obj->transfer(toRecord, record);
        if (toRecord) {
            // Objects 0 and 3 in state 2 give that state the mask 1 | 8 = 0x09. A timer in state
            // -1 finds no state and enters no mask. Counter object 8 in state 8 gives 0x100: the
            // bit itself is not stored, but it makes the counter state count as used.
            if (cTrigState* s = state(obj->state()); s && obj->number() >= 0 && obj->number() < 32)
                s->iMask |= qint32(1u << obj->number());
        } else {
            obj->refreshEditor();
        }
    }

    // 3: the states.
    for (int i = 0; i < programStates; ++i)
        m_states[size_t(i)].transfer(toRecord, record);

    const int condStates = qMin(m_nStates, kTrigCondStates);
    // These steps edit words the states have just written. Clearing the trigger state's next
    // nibble has to come after the states' transfer, which would otherwise write iNext back.
    if (toRecord) {
        // 4.1 start state.
        P[StartByte] = quint8((P[StartByte] & 0xF0) | ((m_startState + 1) & 15));
        // 4.2 the trigger state has no next state.
        if (isCondition(m_triggerState))
            setBits(P, wordA(m_triggerState), TrigCtl::NextMask, false);
        else if (isCounterState(m_triggerState))
            P[cntNextElse(m_triggerState - kTrigCondStates)] &= 0xF0;
        // 4.3 .. 4.5, 4.7 per condition state.
        for (int i = 0; i < condStates; ++i) {
            const cTrigState& s = m_states[size_t(i)];
            setBits(P, wordA(i), TrigCtl::FireTrigger, s.u8Trigger != 0);
            setBits(P, wordA(i), TrigCtl::StartTimer1, m_startTimer[i] & 0x001);
            setBits(P, wordA(i), TrigCtl::StartTimer2, m_startTimer[i] & 0x100);
            quint16 w = getWord(P, wordA(i));
            // The model keeps the timer 1 condition in bits 0..1 and timer 2 in bits 8..9, the
            // record packs them into bits 0..3: 0x0201 becomes 1 | 2 << 2 = 9.
            w = quint16((w & ~(TrigCtl::Timer1CondMask | TrigCtl::Timer2CondMask))
                        | (m_timerCond[i] & 0x3) | ((m_timerCond[i] >> 8) & 0x3) << 2);
            putWord(P, wordA(i), w);
            setBits(P, wordA(i), TrigCtl::And, s.iAnd != 0);
        }
        for (int s = kTrigCondStates; s < programStates; ++s)
            setByteBits(P[cntFlags(s - kTrigCondStates)], TrigCntFlag::FireTrigger, m_states[size_t(s)].u8Trigger != 0);
        // 4.6 reset-counter actions.
        if (m_nStates > 0)
            m_states[0].storeActions(m_resetCounter, record);
    } else {
        for (int i = 0; i < condStates; ++i) {
            cTrigState& s = m_states[size_t(i)];
            const quint16 w = getWord(P, wordA(i));
            s.u8Trigger = (w & TrigCtl::FireTrigger) ? 1 : 0;
            m_startTimer[i] = ((w & TrigCtl::StartTimer1) ? 0x001 : 0) | ((w & TrigCtl::StartTimer2) ? 0x100 : 0);
            // The reverse of the packing on saving: 9 becomes 1 | 2 << 8 = 0x0201.
            m_timerCond[i] = (w & 0x3) | ((w >> 2) & 0x3) << 8;
            s.iAnd = (w & TrigCtl::And) ? 1 : 0;
        }
        for (int s = kTrigCondStates; s < programStates; ++s)
            m_states[size_t(s)].u8Trigger = (P[cntFlags(s - kTrigCondStates)] & TrigCntFlag::FireTrigger) ? 1 : 0;
        if (m_nStates > 0)
            m_states[0].loadActions(m_resetCounter, record);
    }
    return true;
}

// A state whose else is itself waits for its event. With next(0) = 1, else(0) = 0 and else(1) = 0,
// state 1 receives the mask of state 0 as its branch B, with next nibble 2, which is state 1
// itself. Counter states pass this loop but are turned away in linkInto.
void cClauseTrig_Virtual::linkStates(TRIG_RECORD* record)
{
    for (int i = 0; i < m_nStates; ++i) {
        cTrigState& s = m_states[size_t(i)];
        const int n = s.iNext;
        if (n == -1 || s.iElse != i || n < 0 || n >= m_nStates)
            continue;
        if (m_states[size_t(n)].iElse != n)
            s.linkInto(n, record);
    }
}

bool cClauseTrig_Virtual::copyRecord(TRIG_RECORD* dest) const
{
    if (!dest)
        return false;
    // memcpy must not be given overlapping areas, so copying the record onto itself is skipped and
    // still reports success.
    if (dest != &m_record)
        std::memcpy(dest, &m_record, sizeof m_record);
    return true;
}

// The values are not checked here. On saving, the start state is cut to a plus-one nibble, and a
// trigger state outside 0..9 clears no next nibble.
void cClauseTrig_Virtual::setStartAndTriggerState(int start, int trigger)
{
    m_startState = start;
    m_triggerState = trigger;
}

void cClauseTrig_Virtual::markTriggerState(int i)
{
    if (cTrigState* s = state(i))
        s->u8Trigger = 1;
}

bool cClauseTrig_Virtual::isTriggerState(int i) const
{
    const cTrigState* s = state(i);
    return s && s->u8Trigger != 0;
}

// Zero means state 0 here, not the -1 for none. With the objects detached, the next save finds
// empty masks and the states write no branches.
void cClauseTrig_Virtual::clearAssignments()
{
    for (cTrigState& s : m_states) {
        s.iNext = 0;
        s.iElse = 0;
        s.iAnd = 0;
    }
    for (cTrigObj* obj : m_objects)
        if (obj)
            obj->setState(-1);
}

void cClauseTrig_Virtual::clearTriggerFlags()
{
    for (cTrigState& s : m_states)
        s.u8Trigger = 0;
}

void cClauseTrig_Virtual::clearLayout()
{
    std::memset(m_record.bytes() + 48, 0, 112 - 48);
}

// Clears the program area of the record copy too, while the states, objects and flag arrays of the
// model keep their values until the next load.
void cClauseTrig_Virtual::clearRecordBody()
{
    std::memset(m_record.bytes() + 48, 0, kTrigRecordSize - 48);
}

void cClauseTrig_Virtual::writeLayoutWord(int k, bool inUse, int stateIndex, quint32 mask)
{
    if (k < 0 || k >= kTrigLayoutWords)
        return;
    // State 3 with mask 0x05 gives 0x80030005: the top bit marks the word as used, the state sits
    // in bits 16..23.
    m_record.au32Layout[k] = inUse ? (0x80000000u | quint32(stateIndex & 255) << 16 | (mask & 0xFFFF))
                                   : kTrigLayoutUnused;
}

bool cClauseTrig_Virtual::readLayoutWord(int k, int& stateIndex, quint32& mask) const
{
    if (k < 0 || k >= kTrigLayoutWords)
        return false;
    const quint32 w = m_record.au32Layout[k];
    if (w == kTrigLayoutUnused || !(w & 0x80000000u))
        return false;
    stateIndex = int((w >> 16) & 255);
    mask = w & 0xFFFF;
    // A state of -1 is stored as 255 and read back as no state. Both outputs have been overwritten
    // by then, so callers must go by the result.
    return stateIndex != 255;
}

void cClauseTrig_Virtual::storeTimers(TRIG_RECORD* record)
{
    for (cTrigObj* obj : m_objects)
        if (obj && obj->kind() == TrigObjTimer)
            obj->transfer(true, record);
}

qint32 cClauseTrig_Virtual::timerCondition(int i) const { return isCondition(i) ? m_timerCond[i] : 0; }
void cClauseTrig_Virtual::setTimerCondition(int i, qint32 word) { if (isCondition(i)) m_timerCond[i] = word; }
qint32 cClauseTrig_Virtual::startTimer(int i) const { return isCondition(i) ? m_startTimer[i] : 0; }
void cClauseTrig_Virtual::setStartTimer(int i, qint32 word) { if (isCondition(i)) m_startTimer[i] = word; }
qint32 cClauseTrig_Virtual::resetCounter(int i) const
{
    return i >= 0 && i < kTrigActionWords ? m_resetCounter[i] : 0;
}
void cClauseTrig_Virtual::setResetCounter(int i, qint32 word)
{
    if (i >= 0 && i < kTrigActionWords)
        m_resetCounter[i] = word;
}

bool cClauseTrig_Virtual::transferProgramAndFamily(bool toRecord, const std::function<void(bool)>& familyFields)
{
    transferProgram(toRecord, &m_record);
    if (toRecord) {
        // A format word of -1 is stored as 0xFFFF and loads as -1 again through the signed cast;
        // bits above the low 16 are lost.
        m_record.u16Format = quint16(m_formatWord);
        if (familyFields)
            familyFields(true);
        // The OR leaves the other flag bits of the record as they are. Linking follows because it
        // reads the masks and control words that transferProgram stored.
        m_record.u32Flags |= kTrigFlagValid;
        linkStates(&m_record);
        m_programPresent = true;
    } else {
        m_formatWord = qint16(m_record.u16Format);
        if (familyFields)
            familyFields(false);
        m_programPresent = (m_record.u32Flags & kTrigFlagValid) != 0;
    }
    return true;
}
