// The I2S trigger family as the capture controller sees it: trigger type 10
// in work mode 113 and its 50-byte buffer, built from the record. I2S comes
// from three LA channels; the family has no protocol port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/i2s/I2STrig.h"

namespace la::trigger::protocols::i2s {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigI2S;
    f.name = "I2S";
    f.workMode = 113;
    f.bufferLength = I2STrig::kBufferLength;
    f.buildBuffer = I2STrig::BuildFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::i2s
