#include "la/trigger/protocols/smbus/ui/SMBus_TrigObjWidget.h"

#include "la/trigger/protocols/i2c/ui/I2CTrigText.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include "ui_SMBus_TrigObjWidget.h"

namespace {

QByteArray bitsOf(const QLineEdit* edit, int width)
{
    char bits[16];
    I2CTrigText::ToBits(edit->text(), width, bits);
    return QByteArray(bits, width);
}

} // namespace

SMBus_TrigObjWidget::SMBus_TrigObjWidget(SMBus_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, true, parent), ui(new Ui::SMBus_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->cbAddrStatus->addItems({QStringLiteral("---"), QStringLiteral("Read"), QStringLiteral("Write")});
    const QStringList acks{QStringLiteral("---"), QStringLiteral("ACK"), QStringLiteral("NACK")};
    for (QComboBox* b : {ui->cbAddrAck, ui->cbCmdAck, ui->cbData_ACK1, ui->cbData_ACK2, ui->cbData_ACK3, ui->cbData_ACK4})
        b->addItems(acks);
    ui->spOffset->setRange(0, 255);
    // The command names are long: the box keeps the editor narrow, its list
    // opens as wide as the entries (widenComboList).
    ui->cbCmd->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui->cbCmd->setMinimumContentsLength(12);
    ui->cbCmd->addItems(SMBusTrigLists::sbsCommands());
    widenComboList(ui->cbCmd);
    addValueBox(ui->leAddr, 7, tr("Address"));
    addValueBox(ui->leCmd, 8, tr("Command"));
    const QList<QLineEdit*> data{ui->edData_Value1, ui->edData_Value2, ui->edData_Value3, ui->edData_Value4};
    for (int k = 0; k < data.size(); ++k)
        addValueBox(data[k], 8, tr("Data %1").arg(k + 1));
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
    c.addrBits = bitsOf(ui->leAddr, 7);
    c.rw = ui->cbAddrStatus->currentIndex();
    c.addrAck = ui->cbAddrAck->currentIndex();
    c.cmdAsValue = !m_listShown;
    c.cmdBits = bitsOf(ui->leCmd, 8);
    c.cmdListPos = ui->cbCmd->currentIndex();
    c.cmdAck = ui->cbCmdAck->currentIndex();
    const QLineEdit* data[4] = {ui->edData_Value1, ui->edData_Value2, ui->edData_Value3, ui->edData_Value4};
    const QComboBox* acks[4] = {ui->cbData_ACK1, ui->cbData_ACK2, ui->cbData_ACK3, ui->cbData_ACK4};
    for (int j = 0; j < 4; ++j) {
        c.dataBits[j] = bitsOf(data[j], 8);
        c.dataAck[j] = acks[j]->currentIndex();
    }
    c.fixedOffset = ui->raFixOfs->isChecked();
    c.offset = ui->spOffset->value();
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
    ui->cbAddrStatus->setCurrentIndex(c.rw);
    ui->leAddr->setText(I2CTrigText::FromBits(c.addrBits.constData(), 7));
    ui->cbAddrAck->setCurrentIndex(c.addrAck);
    if (c.cmdAsValue) {
        showList(false);
        ui->leCmd->setText(I2CTrigText::FromBits(c.cmdBits.constData(), 8));
    } else {
        showList(true);
        ui->cbCmd->setCurrentIndex(c.cmdListPos < ui->cbCmd->count() ? c.cmdListPos : 0);
    }
    ui->cbCmdAck->setCurrentIndex(c.cmdAck);
    QLineEdit* data[4] = {ui->edData_Value1, ui->edData_Value2, ui->edData_Value3, ui->edData_Value4};
    QComboBox* acks[4] = {ui->cbData_ACK1, ui->cbData_ACK2, ui->cbData_ACK3, ui->cbData_ACK4};
    for (int j = 0; j < 4; ++j) {
        data[j]->setText(I2CTrigText::FromBits(c.dataBits[j].constData(), 8));
        acks[j]->setCurrentIndex(c.dataAck[j]);
    }
    (c.fixedOffset ? ui->raFixOfs : ui->raAnyPos)->setChecked(true);
    ui->spOffset->setValue(c.offset);
    updateOffsetControls();
}

void SMBus_TrigObjWidget::resetFields()
{
    for (QComboBox* b : {ui->cbAddrStatus, ui->cbAddrAck, ui->cbCmdAck, ui->cbData_ACK1, ui->cbData_ACK2,
                         ui->cbData_ACK3, ui->cbData_ACK4})
        b->setCurrentIndex(0);
    for (QLineEdit* e : {ui->leAddr, ui->leCmd, ui->edData_Value1, ui->edData_Value2, ui->edData_Value3,
                         ui->edData_Value4})
        e->setText(QStringLiteral("XXh"));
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

void SMBus_TrigObjWidget::updateOffsetControls()
{
    const bool fixed = !ui->raAnyPos->isChecked();
    ui->spOffset->setEnabled(fixed);
    ui->lbOffset->setEnabled(fixed);
}

void SMBus_TrigObjWidget::on_raAnyPos_clicked() { updateOffsetControls(); }

void SMBus_TrigObjWidget::on_raFixOfs_clicked() { updateOffsetControls(); }
