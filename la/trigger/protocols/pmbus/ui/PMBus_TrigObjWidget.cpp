/*
 * Edits one PMBus event through a form shared with the SMBus family, adding the widgets of the
 * extended command. Loading and saving go through a PMBusEventChoice, so the editor never touches
 * the event's masks itself.
 */
#include "la/trigger/protocols/pmbus/ui/PMBus_TrigObjWidget.h"

#include "la/trigger/protocols/pmbus/PMBusClause.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include "ui_PMBus_TrigObjWidget.h"

PMBus_TrigObjWidget::PMBus_TrigObjWidget(PMBus_TrigObj* event, QWidget* parent)
    : SMBusFamilyEditor(event, parent), ui(new Ui::PMBus_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setUpForm(formOf(ui.get()), PMBusTrigLists::commands(), {ui->cbExtCmdAck}, ui->leExtCmd, tr("Extended Command"));
    resetFields();
    hide();
}

PMBus_TrigObjWidget::~PMBus_TrigObjWidget() = default;

void PMBus_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    PMBusEventChoice c;
    readForm(c);
    c.extended = ui->ckExtended->isChecked();
    c.extBits = bitsOf(ui->leExtCmd, 8);
    c.extAck = ui->cbExtCmdAck->currentIndex();
    applyPMBusChoice(m_event, c);
}

void PMBus_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const PMBusEventChoice c = pmbusChoiceOf(m_event);
    ui->cbCmd->setCurrentIndex(c.cmdListPos);
    ui->cbExtCmdAck->setCurrentIndex(c.extAck);
    ui->leExtCmd->setText(textOf(c.extBits, 8));
    ui->ckExtended->setChecked(c.extended);
    showForm(c);
    updateControls();
}

void PMBus_TrigObjWidget::resetFields()
{
    resetForm({ui->leExtCmd}, {ui->cbExtCmdAck, ui->cbCmd});
    ui->ckExtended->setChecked(false);
    updateControls();
}

void PMBus_TrigObjWidget::updateControls()
{
    updateOffsetControls();
    const bool ext = ui->ckExtended->isChecked();
    // The disabled fields keep their contents; applyPMBusChoice ignores them while the box is
    // unchecked.
    ui->leExtCmd->setEnabled(ext);
    ui->cbExtCmdAck->setEnabled(ext);
}

// Qt emits clicked for user actions but not for setChecked, which is why loadFromObject and
// resetFields call updateControls themselves.
void PMBus_TrigObjWidget::on_ckExtended_clicked(bool) { updateControls(); }
