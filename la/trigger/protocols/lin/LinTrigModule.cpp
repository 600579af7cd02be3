// The LIN trigger family as the capture controller sees it: trigger type 11
// in work mode 110 and its 269-byte buffer. LIN always comes from one LA
// channel; the family has no protocol port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/lin/LinClause.h"

namespace la::trigger::protocols::lin {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigLIN;
    f.name = "LIN";
    f.workMode = 110;
    f.bufferLength = LinTrig::kBufferLength;
    f.buildBuffer = LinTrig::BuildFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::lin
