// The SMBus trigger family as the capture controller sees it: trigger type 27
// in work mode 118, the I2C family's 279-byte buffer and I2C port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"

namespace la::trigger::protocols::smbus {

void registerModule()
{
    registerLaTrigFamily(I2CFamily::PortFamily(LaTrigSMBus, "SMBus", "SMBus ", 118, buildSMBusTrigFwBuffer));
}

} // namespace la::trigger::protocols::smbus
