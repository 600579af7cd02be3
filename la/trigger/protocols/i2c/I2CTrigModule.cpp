// The I2C trigger family as the capture controller sees it: trigger type 9 in
// work mode 100, the 279-byte buffer, the I2C port (SCL on channel 14, SDA on
// 15, offered by every instrument) and the silent buffer builder.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/i2c/I2CClause.h"

namespace la::trigger::protocols::i2c {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigI2C;
    f.name = "I2C";
    f.titlePrefix = "I2C ";
    f.workMode = 100;
    f.bufferLength = I2CFamily::kBufferLength;
    f.portMapping = 0;
    f.devicePortFlag = 0;
    f.portChannels = {14, 15};
    f.portSignalNames = QStringList{QStringLiteral("SCL"), QStringLiteral("SDA")};
    f.firstMappedChannel = 14;
    f.usesProtocolPort = I2CFamily::UsesProtocolPort;
    f.buildBuffer = buildI2CTrigFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::i2c
