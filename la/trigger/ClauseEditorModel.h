#pragma once
// The program editor of the clause-trigger dialogs without its widgets: the
// column of state buttons (each one program state holding its event objects or
// its counter), their else targets and trigger flags, adding, deleting and
// linking, and the moves between the buttons, the clause program and the layout
// words of the record. The dialog draws the buttons and forwards clicks here.
//
// Program shape: each button in use is one state; the true branch of a button
// leads to the next button in use, the first button is the start state, the last
// button in use the trigger state; the false branch leads to the else target
// (itself by default: the state waits); any button may also fire the trigger.

#include "la/trigger/ClauseTrig.h"

#include <QString>

#include <functional>

constexpr int kClauseStateButtons = 10;   // buttons 0..9: states; 10, 11: timers
constexpr int kClauseButtons = 12;
constexpr int kClauseButtonObjects = 10;

enum ClauseButtonKind : int {
    ClauseButtonCondition = 0,
    ClauseButtonCounter = 2,
};

struct ClauseEditorButton {
    int elseTarget = -1;      // button index
    bool inUse = false;
    bool trigger = false;
    int stateIndex = -1;
    int objects[kClauseButtonObjects];
    int timer1Mark = 0;       // timer condition codes 0..3
    int timer2Mark = 0;
    bool closable = true;
    int andFlag = 0;
    int kind = ClauseButtonCondition;

    ClauseEditorButton();
    bool appendObject(int object);      // false when all ten places are used
    void removeObjectAt(int place);     // later objects move down
    int objectCount() const;
    int objectAt(int place) const;
    quint32 eventMask() const;          // OR of 1 << object
    void clear();                       // not in use, no objects, no state, AND 0, marks 0
};

class ClauseEditorModel
{
public:
    // clause: the dialog's program (its record copy holds the layout words);
    // dialogRecord: the caller's record (advanced settings and timers are written
    // there while editing); maxEvents 8, or 4 for the four-event families.
    ClauseEditorModel(cClauseTrig_Virtual* clause, TRIG_RECORD* dialogRecord, int maxEvents);

    // The family's save into the clause (its widgets, the format word, the
    // protocol transfer): called by rebuildProgramFromObjects.
    void setTransferUi(std::function<bool(bool toClause)> fn) { m_transferUi = std::move(fn); }

    // ---- structure (each returns whether the program's structure changed)
    // A new condition state with the lowest free event object; -1 when none is
    // free, else the new button.
    int addState();
    int addCounter();
    // Appends the lowest free event object to the current button; false when none.
    bool addEvent();
    // Deletes `target` (-1: the selected button, else the last one); false without buttons.
    bool deleteButton(int target = -1);
    // A click on state button b: selects it, or links the selected button's false
    // branch to it. True when a link was made.
    bool clickButton(int b);
    // A click on the Trigger button (inside its cross or elsewhere). True when
    // flags changed.
    bool clickTrigger(bool onCross);
    // Removes the object on tab `place` of the current button (hides nothing).
    bool removeObjectOfCurrent(int place);
    void setCurrentAnd(bool andLogic);
    // The advanced panel of the current condition state changed.
    bool advancedSettingUpdate(int timer1Cond, int timer2Cond, int flags);

    // ---- whole program
    void resetProgram();
    // Clear: objects 0..9 reset, resetProgram, the record's pass count 0.
    void clearProgram();
    void transferStates(bool toClause);
    void rebuildButtonsFromLayout();
    // OK: the record copy from byte 48 cleared, the layout words of the buttons in
    // use written, then the family's transferUi(true).
    bool rebuildProgramFromObjects();
    int findButtonOfState(int position) const;

    // ---- state
    const ClauseEditorButton& button(int b) const { return m_buttons[b]; }
    ClauseEditorButton& button(int b) { return m_buttons[b]; }
    int buttonsInUse() const { return m_inUse; }
    int selected() const { return m_selected; }
    void setSelected(int b) { m_selected = b; }
    int current() const { return m_current; }
    void setCurrent(int b) { m_current = b; }
    int hoverTarget() const { return m_hoverTarget; }
    void setHoverTarget(int b) { m_hoverTarget = b; }
    bool triggerHover() const { return m_triggerHover; }
    void setTriggerHover(bool on) { m_triggerHover = on; }
    bool isLoading() const { return m_loading; }
    void setLoading(bool on) { m_loading = on; }
    int eventsUsed() const { return m_eventsUsed; }
    int countersUsed() const { return m_countersUsed; }
    int maxEvents() const { return m_maxEvents; }
    cClauseTrig_Virtual* clause() const { return m_clause; }
    TRIG_RECORD* dialogRecord() const { return m_record; }
    void setDialogRecord(TRIG_RECORD* record) { m_record = record; }

    // ---- texts
    QString buttonText(int b) const;     // "State %1", "Counter %1", "Timer %1"
    QString stateAddText() const;        // "State x %1"
    bool stateAddEnabled() const;
    QString counterAddText() const;      // "Counter x %1"
    bool counterAddEnabled() const;

private:
    // A new button of that kind with the object and state; -1 when either is missing.
    int placeButton(int kind, int object, int state);
    void addButtonFromLayout(int kind, int stateIndex, int object);
    void addObjectFromLayout(int object);
    void markObject(int object, bool used);

    cClauseTrig_Virtual* m_clause;
    TRIG_RECORD* m_record;
    int m_maxEvents;
    ClauseEditorButton m_buttons[kClauseButtons];
    int m_inUse = 0;
    bool m_loading = true;
    int m_selected = -1;
    int m_hoverTarget = -1;
    bool m_triggerHover = false;
    int m_current = -1;
    int m_eventsUsed = 0;
    int m_countersUsed = 0;
    quint32 m_usedObjects = 0;
    quint32 m_usedStates = 0;
    std::function<bool(bool)> m_transferUi;
};
