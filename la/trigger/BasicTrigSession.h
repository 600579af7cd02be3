#pragma once
// What the capture controller exchanges with a basic trigger editor (single level,
// pulse width, timeout): the record, the rate, the current form, the pass count
// and, back, the form built and the channels used. The dialogs live in the trigger
// widget library; the controller reaches them through a runner its page installs
// and builds the forms of its silent paths here, without any widget.

#include "la/trigger/TrigRecord.h"

#include <QList>

#include <functional>

class QObject;

struct LaBasicTrigSession {
    qint32 type = 0;                 // 2 single level, 5 pulse width, 6 timeout
    TRIG_RECORD* record = nullptr;   // settings block at +112, pass count at +24
    quint64 sampleRate = 0;
    int channelCount = 16;
    bool haveForm = false;           // `form` holds the controller's current form
    quint8 form[kTrigBasicFormSize] = {};   // in: the current form; out: the form built
    qint32 passCount = 0;            // in and out
    QList<int> usedChannels;         // out
};

// Runs the editor of session.type modally (the sender is the control that asked);
// true when the user accepted. Fills the session's out fields.
typedef std::function<bool(QObject* sender, LaBasicTrigSession& session)> LaBasicTrigEditorRunner;

// Runs the dialog of a protocol (clause) trigger on the record, modally when
// `show` (parent: the sender), else unseen with the family's default program: 1
// when accepted (the record holds the program, out the firmware buffer and used
// the channels it takes), 0 when cancelled (nothing changed), -1 when the type
// has no dialog in this build or its dialog could not build the buffer (the
// controller then builds from the record, and that build says why it cannot).
// portFlags: the instrument's protocol ports (device query 13), which decide
// whether the dialog offers the family's port.
class FwTrigBuffer;
typedef std::function<int(QObject* sender, bool show, TRIG_RECORD& record, int channelCount, quint32 portFlags,
                          FwTrigBuffer* out, QList<int>* used)>
    LaClauseTrigEditorRunner;

// The types that have a basic trigger editor.
inline bool hasBasicTrigEditor(qint32 type) { return type == 2 || type == 5 || type == 6; }

// The form an editor returns without being shown: the loaded form (the current
// one, or the default form when the controller holds none). With `rebuild` the
// width editor recomputes its limits from the record's settings block and sample
// rate (a failed rebuild keeps the form).
void basicTrigSilentForm(LaBasicTrigSession& session, bool rebuild);
