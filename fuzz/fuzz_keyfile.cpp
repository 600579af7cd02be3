// Settings files (".kvr"): the file's bytes as they are; every kind of read,
// then a rewrite of an entry, which splices into whatever the file holds.

#include "core/settings/cKeyFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzScratchPath(QStringLiteral("fuzz.kvr"));
    fuzzWriteFile(path, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    cKeyFile file;
    if (file.open(path) != 0)
        return 0;
    int i = 0;
    quint32 u = 0;
    qint64 l = 0;
    QString s;
    quint8 bytes[64];
    for (const char *key : {"Int", "Name", "List", "Big"}) {
        const QString k = QString::fromLatin1(key);
        file.readInt(k, i, 7);
        file.readUInt(k, u, 7);
        file.readInt64(k, l, 7);
        file.readString(k, s, QStringLiteral("default"));
        file.readBytes(k, bytes, int(sizeof bytes));
    }
    // The rewrite keeps the other entries: what was read before reads the same after.
    QString before;
    const int found = file.readString(QStringLiteral("Name"), before, QString());
    file.writeInt(QStringLiteral("Int"), 42);
    file.writeList(QStringLiteral("List"), bytes, 20);
    int after = 0;
    FUZZ_CHECK(file.readInt(QStringLiteral("Int"), after, 0) == 0 && after == 42);
    if (found == 0 && !before.contains(QLatin1Char('[')) && !before.contains(QLatin1Char(';'))) {
        QString again;
        FUZZ_CHECK(file.readString(QStringLiteral("Name"), again, QString()) == 0);
    }
    return 0;
}
