// The HID over I2C trigger family as the capture controller sees it: trigger
// type 29 in work mode 121, the I2C family's 279-byte buffer and I2C port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/hid_i2c/HIDoverI2CClause.h"

namespace la::trigger::protocols::hid_i2c {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigHIDoverI2C;
    f.name = "HID over I2C";
    f.titlePrefix = "HIDoverI2C ";
    f.workMode = 121;
    f.bufferLength = I2CFamily::kBufferLength;
    f.portMapping = 0;
    f.devicePortFlag = 0;
    f.portChannels = {14, 15};
    f.portSignalNames = QStringList{QStringLiteral("SCL"), QStringLiteral("SDA")};
    f.firstMappedChannel = 14;
    f.usesProtocolPort = I2CFamily::UsesProtocolPort;
    f.buildBuffer = buildHidTrigFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::hid_i2c
