#pragma once
// The clause (protocol) trigger program: a state machine of eight condition
// states (0..7), two counter states (8, 9; states 10 and 11 exist but never take
// part), twelve objects (eight events, two counters, two timers), moved between
// this model and the trigger program area of TRIG_RECORD (bytes 240..327).

#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <functional>
#include <vector>

constexpr int kTrigCondStates = 8;
constexpr int kTrigCounterStates = 2;
constexpr int kTrigProgramStates = kTrigCondStates + kTrigCounterStates; // states taking part
constexpr int kTrigActionWords = 10;

// One program state with its branch targets.
class cTrigState
{
public:
    explicit cTrigState(int index = 0) : iIndex(index) {}
    virtual ~cTrigState() = default;

    // Saving: nothing when the event mask is 0; a condition state writes its mask,
    // next and else nibbles and the written bits; a counter state its next/else
    // byte and written bits. Loading: next and else from the same nibbles.
    virtual void transfer(bool toRecord, TRIG_RECORD* record);
    // Called on state S: copies S's branch A into branch B of state `target` with
    // S's next as its target (condition states only; nothing when the target has
    // a timer 1 condition or a branch B already).
    virtual void linkInto(int target, TRIG_RECORD* record);
    // Program-wide: the reset-counter words of states 0..9 into / from the record.
    virtual void storeActions(const qint32 flags[kTrigActionWords], TRIG_RECORD* record);
    virtual void loadActions(qint32 flags[kTrigActionWords], TRIG_RECORD* record);

    qint32 iNext = -1;   // next state when the condition is true (-1 none)
    qint32 iElse = -1;   // else state when it is false (-1 none)
    qint32 iIndex;       // place in the program
    qint32 iMask = 0;    // bit n: object n belongs to the state
    quint8 u8Trigger = 0;// the state fires the trigger
    qint32 iAnd = 0;     // events combine with AND (non-zero) or OR (0)
};

class cClauseTrig_Virtual
{
public:
    // Copies the record (a null record gives a zeroed copy) and creates nStates
    // states. The family then creates its objects (createObjects).
    cClauseTrig_Virtual(const TRIG_RECORD* record, int nObjects, int nEvents, int nStates);
    virtual ~cClauseTrig_Virtual();   // deletes the objects and the states

    cClauseTrig_Virtual(const cClauseTrig_Virtual&) = delete;
    cClauseTrig_Virtual& operator=(const cClauseTrig_Virtual&) = delete;

    virtual bool transferProgram(bool toRecord, TRIG_RECORD* record);
    // The LA channel of protocol signal k at the family's place in the record copy.
    virtual void setSignalChannel(int k, int channel) = 0;
    virtual int signalChannel(int k) const = 0;
    // The whole program and the family's fields to (or from) the record copy.
    virtual bool transferProtocol(bool toRecord) = 0;

    // For every state i with next n != -1, else(i) == i, n < nStates and
    // else(n) != n: state i links into state n.
    void linkStates(TRIG_RECORD* record);
    // Copies the record copy to dest; false for null.
    bool copyRecord(TRIG_RECORD* dest) const;
    cTrigObj* object(int i) const;
    cTrigState* state(int i);
    const cTrigState* state(int i) const;
    void setFormatWord(qint32 value) { m_formatWord = value; }
    qint32 formatWord() const { return m_formatWord; }
    void setStartAndTriggerState(int start, int trigger);
    int startState() const { return m_startState; }
    int triggerState() const { return m_triggerState; }
    void markTriggerState(int i);
    bool isTriggerState(int i) const;
    // next = 0, else = 0 and AND = 0 in every state; state = -1 in every object.
    void clearAssignments();
    void clearTriggerFlags();
    void clearLayout();       // record-copy bytes 48..111 = 0
    void clearRecordBody();   // record-copy bytes 48..1263 = 0
    void writeLayoutWord(int k, bool inUse, int stateIndex, quint32 mask);
    bool readLayoutWord(int k, int& stateIndex, quint32& mask) const;
    // Every timer writes its value into the record.
    void storeTimers(TRIG_RECORD* record);

    // Per condition state: timer conditions (bits 0..1 timer 1, 8..9 timer 2) and
    // start-timer flags (bit 0 timer 1, bit 8 timer 2); per state 0..9: reset-counter
    // flags (bit 0 counter 1, bit 8 counter 2). Out-of-range indexes read 0.
    qint32 timerCondition(int i) const;
    void setTimerCondition(int i, qint32 word);
    qint32 startTimer(int i) const;
    void setStartTimer(int i, qint32 word);
    qint32 resetCounter(int i) const;
    void setResetCounter(int i, qint32 word);

    TRIG_RECORD& record() { return m_record; }
    const TRIG_RECORD& record() const { return m_record; }
    quint8* program() { return m_pProgram; }
    int objectCount() const { return m_nObjects; }
    int eventCount() const { return m_nEvents; }
    int stateCount() const { return m_nStates; }
    bool isProgramPresent() const { return m_programPresent; }
    void setProgramPresent(bool present) { m_programPresent = present; }

protected:
    // Fills the object array in the fixed order: makeEvent(i, i) for i = 0..7
    // (event i starts in state i), counters (8, 8) and (9, 9), timers (-1, 10)
    // and (-1, 11). The clause owns the objects.
    void createObjects(const std::function<cTrigObj*(int state, int number)>& makeEvent);
    // Takes ownership of obj at place i (the previous object is deleted).
    void setObject(int i, cTrigObj* obj);
    // A family's transferProtocol: the program first; saving then stores the
    // format word, the family's fields (familyFields(true)), capture-flag bit 0,
    // links the states and marks the program present; loading takes the format
    // word (signed 16-bit), the family's fields and program present from bit 0.
    bool transferProgramAndFamily(bool toRecord, const std::function<void(bool toRecord)>& familyFields);

    TRIG_RECORD m_record;

private:
    std::vector<cTrigObj*> m_objects;
    std::vector<cTrigState> m_states;
    qint32 m_formatWord = 0;
    qint32 m_startState = 0;
    qint32 m_triggerState = 0;
    int m_nObjects;
    int m_nEvents;
    int m_nStates;
    qint32 m_timerCond[kTrigCondStates] = {};
    qint32 m_startTimer[kTrigCondStates] = {};
    qint32 m_resetCounter[kTrigActionWords] = {};
    bool m_programPresent = false;
    quint8* m_pProgram;
};
