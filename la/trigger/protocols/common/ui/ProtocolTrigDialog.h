#pragma once
// The base of the protocol trigger dialogs of the families: the steps every
// family's dialog takes on VirtualClauseTrig_UI, so that a family's dialog
// states its form, its clause with its event editors and its boxes.
//
//   constructor: the form (setupUi), then makeEditors (the clause with an
//   editor per event), the channel boxes bounded (boundChannels), the program
//   editor in the form's host (setUpProgramEditor), the form filled, then
//   loadRecord (the record into the form; the family's defaults when it
//   holds no program of the family).
//   OK: acceptForm: the dialog's boxes (m_fieldCheck), the family's own checks,
//   the events of the program and the buffer of the record OK would store
//   (VirtualClauseTrig_UI::acceptProgram); the first problem is shown and
//   OK refused.

#include "la/trigger/protocols/common/ui/TrigFieldCheck.h"
#include "la/trigger/ui/VirtualClauseTrig_UI.h"

#include <functional>
#include <initializer_list>

class QLabel;
class QPushButton;
class QSpinBox;

class ProtocolTrigDialog : public VirtualClauseTrig_UI
{
    Q_OBJECT
public:
    // What the family registered (la/trigger/TrigFamily.h): the buffer's
    // length, the port's signal names and its first channel.
    int fwBufferLength() override;
    QStringList* portSignalNames(QStringList* out) override;
    int firstMappedChannel() override;

public slots:
    // acceptForm with the family's checks, on the form's message line
    // ("lbMessage") when it has one.
    void on_bnOK_clicked();
    void on_bnCancel_clicked();

protected:
    // trigType: the family's trigger type (its registered answers).
    ProtocolTrigDialog(TRIG_RECORD* record, qint32 trigType, QWidget* parent);

    // The family's clause (owned by the dialog from now on) with an editor
    // of type Editor on each of its first `events` objects.
    template <class Clause, class Editor> Clause* makeEditors(Clause* clause, int events)
    {
        for (int i = 0; i < events; ++i)
            clause->event(i)->setEditor(new Editor(clause->event(i)));
        setClause(clause);
        return clause;
    }
    // The editor of event i (null when there is none).
    template <class Editor> Editor* eventEditorAs(int i) const
    {
        cTrigObj* o = clause() && i >= 0 && i < kTrigFirstCounterObj ? clause()->object(i) : nullptr;
        return o ? dynamic_cast<Editor*>(o->editor()) : nullptr;
    }
    // The boxes of the signal channels: the page's channels, at most the 16
    // the firmware masks name.
    static void boundChannels(std::initializer_list<QSpinBox*> boxes, int channelCount);
    // The program editor in host for `events` events, as large as event 0's
    // editor wants (the form's group around host grows to fit it);
    // familyValue as buildProgramEditor takes it.
    void setUpProgramEditor(QWidget* host, int events, int familyValue = 0);
    // The record into the form; `defaults` (the Default button's action) when
    // it holds no program of the family. ok: the form's OK button.
    void loadRecord(const std::function<void()>& defaults, QPushButton* ok);
    // What OK does (the class comment); message: the form's message line,
    // null for a message box.
    bool acceptForm(const QString& familyProblem = QString(), QLabel* message = nullptr);
    // The family's own checks at OK, after the dialog's boxes (with what OK
    // needs done before it reads the events); empty: none.
    virtual QString familyProblem() { return QString(); }

    TrigFieldCheck* m_fieldCheck;

private:
    qint32 m_trigType;
};
