#include "ethernet/media/MediaStreamCache.h"

#include "ethernet/dissect/EthBytes.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace {

// The smallest record: every fixed field and the three empty counts.
constexpr qint64 kMinRecordBytes = 8 + 1 + 1 + 1 + 2 + 1 + 2 + 1 + 1 + 1 + 2 + 4 + 4 + 4 + 4 + 4 + 8;
// An identity text longer than this is no identity of ours.
constexpr quint32 kMaxIdentityBytes = 1 << 16;

class CacheReader
{
public:
    explicit CacheReader(QFile &file) : m_file(file), m_in(&file)
    {
        m_in.setVersion(QDataStream::Qt_5_4);
        m_in.setByteOrder(QDataStream::BigEndian);
    }

    bool ok() const { return m_in.status() == QDataStream::Ok; }
    qint64 left() const { return m_file.size() - m_file.pos(); }
    template <class T> T read()
    {
        T v{};
        m_in >> v;
        return v;
    }

    // A length-prefixed byte run (0xFFFFFFFF: none) no longer than what is left.
    bool readBytes(QByteArray &out, quint32 limit)
    {
        const quint32 length = read<quint32>();
        if (!ok())
            return false;
        if (length == 0xFFFFFFFFu) {
            out = QByteArray();
            return true;
        }
        if (length > limit || qint64(length) > left())
            return false;
        out = QByteArray(int(length), Qt::Uninitialized);
        return m_in.readRawData(out.data(), int(length)) == int(length);
    }

    template <class T> bool readVector(std::vector<T> &out)
    {
        const qint32 count = read<qint32>();
        if (!ok() || count < 0 || qint64(count) * qint64(sizeof(T)) > left())
            return false;
        out.resize(size_t(count));
        for (T &v : out)
            m_in >> v;
        return ok();
    }

private:
    QFile &m_file;
    QDataStream m_in;
};

bool readRecord(CacheReader &r, MediaStreamRecord &s)
{
    s.streamId = r.read<quint64>();
    const quint8 audio = r.read<quint8>();
    s.aaf.format = r.read<quint8>();
    s.aaf.nominalRateCode = r.read<quint8>();
    s.aaf.channelsPerFrame = r.read<quint16>();
    s.aaf.bitDepth = r.read<quint8>();
    s.aaf.streamDataLength = r.read<quint16>();
    s.cvf.format = r.read<quint8>();
    s.cvf.formatSubtype = r.read<quint8>();
    const quint8 marker = r.read<quint8>();
    s.cvf.streamDataLength = r.read<quint16>();
    s.packetCount = r.read<qint32>();
    s.droppedFrames = r.read<qint32>();
    if (!r.ok() || audio > 1 || marker > 1)
        return false;
    s.isAudio = audio == 1;
    s.cvf.marker = marker;
    if (!r.readBytes(s.data, quint32(kMediaStreamByteLimit)) || !r.readVector(s.frameOffsets) || !r.readVector(s.frameTimesPs))
        return false;
    s.firstTimePs = r.read<qint64>();
    if (!r.ok())
        return false;
    // The invariants every reader of a record relies on.
    if (s.frameOffsets.size() != s.frameTimesPs.size() || (s.isAudio && !s.frameOffsets.empty()))
        return false;
    qint32 previous = 0;
    for (const qint32 offset : s.frameOffsets) {
        if (offset < previous || offset > s.data.size())
            return false;
        previous = offset;
    }
    return true;
}

} // namespace

bool saveMediaStreamCache(const QString &path, const QString &identity, const MediaStreamList &streams)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_5_4);
    out.setByteOrder(QDataStream::BigEndian);
    out << kMediaCacheMagic << kMediaCacheVersion << identity << qint32(streams.size());
    for (const auto &p : streams) {
        const MediaStreamRecord &s = *p;
        out << s.streamId << quint8(s.isAudio ? 1 : 0) << s.aaf.format << s.aaf.nominalRateCode
            << s.aaf.channelsPerFrame << s.aaf.bitDepth << s.aaf.streamDataLength << s.cvf.format
            << s.cvf.formatSubtype << quint8(s.cvf.marker ? 1 : 0) << s.cvf.streamDataLength << s.packetCount
            << s.droppedFrames << s.data;
        out << qint32(s.frameOffsets.size());
        for (const qint32 v : s.frameOffsets)
            out << v;
        out << qint32(s.frameTimesPs.size());
        for (const qint64 v : s.frameTimesPs)
            out << v;
        out << s.firstTimePs;
        if (out.status() != QDataStream::Ok)
            break;
    }
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool loadMediaStreamCache(const QString &path, const QString &identity, MediaStreamList &streams)
{
    if (path.isEmpty() || identity.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    CacheReader r(file);
    const quint32 magic = r.read<quint32>();
    const quint16 version = r.read<quint16>();
    if (!r.ok() || magic != kMediaCacheMagic || version != kMediaCacheVersion)
        return false;
    QByteArray idBytes;
    if (!r.readBytes(idBytes, kMaxIdentityBytes) || idBytes.isNull() || idBytes.size() % 2 != 0)
        return false;
    QString stored(idBytes.size() / 2, Qt::Uninitialized);
    const uchar *u = reinterpret_cast<const uchar *>(idBytes.constData());
    for (int i = 0; i < stored.size(); ++i)
        stored[i] = QChar(ushort(ethRead16(u + 2 * i)));
    if (stored != identity)
        return false;
    const qint32 count = r.read<qint32>();
    if (!r.ok() || count < 0 || qint64(count) * kMinRecordBytes > r.left())
        return false;
    MediaStreamList loaded;
    loaded.reserve(size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        auto s = std::make_unique<MediaStreamRecord>();
        if (!readRecord(r, *s))
            return false;
        loaded.push_back(std::move(s));
    }
    streams.swap(loaded);
    return true;
}
