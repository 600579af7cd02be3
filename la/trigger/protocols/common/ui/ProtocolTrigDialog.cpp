#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <QLabel>
#include <QSpinBox>

ProtocolTrigDialog::ProtocolTrigDialog(TRIG_RECORD* record, QWidget* parent)
    : VirtualClauseTrig_UI(record, parent), m_fieldCheck(new TrigFieldCheck(this))
{
}

void ProtocolTrigDialog::boundChannels(std::initializer_list<QSpinBox*> boxes, int channelCount)
{
    for (QSpinBox* box : boxes)
        box->setRange(0, TrigKit::lastSignalChannel(channelCount));
}

void ProtocolTrigDialog::setUpProgramEditor(QWidget* host, int events)
{
    cTrigObj* first = clause() ? clause()->object(0) : nullptr;
    const QSize editorSize = first && first->editor() ? first->editor()->widget()->sizeHint() : QSize(300, 300);
    buildProgramEditor(host, events, editorSize, 0, false);
}

void ProtocolTrigDialog::loadRecord(const std::function<void()>& defaults, QPushButton* ok)
{
    transferUi(false);
    if (clause() && !clause()->isProgramPresent() && defaults)
        defaults();
    setDefaultButton(ok);
}

void ProtocolTrigDialog::on_bnOK_clicked()
{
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
