// The I3C trigger family as the capture controller sees it: the I3C and MCTP
// over I3C types in work mode 125, MCTP over SMBus/I2C in the I2C mode 100,
// each with the 279-byte buffer of the I2C family and the I2C port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/i2c/I2CFamilyTrig.h"

namespace la::trigger::protocols::i3c {

void registerModule()
{
    // The instrument's I2C pins serve as the I3C port (SCL on 14, SDA on 15).
    LaTrigFamily f = I2CFamily::PortFamily(LaTrigI3C, "I3C", nullptr, 125, nullptr);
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
