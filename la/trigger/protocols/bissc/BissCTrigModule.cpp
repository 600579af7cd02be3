// The BiSS-C trigger family as the capture controller sees it: trigger type
// 45 in work mode 115 and its 316-byte buffer. MA and SLO always come from
// LA channels; the family has no protocol port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/bissc/BissCClause.h"

namespace la::trigger::protocols::bissc {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigBissC;
    f.name = "BiSS-C";
    f.workMode = 115;
    f.bufferLength = BissCTrig::kBufferLength;
    f.firstMappedChannel = -1;
    f.buildBuffer = BissCTrig::BuildFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::bissc
