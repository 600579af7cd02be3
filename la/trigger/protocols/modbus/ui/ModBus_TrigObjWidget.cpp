/*
 * Shows one Modbus trigger event as text or as numbers and leaves filling, checking, saving and
 * loading the boxes to m_fields. The entry mode, the data size and the loaded values all lead to
 * updateControls, which settles what is visible.
 */
#include "la/trigger/protocols/modbus/ui/ModBus_TrigObjWidget.h"

#include "la/trigger/protocols/uart/UartClause.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include "ui_ModBus_TrigObjWidget.h"

using namespace UartTrig;

// The comma expression runs setupUi before m_fields receives the form, whose widget pointers are
// not set until then; ui must therefore be declared ahead of m_fields.
ModBus_TrigObjWidget::ModBus_TrigObjWidget(ModBus_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, false, parent), ui(new Ui::ModBus_TrigObjWidget), m_event(event),
      m_fields((ui->setupUi(this), ui.get()), m_checker, m_fieldCheck)
{
    m_fields.fillLists();
    m_fields.checkItems();
    if (event)
        connect(event, &ModBus_TrigObj::entryModeChanged, this, &ModBus_TrigObjWidget::setHexMode);
    updateControls();
    hide();
}

ModBus_TrigObjWidget::~ModBus_TrigObjWidget() = default;

QFrame* ModBus_TrigObjWidget::rowFrame(int k) const
{
    QFrame* const rows[] = {ui->frData0, ui->frData4, ui->frData8, ui->frData12};
    return k >= 0 && k < 4 ? rows[k] : nullptr;
}

void ModBus_TrigObjWidget::setDataWidth(int iDataWidth)
{
    m_fields.setDataWidth(iDataWidth);
    updateControls();
    // The checks made for the old width are dropped first, so that checkItems does not add to
    // them.
    m_checker->removeAll();
    m_fields.checkItems();
    m_checker->checkAll();
}

void ModBus_TrigObjWidget::setHexMode(bool numbers)
{
    m_hexMode = numbers;
    updateControls();
}

void ModBus_TrigObjWidget::on_cbDataSize_currentIndexChanged(int) { updateControls(); }
void ModBus_TrigObjWidget::on_cbByPass_clicked() { updateControls(); }

void ModBus_TrigObjWidget::updateControls()
{
    ui->gbDataAscii->setVisible(!m_hexMode);
    ui->gbDataHex->setVisible(m_hexMode);
    const int last = ui->cbDataSize->currentIndex();
    // Each row starts four items further on: index 5 shows the first two rows, and -1 hides them
    // all.
    for (int k = 0; k < 4; ++k)
        rowFrame(k)->setVisible(last >= 4 * k);
    m_fields.updateRows(this);
}

void ModBus_TrigObjWidget::saveToObject()
{
    if (m_event)
        m_fields.save(*m_event, m_hexMode, 0x7F);
}

void ModBus_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    m_fields.load(*m_event);
    updateControls();
}

void ModBus_TrigObjWidget::resetFields()
{
    m_fields.reset();
    updateControls();
}
