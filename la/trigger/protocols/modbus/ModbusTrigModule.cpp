// The Modbus trigger family as the capture controller sees it: trigger type
// 33 in work mode 117, the UART family's 388-byte buffer and the RS-485/422
// port (port flag bit 0) on channels 14 (Tx) and 15 (Rx), port-mapping code 2.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/uart/UartClause.h"

namespace la::trigger::protocols::modbus {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigModbus;
    f.name = "Modbus";
    f.workMode = 117;
    f.bufferLength = UartTrig::kBufferLength;
    f.portMapping = 2;
    f.devicePortFlag = 0x1;
    f.portChannels = {14, 15};
    f.portSignalNames = QStringList{QStringLiteral("Tx"), QStringLiteral("Rx")};
    f.firstMappedChannel = 14;
    f.usesProtocolPort = UartTrig::UsesProtocolPort;
    f.buildBuffer = buildModbusTrigFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::modbus
