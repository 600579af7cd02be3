// The HID over I2C trigger family as the capture controller sees it: trigger
// type 29 in work mode 121, the I2C family's 279-byte buffer and I2C port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/hid_i2c/HIDoverI2CClause.h"

namespace la::trigger::protocols::hid_i2c {

void registerModule()
{
    registerLaTrigFamily(I2CFamily::PortFamily(LaTrigHIDoverI2C, "HID over I2C", "HIDoverI2C ", 121, buildHidTrigFwBuffer));
}

} // namespace la::trigger::protocols::hid_i2c
