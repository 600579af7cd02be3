/*
 * Keeps a clause program as a gap-free row of state buttons followed by two fixed timer buttons,
 * and converts it to and from the clause's states and layout words. Edits draw event objects,
 * counters and state numbers from two bit masks, which must stay in step with the buttons and the
 * usage counts. Loading goes through transferStates(false), which first rebuilds the buttons from
 * the layout words and then reads links and flags from the clause. Saving writes the layout words
 * and calls the installed transfer function; transferStates(true) writes the links, flags and
 * object assignments.
 */
#include "la/trigger/ClauseEditorModel.h"

#include <QtEndian>

// The array has no initializer of its own, and 0 is a valid object number, so empty places must be
// marked with -1.
ClauseEditorButton::ClauseEditorButton()
{
    for (int& o : objects)
        o = -1;
}

bool ClauseEditorButton::appendObject(int object)
{
    for (int& o : objects) {
        if (o == -1) {
            o = object;
            return true;
        }
    }
    return false;
}

// Closing the gap keeps the used places contiguous, which objectCount relies on because it stops
// at the first -1. Removing place 1 from 4, 6, 7 leaves 4, 7, -1.
void ClauseEditorButton::removeObjectAt(int place)
{
    if (place < 0 || place >= kClauseButtonObjects)
        return;
    for (int i = place; i + 1 < kClauseButtonObjects; ++i)
        objects[i] = objects[i + 1];
    objects[kClauseButtonObjects - 1] = -1;
}

int ClauseEditorButton::objectCount() const
{
    int n = 0;
    while (n < kClauseButtonObjects && objects[n] != -1)
        ++n;
    return n;
}

int ClauseEditorButton::objectAt(int place) const
{
    return place >= 0 && place < kClauseButtonObjects ? objects[place] : -1;
}

// Objects 0 and 3 give 1 + 8 = 9. Empty places (-1) are skipped, since shifting by a negative
// count is undefined.
quint32 ClauseEditorButton::eventMask() const
{
    quint32 mask = 0;
    for (int o : objects) {
        if (o >= 0 && o < 32)
            mask |= 1u << o;
    }
    return mask;
}

// Leaves elseTarget, trigger, closable and kind as they were, so code that reuses or frees a
// button has to set those itself.
void ClauseEditorButton::clear()
{
    inUse = false;
    for (int& o : objects)
        o = -1;
    stateIndex = -1;
    andFlag = 0;
    timer1Mark = timer2Mark = 0;
}

// ---------------------------------------------------------------------------
ClauseEditorModel::ClauseEditorModel(cClauseTrig_Virtual* clause, TRIG_RECORD* dialogRecord, int maxEvents)
    : m_clause(clause), m_record(dialogRecord), m_maxEvents(qBound(1, maxEvents, 8))
{
    // Timer buttons 10 and 11 are in use from the start and are not counted in m_inUse. With no
    // state index they are skipped when links are saved, and each one's else target is itself.
    for (int t = 0; t < 2; ++t) {
        ClauseEditorButton& b = m_buttons[kClauseStateButtons + t];
        b.appendObject(kTrigFirstTimerObj + t);
        b.stateIndex = -1;
        b.inUse = true;
        b.closable = false;
        b.elseTarget = kClauseStateButtons + t;
    }
}

void ClauseEditorModel::markObject(int object, bool used)
{
    if (object < 0 || object >= 32)
        return;
    if (used)
        m_usedObjects |= 1u << object;
    else
        m_usedObjects &= ~(1u << object);
}

// Timers are tested first because their state index is -1 too. A state button without a state is
// named by its position, while a counter in state 8 reads "Counter 1" (8 - 7).
QString ClauseEditorModel::buttonText(int b) const
{
    if (b >= kClauseStateButtons)
        return QStringLiteral("Timer %1").arg(b - kClauseStateButtons + 1);
    const ClauseEditorButton& btn = m_buttons[b];
    if (btn.stateIndex < 0)
        return QStringLiteral("State %1").arg(b + 1);
    if (btn.kind == ClauseButtonCounter)
        return QStringLiteral("Counter %1").arg(btn.stateIndex - 7);
    return QStringLiteral("State %1").arg(btn.stateIndex + 1);
}

// Counts free event objects, not free states: with a maximum of 8 and one state holding three
// events, the text is "State x 5".
QString ClauseEditorModel::stateAddText() const
{
    return QStringLiteral("State x %1").arg(m_maxEvents - m_eventsUsed);
}

bool ClauseEditorModel::stateAddEnabled() const
{
    return m_maxEvents - m_eventsUsed > 0;
}

QString ClauseEditorModel::counterAddText() const
{
    return QStringLiteral("Counter x %1").arg(2 - m_countersUsed);
}

bool ClauseEditorModel::counterAddEnabled() const
{
    return m_countersUsed < 2;
}

// Searches the clause's layout words, not the buttons' own state indexes; word i belongs to button
// i. During loading the inUse flags are not required, because the buttons may not be rebuilt yet.
int ClauseEditorModel::findButtonOfState(int position) const
{
    for (int i = 0; i < kClauseStateButtons; ++i) {
        int stateIndex = -1;
        quint32 mask = 0;
        if (m_clause->readLayoutWord(i, stateIndex, mask) && stateIndex == position
            && (m_buttons[i].inUse || m_loading))
            return i;
    }
    return -1;
}

namespace {
// The lowest number from `from` below `to` whose bit is clear in `used`; -1 when none.
int lowestFree(quint32 used, int from, int to)
{
    for (int n = from; n < to; ++n) {
        if (!(used & (1u << n)))
            return n;
    }
    return -1;
}
} // namespace

// The lowestFree results arrive here unchecked, so a -1 for either the object or the state is
// refused before any mask or count changes.
int ClauseEditorModel::placeButton(int kind, int object, int state)
{
    if (object < 0 || state < 0 || m_inUse >= kClauseStateButtons)
        return -1;
    markObject(object, true);
    m_usedStates |= 1u << state;
    // Used buttons fill 0 to m_inUse - 1, so the next free button is the one at m_inUse.
    const int b = m_inUse;
    ClauseEditorButton& btn = m_buttons[b];
    btn.clear();
    btn.inUse = true;
    btn.stateIndex = state;
    btn.appendObject(object);
    const int found = findButtonOfState(b);
    btn.elseTarget = found >= 0 ? found : b;
    // AND and trigger flags come from the clause's state, so a caller wanting particular values
    // must set them there before adding the button, as resetProgram does for state 0.
    const cTrigState* st = m_clause->state(state);
    btn.andFlag = st ? st->iAnd : 0;
    btn.trigger = st && st->u8Trigger;
    btn.closable = true;
    btn.kind = kind;
    ++m_inUse;
    if (kind == ClauseButtonCounter)
        ++m_countersUsed;
    else
        ++m_eventsUsed;
    m_selected = -1;
    return b;
}

// The object and the state number are taken from separate pools, so they can differ: if state 0
// already holds objects 0 and 1, the next button gets object 2 and state 1.
int ClauseEditorModel::addState()
{
    return placeButton(ClauseButtonCondition, lowestFree(m_usedObjects, 0, m_maxEvents),
                       lowestFree(m_usedStates, 0, kTrigCondStates));
}

int ClauseEditorModel::addCounter()
{
    return placeButton(ClauseButtonCounter, lowestFree(m_usedObjects, kTrigFirstCounterObj, kTrigFirstCounterObj + 2),
                       lowestFree(m_usedStates, kTrigCondStates, kTrigCondStates + 2));
}

// Needs a current condition button. Events added here use the same pool as addState, so each one
// also lowers the number of states that can still be added.
bool ClauseEditorModel::addEvent()
{
    if (m_current < 0 || m_current >= kClauseStateButtons)
        return false;
    ClauseEditorButton& btn = m_buttons[m_current];
    if (!btn.inUse || btn.kind != ClauseButtonCondition || btn.objectCount() >= kClauseButtonObjects)
        return false;
    const int obj = lowestFree(m_usedObjects, 0, m_maxEvents);
    if (obj < 0)
        return false;
    btn.appendObject(obj);
    markObject(obj, true);
    ++m_eventsUsed;
    m_selected = -1;
    return true;
}

// An out-of-range target falls back to the selected button and then to the last one. The selection
// is dropped in either case, since indexes are about to change.
bool ClauseEditorModel::deleteButton(int target)
{
    if (m_inUse == 0)
        return false;
    if (target < 0 || target >= m_inUse)
        target = m_selected >= 0 && m_selected < m_inUse ? m_selected : m_inUse - 1;
    m_selected = -1;
    if (target == m_current)
        m_current = -1;
    ClauseEditorButton& gone = m_buttons[target];
    const int n = gone.objectCount();
    for (int i = 0; i < n; ++i)
        markObject(gone.objects[i], false);
    if (gone.stateIndex >= 0)
        m_usedStates &= ~(1u << gone.stateIndex);
    // Counts go down by the number of objects held, because a condition button with three events
    // had taken three from the pool.
    if (gone.kind == ClauseButtonCounter)
        m_countersUsed -= n;
    else
        m_eventsUsed -= n;
    // Else targets are button indexes, so those above the deleted button must drop by one to
    // follow the move below: after deleting button 1, target 3 becomes 2.
    for (int i = 0; i < m_inUse; ++i) {
        ClauseEditorButton& b = m_buttons[i];
        if (b.elseTarget == target)
            b.elseTarget = i;
        else if (b.elseTarget > target)
            --b.elseTarget;
    }
    // Moving the later buttons down keeps the row free of gaps. Both the next free button and the
    // true branch depend on position, so a hole would cut the program in two.
    for (int i = target; i + 1 < m_inUse; ++i) {
        ClauseEditorButton& to = m_buttons[i];
        const ClauseEditorButton& from = m_buttons[i + 1];
        std::copy(std::begin(from.objects), std::end(from.objects), std::begin(to.objects));
        to.stateIndex = from.stateIndex;
        to.closable = from.closable;
        to.andFlag = from.andFlag;
        to.kind = from.kind;
        to.elseTarget = from.elseTarget;
        to.trigger = from.trigger;
        to.timer1Mark = to.timer2Mark = 0;
        to.inUse = true;
    }
    // The last used button is now a duplicate of its neighbour. Its trigger flag and else target
    // are reset separately because clear() does not touch them.
    m_buttons[m_inUse - 1].clear();
    m_buttons[m_inUse - 1].trigger = false;
    m_buttons[m_inUse - 1].elseTarget = -1;
    --m_inUse;
    return true;
}

// Linking takes two clicks: the first selects the source, the second names its else target and
// ends the selection. Clicking the same button twice makes it its own target, so the state waits.
bool ClauseEditorModel::clickButton(int b)
{
    if (b < 0 || b >= kClauseStateButtons)
        return false;
    if (m_selected < 0) {
        m_selected = b;
        return false;
    }
    m_buttons[m_selected].elseTarget = b;
    m_selected = -1;
    return true;
}

// The cross removes the trigger flag from every button and reports a change even if none was set.
// Elsewhere, the click flags the selected button and does nothing without a selection.
bool ClauseEditorModel::clickTrigger(bool onCross)
{
    if (onCross) {
        for (ClauseEditorButton& b : m_buttons)
            b.trigger = false;
        m_selected = -1;
        return true;
    }
    if (m_selected < 0)
        return false;
    m_buttons[m_selected].trigger = true;
    m_selected = -1;
    return true;
}

bool ClauseEditorModel::removeObjectOfCurrent(int place)
{
    if (m_current < 0 || m_current >= kClauseStateButtons)
        return false;
    ClauseEditorButton& btn = m_buttons[m_current];
    const int obj = btn.objectAt(place);
    // The last object cannot be removed, as a state button without objects would have an empty
    // event mask. Counter buttons are built with a single object, so they stop here and only
    // events are counted down below.
    if (obj < 0 || btn.objectCount() <= 1)
        return false;
    btn.removeObjectAt(place);
    markObject(obj, false);
    --m_eventsUsed;
    return true;
}

void ClauseEditorModel::setCurrentAnd(bool andLogic)
{
    if (m_current >= 0 && m_current < kClauseStateButtons)
        m_buttons[m_current].andFlag = andLogic ? 1 : 0;
}

// Flag bits 0 and 1 reset counters 1 and 2, bits 2 and 3 start timers 1 and 2. The clause takes
// each pair with the first item in the low byte and the second in the high byte, while the record
// packs the timer conditions into bits 0..1 and 2..3. With t1 = 2 and t2 = 1 the clause gets
// 0x0102 and the record word gets 6 in its low four bits.
bool ClauseEditorModel::advancedSettingUpdate(int t1, int t2, int flags)
{
    if (m_current < 0 || m_current >= kClauseStateButtons)
        return false;
    ClauseEditorButton& btn = m_buttons[m_current];
    const int c = btn.stateIndex;
    if (c < 0 || c >= kTrigCondStates || btn.kind != ClauseButtonCondition)
        return false;
    m_clause->setTimerCondition(c, (t1 & 3) | (t2 & 3) << 8);
    m_clause->setStartTimer(c, ((flags >> 2) & 1) | ((flags >> 3) & 1) << 8);
    m_clause->setResetCounter(c, (flags & 1) | ((flags >> 1) & 1) << 8);
    if (m_record) {
        quint8* word = m_record->programBytes() + TrigProg::wordA(c);
        quint16 w = qFromLittleEndian<quint16>(word);
        w &= quint16(0x03F0 | TrigCtl::Written);   // keeps bits 4..9 and 12..13
        w |= quint16(t1 & 3) | quint16((t2 & 3) << 2);
        if (flags & 4)
            w |= TrigCtl::StartTimer1;
        if (flags & 8)
            w |= TrigCtl::StartTimer2;
        if (flags & 1)
            w |= TrigCtl::ResetCounter1;
        if (flags & 2)
            w |= TrigCtl::ResetCounter2;
        qToLittleEndian(w, word);
    }
    btn.timer1Mark = t1;
    btn.timer2Mark = t2;
    return true;
}

void ClauseEditorModel::resetProgram()
{
    for (int i = 0; i < m_clause->objectCount(); ++i) {
        if (cTrigObj* o = m_clause->object(i))
            o->reset();
    }
    m_clause->clearTriggerFlags();
    m_clause->clearAssignments();
    m_clause->clearLayout();
    // The target is passed explicitly because the default would prefer a selected button. Each
    // call lowers m_inUse, so the loop ends.
    while (m_inUse > 0)
        deleteButton(m_inUse - 1);
    m_usedObjects = 0;
    m_usedStates = 0;
    m_eventsUsed = m_countersUsed = 0;
    // State 0 must be prepared before addState, which copies its AND and trigger flags into the
    // new button. With the masks cleared, that button gets object 0 and state 0, so an empty
    // program is one state that triggers.
    if (cTrigState* s0 = m_clause->state(0)) {
        s0->iAnd = 0;
        s0->u8Trigger = 1;
        s0->iElse = 0;
    }
    addState();
}

void ClauseEditorModel::clearProgram()
{
    for (int i = 0; i < kTrigProgramStates && i < m_clause->objectCount(); ++i) {
        if (cTrigObj* o = m_clause->object(i))
            o->reset();
    }
    resetProgram();
    if (m_record)
        m_record->i32PassCount = 0;
}

// Buttons link by button index and the clause by state index, so both directions translate. When
// saving, buttons holding states 0, 8, 1 in that order give state 0 next 8, state 8 next 1 and
// state 1 next -1.
void ClauseEditorModel::transferStates(bool toClause)
{
    if (toClause) {
        m_clause->clearTriggerFlags();
        m_clause->clearAssignments();
        int last = -1;
        for (int b = 0; b < kClauseStateButtons; ++b) {
            const ClauseEditorButton& btn = m_buttons[b];
            const int s = btn.stateIndex;
            cTrigState* state = s >= 0 ? m_clause->state(s) : nullptr;
            if (!state)
                continue;
            for (int i = 0; i < btn.objectCount(); ++i) {
                if (cTrigObj* o = m_clause->object(btn.objects[i]))
                    o->setState(s);
            }
            const bool nextInUse = b + 1 < kClauseStateButtons && m_buttons[b + 1].inUse;
            state->iNext = nextInUse ? m_buttons[b + 1].stateIndex : -1;
            const int e = btn.elseTarget;
            state->iElse = e >= 0 && e < kClauseStateButtons ? m_buttons[e].stateIndex : -1;
            state->iAnd = btn.andFlag;
            if (btn.inUse && btn.trigger)
                m_clause->markTriggerState(s);
            // Ends up as the highest used button, whose state becomes the trigger state; button 0
            // gives the start state.
            if (btn.inUse)
                last = b;
        }
        m_clause->setStartAndTriggerState(m_buttons[0].stateIndex, last >= 0 ? m_buttons[last].stateIndex : -1);
        return;
    }
    // Counts and masks must be zero before the rebuild, which adds to them and skips objects
    // already marked as used. Only buttons 0 to 9 are cleared, so the timer buttons survive.
    m_eventsUsed = m_countersUsed = 0;
    m_usedObjects = m_usedStates = 0;
    m_inUse = 0;
    for (int b = 0; b < kClauseStateButtons; ++b) {
        m_buttons[b].clear();
        m_buttons[b].trigger = false;
    }
    m_loading = true;
    rebuildButtonsFromLayout();
    for (int b = 0; b < kClauseStateButtons; ++b) {
        ClauseEditorButton& btn = m_buttons[b];
        const int s = btn.stateIndex;
        const cTrigState* state = s >= 0 ? m_clause->state(s) : nullptr;
        if (!state || !btn.inUse) {
            btn.elseTarget = b;
            btn.trigger = false;
            btn.andFlag = 0;
            btn.timer1Mark = btn.timer2Mark = 0;
            continue;
        }
        btn.elseTarget = -1;
        // Finds the button whose layout word names the else state. A negative else state, or one
        // absent from the layout, leaves the target at -1.
        for (int k = 0; k < kClauseStateButtons; ++k) {
            int idx = -1;
            quint32 mask = 0;
            if (state->iElse >= 0 && m_clause->readLayoutWord(k, idx, mask) && idx == state->iElse) {
                btn.elseTarget = k;
                break;
            }
        }
        btn.trigger = state->u8Trigger != 0;
        btn.andFlag = state->iAnd;
        btn.timer1Mark = btn.timer2Mark = 0;
        // Only condition states carry timer conditions here; the bit positions are those
        // advancedSettingUpdate writes.
        if (s < kTrigCondStates && m_record) {
            const quint16 w = qFromLittleEndian<quint16>(m_record->programBytes() + TrigProg::wordA(s));
            btn.timer1Mark = w & 3;
            btn.timer2Mark = (w >> 2) & 3;
        }
    }
    m_loading = false;
}

// Leaves the else target and trigger flag unset; transferStates fills them in once all buttons
// exist, as a link may point to a later button.
void ClauseEditorModel::addButtonFromLayout(int kind, int stateIndex, int object)
{
    if (m_inUse >= kClauseStateButtons)
        return;
    ClauseEditorButton& btn = m_buttons[m_inUse];
    btn.clear();
    btn.inUse = true;
    btn.kind = kind;
    btn.stateIndex = stateIndex;
    btn.appendObject(object);
    btn.closable = true;
    markObject(object, true);
    if (stateIndex >= 0 && stateIndex < 32)
        m_usedStates |= 1u << stateIndex;
    if (kind == ClauseButtonCounter)
        ++m_countersUsed;
    else
        ++m_eventsUsed;
    ++m_inUse;
}

void ClauseEditorModel::addObjectFromLayout(int object)
{
    if (m_inUse == 0 || object < 0 || object >= kTrigFirstCounterObj)
        return;
    ClauseEditorButton& btn = m_buttons[m_inUse - 1];
    // An object that does not fit, or that follows a counter, is dropped before it is marked, so
    // it stays free for later use.
    if (btn.kind != ClauseButtonCondition || !btn.appendObject(object))
        return;
    markObject(object, true);
    ++m_eventsUsed;
}

void ClauseEditorModel::rebuildButtonsFromLayout()
{
    for (int k = 0; k < kClauseStateButtons; ++k) {
        int stateIndex = -1;
        quint32 mask = 0;
        // The first unreadable word ends the program, so layout words after a gap are not loaded.
        if (!m_clause->readLayoutWord(k, stateIndex, mask))
            break;
        bool first = true;
        for (int o = 0; o < 16; ++o) {
            if (!(mask & (1u << o)) || o >= m_clause->objectCount() || (m_usedObjects & (1u << o)))
                continue;   // an object can stand in one place only
            // The lowest free object of a word creates the button and decides its kind; the others
            // join it. Mask 5 makes a button with object 0 and then adds object 2.
            if (first) {
                addButtonFromLayout(o < kTrigFirstCounterObj ? ClauseButtonCondition : ClauseButtonCounter,
                                    stateIndex, o);
                first = false;
            } else {
                addObjectFromLayout(o);
            }
        }
    }
}

// The layout words go in after the record body is cleared and before the transfer function runs,
// so that function finds the new layout. Without an installed function the result is false,
// although the record has already been rewritten.
bool ClauseEditorModel::rebuildProgramFromObjects()
{
    m_clause->clearRecordBody();
    m_clause->clearLayout();
    for (int k = 0; k < kClauseStateButtons && m_buttons[k].inUse; ++k)
        m_clause->writeLayoutWord(k, true, m_buttons[k].stateIndex, m_buttons[k].eventMask());
    return m_transferUi ? m_transferUi(true) : false;
}
