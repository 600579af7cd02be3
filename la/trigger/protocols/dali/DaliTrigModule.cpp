// The DALI trigger family as the capture controller sees it: trigger type 31
// in work mode 122 and its 172-byte buffer. DALI always comes from one LA
// channel; the trigger never runs on the protocol port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/dali/DaliClause.h"

namespace la::trigger::protocols::dali {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigDALI;
    f.name = "DALI";
    f.titlePrefix = "DALI2 ";
    f.workMode = DaliTrig::kWorkMode;
    f.bufferLength = DaliTrig::kBufferLength;
    f.firstMappedChannel = 14;
    f.buildBuffer = DaliTrig::BuildFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::dali
