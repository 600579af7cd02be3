/*
 * Gives event editors their common plumbing. Each value box is registered twice, with the checker
 * that reports typing errors to the event and with the field check that names the box when OK is
 * refused, so both must be told the same bit width.
 */
#include "la/trigger/protocols/common/ui/TrigEventEditor.h"

#include "la/trigger/protocols/common/ui/TrigFieldCheck.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include <QLineEdit>

TrigEventEditor::TrigEventEditor(cTrigObj* event, bool configureOnApply, QWidget* parent)
    : QWidget(parent), m_checker(new cEditValueChecker(this)), m_fieldCheck(new TrigFieldCheck(this)), m_object(event),
      m_configureOnApply(configureOnApply)
{
    if (m_object)
        connect(m_checker, &cEditValueChecker::sig_EditValueErr, m_object, &cTrigObj::on_EditValueErr);
}

void TrigEventEditor::applyToObject()
{
    saveToObject();
    if (m_object && m_configureOnApply)
        m_object->setConfigured(true);
}

QString TrigEventEditor::invalidField() { return m_fieldCheck->problem(this); }

void TrigEventEditor::addValueBox(QLineEdit* box, int bits, const QString& name)
{
    m_checker->addEdit(box, bits);
    m_fieldCheck->addValue(box, bits, name);
}

void TrigEventEditor::addValueBox(QLineEdit* box, int bits, const QLabel* label)
{
    m_checker->addEdit(box, bits);
    m_fieldCheck->addValue(box, bits, label);
}

void TrigEventEditor::setValueBits(QLineEdit* box, int bits)
{
    // The checker takes a new width by removal and re-adding. The field check changes its entry in
    // place, since adding again would list the box twice.
    m_checker->removeEdit(box);
    m_checker->addEdit(box, bits);
    m_fieldCheck->setBits(box, bits);
}
