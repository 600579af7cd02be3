/*
 * Carries out the steps shared by the protocol trigger dialogs. Answers about the buffer and port
 * come from the family registered under m_trigType, looked up afresh at each call. The record is
 * loaded into the form with a fallback to defaults, and OK runs the box check, the family's check
 * and then the program's own check.
 */
#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/common/TrigKit.h"

#include <QLabel>
#include <QSpinBox>

ProtocolTrigDialog::ProtocolTrigDialog(TRIG_RECORD* record, qint32 trigType, QWidget* parent)
    : VirtualClauseTrig_UI(record, parent), m_fieldCheck(new TrigFieldCheck(this)), m_trigType(trigType)
{
}

int ProtocolTrigDialog::fwBufferLength()
{
    const LaTrigFamily* family = laTrigFamily(m_trigType);
    // An unregistered type gives length 0 here, an empty name list and channel -1 below.
    return family ? family->bufferLength : 0;
}

QStringList* ProtocolTrigDialog::portSignalNames(QStringList* out)
{
    const LaTrigFamily* family = laTrigFamily(m_trigType);
    if (out)
        *out = family ? family->portSignalNames : QStringList();
    return out;
}

int ProtocolTrigDialog::firstMappedChannel()
{
    const LaTrigFamily* family = laTrigFamily(m_trigType);
    return family ? family->firstMappedChannel : -1;
}

void ProtocolTrigDialog::boundChannels(std::initializer_list<QSpinBox*> boxes, int channelCount)
{
    for (QSpinBox* box : boxes)
        box->setRange(0, TrigKit::lastSignalChannel(channelCount));
}

void ProtocolTrigDialog::setUpProgramEditor(QWidget* host, int events, int familyValue)
{
    // The clause must be set by now, as makeEditors does; without an editor on event 0 the size
    // falls back to 300 x 300.
    cTrigObj* first = clause() ? clause()->object(0) : nullptr;
    const QSize editorSize = first && first->editor() ? first->editor()->widget()->sizeHint() : QSize(300, 300);
    buildProgramEditor(host, events, editorSize, familyValue, false);
}

void ProtocolTrigDialog::loadRecord(const std::function<void()>& defaults, QPushButton* ok)
{
    // The record goes in first, so the defaults replace it only when it holds no program.
    transferUi(false);
    if (clause() && !clause()->isProgramPresent() && defaults)
        defaults();
    setDefaultButton(ok);
}

void ProtocolTrigDialog::on_bnOK_clicked()
{
    // familyProblem() runs before acceptForm looks at the boxes, yet a box problem is the one
    // shown.
    acceptForm(familyProblem(), findChild<QLabel*>(QStringLiteral("lbMessage")));
}

void ProtocolTrigDialog::on_bnCancel_clicked() { reject(); }

bool ProtocolTrigDialog::acceptForm(const QString& familyProblem, QLabel* message)
{
    QString problem = m_fieldCheck->problem(this);
    if (problem.isEmpty())
        problem = familyProblem;
    return acceptProgram(problem, message);
}
