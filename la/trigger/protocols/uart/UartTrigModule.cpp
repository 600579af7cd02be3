// The UART trigger family as the capture controller sees it: trigger type 15
// in work mode 102, its 388-byte buffer and the RS-485/422 port (port flag
// bit 0) on channels 14 (Tx) and 15 (Rx), port-mapping code 2.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/uart/UartClause.h"

namespace la::trigger::protocols::uart {

void registerModule()
{
    registerLaTrigFamily(UartTrig::SerialFamily(UartTrig::Kind::Uart, 102));
}

} // namespace la::trigger::protocols::uart
