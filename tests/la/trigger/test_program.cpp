// The clause trigger program model: objects, states and their transfer to and
// from the trigger record.

#include "la/trigger/TrigTestFamily.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {
// Returning by value hands EXPECT_EQ a temporary instead of a reference into the record. The unary
// plus in other checks does the same.
quint16 wordA(const TRIG_RECORD& r, int i) { return r.program.aState[i].u16WordA; }
quint16 wordB(const TRIG_RECORD& r, int i) { return r.program.aState[i].u16WordB; }
} // namespace

// An object's number is its index: events 0..7, counters 8 and 9, timers 10 and 11. Events and
// counters start out in the state of the same number, while a timer has no state and reports -1.
// The program starts at byte 240 of the clause's own record.
TEST(TrigProgram, ObjectsAreCreatedInTheFixedOrder)
{
    TRIG_RECORD rec = makeRecord();
    TestClause clause(&rec);
    ASSERT_EQ(clause.objectCount(), 12);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(clause.object(i)->kind(), TrigObjEvent);
        EXPECT_EQ(clause.object(i)->state(), i);
        EXPECT_EQ(clause.object(i)->number(), i);
    }
    EXPECT_EQ(clause.object(8)->kind(), TrigObjCounter);
    EXPECT_EQ(clause.object(9)->state(), 9);
    EXPECT_EQ(clause.object(10)->kind(), TrigObjTimer);
    EXPECT_EQ(clause.object(11)->state(), -1);
    EXPECT_EQ(clause.timer(0)->tickNs(), 5.0);
    EXPECT_EQ(clause.object(12), nullptr);
    EXPECT_EQ(clause.state(3)->iIndex, 3);
    EXPECT_EQ(clause.state(3)->iNext, -1);
    EXPECT_EQ(clause.program(), clause.record().bytes() + 240);
}

TEST(TrigProgram, CounterStoresLoopCountMinusOne)
{
    // The editor shows loops and the record keeps loops minus one. An entry of 0 is stored as 0
    // and doesn't wrap around.
    struct Case { qint64 shown; quint32 stored; } cases[] = {{1, 0}, {10, 9}, {32767, 32766}, {0, 0}};
    for (const Case& c : cases) {
        TRIG_RECORD rec = makeRecord();
        cCounterObj counter(8, 8);
        auto* ed = new FakeEditor(&counter, c.shown);
        counter.setEditor(ed);
        // true stores into the record and false loads from it. Storing first takes over the
        // editor's value, which also marks the counter as configured.
        ASSERT_TRUE(counter.transfer(true, &rec));
        EXPECT_EQ(trigReadU32(rec, 304), c.stored) << c.shown;
        EXPECT_EQ(rec.u8CntTmrConfigured, 0x01);

        // The second argument, the number, selects the storage slot. This object has state 9 but
        // number 8 and so reads the value at byte 304; number 9 uses byte 308.
        cCounterObj back(9, 8);
        back.transfer(false, &rec);
        EXPECT_EQ(back.count(), qint32(c.stored));
        EXPECT_TRUE(back.isConfigured());
    }
}

TEST(TrigProgram, CounterWithoutEditorStoresItsCount)
{
    TRIG_RECORD rec = makeRecord();
    rec.u8CntTmrConfigured = 0x02;
    cCounterObj counter(9, 9);
    // setCount() takes the stored form, so 41 goes into the record unchanged.
    counter.setCount(41);
    counter.transfer(true, &rec);
    EXPECT_EQ(trigReadU32(rec, 308), 41u);
    EXPECT_EQ(rec.u8CntTmrConfigured, 0x00);   // not configured clears the bit
    counter.setConfigured(true);
    counter.reset();                            // without an editor: forget the value
    EXPECT_FALSE(counter.isConfigured());
}

TEST(TrigProgram, EditorIsResetRefreshedShownAndHidden)
{
    cCounterObj counter(8, 8);
    auto* ed = new FakeEditor(&counter, 17);
    counter.setEditor(ed);
    counter.setConfigured(true);
    // With an editor, reset() goes to the editor, which falls back to its smallest entry, 1 for a
    // counter and 5 for this timer. Without one it drops the configured mark, as the test above
    // shows.
    counter.reset();
    EXPECT_EQ(ed->shown, 1);
    EXPECT_TRUE(counter.isConfigured());        // the editor is reset, not the counter
    // A stored 99 appears as 100 loops.
    counter.setCount(99);
    counter.refreshEditor();
    EXPECT_EQ(ed->shown, 100);
    counter.showEditor();
    EXPECT_TRUE(ed->visible);
    EXPECT_TRUE(counter.isShown());
    counter.hideEditor();
    EXPECT_FALSE(ed->visible);
    EXPECT_FALSE(counter.isShown());

    cTimerObj timer(-1, 10);
    auto* ted = new FakeEditor(&timer, 900);
    timer.setEditor(ted);
    timer.reset();
    EXPECT_EQ(ted->shown, 5);
}

TEST(TrigProgram, TimerStoresTicksOfTheTimingClock)
{
    // The tick comes from the timing clock, which can be slower than the sample rate: 1 GHz is
    // timed at 250 MHz, so 1000 ns make 250 ticks. Time that doesn't fill a tick is lost, as with
    // 7 ns at 5 ns per tick. A rate of 0 still gives a usable tick.
    struct Case { quint64 rate; quint64 ns; quint64 ticks; } cases[] = {
        {200000000, 1000, 200},       // 5 ns tick
        {1000000000, 1000, 250},      // 250 MHz timing clock, 4 ns tick
        {200000000, 7, 1},            // integer division
        {400000000, 1000, 333},       // 333 MHz, 3 ns tick
        {0, 1000000, 10},             // 10 kHz, 100 us tick
    };
    for (const Case& c : cases) {
        TRIG_RECORD rec = makeRecord(c.rate);
        cTimerObj timer(-1, 11);
        timer.setTimeNs(c.ns);
        timer.setConfigured(true);
        ASSERT_TRUE(timer.transfer(true, &rec));
        EXPECT_EQ(trigReadU64(rec, 320), c.ticks) << c.rate << " " << c.ns;
        EXPECT_EQ(rec.u8CntTmrConfigured, 0x02);
    }
}

TEST(TrigProgram, TimerReadsTicksBackAtTheRecordRate)
{
    TRIG_RECORD rec = makeRecord(200000000);
    // Timer 10 is kept at byte 312 and timer 11 at byte 320. 250 ticks of 5 ns are 1250 ns.
    trigWriteU64(rec, 312, 250);
    rec.u8CntTmrConfigured = 0x01;
    cTimerObj timer(-1, 10);
    ASSERT_TRUE(timer.transfer(false, &rec));
    EXPECT_EQ(timer.timeNs(), 1250u);
    EXPECT_DOUBLE_EQ(timer.tickNs(), 5.0);
    EXPECT_TRUE(timer.isConfigured());

    // The record holds ticks, not time, so the same 250 ticks mean another time once the rate
    // changes. timeNs() gives whole nanoseconds, 750, while tickNs() keeps the fraction, about
    // 3.003.
    rec.u64SampleRate = 400000000;
    timer.transfer(false, &rec);
    EXPECT_EQ(timer.timeNs(), 750u);
    EXPECT_DOUBLE_EQ(timer.tickNs(), 1e9 / 333e6);
}

TEST(TrigProgram, TimerEditorValueIsAppliedBeforeStoring)
{
    TRIG_RECORD rec = makeRecord(200000000);
    cTimerObj timer(-1, 10);
    // The timer itself was given no time, so the 500 ticks, 2500 / 5, can only come from the
    // editor.
    timer.setEditor(new FakeEditor(&timer, 2500));
    timer.transfer(true, &rec);
    EXPECT_EQ(timer.timeNs(), 2500u);
    EXPECT_EQ(trigReadU64(rec, 312), 500u);
    EXPECT_EQ(rec.u8CntTmrConfigured, 0x01);
}

TEST(TrigProgram, ObjectsWithForeignNumbersAndNullRecordsAreRefused)
{
    TRIG_RECORD rec = makeRecord();
    const TRIG_RECORD before = rec;
    // Number 3 belongs to an event and 12 lies past the last timer. Neither has a slot, so
    // transfer() must return false before it writes anything.
    cCounterObj counter(0, 3);
    cTimerObj timer(-1, 12);
    EXPECT_FALSE(counter.transfer(true, &rec));
    EXPECT_FALSE(timer.transfer(true, &rec));
    EXPECT_FALSE(cCounterObj(8, 8).transfer(true, nullptr));
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
}

TEST(TrigProgram, CounterAndTimerShareTheConfiguredBitAndTheTimerWins)
{
    // Counter 2 and timer 2 both use bit 1, and the result follows the timer in both directions: a
    // configured counter beside an unconfigured timer still ends with 0.
    struct Case { bool counter, timer; quint8 bit; } cases[] = {
        {true, false, 0}, {false, true, 0x02}, {true, true, 0x02}, {false, false, 0},
    };
    for (const Case& c : cases) {
        TRIG_RECORD rec = makeRecord();
        TestClause clause(&rec);
        clause.counter(1)->setConfigured(c.counter);
        clause.timer(1)->setConfigured(c.timer);
        clause.transferProgram(true, &clause.record());
        EXPECT_EQ(clause.record().u8CntTmrConfigured & 0x02, c.bit) << c.counter << c.timer;
    }
}

TEST(TrigProgram, StateStoresNextAndElseNibbles)
{
    TRIG_RECORD rec = makeRecord();
    cTrigState s(3);
    // Bit 3 stands for event 3. A state with an empty mask would not be stored at all.
    s.iMask = 0x08;
    s.iNext = 1;
    s.iElse = 0;
    s.transfer(true, &rec);
    EXPECT_EQ(rec.program.aState[3].u8MaskA, 0x08);
    // State numbers are stored plus one so that 0 can mean none. Next state 1 becomes nibble 2 in
    // bits 4..7, and 0x3000 marks the state as written.
    EXPECT_EQ(wordA(rec, 3), 0x3020);            // next nibble 2, written bits
    EXPECT_EQ(rec.program.aState[3].u8Else, 0x01);

    cTrigState back(3);
    back.transfer(false, &rec);
    EXPECT_EQ(back.iNext, 1);
    EXPECT_EQ(back.iElse, 0);

    // Counter state 9: next and else in one byte, written bits in its flags.
    cTrigState cs(9);
    // Counter state 9 is reached by its own bit, 9, in the mask.
    cs.iMask = 0x200;
    cs.iNext = 2;
    cs.iElse = 9;
    cs.transfer(true, &rec);
    // Next is the low nibble and else the high one: 2 becomes 3 and 9 becomes A.
    EXPECT_EQ(rec.program.aCntState[1].u8NextElse, 0xA3);
    EXPECT_EQ(rec.program.aCntState[1].u8Flags, 0x18);
    cTrigState csBack(9);
    csBack.transfer(false, &rec);
    EXPECT_EQ(csBack.iNext, 2);
    EXPECT_EQ(csBack.iElse, 9);
}

TEST(TrigProgram, StateWithoutEventsLeavesItsBytesAlone)
{
    TRIG_RECORD rec = makeRecord();
    // A fill other than zero shows any write, including one that would only clear bytes.
    std::memset(rec.programBytes(), 0xA5, kTrigProgramSize);
    const TRIG_RECORD before = rec;
    cTrigState s(2);
    // Next and else are set while the mask stays empty, and the empty mask decides: nothing is
    // stored, so bytes from an earlier program remain unless something else clears them.
    s.iNext = 4;
    s.iElse = 2;
    s.transfer(true, &rec);
    cTrigState cs(8);
    cs.transfer(true, &rec);
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);

    cTrigState empty(0);           // zero nibbles read back as "none"
    TRIG_RECORD zero = makeRecord();
    empty.transfer(false, &zero);
    EXPECT_EQ(empty.iNext, -1);
    EXPECT_EQ(empty.iElse, -1);
}

TEST(TrigProgram, LinkStatesCopiesBranchAIntoTheTargetsBranchB)
{
    TRIG_RECORD rec = makeRecord();
    TestClause clause(&rec);
    applyProgram(clause, {{0, {0}, 1, 0}, {1, {1}, -1, 0}}, 0, 1);
    // Bit 8 means timer 2, which is bit 0x0800 in word A.
    clause.setStartTimer(0, 0x100);            // state 0 starts timer 2
    clause.setResetCounter(0, 0x001);          // and resets counter 1
    // Condition 3 for timer 2 goes into bits 2..3 of word A, hence 0x0C.
    clause.setTimerCondition(0, 0x300);        // timer 2 "<"
    ASSERT_TRUE(clause.transferProtocol(true));
    const TRIG_RECORD& r = clause.record();
    // Word A of state 0: timer 2 cond 3, next 2, start timer 2, written, reset counter 1.
    EXPECT_EQ(wordA(r, 0), 0x0C | 0x20 | 0x0800 | 0x3000 | 0x4000);
    // State 0 leads to state 1, so the event that leaves state 0 is also accepted in state 1
    // through branch B. The copied actions run again and the state stays at 1.
    EXPECT_EQ(r.program.aState[1].u8MaskB, 0x01);
    EXPECT_EQ(wordB(r, 1), 0x0C | 0x20 | 0x0800 | 0x3000 | 0x4000);   // next state 1 (nibble 2)
    // No state names state 0 as its next, so its branch B stays empty.
    EXPECT_EQ(r.program.aState[0].u8MaskB, 0);
}

TEST(TrigProgram, LinkIsSkippedForTimer1ConditionsAndFilledBranchB)
{
    // Bits 0..1 of the target's word A hold the timer 1 condition, and any value there blocks the
    // link. 0x0008 is a timer 2 condition and doesn't. A branch B mask that is already set, like
    // 0x40, is kept.
    struct Case { quint16 targetWordA; quint8 targetMaskB; bool linked; } cases[] = {
        {0x0000, 0, true}, {0x0002, 0, false}, {0x0003, 0, false}, {0x0008, 0, true}, {0x0000, 0x40, false},
    };
    for (const Case& c : cases) {
        TRIG_RECORD rec = makeRecord();
        rec.program.aState[0].u8MaskA = 0x11;
        // The next nibble is 3 on purpose. The link has to write the target's own nibble, 5 + 1 =
        // 6, and copying this one would give 0x0030 instead of 0x0060.
        rec.program.aState[0].u16WordA = 0x0100 | 0x0200 | 0x0030;
        rec.program.aState[5].u16WordA = c.targetWordA;
        rec.program.aState[5].u8MaskB = c.targetMaskB;
        cTrigState s(0);
        s.iNext = 5;
        s.linkInto(5, &rec);
        EXPECT_EQ(rec.program.aState[5].u8MaskB == 0x11, c.linked) << c.targetWordA;
        if (c.linked) {   // bit 9 (fires) is not copied
            EXPECT_EQ(+rec.program.aState[5].u16WordB, 0x0100 | 0x0060 | 0x3000);
        }
    }
    // Counter states take no branch B.
    TRIG_RECORD rec = makeRecord();
    // Nothing may change when a counter state is the target, nor when it is the source.
    const TRIG_RECORD before = rec;
    cTrigState s(0);
    s.iNext = 8;
    s.linkInto(8, &rec);
    cTrigState cs(8);
    cs.linkInto(1, &rec);
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
}

TEST(TrigProgram, LayoutWords)
{
    TRIG_RECORD rec = makeRecord();
    TestClause clause(&rec);
    int state = -7;
    quint32 mask = 0;
    EXPECT_FALSE(clause.readLayoutWord(0, state, mask));    // cleared word
    // Bit 31 marks the word as used, bits 16..23 hold the state and the low 16 bits the event
    // mask, so state 2 with mask 5 gives 0x80020005.
    clause.writeLayoutWord(1, true, 2, 5);
    EXPECT_EQ(+clause.record().au32Layout[1], 0x80020005u);
    ASSERT_TRUE(clause.readLayoutWord(1, state, mask));
    EXPECT_EQ(state, 2);
    EXPECT_EQ(mask, 5u);
    clause.writeLayoutWord(2, false, 2, 5);
    // An unused entry is stored as all ones. That has bit 31 set too, so the reader has to
    // recognise it by state index 255.
    EXPECT_EQ(+clause.record().au32Layout[2], 0xFFFFFFFFu);
    EXPECT_FALSE(clause.readLayoutWord(2, state, mask));
    clause.writeLayoutWord(3, true, 255, 0x1FFFF);
    EXPECT_EQ(+clause.record().au32Layout[3], 0x80FFFFFFu);
    EXPECT_FALSE(clause.readLayoutWord(3, state, mask));    // state index 255
    clause.record().au32Layout[4] = 0x00020005u;             // bit 31 clear
    EXPECT_FALSE(clause.readLayoutWord(4, state, mask));
    EXPECT_FALSE(clause.readLayoutWord(16, state, mask));

    clause.record().au32Layout[0] = 0x12345678;
    clause.record().abFamily[0] = 0x77;
    // clearLayout() leaves the family bytes alone; clearRecordBody() wipes those as well.
    clause.clearLayout();
    EXPECT_EQ(+clause.record().au32Layout[0], 0u);
    EXPECT_EQ(clause.record().abFamily[0], 0x77);
    clause.clearRecordBody();
    EXPECT_EQ(clause.record().abFamily[0], 0);
    EXPECT_EQ(+clause.record().u16Size, 1264);   // bytes below 48 stay
}

TEST(TrigProgram, SaveAndLoadRoundTripsTheProgramFlags)
{
    TRIG_RECORD rec = makeRecord();
    TestClause clause(&rec);
    // State 0 needs events 0 and 1 together, state 2 fires and goes on to counter state 8, and
    // state 8 fires again. This covers AND, two firing states and a counter state in one round
    // trip.
    applyProgram(clause, {{0, {0, 1}, 2, 0, false, true}, {2, {2}, 8, 0, true}, {8, {8}, -1, 8, true}}, 0, 8);
    // Timer 1 gets condition 3 and timer 2 condition 2, so swapped halves would show after
    // loading.
    clause.setTimerCondition(2, 0x203);
    clause.setStartTimer(0, 0x101);
    clause.setResetCounter(2, 0x100);
    clause.setResetCounter(8, 0x101);
    // State 9 isn't part of the program. Its reset action is stored all the same, without the
    // written bits, and must come back on loading.
    clause.setResetCounter(9, 0x001);
    // Event slots are 18 bytes from byte 363 on, so event 2 lands at 363 + 36.
    clause.event(2)->value = 0x6E;
    clause.option = 0x42;
    clause.setFormatWord(100);
    clause.setSignalChannel(0, 4);
    clause.setSignalChannel(1, 5);
    clause.setSignalChannel(2, 6);           // ignored
    ASSERT_TRUE(clause.transferProtocol(true));
    EXPECT_TRUE(clause.isProgramPresent());
    TRIG_RECORD saved;
    ASSERT_TRUE(clause.copyRecord(&saved));
    EXPECT_FALSE(clause.copyRecord(nullptr));
    EXPECT_EQ(+saved.u16Format, 100);
    EXPECT_EQ(+saved.u32Flags & kTrigFlagValid, kTrigFlagValid);
    EXPECT_EQ(saved.bytes()[337], 0x42);
    EXPECT_EQ(saved.bytes()[363 + 36], 0x6E);
    EXPECT_EQ(trigReadI32(saved, 329), 4);
    EXPECT_EQ(trigReadI32(saved, 333), 5);
    EXPECT_EQ(saved.program.u8Start & 0x0F, 1);           // start state 0 stores 1
    // No next state gives low nibble 0, and else state 8 gives high nibble 9.
    EXPECT_EQ(saved.program.aCntState[0].u8NextElse, 0x90);// trigger state: no next
    // 0x18 are the written bits, 0x01 fires, and 0x20 and 0x40 reset counters 1 and 2.
    EXPECT_EQ(saved.program.aCntState[0].u8Flags, 0x18 | 0x01 | 0x20 | 0x40);
    EXPECT_EQ(saved.program.aCntState[1].u8Flags, 0x20);   // actions of state 9 without its mask

    // Loading goes into a second clause, so the values below can only come from the saved record.
    TestClause loaded(&saved);
    ASSERT_TRUE(loaded.transferProtocol(false));
    EXPECT_TRUE(loaded.isProgramPresent());
    EXPECT_EQ(loaded.formatWord(), 100);
    EXPECT_EQ(loaded.option, 0x42);
    EXPECT_EQ(loaded.event(2)->value, 0x6E);
    // Loading refreshes the event once, after which its value must match the record.
    EXPECT_EQ(loaded.event(2)->refreshCount, 1);
    EXPECT_EQ(loaded.signalChannel(1), 5);
    EXPECT_EQ(loaded.signalChannel(2), -1);
    EXPECT_EQ(loaded.timerCondition(2), 0x203);
    EXPECT_EQ(loaded.startTimer(0), 0x101);
    EXPECT_EQ(loaded.resetCounter(2), 0x100);
    EXPECT_EQ(loaded.resetCounter(8), 0x101);
    EXPECT_EQ(loaded.resetCounter(9), 0x001);
    EXPECT_TRUE(loaded.isTriggerState(2));
    EXPECT_TRUE(loaded.isTriggerState(8));
    EXPECT_FALSE(loaded.isTriggerState(0));
    EXPECT_EQ(loaded.state(0)->iAnd, 1);
    EXPECT_EQ(loaded.state(2)->iAnd, 0);
    EXPECT_EQ(loaded.state(0)->iNext, 2);
    EXPECT_EQ(loaded.state(2)->iNext, 8);
    EXPECT_EQ(loaded.state(8)->iNext, -1);
    EXPECT_EQ(loaded.state(8)->iElse, 8);

    // A record without capture-flag bit 0 loads as "no program".
    saved.u32Flags = 0;
    // A format word of all ones comes back from formatWord() as -1.
    saved.u16Format = 0xFFFF;
    TestClause fresh(&saved);
    fresh.transferProtocol(false);
    EXPECT_FALSE(fresh.isProgramPresent());
    EXPECT_EQ(fresh.formatWord(), -1);
}

TEST(TrigProgram, CounterTriggerStateFiresInFourEventFamilies)
{
    // Counter states keep indexes 8 and 9 when there are four events. Code that ran over the event
    // count alone would miss the firing flag of state 9.
    for (int nEvents : {8, 4}) {
        TRIG_RECORD rec = makeRecord();
        TestClause clause(&rec, nEvents);
        EXPECT_EQ(clause.eventCount(), nEvents);
        applyProgram(clause, {{0, {0}, 9, 0}, {9, {9}, -1, 0, true}}, 0, 9);
        clause.transferProtocol(true);
        EXPECT_EQ(clause.record().program.aCntState[1].u8Flags & TrigCntFlag::FireTrigger, 1) << nEvents;
    }
}

TEST(TrigProgram, ClearingAssignmentsAndTriggerFlags)
{
    // Without a source record the clause starts from its own zeroed one, so its size field is 0.
    TestClause clause(nullptr);
    EXPECT_EQ(+clause.record().u16Size, 0);
    clause.markTriggerState(4);
    clause.markTriggerState(40);             // out of range: ignored
    EXPECT_TRUE(clause.isTriggerState(4));
    EXPECT_FALSE(clause.isTriggerState(40));
    clause.state(4)->iAnd = 1;
    clause.clearAssignments();
    clause.clearTriggerFlags();
    EXPECT_FALSE(clause.isTriggerState(4));
    EXPECT_EQ(clause.state(4)->iAnd, 0);
    // Clearing leaves next and else at 0, which here is a state index. New states and states
    // loaded from zero nibbles hold -1 for none instead.
    EXPECT_EQ(clause.state(4)->iNext, 0);
    EXPECT_EQ(clause.state(4)->iElse, 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(clause.object(i)->state(), -1);
}

TEST(TrigProgram, StoreTimersWritesOnlyTimers)
{
    TRIG_RECORD rec = makeRecord(200000000);
    TestClause clause(&rec);
    clause.timer(0)->setTimeNs(50);
    clause.timer(1)->setTimeNs(100);
    clause.counter(0)->setCount(7);
    // The target is a separate record at the same rate, so 50 ns and 100 ns become 10 and 20 ticks
    // there. The counter value 7 must not follow.
    TRIG_RECORD out = makeRecord(200000000);
    clause.storeTimers(&out);
    EXPECT_EQ(trigReadU64(out, 312), 10u);
    EXPECT_EQ(trigReadU64(out, 320), 20u);
    EXPECT_EQ(trigReadU32(out, 304), 0u);
}

TEST(TrigProgram, EditValueErrorIsReemitted)
{
    cCounterObj counter(8, 8);
    // The spy has to be connected before the slot is called, since it records only later signals.
    QSignalSpy spy(&counter, &cTrigObj::sig_EditValueErr);
    QObject edit;
    counter.on_EditValueErr(&edit, true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QObject*>(), &edit);
    EXPECT_TRUE(spy.at(0).at(1).toBool());
}

namespace {
// The editor shows 3 loops, stored as 2; the timer editor below shows 40 ns, stored as 8 ticks of
// 5 ns.
cTrigObjEditor* makeCounterEditor(cCounterObj* c) { return new FakeEditor(c, 3); }
cTrigObjEditor* makeTimerEditor(cTimerObj* t) { return new FakeEditor(t, 40); }
} // namespace

TEST(TrigProgram, RegisteredMakersGiveCountersAndTimersHiddenEditors)
{
    // The makers are global and used when a counter or timer is constructed, so they must be set
    // before the clause is created.
    setTrigObjEditorMakers(makeCounterEditor, makeTimerEditor);
    {
        TRIG_RECORD rec = makeRecord(200000000);
        TestClause clause(&rec);
        // The downcast holds because the registered maker creates nothing but FakeEditor objects.
        auto* ced = static_cast<FakeEditor*>(clause.counter(0)->editor());
        ASSERT_NE(ced, nullptr);
        EXPECT_FALSE(ced->visible);
        ASSERT_NE(clause.timer(1)->editor(), nullptr);
        EXPECT_EQ(clause.event(0)->editor(), nullptr);
        clause.transferProgram(true, &clause.record());
        EXPECT_EQ(trigReadU32(clause.record(), 304), 2u);
        EXPECT_EQ(trigReadU64(clause.record(), 320), 8u);
        EXPECT_EQ(clause.record().u8CntTmrConfigured, 0x03);
    }
    // Removing the makers keeps later tests free of editors, whose values would otherwise replace
    // the ones those tests set. The inner block has already destroyed the clause by then.
    setTrigObjEditorMakers(nullptr, nullptr);
    cCounterObj plain(8, 8);
    EXPECT_EQ(plain.editor(), nullptr);
}
