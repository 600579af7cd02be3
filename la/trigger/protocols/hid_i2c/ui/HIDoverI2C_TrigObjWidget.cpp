#include "la/trigger/protocols/hid_i2c/ui/HIDoverI2C_TrigObjWidget.h"

#include "la/trigger/protocols/hid_i2c/HIDoverI2CClause.h"
#include "la/trigger/protocols/i2c/ui/I2CTrigText.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include "ui_HIDoverI2C_TrigObjWidget.h"

#include <algorithm>

using namespace I2CFamily;

HIDoverI2C_TrigObjWidget::HIDoverI2C_TrigObjWidget(HIDoverI2C_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, true, parent), ui(new Ui::HIDoverI2C_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    {
        const QSignalBlocker a(ui->cbAddressMode);
        const QSignalBlocker d(ui->cbDescriptor);
        ui->cbAddressMode->addItems({QStringLiteral("7-Bit Addressing"), QStringLiteral("8-Bit Addressing (Include R/W)"),
                                     QStringLiteral("10-Bit Addressing")});
        for (int i = 0; i < kHidDataPatterns; ++i)
            ui->cbDescriptor->addItem(HidDataPatternTable(i).text);
    }
    ui->cbAddr_RW->addItems({QStringLiteral("---"), QStringLiteral("Read"), QStringLiteral("Write")});
    ui->cbAddr_ACK->addItems({QStringLiteral("---"), QStringLiteral("ACK"), QStringLiteral("NACK")});
    addValueBox(ui->edAddr_Value, 8, tr("Address"));
    resetFields();
    hide();
}

HIDoverI2C_TrigObjWidget::~HIDoverI2C_TrigObjWidget() = default;

void HIDoverI2C_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    HIDoverI2C_TrigObj& e = *m_event;
    const int mode = qBound(0, ui->cbAddressMode->currentIndex(), 2);
    char bits[12];
    I2CTrigText::ToBits(ui->edAddr_Value->text(), AddressWidth(mode), bits);
    const SlotAddress a = EncodeAddress(mode, bits, ui->cbAddr_RW->currentIndex());
    std::copy(a.value, a.value + 3, e.aucAddrValue);
    std::copy(a.mask, a.mask + 3, e.aucAddrMask);
    e.ucAddrKind = quint8(AddressKind(mode));
    e.fAddrNack = ui->cbAddr_ACK->currentIndex() == 2;
    e.fAddrAckCare = ui->cbAddr_ACK->currentIndex() != 0;
    e.ucDataNackBits = e.ucDataAckCareBits = 0;
    e.applyPattern(qBound(0, ui->cbDescriptor->currentIndex(), kHidDataPatterns - 1));
    e.ucAddrMode = quint8(mode);
}

void HIDoverI2C_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const HIDoverI2C_TrigObj& e = *m_event;
    int mode = e.ucAddrMode;
    if (mode != Addr8Bit && mode != Addr10Bit)
        mode = Addr7Bit;
    SlotAddress a;
    std::copy(e.aucAddrValue, e.aucAddrValue + 3, a.value);
    std::copy(e.aucAddrMask, e.aucAddrMask + 3, a.mask);
    char bits[12];
    int rw = RwAny;
    DecodeAddress(mode, a, bits, &rw);
    ui->cbAddressMode->setCurrentIndex(mode);
    if (mode != Addr8Bit)
        ui->cbAddr_RW->setCurrentIndex(rw);
    ui->edAddr_Value->setText(I2CTrigText::FromBits(bits, AddressWidth(mode)));
    ui->cbAddr_ACK->setCurrentIndex(!(e.fAddrAckCare & 1) ? 0 : (e.fAddrNack & 1) ? 2 : 1);
    {
        // The stored R/W choice stays shown.
        const QSignalBlocker block(ui->cbDescriptor);
        ui->cbDescriptor->setCurrentIndex(qBound(0, int(e.ucDescriptorIndex), kHidDataPatterns - 1));
    }
    updateControls();
}

void HIDoverI2C_TrigObjWidget::resetFields()
{
    ui->cbAddressMode->setCurrentIndex(0);
    ui->edAddr_Value->setText(QStringLiteral("XXh"));
    ui->cbAddr_RW->setCurrentIndex(0);
    ui->cbAddr_ACK->setCurrentIndex(0);
    ui->cbDescriptor->setCurrentIndex(0);
    updateControls();
}

void HIDoverI2C_TrigObjWidget::updateControls()
{
    const int mode = ui->cbAddressMode->currentIndex();
    ui->cbAddr_RW->setEnabled(mode == Addr7Bit || mode == Addr10Bit);
    setValueBits(ui->edAddr_Value, AddressWidth(mode));
    m_checker->checkAll();
}

void HIDoverI2C_TrigObjWidget::on_cbAddressMode_currentIndexChanged(int index)
{
    const QString text = ui->edAddr_Value->text();
    if ((index == Addr7Bit || index == Addr8Bit) && text == QLatin1String("XXXh"))
        ui->edAddr_Value->setText(QStringLiteral("XXh"));
    else if (index == Addr10Bit && text == QLatin1String("XXh"))
        ui->edAddr_Value->setText(QStringLiteral("XXXh"));
    updateControls();
}

void HIDoverI2C_TrigObjWidget::on_cbDescriptor_currentIndexChanged(int index)
{
    if (index == kHidPatternSeparator) {
        ui->cbDescriptor->setCurrentIndex(kHidPatternSeparator + 1);
        return;
    }
    if (index > 0)
        ui->cbAddr_RW->setCurrentIndex(RwRead);
}
