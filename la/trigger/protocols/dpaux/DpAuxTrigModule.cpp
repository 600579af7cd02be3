// The DP AUX trigger family as the capture controller sees it: trigger type
// 34 in work mode 126, its 456-byte buffer and the DP AUX port on channel 15
// (port mapping 3), which instruments with bit 6 of their port flags have.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/dpaux/DpAuxClause.h"

namespace la::trigger::protocols::dpaux {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigDPAUX;
    f.name = "DP AUX";
    f.titlePrefix = "DP_AuxCh ";
    f.workMode = 126;
    f.bufferLength = DpAuxTrig::kBufferLength;
    f.portMapping = 3;
    f.devicePortFlag = 0x40;
    f.portChannels = {15};
    f.portSignalNames = QStringList{QStringLiteral("DP Aux")};
    f.firstMappedChannel = 15;
    f.usesProtocolPort = DpAuxUsesProtocolPort;
    f.buildBuffer = buildDpAuxTrigFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::dpaux
