// The Ethernet packet store as the report reads it back: an index and up to
// four part files of a store, then the reader with the key "k". The store is
// held in memory (the folder operations only read and write its files), so
// a run costs the parsers, not the file system. Input:
//   u8 flags   bit 0: the index is made here (count and part names below),
//              else it is the raw bytes that follow; bits 1-2: parts - 1;
//              bit 3: the made index names one part outside the store
//   made index: u32 count          raw index: u16 length, then that many bytes
//   per part:  u32 length (cut to what is left), then the part's bytes
// Properties: a read that succeeds holds exactly the index's count of
// frames, and what it read writes as a store and reads back the same.

#include "ethernet/report/EthPacketStore.h"
#include "fuzz/FuzzSupport.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class MemorySource final : public EthPacketStore::Source
{
public:
    QHash<QString, QByteArray> files;
    qint64 size(const QString &name) const override
    {
        const auto it = files.constFind(name);
        return it == files.constEnd() ? -1 : it->size();
    }
    bool read(const QString &name, qint64 limit, QByteArray &bytes) const override
    {
        const auto it = files.constFind(name);
        if (it == files.constEnd() || it->size() > limit)
            return false;
        bytes = *it;
        return true;
    }
};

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
    MemorySource store;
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
    store.files.insert(QStringLiteral("index.json"), index);
    for (const QString &name : names)
        store.files.insert(name, in.take(in.u32()));

    QVector<EthernetReportPacket> frames;
    const bool ok = EthPacketStore::readFrom(store, QStringLiteral("k"), frames, nullptr, nullptr);
    if (!ok)
        return 0;
    const QJsonObject header = EthPacketStore::parseHeader(index);
    FUZZ_CHECK(header.value(QStringLiteral("key")).toString() == QLatin1String("k"));
    FUZZ_CHECK(frames.size() == header.value(QStringLiteral("count")).toInt());
    MemorySource again;
    FUZZ_CHECK(EthPacketStore::writeTo([&again](const QString &name, const QByteArray &bytes) {
        again.files.insert(name, bytes);
        return true;
    }, QStringLiteral("k"), frames, nullptr));
    QVector<EthernetReportPacket> back;
    FUZZ_CHECK(EthPacketStore::readFrom(again, QStringLiteral("k"), back, nullptr, nullptr));
    FUZZ_CHECK(samePackets(back, frames));
    return 0;
}
