// The clause editor's model: programs built by adding, linking and marking
// buttons, saved through the family's transfer and packed, byte for byte; the
// button bar rules; delete; reopening from the layout words.

#include "la/trigger/ClauseEditorModel.h"
#include "la/trigger/FwTrigBuffer.h"

#include "TrigTestFamily.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace {

struct Editor {
    alignas(8) TRIG_RECORD record = makeRecord();
    TestClause clause{&record};
    ClauseEditorModel model{&clause, &record, 8};

    explicit Editor(int maxEvents = 8) : model(&clause, &record, maxEvents)
    {
        model.setTransferUi([this](bool toClause) {
            if (!toClause) {
                clause.transferProtocol(false);
                model.transferStates(false);
                return true;
            }
            model.transferStates(true);
            clause.setFormatWord(kTrigFormatClause);
            clause.transferProtocol(true);
            clause.setProgramPresent(true);
            clause.copyRecord(&record);
            record.u64TimingRate = record.u64SampleRate;
            return true;
        });
        model.setLoading(false);
    }
    QByteArray packed() const
    {
        quint8 block[kClauseBlockSize];
        PackClauseTrigInfo(record.programBytes(), block);
        return QByteArray(reinterpret_cast<const char*>(block), kClauseBlockSize);
    }
};

quint16 wordA(const TRIG_RECORD& rec, int i) { return trigReadU16(rec, kTrigProgramOffset + TrigProg::wordA(i)); }
quint8 elseNibble(const TRIG_RECORD& rec, int i) { return rec.bytes()[kTrigProgramOffset + TrigProg::elseByte(i)] & 0xF; }

// The expected clause block: all zero but the listed bytes.
QByteArray blockWith(const std::map<int, quint8>& bytes)
{
    QByteArray b(kClauseBlockSize, '\0');
    for (const auto& e : bytes)
        b[e.first] = char(e.second);
    return b;
}

struct ProgramCase {
    const char* name;
    std::function<void(Editor&)> edit;
    std::map<int, quint8> block;
    std::vector<quint32> layout;
};

TEST(ClauseEditorModel, ProgramsBuiltThroughTheModelPackByteForByte)
{
    const std::vector<ProgramCase> cases = {
        {"fresh program: one state that fires on event 0 and waits",
         [](Editor&) {},
         {{3, 0x01}, {20, 0x01}, {26, 0x01}, {31, 0x01}},
         {0x80000001u}},
        {"two states and a counter firing, state 2 falls back to state 1",
         [](Editor& e) {
             e.model.addState();
             e.model.addCounter();
             e.model.clickTrigger(true);   // clear the flag the reset gave state 1
             e.model.clickButton(1);
             e.model.clickButton(0);       // state 2 false -> state 1
             e.model.clickButton(2);
             e.model.clickTrigger(false);  // the counter fires
             e.clause.counter(0)->setCount(9);
         },
         {{3, 0x01}, {5, 0x02}, {20, 0x21}, {21, 0x09}, {26, 0x11}, {30, 0x09}, {32, 0x01}, {45, 0x09},
          {63, 0x01}, {78, 0x20}},
         {0x80000001u, 0x80010002u, 0x80080100u}},
        {"OR of two events, AND state, timers and counter resets",
         [](Editor& e) {
             e.model.setCurrent(0);
             e.model.addEvent();                           // state 1 holds events 0 and 1
             e.model.setCurrentAnd(true);
             e.model.advancedSettingUpdate(2, 3, 0x1 | 0x4 | 0x8);   // T1 >=, T2 <, reset C1, start T1 and T2
             e.model.addState();                           // state 2 with event 2
             e.clause.timer(0)->setTimeNs(1000);           // 200 ticks at 200 MHz
             e.clause.timer(1)->setTimeNs(0x0123456789ABull * 5);
         },
         {{3, 0x03}, {4, 0x0E}, {5, 0x04}, {19, 0x01}, {20, 0x21}, {26, 0x21}, {31, 0x01}, {33, 0x01},
          {37, 0x01}, {39, 0x01}, {49, 200}, {55, 0xAB}, {56, 0x89}, {57, 0x67}, {58, 0x45}, {59, 0x23},
          {60, 0x01}},
         {0x80000003u, 0x80010004u}},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.model.resetProgram();
        c.edit(e);
        ASSERT_TRUE(e.model.rebuildProgramFromObjects());
        EXPECT_EQ(e.record.u16Format, kTrigFormatClause);
        EXPECT_TRUE(e.record.u32Flags & kTrigFlagValid);
        EXPECT_EQ(e.packed().toHex(' '), blockWith(c.block).toHex(' '));
        for (int k = 0; k < kTrigLayoutWords; ++k) {
            const quint32 want = k < int(c.layout.size()) ? c.layout[size_t(k)] : 0u;
            EXPECT_EQ(e.record.au32Layout[k], want) << "layout word " << k;
        }
    }
}

TEST(ClauseEditorModel, ThreeButtonsAfterAResetChainToTheLast)
{
    Editor e;
    e.model.resetProgram();
    e.model.addState();
    e.model.addState();
    ASSERT_TRUE(e.model.rebuildProgramFromObjects());
    const TRIG_RECORD& r = e.record;
    EXPECT_EQ(r.program.u8Start & 0xF, 1);
    EXPECT_EQ((wordA(r, 0) & TrigCtl::NextMask) >> 4, 2);
    EXPECT_EQ((wordA(r, 1) & TrigCtl::NextMask) >> 4, 3);
    EXPECT_EQ(wordA(r, 2) & TrigCtl::NextMask, 0);   // the trigger state has no next state
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(elseNibble(r, i), i + 1) << i;
    EXPECT_TRUE(wordA(r, 0) & TrigCtl::FireTrigger);  // the flag the reset gave it
    EXPECT_FALSE(wordA(r, 2) & TrigCtl::FireTrigger);
}

TEST(ClauseEditorModel, ButtonBarCounts)
{
    Editor e(4);
    e.model.resetProgram();
    EXPECT_EQ(e.model.buttonsInUse(), 1);
    EXPECT_EQ(e.model.buttonText(0), QStringLiteral("State 1"));
    EXPECT_TRUE(e.model.button(0).trigger);
    EXPECT_EQ(e.model.stateAddText(), QStringLiteral("State x 3"));
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(e.model.addState(), 0);
    EXPECT_EQ(e.model.stateAddText(), QStringLiteral("State x 0"));
    EXPECT_FALSE(e.model.stateAddEnabled());
    EXPECT_EQ(e.model.addState(), -1);
    EXPECT_EQ(e.model.counterAddText(), QStringLiteral("Counter x 2"));
    e.model.addCounter();
    e.model.addCounter();
    EXPECT_FALSE(e.model.counterAddEnabled());
    EXPECT_EQ(e.model.addCounter(), -1);
    EXPECT_EQ(e.model.buttonText(5), QStringLiteral("Counter 2"));
    EXPECT_EQ(e.model.buttonText(10), QStringLiteral("Timer 1"));
    Editor full;
    full.model.resetProgram();
    EXPECT_EQ(full.model.stateAddText(), QStringLiteral("State x 7"));
}

TEST(ClauseEditorModel, DeletingTheMiddleButton)
{
    Editor e;
    e.model.resetProgram();
    e.model.addState();
    e.model.addState();
    e.model.clickButton(0);
    e.model.clickButton(1);   // state 1 false -> button 1
    ASSERT_EQ(e.model.button(0).elseTarget, 1);
    e.model.setSelected(1);
    ASSERT_TRUE(e.model.deleteButton());
    EXPECT_EQ(e.model.buttonsInUse(), 2);
    EXPECT_EQ(e.model.button(0).elseTarget, 0);   // pointed at the deleted one: now waits
    EXPECT_EQ(e.model.buttonText(1), QStringLiteral("State 3"));
    EXPECT_EQ(e.model.button(1).elseTarget, 1);
    EXPECT_EQ(e.model.eventsUsed(), 2);
    // The freed event and state are taken by the next Add State.
    const int b = e.model.addState();
    EXPECT_EQ(e.model.button(b).stateIndex, 1);
    EXPECT_EQ(e.model.button(b).objectAt(0), 1);
    EXPECT_EQ(e.model.selected(), -1);
}

TEST(ClauseEditorModel, TriggerButton)
{
    Editor e;
    e.model.resetProgram();
    e.model.addState();
    EXPECT_FALSE(e.model.clickTrigger(false));   // nothing selected: nothing changes
    EXPECT_TRUE(e.model.button(0).trigger);
    EXPECT_TRUE(e.model.clickTrigger(true));
    EXPECT_FALSE(e.model.button(0).trigger);
    e.model.clickButton(1);
    EXPECT_TRUE(e.model.clickTrigger(false));
    EXPECT_TRUE(e.model.button(1).trigger);
    EXPECT_EQ(e.model.selected(), -1);
}

TEST(ClauseEditorModel, ReopeningRebuildsTheSameButtons)
{
    Editor e;
    e.model.resetProgram();
    e.model.setCurrent(0);
    e.model.addEvent();
    e.model.addCounter();
    e.model.addState();
    e.model.clickButton(2);
    e.model.clickButton(0);
    e.model.setCurrent(0);
    e.model.advancedSettingUpdate(3, 0, 0);
    ASSERT_TRUE(e.model.rebuildProgramFromObjects());

    alignas(8) TRIG_RECORD saved = e.record;
    TestClause clause(&saved);
    ClauseEditorModel again(&clause, &saved, 8);
    clause.transferProtocol(false);
    again.transferStates(false);
    ASSERT_EQ(again.buttonsInUse(), 3);
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(again.button(b).stateIndex, e.model.button(b).stateIndex);
        EXPECT_EQ(again.button(b).eventMask(), e.model.button(b).eventMask());
        EXPECT_EQ(again.button(b).kind, e.model.button(b).kind);
        EXPECT_EQ(again.button(b).elseTarget, e.model.button(b).elseTarget);
        EXPECT_EQ(again.button(b).trigger, e.model.button(b).trigger);
    }
    EXPECT_EQ(again.button(0).timer1Mark, 3);
    EXPECT_EQ(again.eventsUsed(), 3);
    EXPECT_EQ(again.countersUsed(), 1);
    EXPECT_FALSE(again.isLoading());
}

TEST(ClauseEditorModel, AdvancedSettingsWriteWordAOfTheCurrentState)
{
    Editor e;
    e.model.resetProgram();
    trigWriteU16(e.record, kTrigProgramOffset + TrigProg::wordA(0), 0x3F20);   // next and written bits, fire
    e.model.setCurrent(0);
    ASSERT_TRUE(e.model.advancedSettingUpdate(3, 2, 0xF));
    EXPECT_EQ(wordA(e.record, 0), quint16(0x3F20 | 0x3 | 0x8 | 0x0C00 | 0xC000));
    EXPECT_EQ(e.model.button(0).timer1Mark, 3);
    EXPECT_EQ(e.clause.timerCondition(0), 0x0203);
    EXPECT_EQ(e.clause.startTimer(0), 0x0101);
    EXPECT_EQ(e.clause.resetCounter(0), 0x0101);
    ASSERT_TRUE(e.model.advancedSettingUpdate(0, 0, 0));
    EXPECT_EQ(wordA(e.record, 0), quint16(0x3320));
    // A counter state takes no advanced settings.
    const int c = e.model.addCounter();
    e.model.setCurrent(c);
    EXPECT_FALSE(e.model.advancedSettingUpdate(2, 0, 0));
}

TEST(ClauseEditorModel, ClearResetsThePassCount)
{
    Editor e;
    e.record.i32PassCount = 17;
    e.model.resetProgram();
    e.model.addState();
    e.clause.counter(0)->setConfigured(true);
    e.model.clearProgram();
    EXPECT_EQ(e.record.i32PassCount, 0);
    EXPECT_EQ(e.model.buttonsInUse(), 1);
    EXPECT_FALSE(e.clause.counter(0)->isConfigured());
}

} // namespace
