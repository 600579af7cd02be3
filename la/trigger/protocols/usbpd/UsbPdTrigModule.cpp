// The USB PD trigger family as the capture controller sees it: trigger type
// 25 in work mode 124 and its 292-byte buffer. USB PD always comes from one
// LA channel (CC); the family has no protocol port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/usbpd/UsbPdClause.h"

namespace la::trigger::protocols::usbpd {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigUSBPD;
    f.name = "USB PD";
    f.workMode = UsbPdTrig::kWorkMode;
    f.bufferLength = UsbPdTrig::kBufferLength;
    f.firstMappedChannel = -1;
    f.buildBuffer = UsbPdTrig::BuildFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::usbpd
