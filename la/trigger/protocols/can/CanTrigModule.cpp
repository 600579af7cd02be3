// The CAN trigger family as the capture controller sees it: trigger type 8 in
// work mode 104, its 336-byte buffer and the CAN port (port flag bit 1) on
// channel 15, port-mapping code 1.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/can/CanClause.h"

namespace la::trigger::protocols::can {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigCAN;
    f.name = "CAN";
    f.workMode = 104;
    f.bufferLength = CanTrig::kBufferLength;
    f.portMapping = 1;
    f.devicePortFlag = 0x2;
    f.portChannels = {15};
    f.portSignalNames = QStringList{QStringLiteral("CAN")};
    f.firstMappedChannel = 15;
    f.usesProtocolPort = CanTrig::UsesProtocolPort;
    f.buildBuffer = CanTrig::BuildFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::can
