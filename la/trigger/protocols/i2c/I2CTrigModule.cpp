// The I2C trigger family as the capture controller sees it: trigger type 9 in
// work mode 100, the 279-byte buffer, the I2C port (SCL on channel 14, SDA on
// 15, offered by every instrument) and the silent buffer builder.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/i2c/I2CClause.h"

namespace la::trigger::protocols::i2c {

void registerModule()
{
    registerLaTrigFamily(I2CFamily::PortFamily(LaTrigI2C, "I2C", "I2C ", 100, buildI2CTrigFwBuffer));
}

} // namespace la::trigger::protocols::i2c
