// The I3C trigger family as the capture controller sees it (its program comes
// from an imported JSON document; the MCTP trigger types take the same editor).

#include "la/trigger/TrigFamily.h"

namespace la::trigger::protocols::i3c {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigI3C;
    f.name = "I3C";
    f.workMode = 125;
    f.bufferLength = 279;
    f.portChannels = {14, 15};
    f.portSignalNames = QStringList{QStringLiteral("SCL"), QStringLiteral("SDA")};
    f.firstMappedChannel = 14;
    registerLaTrigFamily(f);

    f.trigType = LaTrigMctpOverI3C;
    f.name = "MCTP over I3C";
    registerLaTrigFamily(f);

    f.trigType = LaTrigMctpOverSMBus;
    f.name = "MCTP over SMBus/I2C";
    f.workMode = 100;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::i3c
