#include "core/storage/cBinStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// zlib never expands data by more than about 1032 : 1.
constexpr qint64 kMaxInflateRatio = 1032;

qint64 availableOn(const QIODevice *dev)
{
    if (!dev)
        return 0;
    if (dev->isSequential())
        return std::numeric_limits<qint64>::max();
    return std::max<qint64>(dev->bytesAvailable(), 0);
}

// Unpacks a block written by qCompress (4-byte big-endian size, then a zlib
// stream) without trusting the stored size: the output grows only as far as the
// stream really inflates and must end at exactly the stored size.
bool inflateBlock(const QByteArray &packed, QByteArray &out)
{
    out.clear();
    if (packed.size() < 4)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(packed.constData());
    const quint32 expected = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    if (expected == 0)
        return packed.size() == 4;
    const qint64 packedBody = packed.size() - 4;
    if (qint64(expected) > packedBody * kMaxInflateRatio + 64 || expected > quint32(std::numeric_limits<int>::max()))
        return false;

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef *>(p + 4);
    zs.avail_in = uInt(packedBody);
    const int step = 1 << 20;
    out.resize(int(std::min<quint32>(expected, quint32(step))));
    int produced = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (produced == out.size()) {
            if (quint32(produced) >= expected) {
                // Room is used up: the stream must end here and now.
                char extra;
                zs.next_out = reinterpret_cast<Bytef *>(&extra);
                zs.avail_out = 1;
                rc = inflate(&zs, Z_FINISH);
                if (zs.avail_out == 0)
                    rc = Z_DATA_ERROR; // more data than the stored size
                break;
            }
            out.resize(int(std::min<qint64>(qint64(expected), qint64(produced) + step)));
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        zs.avail_out = uInt(out.size() - produced);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced = out.size() - int(zs.avail_out);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            break; // input ended before the stream did
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || quint32(produced) != expected) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace

cBinStream::cBinStream(QIODevice *device) : m_base(new QDataStream(device)) {}

cBinStream::cBinStream(QByteArray *bytes, QIODevice::OpenMode mode) : m_base(new QDataStream(bytes, mode)) {}

cBinStream::~cBinStream() = default;

void cBinStream::setBlockMode(bool on)
{
    if (on == m_blockMode || !m_base)
        return;
    m_blockMode = on;
    if (on) {
        m_blockStream.setDevice(&m_blockDevice);
        resetBlock();
    } else {
        m_blockDevice.close();
        m_blockStream.setDevice(nullptr);
        m_block.clear();
    }
}

void cBinStream::finish()
{
    if (!m_base)
        return;
    if (m_blockMode && m_lastWasWrite && !m_block.isEmpty())
        writeBlock();
    setBlockMode(false);
    m_base.reset();
}

bool cBinStream::atEnd() const
{
    if (!m_base)
        return true;
    if (m_blockMode && !m_blockDevice.atEnd())
        return false;
    return m_base->atEnd();
}

void cBinStream::setError(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
}

QDataStream *cBinStream::current()
{
    return m_blockMode ? &m_blockStream : m_base.get();
}

qint64 cBinStream::currentAvailable() const
{
    if (m_blockMode)
        return m_block.size() - m_blockDevice.pos();
    return m_base ? availableOn(m_base->device()) : 0;
}

qint64 cBinStream::maxRemainingBytes() const
{
    if (!m_base)
        return 0;
    const qint64 base = availableOn(m_base->device());
    if (!m_blockMode)
        return base;
    const qint64 limit = std::numeric_limits<qint64>::max();
    const qint64 inflated = base > (limit - m_block.size()) / kMaxInflateRatio ? limit - m_block.size() : base * kMaxInflateRatio;
    return currentAvailable() + inflated;
}

bool cBinStream::checkCount(quint64 count, quint64 elementSize)
{
    if (hasError())
        return false;
    const quint64 room = quint64(maxRemainingBytes());
    if (elementSize != 0 && count > room / elementSize) {
        setError(QStringLiteral("Corrupt data: a count of %1 items does not fit in the remaining data").arg(count));
        return false;
    }
    return true;
}

void cBinStream::resetBlock()
{
    m_blockDevice.close();
    m_block.clear();
    m_blockDevice.setBuffer(&m_block);
    m_blockDevice.open(QIODevice::ReadWrite);
    m_blockStream.resetStatus();
}

void cBinStream::writeBlock()
{
    *m_base << qCompress(m_block);
    if (m_base->status() != QDataStream::Ok)
        setError(QStringLiteral("The data could not be written"));
    resetBlock();
}

bool cBinStream::fetchBlock()
{
    resetBlock();
    quint32 length = 0;
    *m_base >> length;
    if (m_base->status() != QDataStream::Ok) {
        setError(QStringLiteral("Unexpected end of data"));
        return false;
    }
    if (length > quint32(std::numeric_limits<int>::max()) || qint64(length) > availableOn(m_base->device())) {
        setError(QStringLiteral("Corrupt data: a compressed block is longer than the data"));
        return false;
    }
    QByteArray packed(int(length), Qt::Uninitialized);
    if (m_base->readRawData(packed.data(), int(length)) != int(length)) {
        setError(QStringLiteral("Unexpected end of data"));
        return false;
    }
    QByteArray plain;
    if (!uncompress(packed, plain)) {
        setError(QStringLiteral("Corrupt data: a compressed block cannot be unpacked"));
        return false;
    }
    m_blockDevice.close();
    m_block = plain;
    m_blockDevice.setBuffer(&m_block);
    m_blockDevice.open(QIODevice::ReadWrite);
    m_blockStream.resetStatus();
    return true;
}

// Common start of every read: in block mode, moves on to the next block when the current one is used up.
void cBinStream::beforeRead()
{
    if (!m_base || hasError())
        return;
    if (m_blockMode) {
        m_lastWasWrite = false;
        if (m_blockDevice.atEnd())
            fetchBlock();
    }
}

void cBinStream::afterRead()
{
    if (m_base && current()->status() != QDataStream::Ok)
        setError(current()->status() == QDataStream::ReadCorruptData ? QStringLiteral("Corrupt data")
                                                                      : QStringLiteral("Unexpected end of data"));
}

void cBinStream::afterWrite()
{
    if (m_blockMode) {
        m_lastWasWrite = true;
        if (m_block.size() > BlockThreshold)
            writeBlock();
    } else if (m_base->status() != QDataStream::Ok) {
        setError(QStringLiteral("The data could not be written"));
    }
}

#define CBIN_READ_PLAIN(Type)                                                                                          \
    cBinStream &cBinStream::operator>>(Type &v)                                                                        \
    {                                                                                                                  \
        v = Type();                                                                                                    \
        beforeRead();                                                                                                  \
        if (!m_base || hasError())                                                                                     \
            return *this;                                                                                              \
        *current() >> v;                                                                                               \
        afterRead();                                                                                                   \
        if (hasError())                                                                                                \
            v = Type();                                                                                                \
        return *this;                                                                                                  \
    }

#define CBIN_WRITE_PLAIN(Type)                                                                                         \
    cBinStream &cBinStream::operator<<(Type v)                                                                         \
    {                                                                                                                  \
        if (!m_base)                                                                                                   \
            return *this;                                                                                              \
        *current() << v;                                                                                               \
        afterWrite();                                                                                                  \
        return *this;                                                                                                  \
    }

CBIN_READ_PLAIN(qint8)
CBIN_READ_PLAIN(qint16)
CBIN_READ_PLAIN(qint32)
CBIN_READ_PLAIN(qint64)
CBIN_READ_PLAIN(quint8)
CBIN_READ_PLAIN(quint16)
CBIN_READ_PLAIN(quint32)
CBIN_READ_PLAIN(quint64)
CBIN_READ_PLAIN(bool)
CBIN_READ_PLAIN(double)
CBIN_READ_PLAIN(QRect)

CBIN_WRITE_PLAIN(qint8)
CBIN_WRITE_PLAIN(qint16)
CBIN_WRITE_PLAIN(qint32)
CBIN_WRITE_PLAIN(qint64)
CBIN_WRITE_PLAIN(bool)
CBIN_WRITE_PLAIN(double)
CBIN_WRITE_PLAIN(const char *)
CBIN_WRITE_PLAIN(const QByteArray &)
CBIN_WRITE_PLAIN(const QString &)
CBIN_WRITE_PLAIN(const QRect &)

#undef CBIN_READ_PLAIN
#undef CBIN_WRITE_PLAIN

bool cBinStream::readCounted(QByteArray &bytes, int unit, bool &isNull)
{
    isNull = false;
    bytes = QByteArray();
    beforeRead();
    if (!m_base || hasError())
        return false;
    quint32 length = 0;
    *current() >> length;
    afterRead();
    if (hasError())
        return false;
    if (length == 0xFFFFFFFFu) {
        isNull = true;
        return false;
    }
    if (length > quint32(std::numeric_limits<int>::max()) || qint64(length) > currentAvailable() ||
        length % unit != 0) {
        setError(QStringLiteral("Corrupt data: a length of %1 bytes exceeds the remaining data").arg(length));
        return false;
    }
    bytes.resize(int(length));
    if (length > 0 && current()->readRawData(bytes.data(), int(length)) != int(length)) {
        setError(QStringLiteral("Unexpected end of data"));
        bytes = QByteArray();
        return false;
    }
    return true;
}

cBinStream &cBinStream::operator>>(QByteArray &v)
{
    bool isNull;
    QByteArray bytes;
    v = readCounted(bytes, 1, isNull) ? (bytes.isEmpty() ? QByteArray("") : bytes) : QByteArray();
    return *this;
}

cBinStream &cBinStream::operator>>(QString &v)
{
    v = QString();
    bool isNull;
    QByteArray bytes;
    if (!readCounted(bytes, 2, isNull))
        return *this;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    const auto *src = reinterpret_cast<const uchar *>(bytes.constData());
    for (int i = 0; i < text.size(); ++i)
        text[i] = QChar(ushort((src[2 * i] << 8) | src[2 * i + 1]));
    v = bytes.isEmpty() ? QString(QLatin1String("")) : text;
    return *this;
}

cBinStream &cBinStream::operator>>(char *&text)
{
    text = nullptr;
    bool isNull;
    QByteArray bytes;
    if (!readCounted(bytes, 1, isNull)) {
        if (isNull) // texts are never written with the null marker
            setError(QStringLiteral("Corrupt data"));
        return *this;
    }
    if (bytes.isEmpty())
        return *this;
    if (bytes.back() != '\0') {
        setError(QStringLiteral("Corrupt data: a text is not terminated"));
        return *this;
    }
    text = new char[size_t(bytes.size())];
    std::memcpy(text, bytes.constData(), size_t(bytes.size()));
    return *this;
}

int cBinStream::readRawData(char *buffer, int count)
{
    if (count <= 0)
        return 0;
    beforeRead();
    if (!m_base || hasError())
        return 0;
    const int n = int(current()->device()->read(buffer, count));
    if (m_blockMode ? n <= 0 : n != count)
        setError(QStringLiteral("Unexpected end of data"));
    return std::max(n, 0);
}

int cBinStream::writeRawData(const char *buffer, int count)
{
    if (!m_base || count <= 0)
        return 0;
    const int n = current()->writeRawData(buffer, count);
    afterWrite();
    return std::max(n, 0);
}

void cBinStream::writeBytes(const char *buffer, uint count)
{
    if (!m_base)
        return;
    current()->writeBytes(buffer, count);
    afterWrite();
}

bool cBinStream::uncompress(const QByteArray &packed, QByteArray &out)
{
    return inflateBlock(packed, out);
}

cRawDataReader::cRawDataReader(const QByteArray &bytes) : m_stream(bytes) {}

int cRawDataReader::readRawData(char *buffer, int count)
{
    if (count <= 0)
        return 0;
    return std::max(m_stream.readRawData(buffer, count), 0);
}
