// The MCTP files of the data folder (user-editable): the input read as the
// address map "mctp_address.txt" and, line by line, as the OEM field overlay
// "mctp_oem.txt". Only addresses 0..127 may be set, an endpoint is always a
// listed address, and an accepted OEM line has the upper-cased type before
// its selector.

#include "fuzz/FuzzSupport.h"
#include "pa/modules/mctp/MctpAddressMap.h"

#include <QStringList>

using namespace pa::modules::mctp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    quint8 listed[256], endpoints[128];
    ParseMctpAddressText(bytes, listed, endpoints);
    for (int a = 0; a < 256; ++a) {
        FUZZ_CHECK(listed[a] <= 1);
        FUZZ_CHECK(a < 128 || listed[a] == 0);
        FUZZ_CHECK(a >= 128 || !endpoints[a] || listed[a]);
    }
    for (const QString &line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        MctpOemEntry e;
        if (!ParseMctpOemLine(line, e))
            continue;
        FUZZ_CHECK(e.type == e.type.toUpper());
        FUZZ_CHECK(!line.trimmed().startsWith(QLatin1Char('#')));
    }
    return 0;
}
