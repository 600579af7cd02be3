// The USB 1.1 trigger family as the capture controller sees it: trigger
// type 16 in work mode 111 and its 269-byte buffer, on two LA channels (D+
// and D-); the family has no protocol port.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/usb11/Usb11Clause.h"

namespace la::trigger::protocols::usb11 {

void registerModule()
{
    LaTrigFamily f;
    f.trigType = LaTrigUSB11;
    f.name = "USB 1.1";
    f.titlePrefix = "USB 1.1 ";
    f.workMode = 111;
    f.bufferLength = Usb11Trig::kBufferLength;
    f.buildBuffer = Usb11Trig::BuildFwBuffer;
    registerLaTrigFamily(f);
}

} // namespace la::trigger::protocols::usb11
