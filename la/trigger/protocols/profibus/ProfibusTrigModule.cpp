// The PROFIBUS trigger family as the capture controller sees it: trigger
// type 13 in work mode 112, its 371-byte buffer and the RS-485 port (port
// flag bit 0), whose signal "TX" arrives on channel 14.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/profibus/ProfibusClause.h"

namespace la::trigger::protocols::profibus {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigPROFIBUS;
    f.name = "ProfiBus";
    f.workMode = 112;
    f.bufferLength = ProfibusTrig::kBufferLength;
    f.portMapping = 2;
    f.devicePortFlag = 0x1;
    f.portChannels = {14};
    f.portSignalNames = QStringList{QStringLiteral("TX")};
    f.firstMappedChannel = 14;
    f.usesProtocolPort = ProfibusTrig::UsesProtocolPort;
    f.buildBuffer = ProfibusTrig::BuildFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::profibus
