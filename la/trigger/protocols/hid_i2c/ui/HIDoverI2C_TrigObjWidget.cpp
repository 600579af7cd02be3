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
    m_address = {ui->cbAddressMode, ui->edAddr_Value, ui->cbAddr_RW, ui->cbAddr_ACK};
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
    m_address.save(e);
    e.ucDataNackBits = e.ucDataAckCareBits = 0;
    e.applyPattern(qBound(0, ui->cbDescriptor->currentIndex(), kHidDataPatterns - 1));
}

void HIDoverI2C_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const HIDoverI2C_TrigObj& e = *m_event;
    // Bit 0 of the ACK fields (the address byte's) counts.
    m_address.load(e, 0x01);
    {
        // The stored R/W choice stays shown.
        const QSignalBlocker block(ui->cbDescriptor);
        ui->cbDescriptor->setCurrentIndex(qBound(0, int(e.ucDescriptorIndex), kHidDataPatterns - 1));
    }
    updateControls();
}

void HIDoverI2C_TrigObjWidget::resetFields()
{
    m_address.reset();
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
    m_address.modeChanged(index);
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
