#include "la/trigger/protocols/smbus/ui/SMBus_TrigObjWidget.h"

#include "la/trigger/protocols/smbus/SMBusClause.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include "ui_SMBus_TrigObjWidget.h"

SMBus_TrigObjWidget::SMBus_TrigObjWidget(SMBus_TrigObj* event, QWidget* parent)
    : SMBusFamilyEditor(event, parent), ui(new Ui::SMBus_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setUpForm(formOf(ui.get()), SMBusTrigLists::sbsCommands(), {}, ui->leCmd, tr("Command"));
    if (m_event) {
        connect(m_event, &SMBus_TrigObj::mainProtocolChanged, this, &SMBus_TrigObjWidget::fillCommandList);
        connect(m_event, &SMBus_TrigObj::subProtocolChanged, this, &SMBus_TrigObjWidget::fillSpdCommandList);
    }
    resetFields();
    hide();
}

SMBus_TrigObjWidget::~SMBus_TrigObjWidget() = default;

void SMBus_TrigObjWidget::showList(bool list)
{
    m_listShown = list;
    ui->cbCmd->setVisible(list);
    ui->leCmd->setVisible(!list);
}

void SMBus_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    SMBusEventChoice c;
    readForm(c);
    c.cmdAsValue = !m_listShown;
    c.cmdBits = bitsOf(ui->leCmd, 8);
    const quint16 index = m_event->usCmdIndex;
    applySMBusChoice(m_event, c);
    if (c.cmdAsValue)
        m_event->usCmdIndex = index;   // a typed command keeps the last picked index
}

void SMBus_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const SMBusEventChoice c = smbusChoiceOf(m_event);
    if (c.cmdAsValue) {
        showList(false);
        ui->leCmd->setText(textOf(c.cmdBits, 8));
    } else {
        showList(true);
        ui->cbCmd->setCurrentIndex(c.cmdListPos < ui->cbCmd->count() ? c.cmdListPos : 0);
    }
    showForm(c);
    updateOffsetControls();
}

void SMBus_TrigObjWidget::resetFields()
{
    resetForm({ui->leCmd}, {});
    ui->cbCmd->setCurrentIndex(0);
    showList(false);
    if (m_event)
        m_event->aucHeaderMask[1] = 0;
    updateOffsetControls();
}

int SMBus_TrigObjWidget::storedSelection() const
{
    if (!m_event || !m_event->aucHeaderMask[1] || m_event->usCmdIndex != m_event->aucHeaderValue[1])
        return -1;
    return m_event->usCmdIndex;
}

void SMBus_TrigObjWidget::fillCommandList()
{
    if (!m_event)
        return;
    const int s = storedSelection();
    ui->cbCmd->clear();
    switch (m_event->ucMainProtocol) {
    case SMBusTrigLists::SBS:
        ui->cbCmd->addItems(SMBusTrigLists::sbsCommands());
        widenComboList(ui->cbCmd);
        break;
    case SMBusTrigLists::SPD:
        // The list of the memory type the dialog shows.
        ui->cbCmd->addItems(SMBusTrigLists::spdBytes(m_event->ucSubProtocol));
        widenComboList(ui->cbCmd);
        break;
    default:
        showList(false);
        ui->leCmd->setText(QStringLiteral("XXh"));
        return;
    }
    ui->cbCmd->setCurrentIndex(s + 1 < ui->cbCmd->count() ? s + 1 : 0);
    showList(true);
}

void SMBus_TrigObjWidget::fillSpdCommandList()
{
    if (!m_event)
        return;
    const int s = storedSelection();
    ui->cbCmd->clear();
    ui->cbCmd->addItems(SMBusTrigLists::spdBytes(m_event->ucSubProtocol));
    widenComboList(ui->cbCmd);
    ui->cbCmd->setCurrentIndex(s + 1 < ui->cbCmd->count() ? s + 1 : 0);
}
