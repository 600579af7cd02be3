/*
 * Collects bytes in memory, spills them to a temporary file and then maps that file for reading.
 * Appended data waits in a buffer until it passes the block size; a null append of length zero
 * ends the stream, which must happen before mapping because mapping does not flush. Lost bytes set
 * a flag that makes mapping return null.
 */
#include "core/storage/cTempFileBuffer.h"

#include "core/settings/EnvSetting.h"

#include <algorithm>
#include <cstring>

cTempFileBuffer::cTempFileBuffer(int blockSize)
    : m_data(new char[size_t(std::max(blockSize, 0)) + 4096]),
      m_capacity(std::max(blockSize, 0) + 4096),
      m_file(EnvSetting::tempFileName())
{
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        m_file.close();
}

cTempFileBuffer::~cTempFileBuffer()
{
    releaseMapping();
    m_file.close();
    QFile::remove(m_file.fileName());
}

bool cTempFileBuffer::append(const char *source, qint64 length)
{
    if (!source) {
        if (length == 0) {
            // End of the stream: one byte 0 after the data, written out, file closed.
            if (m_used < m_capacity)
                m_data[size_t(m_used++)] = 0;
            else
                m_lost = true;
            flush();
            m_file.close();
        }
        return false;
    }
    // With a block size of 1000 the capacity is 5096: appending 6000 bytes to an empty buffer
    // copies 5096, flushes them, and leaves 904 waiting.
    const int block = m_capacity - 4096;
    while (length > 0) {
        const qint64 room = m_capacity - m_used;
        if (room <= 0) {
            // The file refuses the waiting bytes and there is no room for more.
            m_lost = true;
            break;
        }
        const int piece = int(std::min<qint64>(length, room));
        std::memcpy(m_data.get() + m_used, source, size_t(piece));
        m_used += piece;
        source += piece;
        length -= piece;
        if (m_used > block)
            flush();
    }
    return false;
}

void cTempFileBuffer::flush()
{
    if (!m_file.isOpen() || m_file.openMode() != QIODevice::WriteOnly) {
        // Opening write-only truncates the file, so the old view must go first, and the first
        // flush after a close starts a new stream.
        releaseMapping();
        m_file.close();
        if (!m_file.open(QIODevice::WriteOnly))
            return; // keep the waiting bytes
    }
    if (m_used > 0) {
        const qint64 written = m_file.write(m_data.get(), m_used);
        if (written != m_used)
            m_lost = true;
        m_used = 0;
    }
}

const char *cTempFileBuffer::map(int divisor)
{
    releaseMapping();
    m_file.close();
    if (m_lost || !m_file.open(QIODevice::ReadOnly))
        return nullptr;
    qint64 size = m_file.size();
    // Maps only the leading part, rounded down: 10 bytes with divisor 4 give 2. An empty result
    // stays unmapped and yields null.
    if (divisor > 1)
        size /= divisor;
    if (size > 0 && m_map.open(m_file.fileName(), quint64(size))) {
        m_mapping = reinterpret_cast<const char *>(m_map.data());
        m_mappedSize = qint64(m_map.size());
    }
    return m_mapping;
}

const char *cTempFileBuffer::mapFile(int divisor, const QString &fileName)
{
    releaseMapping();
    m_file.close();
    // The object now refers to this file, so remove() and the destructor delete it.
    m_file.setFileName(fileName);
    m_lost = false;
    return map(divisor);
}

bool cTempFileBuffer::remove()
{
    m_file.close();
    releaseMapping();
    // Bytes still waiting belong to the deleted file; the next stream starts empty.
    m_used = 0;
    m_lost = false;
    return QFile::remove(m_file.fileName());
}

void cTempFileBuffer::releaseMapping()
{
    m_map.close();
    m_mapping = nullptr;
    m_mappedSize = 0;
}
