#include "remote/RemoteFrame.h"

#include <QtEndian>

namespace {

const char kMagicBytes[8] = {0, 0, 0, 0, 0x05, char(0xC7), 0x48, 0x29};

void put64(QByteArray &out, qint64 v)
{
    char b[8];
    qToBigEndian<qint64>(v, b);
    out.append(b, 8);
}

void put32(QByteArray &out, qint32 v)
{
    char b[4];
    qToBigEndian<qint32>(v, b);
    out.append(b, 4);
}

QByteArray header(qint64 type)
{
    QByteArray out;
    put64(out, RemoteFrameMagic);
    put64(out, type);
    return out;
}

qint64 get64(const QByteArray &buf, int at)
{
    return qFromBigEndian<qint64>(buf.constData() + at);
}

} // namespace

QByteArray encodeRemoteText(const QString &text)
{
    QByteArray out = header(RemoteFrameText);
    if (text.isNull()) {
        put32(out, qint32(0xFFFFFFFFu));
        return out;
    }
    put32(out, qint32(text.size() * 2));
    out.reserve(out.size() + text.size() * 2);
    for (const QChar c : text) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

static QByteArray countedFrame(qint64 type, const QByteArray &bytes)
{
    QByteArray out = header(type);
    put64(out, bytes.size());
    out.append(bytes);
    return out;
}

QByteArray encodeRemoteJson(const QByteArray &json)
{
    return countedFrame(RemoteFrameJson, json);
}

QByteArray encodeRemoteRaw(const QByteArray &bytes)
{
    return countedFrame(RemoteFrameRaw, bytes);
}

QByteArray encodeRemoteStatus(qint32 cmdResult, qint32 status)
{
    QByteArray out = header(RemoteFrameStatus);
    put32(out, cmdResult);
    put32(out, status);
    return out;
}

QByteArray encodeRemoteAnswer(quint32 cmdResult, quint32 status, const QByteArray &response, bool rawAllowed)
{
    QByteArray out;
    if (cmdResult == 1) {
        if (rawAllowed && response.size() > RemoteTextAnswerLimit)
            out = encodeRemoteRaw(response);
        else
            out = encodeRemoteText(QString::fromUtf8(response));
    } else if (cmdResult == 129) {
        out = encodeRemoteRaw(response);
    }
    out += encodeRemoteStatus(qint32(cmdResult), qint32(status));
    return out;
}

RemoteFrameReader::RemoteFrameReader(QVector<qint64> accepted) : m_accepted(std::move(accepted))
{
}

void RemoteFrameReader::append(const QByteArray &bytes)
{
    m_buf.append(bytes);
}

bool RemoteFrameReader::partialHasHeader() const
{
    return m_buf.size() >= 8 && memcmp(m_buf.constData(), kMagicBytes, 8) == 0;
}

void RemoteFrameReader::skipToMagic(int from)
{
    const int at = m_buf.indexOf(QByteArray::fromRawData(kMagicBytes, 8), from);
    if (at >= 0) {
        m_buf.remove(0, at);
        return;
    }
    // Keep only a tail that could begin the next magic, and none of the bytes
    // before `from` (they were seen not to begin one).
    int keep = qMin(7, m_buf.size() - from);
    while (keep > 0 && memcmp(m_buf.constData() + m_buf.size() - keep, kMagicBytes, size_t(keep)) != 0)
        --keep;
    m_buf.remove(0, m_buf.size() - keep);
}

bool RemoteFrameReader::next(Item *item)
{
    *item = Item();
    if (m_buf.isEmpty())
        return false;
    // Stray bytes before a frame: one fault for the whole run of them.
    const int prefix = qMin(8, m_buf.size());
    if (memcmp(m_buf.constData(), kMagicBytes, size_t(prefix)) != 0) {
        skipToMagic(1);
        item->error = Error::BadMagic;
        return true;
    }
    if (m_buf.size() < RemoteFrameHeaderSize)
        return false;
    const qint64 type = get64(m_buf, 8);
    if (!m_accepted.contains(type)) {
        item->frame.type = type;
        skipToMagic(RemoteFrameHeaderSize);
        item->error = Error::BadType;
        return true;
    }
    const int h = RemoteFrameHeaderSize;
    item->frame.type = type;
    if (type == RemoteFrameStatus) {
        if (m_buf.size() < h + 8)
            return false;
        item->frame.cmdResult = qFromBigEndian<qint32>(m_buf.constData() + h);
        item->frame.status = qFromBigEndian<qint32>(m_buf.constData() + h + 4);
        m_buf.remove(0, h + 8);
        return true;
    }
    if (type == RemoteFrameText) {
        if (m_buf.size() < h + 4)
            return false;
        const quint32 count = qFromBigEndian<quint32>(m_buf.constData() + h);
        if (count == 0xFFFFFFFFu) {
            m_buf.remove(0, h + 4);
            return true;   // a null text
        }
        if (qint64(count) > RemoteMaxCommandBytes) {
            skipToMagic(h);
            item->error = Error::TooLarge;
            return true;
        }
        if (count % 2) {
            skipToMagic(h);
            item->error = Error::BadText;
            return true;
        }
        if (m_buf.size() < h + 4 + int(count))
            return false;
        QString text(int(count / 2), Qt::Uninitialized);
        const char *p = m_buf.constData() + h + 4;
        for (int i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromBigEndian<quint16>(p + 2 * i));
        item->frame.text = text;
        m_buf.remove(0, h + 4 + int(count));
        return true;
    }
    // JSON and raw: a 64-bit count, then the bytes.
    if (m_buf.size() < h + 8)
        return false;
    const qint64 count = qMax<qint64>(0, get64(m_buf, h));
    const qint64 bound = type == RemoteFrameJson ? RemoteMaxJsonBytes : RemoteMaxRawBytes;
    if (count > bound) {
        skipToMagic(h);
        item->error = Error::TooLarge;
        return true;
    }
    if (m_buf.size() < h + 8 + count)
        return false;
    item->frame.bytes = m_buf.mid(h + 8, int(count));
    m_buf.remove(0, h + 8 + int(count));
    return true;
}
