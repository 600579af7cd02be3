// The 10BASE-T1S trigger family as the capture controller sees it: trigger
// type 48 in work mode 0x1100514, its 536-byte buffer and the 10BASE-T1S
// port (port flag bit 6) on channel 15, port-mapping code 4.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/t1s/T1sClause.h"

namespace la::trigger::protocols::t1s {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrig10BaseT1S;
    f.name = "10BASE-T1S";
    f.workMode = 0x1100514;
    f.bufferLength = T1sTrig::kBufferLength;
    f.portMapping = 4;
    f.devicePortFlag = 0x40;
    f.portChannels = {15};
    f.firstMappedChannel = 15;
    f.usesProtocolPort = T1sTrig::UsesProtocolPort;
    f.buildBuffer = buildT1sTrigFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::t1s
