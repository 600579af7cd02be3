// The SMBus trigger family as the capture controller sees it: trigger type 27
// in work mode 118, the I2C family's 279-byte buffer and I2C port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"

namespace la::trigger::protocols::smbus {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigSMBus;
    f.name = "SMBus";
    f.titlePrefix = "SMBus ";
    f.workMode = 118;
    f.bufferLength = I2CFamily::kBufferLength;
    f.portMapping = 0;
    f.devicePortFlag = 0;
    f.portChannels = {14, 15};
    f.portSignalNames = QStringList{QStringLiteral("SCL"), QStringLiteral("SDA")};
    f.firstMappedChannel = 14;
    f.usesProtocolPort = I2CFamily::UsesProtocolPort;
    f.buildBuffer = buildSMBusTrigFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::smbus
