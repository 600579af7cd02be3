// The Ethernet packet store as the report reads it back: an index and up to
// four part files in a store folder of this process, then the reader with
// the key "k". Input:
//   u8 flags   bit 0: the index is made here (count and part names below),
//              else it is the raw bytes that follow; bits 1-2: parts - 1;
//              bit 3: the made index names one part outside the store
//   made index: u32 count          raw index: u16 length, then that many bytes
//   per part:  u32 length (cut to what is left), then the part's bytes
// Properties: a read that succeeds holds exactly the index's count of
// frames, and what it read writes as a store and reads back the same.

#include "ethernet/report/EthPacketStore.h"
#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool samePackets(const QVector<EthernetReportPacket> &a, const QVector<EthernetReportPacket> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].destination != b[i].destination || a[i].source != b[i].source || a[i].etherType != b[i].etherType
            || a[i].payload != b[i].payload || a[i].time != b[i].time || a[i].row != b[i].row)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QString store = fuzzScratchPath(QStringLiteral("store"));
    EthPacketStore::removeEntry(store);
    FUZZ_CHECK(QDir().mkpath(store));
    const uint8_t flags = in.u8();
    const int parts = 1 + ((flags >> 1) & 3);
    QStringList names;
    for (int i = 0; i < parts; ++i)
        names.append(QStringLiteral("packets_%1.json").arg(i, 5, 10, QLatin1Char('0')));
    QByteArray index;
    if (flags & 1) {
        QJsonObject o;
        o.insert(QStringLiteral("format"), QStringLiteral("EthernetReportPackets"));
        o.insert(QStringLiteral("version"), 1);
        o.insert(QStringLiteral("key"), QStringLiteral("k"));
        o.insert(QStringLiteral("count"), qint64(in.u32()));
        QStringList listed = names;
        if (flags & 8)
            listed.last() = QStringLiteral("../outside.json");
        o.insert(QStringLiteral("parts"), QJsonArray::fromStringList(listed));
        index = QJsonDocument(o).toJson();
    } else {
        index = in.take(in.u16());
    }
    fuzzWriteFile(QDir(store).filePath(QStringLiteral("index.json")), index);
    for (const QString &name : names)
        fuzzWriteFile(QDir(store).filePath(name), in.take(in.u32()));

    const QString key = EthPacketStore::storedKey(store);
    QVector<EthernetReportPacket> frames;
    const bool ok = EthPacketStore::read(store, QStringLiteral("k"), frames, nullptr, nullptr);
    if (!ok)
        return 0;
    FUZZ_CHECK(key == QLatin1String("k"));
    const QJsonObject header = EthPacketStore::readHeader(QDir(store).filePath(QStringLiteral("index.json")));
    FUZZ_CHECK(frames.size() == header.value(QStringLiteral("count")).toInt());
    const QString again = fuzzScratchPath(QStringLiteral("again"));
    FUZZ_CHECK(EthPacketStore::write(again, QStringLiteral("k"), frames, nullptr));
    QVector<EthernetReportPacket> back;
    FUZZ_CHECK(EthPacketStore::read(again, QStringLiteral("k"), back, nullptr, nullptr));
    FUZZ_CHECK(samePackets(back, frames));
    return 0;
}
