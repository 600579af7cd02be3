// The Modbus trigger family as the capture controller sees it: trigger type
// 33 in work mode 117, the UART family's 388-byte buffer and the RS-485/422
// port (port flag bit 0) on channels 14 (Tx) and 15 (Rx), port-mapping code 2.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/uart/UartClause.h"

namespace la::trigger::protocols::modbus {

void registerModule()
{
    registerLaTrigFamily(UartTrig::SerialFamily(UartTrig::Kind::Modbus, 117));
}

} // namespace la::trigger::protocols::modbus
