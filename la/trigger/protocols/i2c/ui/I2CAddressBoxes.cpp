/*
 * Carries an address between the four editor boxes and an event's address fields. Both directions
 * go through a bit string: save turns the text into bits and encodes them into value and mask
 * bytes, load decodes the bytes and formats the text. The struct only points to the widgets, which
 * must exist while it is used.
 */
#include "la/trigger/protocols/i2c/ui/I2CAddressBoxes.h"

#include "la/trigger/protocols/i2c/I2CFamilyClause.h"
#include "la/trigger/protocols/i2c/ui/I2CTrigText.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

using namespace I2CFamily;

void I2CAddressBoxes::save(I2CAddressTrigObj& e) const
{
    // An empty selection (index -1) is saved as 7-bit.
    const int m = qBound(0, mode->currentIndex(), 2);
    char bits[12];
    I2CTrigText::ToBits(value->text(), AddressWidth(m), bits);
    const SlotAddress a = EncodeAddress(m, bits, rw->currentIndex());
    std::copy(a.value, a.value + 3, e.aucAddrValue);
    std::copy(a.mask, a.mask + 3, e.aucAddrMask);
    e.ucAddrKind = quint8(AddressKind(m));
    // Index 0 compares nothing, 1 expects an ACK and 2 a NACK.
    e.fAddrNack = ack->currentIndex() == 2;
    e.fAddrAckCare = ack->currentIndex() != 0;
    e.ucAddrMode = quint8(m);
}

void I2CAddressBoxes::load(const I2CAddressTrigObj& e, quint8 ackBits) const
{
    int m = e.ucAddrMode;
    if (m != Addr8Bit && m != Addr10Bit)
        m = Addr7Bit;
    SlotAddress a;
    std::copy(e.aucAddrValue, e.aucAddrValue + 3, a.value);
    std::copy(e.aucAddrMask, e.aucAddrMask + 3, a.mask);
    char bits[12];
    int r = RwAny;
    DecodeAddress(m, a, bits, &r);
    // Set before the text, so a rewrite of the text on a mode change cannot replace the loaded
    // address.
    mode->setCurrentIndex(m);
    if (m != Addr8Bit)
        rw->setCurrentIndex(r);
    value->setText(I2CTrigText::FromBits(bits, AddressWidth(m)));
    ack->setCurrentIndex(!(e.fAddrAckCare & ackBits) ? 0 : (e.fAddrNack & ackBits) ? 2 : 1);
}

void I2CAddressBoxes::reset() const
{
    mode->setCurrentIndex(0);
    value->setText(QStringLiteral("XXh"));
    rw->setCurrentIndex(0);
    ack->setCurrentIndex(0);
}

void I2CAddressBoxes::modeChanged(int index) const
{
    const QString text = value->text();
    // Only a fully open text is swapped; an address with entered digits stays as typed.
    if ((index == Addr7Bit || index == Addr8Bit) && text.compare(QLatin1String("XXXh"), Qt::CaseInsensitive) == 0)
        value->setText(QStringLiteral("XXh"));
    else if (index == Addr10Bit && text.compare(QLatin1String("XXh"), Qt::CaseInsensitive) == 0)
        value->setText(QStringLiteral("XXXh"));
}
