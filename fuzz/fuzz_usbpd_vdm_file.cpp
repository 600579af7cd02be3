// The USB PD custom VDM definition file ("USBPD_VDM.txt", the user's text):
// the whole input is the file's text. It is parsed into the bounded
// definition structure, then VDM headers and VDOs taken from the input's
// first bytes are matched against it; every count and text must stay inside
// its bound.

#include "fuzz/FuzzSupport.h"
#include "pa/modules/usbpd/UsbPdVdm.h"

#include <cstring>
#include <memory>

using namespace pa::modules::usbpd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static auto *defs = new UsbPdVdmDefinitions;
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    UsbPdParseVdmText(*defs, text);
    FUZZ_CHECK(defs->completed >= 0 && defs->completed <= UsbPdVdmMaxBlocks);
    FUZZ_CHECK(defs->row >= 0 && defs->row <= UsbPdVdmMaxRows);
    for (const UsbPdVdmEntry &e : defs->entries) {
        FUZZ_CHECK(e.lastRow >= 0 && e.lastRow < UsbPdVdmMaxRows);
        for (const UsbPdVdmRow &r : e.rows) {
            FUZZ_CHECK(std::strlen(r.range) <= size_t(UsbPdVdmRangeChars));
            FUZZ_CHECK(std::strlen(r.name) <= size_t(UsbPdVdmNameChars));
            FUZZ_CHECK(r.low >= 0 && r.high <= 31 && r.low <= r.high);
        }
    }
    FuzzInput in(data, size);
    const quint32 header = in.u32();
    const quint32 vdo = in.u32();
    QString svid, command, names;
    UsbPdVdmMatchHeader(*defs, header, svid, command);
    FUZZ_CHECK(svid.size() <= UsbPdVdmNameChars && command.size() <= UsbPdVdmNameChars);
    UsbPdVdmMatchVdo(*defs, int(header & 0x1F), int(vdo & 7), vdo, names);
    FUZZ_CHECK(names.size() <= UsbPdVdmVdoTextChars);
    return 0;
}
