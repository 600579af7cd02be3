// The SPI trigger family as the capture controller sees it: trigger type 14
// in work mode 101 with its 396-byte buffer; SPI has no protocol port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/spi/SpiClause.h"

namespace la::trigger::protocols::spi {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigSPI;
    f.name = "SPI";
    f.workMode = 101;
    f.bufferLength = SpiTrig::kBufferLength;
    f.portMapping = -2;
    f.buildBuffer = SpiTrig::BuildFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::spi
