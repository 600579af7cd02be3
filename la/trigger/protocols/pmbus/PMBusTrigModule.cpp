// The PMBus trigger family as the capture controller sees it: trigger type 28
// in work mode 119, the I2C family's 279-byte buffer and I2C port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/pmbus/PMBusClause.h"

namespace la::trigger::protocols::pmbus {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigPMBus;
    f.name = "PMBus";
    f.titlePrefix = "PMBus ";
    f.workMode = 119;
    f.bufferLength = I2CFamily::kBufferLength;
    f.portMapping = 0;
    f.devicePortFlag = 0;
    f.portChannels = {14, 15};
    f.portSignalNames = QStringList{QStringLiteral("SCL"), QStringLiteral("SDA")};
    f.firstMappedChannel = 14;
    f.usesProtocolPort = I2CFamily::UsesProtocolPort;
    f.buildBuffer = buildPMBusTrigFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::pmbus
