#include "la/trigger/protocols/i2c/ui/I2C_TrigObjWidget.h"

#include "la/trigger/protocols/i2c/I2CClause.h"
#include "la/trigger/protocols/i2c/ui/I2CTrigText.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include "ui_I2C_TrigObjWidget.h"

#include <QIcon>

using namespace I2CFamily;

namespace {
const char* const kModes[] = {"7-Bit Addressing", "8-Bit Addressing (Include R/W)", "10-Bit Addressing"};
const char* const kRw[] = {"---", "Read", "Write"};
const char* const kAck[] = {"---", "ACK", "NACK"};

void fill(QComboBox* box, const char* const* items, int n)
{
    box->clear();
    for (int i = 0; i < n; ++i)
        box->addItem(QString::fromLatin1(items[i]));
}
} // namespace

I2C_TrigObjWidget::I2C_TrigObjWidget(I2C_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, true, parent), ui(new Ui::I2C_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_address = {ui->cbAddressMode, ui->edAddr_Value, ui->cbAddr_RW, ui->cbAddr_ACK};
    {
        const QSignalBlocker block(ui->cbAddressMode);
        fill(ui->cbAddressMode, kModes, 3);
    }
    fill(ui->cbAddr_RW, kRw, 3);
    fill(ui->cbAddr_ACK, kAck, 3);
    for (int k = 0; k < 4; ++k)
        fill(dataAck(k), kAck, 3);
    ui->spOffset->setRange(0, 255);
    addValueBox(ui->edAddr_Value, 8, tr("Address"));
    for (int k = 0; k < 4; ++k)
        addValueBox(dataEdit(k), 8, tr("Data %1").arg(k + 1));
    resetFields();
    hide();
}

I2C_TrigObjWidget::~I2C_TrigObjWidget() = default;

QLineEdit* I2C_TrigObjWidget::dataEdit(int k) const
{
    QLineEdit* const edits[] = {ui->edData_Value1, ui->edData_Value2, ui->edData_Value3, ui->edData_Value4};
    return edits[k];
}

QComboBox* I2C_TrigObjWidget::dataAck(int k) const
{
    QComboBox* const boxes[] = {ui->cbData_ACK1, ui->cbData_ACK2, ui->cbData_ACK3, ui->cbData_ACK4};
    return boxes[k];
}

void I2C_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    I2C_TrigObj& e = *m_event;
    m_address.save(e);
    e.fAddrEqu = m_fAddrEqu;
    e.fDataEqu = m_fDataEqu;
    e.ucDataNackBits = e.ucDataAckCareBits = 0;
    for (int k = 0; k < 4; ++k) {
        char b[9];
        I2CTrigText::ToBits(dataEdit(k)->text(), 8, b);
        EncodeByte(b, &e.aucDataValue[k], &e.aucDataMask[k]);
        const int ack = dataAck(k)->currentIndex();
        if (ack == 2)
            e.ucDataNackBits |= quint8(1u << (3 - k));
        if (ack > 0)
            e.ucDataAckCareBits |= quint8(1u << (3 - k));
    }
    e.fFixedOffset = ui->raFixOfs->isChecked();
    e.ucOffset = e.fFixedOffset ? quint8(ui->spOffset->value()) : 0;
}

void I2C_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const I2C_TrigObj& e = *m_event;
    // Bits 0..2 of the ACK fields (the slot's byte 7) count.
    m_address.load(e, 0x07);
    m_fAddrEqu = e.fAddrEqu != 0;
    m_fDataEqu = e.fDataEqu != 0;
    for (int k = 0; k < 4; ++k) {
        char b[9];
        DecodeByte(e.aucDataValue[k], e.aucDataMask[k], b);
        dataEdit(k)->setText(I2CTrigText::FromBits(b, 8));
        const quint8 bit = quint8(1u << (3 - k));
        dataAck(k)->setCurrentIndex(!(e.ucDataAckCareBits & bit) ? 0 : (e.ucDataNackBits & bit) ? 2 : 1);
    }
    (e.fFixedOffset ? ui->raFixOfs : ui->raAnyPos)->setChecked(true);
    ui->spOffset->setValue(e.ucOffset);
    updateControls();
    updateEquIcons();
}

void I2C_TrigObjWidget::resetFields()
{
    m_address.reset();
    for (int k = 0; k < 4; ++k) {
        dataEdit(k)->setText(QStringLiteral("XXh"));
        dataAck(k)->setCurrentIndex(0);
    }
    m_fAddrEqu = m_fDataEqu = true;
    updateControls();
    updateEquIcons();
}

void I2C_TrigObjWidget::updateControls()
{
    const int mode = ui->cbAddressMode->currentIndex();
    ui->cbAddr_RW->setEnabled(mode == Addr7Bit || mode == Addr10Bit);
    const bool fixed = !ui->raAnyPos->isChecked();
    ui->lbOffset->setEnabled(fixed);
    ui->spOffset->setEnabled(fixed);
    setValueBits(ui->edAddr_Value, AddressWidth(mode));
    m_checker->checkAll();
}

void I2C_TrigObjWidget::updateEquIcons()
{
    static const QString equ = QStringLiteral(":/image/res/RYX_EQU.png");
    static const QString neq = QStringLiteral(":/image/res/RYX_NEQ.png");
    ui->bnAddrEqu->setIcon(QIcon(m_fAddrEqu ? equ : neq));
    ui->bnDataEqu->setIcon(QIcon(m_fDataEqu ? equ : neq));
    ui->bnAddrEqu->setToolTip(m_fAddrEqu ? tr("The address must match") : tr("The address must differ"));
    ui->bnDataEqu->setToolTip(m_fDataEqu ? tr("The data must match") : tr("The data must differ"));
}

void I2C_TrigObjWidget::on_cbAddressMode_currentIndexChanged(int index)
{
    m_address.modeChanged(index);
    updateControls();
}

void I2C_TrigObjWidget::on_raAnyPos_clicked() { updateControls(); }

void I2C_TrigObjWidget::on_raFixOfs_clicked() { updateControls(); }

void I2C_TrigObjWidget::on_bnAddrEqu_clicked()
{
    m_fAddrEqu = !m_fAddrEqu;
    updateEquIcons();
}

void I2C_TrigObjWidget::on_bnDataEqu_clicked()
{
    m_fDataEqu = !m_fDataEqu;
    updateEquIcons();
}
