/*
 * Edits one UART trigger event as numbers or ASCII text, with m_fields doing the item handling.
 * Loading and resetting fill the fields, then updateControls shows the group that matches the
 * entry mode. Nothing reaches the event until saveToObject runs, and a null event makes both
 * transfers do nothing.
 */
#include "la/trigger/protocols/uart/ui/UART_TrigObjWidget.h"

#include "la/trigger/protocols/uart/UartClause.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include "ui_UART_TrigObjWidget.h"

using namespace UartTrig;

// The comma expression runs setupUi before m_fields gets the form, so ui must stay declared ahead
// of m_fields.
UART_TrigObjWidget::UART_TrigObjWidget(UART_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, false, parent), ui(new Ui::UART_TrigObjWidget), m_event(event),
      m_fields((ui->setupUi(this), ui.get()), m_checker, m_fieldCheck)
{
    m_fields.fillLists();
    resetFields();
    m_fields.checkItems();
    hide();
}

UART_TrigObjWidget::~UART_TrigObjWidget() = default;

void UART_TrigObjWidget::setDataWidth(int iDataWidth)
{
    m_fields.setDataWidth(iDataWidth);
    updateControls();
    m_checker->removeAll();
    m_fields.checkItems();
    m_checker->checkAll();
}

void UART_TrigObjWidget::on_cbDataSize_currentIndexChanged(int) { updateControls(); }
void UART_TrigObjWidget::on_raHex_clicked() { updateControls(); }
void UART_TrigObjWidget::on_raASCII_clicked() { updateControls(); }
void UART_TrigObjWidget::on_cbByPass_clicked() { updateControls(); }

void UART_TrigObjWidget::updateControls()
{
    const bool hex = ui->raHex->isChecked();
    ui->gbDataAscii->setVisible(!hex);
    ui->gbDataHex->setVisible(hex);
    m_fields.updateRows(this);
}

void UART_TrigObjWidget::saveToObject()
{
    if (m_event)
        m_fields.save(*m_event, ui->raHex->isChecked(), 0xFF);
}

void UART_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    m_fields.load(*m_event);
    (m_event->hexEntry ? ui->raHex : ui->raASCII)->setChecked(true);
    // setChecked does not emit clicked, so the visible group has to be switched here.
    updateControls();
}

void UART_TrigObjWidget::resetFields()
{
    m_fields.reset();
    ui->raHex->setChecked(true);
    updateControls();
}
