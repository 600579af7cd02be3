#pragma once
// The report texts of a live decode: copied back to back into large blocks,
// with parallel lists of timestamps, text pointers and lengths.

#include <QByteArray>
#include <QMutex>
#include <QReadWriteLock>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

class DecodeTextStore
{
public:
    static constexpr qint64 kBlockBytes = qint64(128) << 20;
    // Longest text taken (longer texts from a plug-in are refused).
    static constexpr qint32 kMaxText = 64 * 1024;

    DecodeTextStore() = default;
    ~DecodeTextStore();
    DecodeTextStore(const DecodeTextStore &) = delete;
    DecodeTextStore &operator=(const DecodeTextStore &) = delete;

    // Timestamp -1 makes the text the header. False for a null or empty text.
    bool append(qint64 timestamp, const char *text, qint32 length);
    void clear();
    // Drops the texts before sample index s (the last text always stays).
    void dropBefore(qint64 s);
    qint64 count() const;
    QByteArray header() const;
    QStringList headerFields() const;
    void lockLists() { m_mutex.lock(); }
    void unlockLists() { m_mutex.unlock(); }
    qint64 droppedCount() const { return m_dropped; }
    QReadWriteLock *readLock() { return &m_rw; }
    // Under lockLists().
    const std::deque<const char *> &texts() const { return m_texts; }
    const std::deque<qint32> &lengths() const { return m_lengths; }
    const std::deque<qint64> &timestamps() const { return m_times; }
    qint64 totalBytes() const { return m_total; }
    qint64 blockCount() const { return qint64(m_blocks.size()); }
    // Test seam: a smaller block size.
    void setBlockBytesForTest(qint64 bytes) { m_blockBytes = bytes; }

private:
    std::deque<std::unique_ptr<char[]>> m_blocks;
    std::deque<qint64> m_times;
    std::deque<const char *> m_texts;
    std::deque<qint32> m_lengths;
    QByteArray m_header;
    qint64 m_used = 0;
    qint64 m_capacity = 0;
    qint64 m_total = 0;
    qint64 m_dropped = 0;
    qint64 m_blockBytes = kBlockBytes;
    mutable QMutex m_mutex;
    QReadWriteLock m_rw;
};
