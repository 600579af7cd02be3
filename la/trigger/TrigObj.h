#pragma once
// Trigger-program objects of a clause trigger: the protocol events of a family
// (each family derives its X_TrigObj), two counters and two timers. Every object
// may own a small editor; the model works without one (headless builds, imports).

#include "la/trigger/TrigRecord.h"

#include <QObject>
#include <QString>

class QWidget;
class cTrigObj;
class cCounterObj;
class cTimerObj;

// What an object needs of its editor widget. The editor widgets implement it and
// change only their object.
class cTrigObjEditor
{
public:
    virtual ~cTrigObjEditor() = default;
    virtual QWidget* widget() = 0;          // the widget the clause dialog places in its tabs
    virtual void setEditorVisible(bool visible) = 0;
    virtual void applyToObject() = 0;       // the value shown becomes the object's value (configured)
    virtual void resetEditor() = 0;         // the editor's default value; the object is not changed
    virtual void refreshFromObject() = 0;   // shows the object's value
    // The first box of the editor whose text cannot be read, named with its
    // text and marked (empty: every box can be read).
    virtual QString invalidField() { return QString(); }
};

// Makers of the counter and timer editors, registered by the widget library.
// Without them counters and timers have no editor.
typedef cTrigObjEditor* (*CounterEditorMaker)(cCounterObj* counter);
typedef cTrigObjEditor* (*TimerEditorMaker)(cTimerObj* timer);
void setTrigObjEditorMakers(CounterEditorMaker counterMaker, TimerEditorMaker timerMaker);

enum TrigObjKind : qint32 {
    TrigObjEvent = 0,
    TrigObjCounter = 2,
    TrigObjTimer = 3,
};

constexpr int kTrigFirstCounterObj = 8;  // objects 8, 9: counters 1, 2
constexpr int kTrigFirstTimerObj = 10;   // objects 10, 11: timers 1, 2

class cTrigObj : public QObject
{
    Q_OBJECT
public:
    // state: the program state the object starts in (-1 none); number: its place
    // in the clause's object array and its bit in the event masks.
    cTrigObj(int state, int number);
    ~cTrigObj() override;   // deletes the editor

    virtual bool transfer(bool toRecord, TRIG_RECORD* record) = 0;
    // Shown or hidden: the editor (when there is one) and the shown state.
    virtual void showEditor() { setEditorShown(true); }
    virtual void hideEditor() { setEditorShown(false); }
    // With an editor: back to the editor's default; without one: not configured.
    virtual void reset() { resetEditorOrForget(); }
    // With an editor: it shows the object's value.
    virtual void refreshEditor() { refreshEditorFromObject(); }

    int number() const { return m_number; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    bool isConfigured() const { return m_configured; }
    void setConfigured(bool configured) { m_configured = configured; }
    bool isShown() const { return m_shown; }
    int kind() const { return m_kind; }
    cTrigObjEditor* editor() const { return m_editor; }
    // Takes ownership (the previous editor is deleted); null removes it.
    void setEditor(cTrigObjEditor* editor);
    void* context() const { return m_context; }
    void setContext(void* context) { m_context = context; }

signals:
    void sig_EditValueErr(QObject* pEdit, bool fErr);

public slots:
    void on_EditValueErr(QObject* pEdit, bool fErr);

protected:
    void setKind(int kind) { m_kind = kind; }
    // Shows or hides the editor when there is one and records the shown state.
    void setEditorShown(bool shown);
    // With an editor: back to the editor's default; without one: not configured.
    void resetEditorOrForget();
    // With an editor: it shows the object's value.
    void refreshEditorFromObject();
    // With an editor: the value it shows becomes the object's (a transfer
    // into the record starts with it).
    void applyEditor()
    {
        if (m_editor)
            m_editor->applyToObject();
    }
    // The event's slot of a transfer: slotSize bytes at slotsOffset + slotSize
    // * number(), or null without a record or beyond the count events. Into
    // the record, the editor's value becomes the object's first; with an
    // enabledBits offset (not -1), bit number() of that byte carries the
    // configured state (written into the record, read out of it).
    quint8* transferSlot(bool toRecord, TRIG_RECORD* record, int slotsOffset, int slotSize, int enabledBits,
                         int count = 8);
    // The event's byte of a table with a byte an event at offset.
    quint8& eventByte(TRIG_RECORD* record, int offset) const { return record->bytes()[offset + m_number]; }

private:
    int m_number;
    int m_state;
    cTrigObjEditor* m_editor = nullptr;
    bool m_configured = false;
    bool m_shown = false;
    int m_kind = TrigObjEvent;
    void* m_context = nullptr;
};

// A loop counter: count = loop count - 1 (0..32766), stored at record byte 304
// (counter 1) or 308 (counter 2), configured in bit (number - 8) of byte 230.
class cCounterObj : public cTrigObj
{
    Q_OBJECT
public:
    cCounterObj(int state, int number);

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    qint32 count() const { return m_count; }
    void setCount(qint32 count) { m_count = count; }

private:
    qint32 m_count = 0;
};

// A delay timer: time in nanoseconds, stored as ticks of the timing clock of the
// record's sample rate at record byte 312 (timer 1) or 320 (timer 2), configured
// in bit (number - 10) of byte 230.
class cTimerObj : public cTrigObj
{
    Q_OBJECT
public:
    cTimerObj(int state, int number);

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    quint64 timeNs() const { return m_timeNs; }
    void setTimeNs(quint64 ns) { m_timeNs = ns; }
    double tickNs() const { return m_tickNs; }

    // Whole nanoseconds per timer tick at a sample rate (10^9 / timing clock, truncated).
    static quint64 tickNsOf(quint64 sampleRateHz);

private:
    quint64 m_timeNs = 0;
    double m_tickNs = 5.0;
};
