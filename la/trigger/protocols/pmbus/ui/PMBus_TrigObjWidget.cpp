#include "la/trigger/protocols/pmbus/ui/PMBus_TrigObjWidget.h"

#include "la/trigger/protocols/i2c/ui/I2CTrigText.h"
#include "la/trigger/protocols/pmbus/PMBusClause.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include "ui_PMBus_TrigObjWidget.h"

namespace {

QByteArray bitsOf(const QLineEdit* edit, int width)
{
    char bits[16];
    I2CTrigText::ToBits(edit->text(), width, bits);
    return QByteArray(bits, width);
}

} // namespace

PMBus_TrigObjWidget::PMBus_TrigObjWidget(PMBus_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, true, parent), ui(new Ui::PMBus_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->cbAddrStatus->addItems({QStringLiteral("---"), QStringLiteral("Read"), QStringLiteral("Write")});
    const QStringList acks{QStringLiteral("---"), QStringLiteral("ACK"), QStringLiteral("NACK")};
    for (QComboBox* b : {ui->cbAddrAck, ui->cbCmdAck, ui->cbExtCmdAck, ui->cbData_ACK1, ui->cbData_ACK2,
                         ui->cbData_ACK3, ui->cbData_ACK4})
        b->addItems(acks);
    ui->spOffset->setRange(0, 255);
    // The command names are long: the box keeps the editor narrow, its list
    // opens as wide as the entries (widenComboList).
    ui->cbCmd->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui->cbCmd->setMinimumContentsLength(12);
    ui->cbCmd->addItems(PMBusTrigLists::commands());
    widenComboList(ui->cbCmd);
    addValueBox(ui->leAddr, 7, tr("Address"));
    addValueBox(ui->leExtCmd, 8, tr("Extended Command"));
    const QList<QLineEdit*> data{ui->edData_Value1, ui->edData_Value2, ui->edData_Value3, ui->edData_Value4};
    for (int k = 0; k < data.size(); ++k)
        addValueBox(data[k], 8, tr("Data %1").arg(k + 1));
    resetFields();
    hide();
}

PMBus_TrigObjWidget::~PMBus_TrigObjWidget() = default;

void PMBus_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    PMBusEventChoice c;
    c.addrBits = bitsOf(ui->leAddr, 7);
    c.rw = ui->cbAddrStatus->currentIndex();
    c.addrAck = ui->cbAddrAck->currentIndex();
    c.cmdListPos = ui->cbCmd->currentIndex();
    c.cmdAck = ui->cbCmdAck->currentIndex();
    c.extended = ui->ckExtended->isChecked();
    c.extBits = bitsOf(ui->leExtCmd, 8);
    c.extAck = ui->cbExtCmdAck->currentIndex();
    const QLineEdit* data[4] = {ui->edData_Value1, ui->edData_Value2, ui->edData_Value3, ui->edData_Value4};
    const QComboBox* acks[4] = {ui->cbData_ACK1, ui->cbData_ACK2, ui->cbData_ACK3, ui->cbData_ACK4};
    for (int j = 0; j < 4; ++j) {
        c.dataBits[j] = bitsOf(data[j], 8);
        c.dataAck[j] = acks[j]->currentIndex();
    }
    c.fixedOffset = ui->raFixOfs->isChecked();
    c.offset = ui->spOffset->value();
    applyPMBusChoice(m_event, c);
}

void PMBus_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const PMBusEventChoice c = pmbusChoiceOf(m_event);
    ui->cbAddrStatus->setCurrentIndex(c.rw);
    ui->leAddr->setText(I2CTrigText::FromBits(c.addrBits.constData(), 7));
    ui->cbAddrAck->setCurrentIndex(c.addrAck);
    ui->cbCmd->setCurrentIndex(c.cmdListPos);
    ui->cbCmdAck->setCurrentIndex(c.cmdAck);
    ui->cbExtCmdAck->setCurrentIndex(c.extAck);
    ui->leExtCmd->setText(I2CTrigText::FromBits(c.extBits.constData(), 8));
    ui->ckExtended->setChecked(c.extended);
    QLineEdit* data[4] = {ui->edData_Value1, ui->edData_Value2, ui->edData_Value3, ui->edData_Value4};
    QComboBox* acks[4] = {ui->cbData_ACK1, ui->cbData_ACK2, ui->cbData_ACK3, ui->cbData_ACK4};
    for (int j = 0; j < 4; ++j) {
        data[j]->setText(I2CTrigText::FromBits(c.dataBits[j].constData(), 8));
        acks[j]->setCurrentIndex(c.dataAck[j]);
    }
    (c.fixedOffset ? ui->raFixOfs : ui->raAnyPos)->setChecked(true);
    ui->spOffset->setValue(c.offset);
    updateControls();
}

void PMBus_TrigObjWidget::resetFields()
{
    for (QComboBox* b : {ui->cbAddrStatus, ui->cbAddrAck, ui->cbCmdAck, ui->cbExtCmdAck, ui->cbCmd, ui->cbData_ACK1,
                         ui->cbData_ACK2, ui->cbData_ACK3, ui->cbData_ACK4})
        b->setCurrentIndex(0);
    ui->ckExtended->setChecked(false);
    for (QLineEdit* e : {ui->leAddr, ui->leExtCmd, ui->edData_Value1, ui->edData_Value2, ui->edData_Value3,
                         ui->edData_Value4})
        e->setText(QStringLiteral("XXh"));
    updateControls();
}

void PMBus_TrigObjWidget::updateControls()
{
    const bool fixed = !ui->raAnyPos->isChecked();
    ui->spOffset->setEnabled(fixed);
    ui->lbOffset->setEnabled(fixed);
    const bool ext = ui->ckExtended->isChecked();
    ui->leExtCmd->setEnabled(ext);
    ui->cbExtCmdAck->setEnabled(ext);
}

void PMBus_TrigObjWidget::on_raAnyPos_clicked() { updateControls(); }

void PMBus_TrigObjWidget::on_raFixOfs_clicked() { updateControls(); }

void PMBus_TrigObjWidget::on_ckExtended_clicked(bool) { updateControls(); }
