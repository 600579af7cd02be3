#pragma once
// The address boxes of the I2C-family event editors whose events compare an
// address (I2CAddressTrigObj: the I2C and the HID over I2C events): the
// addressing mode (7-bit, 8-bit with R/W, 10-bit), the address value text,
// the R/W choice and the ACK choice, to and from the event's fields.

#include <QtGlobal>

class I2CAddressTrigObj;
class QComboBox;
class QLineEdit;

struct I2CAddressBoxes {
    QComboBox* mode;
    QLineEdit* value;
    QComboBox* rw;
    QComboBox* ack;

    // The boxes into the event's address fields (its mode included).
    void save(I2CAddressTrigObj& e) const;
    // The event's address fields into the boxes; ackBits: the bits of the
    // event's ACK fields the editor reads (a set one compares the ACK).
    void load(const I2CAddressTrigObj& e, quint8 ackBits) const;
    // 7-bit, "XXh", R/W and ACK "---".
    void reset() const;
    // The mode changed to `index`: an address left all open follows its
    // width ("XXh" / "XXXh").
    void modeChanged(int index) const;
};
