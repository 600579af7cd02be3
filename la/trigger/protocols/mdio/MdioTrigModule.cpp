// The MDIO trigger family as the capture controller sees it: trigger type 12
// in work mode 103 and its 184-byte buffer. MDIO comes from two LA channels;
// the family has no protocol port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/mdio/MdioClause.h"

namespace la::trigger::protocols::mdio {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigMDIO;
    f.name = "MDIO";
    f.workMode = 103;
    f.bufferLength = MdioTrig::kBufferLength;
    f.buildBuffer = buildMdioTrigFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::mdio
