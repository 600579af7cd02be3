/*
 * Copies decoder texts into heap blocks and indexes them with three parallel deques. A copied text
 * does not move, so its pointer holds until dropBefore or clear frees its block. Those two take
 * the write lock and then the mutex, so a reader holding readLock() keeps the bytes alive after it
 * has released the lists. Timestamps must arrive in ascending order, because dropBefore finds its
 * cut by binary search.
 */
#include "la/decode/DecodeTextStore.h"

#include <algorithm>
#include <cstring>

DecodeTextStore::~DecodeTextStore() { clear(); }

bool DecodeTextStore::append(qint64 timestamp, const char *text, qint32 length)
{
    if (!text || length <= 0 || length > kMaxText)
        return false;
    if (timestamp == -1) {
        QMutexLocker l(&m_mutex);
        m_header = QByteArray(text, length);
        // Line ends and zeros at the tail are cut: "a,b\r\n" is kept as "a,b".
        while (m_header.endsWith('\n') || m_header.endsWith('\r') || m_header.endsWith('\0'))
            m_header.chop(1);
        return true;
    }
    if (m_blocks.empty() || m_capacity - m_used < length) {
        std::unique_ptr<char[]> block(new (std::nothrow) char[size_t(qMax<qint64>(m_blockBytes, length))]);
        // When memory runs out the lists and the current block stay as they were.
        if (!block)
            return false;
        QMutexLocker l(&m_mutex);
        m_blocks.push_back(std::move(block));
        m_capacity = qMax<qint64>(m_blockBytes, length);
        m_used = 0;
    }
    char *dst = m_blocks.back().get() + m_used;
    // The bytes are in place before the pointer enters the lists, so a reader under the mutex
    // finds whole texts.
    std::memcpy(dst, text, size_t(length));
    QMutexLocker l(&m_mutex);
    m_times.push_back(timestamp);
    m_texts.push_back(dst);
    m_lengths.push_back(length);
    m_used += length;
    m_total += length;
    return true;
}

void DecodeTextStore::clear()
{
    QWriteLocker w(&m_rw);
    QMutexLocker l(&m_mutex);
    m_blocks.clear();
    m_times.clear();
    m_texts.clear();
    m_lengths.clear();
    m_header.clear();
    m_used = m_capacity = m_total = m_dropped = 0;
}

void DecodeTextStore::dropBefore(qint64 s)
{
    QWriteLocker w(&m_rw);
    QMutexLocker l(&m_mutex);
    if (m_times.empty())
        return;
    // The last text always stays.
    const auto last = m_times.end() - 1;
    // The search leaves out the last entry: with times 10, 20, 30 both s = 25 and s = 99 give k =
    // 2.
    const qint64 k = qint64(std::lower_bound(m_times.begin(), last, s) - m_times.begin());
    for (qint64 i = 0; i < k; ++i) {
        const char *t = m_texts.front();
        m_times.pop_front();
        m_texts.pop_front();
        m_lengths.pop_front();
        // Free the first block once no held text lies in it.
        while (m_blocks.size() > 1) {
            // The last block is kept even when empty of held texts, since append goes on writing
            // into it.
            const char *b = m_blocks.front().get();
            const char *next = m_texts.empty() ? nullptr : m_texts.front();
            if (next && next >= b && next < b + m_blockBytes)
                break;
            Q_UNUSED(t);
            m_blocks.pop_front();
        }
    }
    // Held position i is text m_dropped + i, counted from the last clear.
    m_dropped += k;
}

qint64 DecodeTextStore::count() const
{
    QMutexLocker l(&m_mutex);
    return qint64(m_times.size());
}

QByteArray DecodeTextStore::header() const
{
    QMutexLocker l(&m_mutex);
    return m_header;
}

QStringList DecodeTextStore::headerFields() const { return QString::fromLatin1(header()).split(','); }
