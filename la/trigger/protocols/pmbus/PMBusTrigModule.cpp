// The PMBus trigger family as the capture controller sees it: trigger type 28
// in work mode 119, the I2C family's 279-byte buffer and I2C port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/pmbus/PMBusClause.h"

namespace la::trigger::protocols::pmbus {

void registerModule()
{
    registerLaTrigFamily(I2CFamily::PortFamily(LaTrigPMBus, "PMBus", "PMBus ", 119, buildPMBusTrigFwBuffer));
}

} // namespace la::trigger::protocols::pmbus
