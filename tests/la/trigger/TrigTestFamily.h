#pragma once
// A minimal clause-trigger family for the tests: events that keep one value byte
// in an 18-byte slot at record byte 363 + 18n, two signal channels at 329 and 333
// and one parameter byte at 337, plus editor fakes for counters and timers.

#include "la/trigger/ClauseTrig.h"

#include <cstring>

class TestEventObj : public cTrigObj
{
public:
    TestEventObj(int state, int number) : cTrigObj(state, number) {}
    bool transfer(bool toRecord, TRIG_RECORD* record) override
    {
        quint8& slot = record->bytes()[363 + 18 * number()];
        if (toRecord)
            slot = value;
        else
            value = slot;
        return true;
    }
    void showEditor() override { setEditorShown(true); }
    void hideEditor() override { setEditorShown(false); }
    void reset() override { setConfigured(false); }
    void refreshEditor() override { ++refreshCount; }

    quint8 value = 0;
    int refreshCount = 0;
};

class TestClause : public cClauseTrig_Virtual
{
public:
    explicit TestClause(const TRIG_RECORD* record, int nEvents = 8)
        : cClauseTrig_Virtual(record, 12, nEvents, 12)
    {
        createObjects([](int state, int number) { return new TestEventObj(state, number); });
    }
    void setSignalChannel(int k, int channel) override
    {
        if (k == 0 || k == 1)
            trigWriteI32(m_record, 329 + 4 * k, channel);
    }
    int signalChannel(int k) const override
    {
        return k == 0 || k == 1 ? trigReadI32(m_record, 329 + 4 * k) : -1;
    }
    bool transferProtocol(bool toRecord) override
    {
        return transferProgramAndFamily(toRecord, [this](bool save) {
            if (save)
                m_record.bytes()[337] = option;
            else
                option = m_record.bytes()[337];
        });
    }
    TestEventObj* event(int i) { return static_cast<TestEventObj*>(object(i)); }
    cCounterObj* counter(int k) { return static_cast<cCounterObj*>(object(8 + k)); }
    cTimerObj* timer(int k) { return static_cast<cTimerObj*>(object(10 + k)); }

    quint8 option = 0;
};

// A state of a test program: the objects it holds, its next and else states.
struct TestStateSpec {
    int state;
    QList<int> objects;
    int next;
    int elseState;
    bool fires = false;
    bool andLogic = false;
};

// Sets up the program the way the clause dialog does when it saves: trigger flags
// and assignments cleared, then each state with its objects and targets.
inline void applyProgram(cClauseTrig_Virtual& clause, const QList<TestStateSpec>& states, int start, int trigger)
{
    clause.clearTriggerFlags();
    clause.clearAssignments();
    for (const TestStateSpec& s : states) {
        for (int obj : s.objects)
            clause.object(obj)->setState(s.state);
        cTrigState* st = clause.state(s.state);
        st->iNext = s.next;
        st->iElse = s.elseState;
        st->iAnd = s.andLogic ? 1 : 0;
        if (s.fires)
            clause.markTriggerState(s.state);
    }
    clause.setStartAndTriggerState(start, trigger);
}

// An editor fake: holds the value "shown" and reports what was asked of it.
class FakeEditor : public cTrigObjEditor
{
public:
    FakeEditor(cTrigObj* obj, qint64 shown) : obj(obj), shown(shown) {}
    QWidget* widget() override { return nullptr; }
    void setEditorVisible(bool v) override { visible = v; }
    void applyToObject() override
    {
        if (auto* c = qobject_cast<cCounterObj*>(obj))
            c->setCount(qMax<qint64>(shown - 1, 0));
        else if (auto* t = qobject_cast<cTimerObj*>(obj))
            t->setTimeNs(quint64(shown));
        obj->setConfigured(true);
    }
    void resetEditor() override { shown = qobject_cast<cCounterObj*>(obj) ? 1 : 5; }
    void refreshFromObject() override
    {
        if (auto* c = qobject_cast<cCounterObj*>(obj))
            shown = c->count() + 1;
        else if (auto* t = qobject_cast<cTimerObj*>(obj))
            shown = qint64(t->timeNs());
    }

    cTrigObj* obj;
    qint64 shown;
    bool visible = false;
};

// A zeroed record with the default header and a sample rate.
inline TRIG_RECORD makeRecord(quint64 sampleRate = 200000000)
{
    TRIG_RECORD rec;
    trigRecordClearToDefault(rec);
    rec.u64SampleRate = sampleRate;
    return rec;
}
