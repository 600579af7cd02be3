// The MCTP files of the data folder (user-editable): the input read as the
// address map "mctp_address.txt" and, line by line, as the OEM field overlay
// "mctp_oem.txt". Only addresses 0..127 may be set, an endpoint is always a
// listed address, and an accepted OEM line has the upper-cased type before
// its selector. What the OEM field editor saves of the entries reads back
// as the same entries (those with a name).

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
    const QVector<MctpOemEntry> entries = ParseMctpOemText(bytes);
    QVector<MctpOemEntry> named;
    for (const MctpOemEntry &e : entries)
        if (!e.name.trimmed().isEmpty())
            named.append(e);
    const QVector<MctpOemEntry> back = ParseMctpOemText(BuildMctpOemText(entries));
    FUZZ_CHECK(back.size() == named.size());
    for (int i = 0; i < back.size() && i < named.size(); ++i) {
        FUZZ_CHECK(back[i].type == named[i].type);
        FUZZ_CHECK(back[i].selector == (named[i].selector.isEmpty() ? QStringLiteral("*") : named[i].selector));
        FUZZ_CHECK(back[i].name == named[i].name);
        FUZZ_CHECK(back[i].startByte == named[i].startByte && back[i].bit == named[i].bit &&
                   back[i].width == named[i].width && back[i].bigEndian == named[i].bigEndian);
    }
    return 0;
}
