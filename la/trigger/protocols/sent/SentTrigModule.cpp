// The SENT trigger family as the capture controller sees it: trigger type 44
// in work mode 0x11003E8 and its 260-byte buffer. SENT always comes from one
// LA channel; the family has no protocol port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/sent/SentClause.h"

namespace la::trigger::protocols::sent {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigSENT;
    f.name = "SENT";
    f.workMode = 0x11003E8;
    f.bufferLength = SentTrig::kBufferLength;
    f.firstMappedChannel = 0;
    f.buildBuffer = SentTrig::BuildFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::sent
