#include "platform/DirectAppend.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Writes past the cache need their memory, offset and length on this boundary.
constexpr qint64 kAlign = 4096;
// The bytes gathered for one such write.
constexpr qint64 kStage = qint64(8) << 20;

// pwrite of all n bytes, repeated after a short write or a signal; the errno
// of a failure is left as it was.
bool writeAllAt(int handle, const char *data, qint64 n, qint64 offset)
{
    while (n > 0) {
        const ssize_t put = pwrite(handle, data, size_t(n), off_t(offset));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0) {
            errno = EIO;
            return false;
        }
        data += put;
        n -= put;
        offset += put;
    }
    return true;
}

} // namespace

DirectAppender::DirectAppender(int handle, qint64 offset) : m_handle(handle), m_offset(offset)
{
    struct stat st;
    if (handle < 0 || offset < 0 || fstat(handle, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", handle);
    const int direct = ::open(path, O_WRONLY | O_DIRECT | O_CLOEXEC);
    if (direct < 0)
        return;
    void *stage = nullptr;
    if (posix_memalign(&stage, size_t(kAlign), size_t(kStage)) != 0) {
        ::close(direct);
        return;
    }
    m_directHandle = direct;
    m_stage = static_cast<char *>(stage);
}

DirectAppender::~DirectAppender()
{
    stopDirect();
}

void DirectAppender::stopDirect()
{
    if (m_directHandle >= 0)
        ::close(m_directHandle);
    m_directHandle = -1;
    std::free(m_stage);
    m_stage = nullptr;
}

bool DirectAppender::writeCached(const char *data, qint64 n)
{
    if (!writeAllAt(m_handle, data, n, m_offset)) {
        m_failed = true;
        return false;
    }
    m_offset += n;
    return true;
}

// The first n staged bytes (a multiple of the boundary) written past the
// cache; a file system that refuses such a write gets them, and everything
// after them, through the cache.
bool DirectAppender::writeStaged(qint64 n)
{
    if (n <= 0)
        return true;
    if (!writeAllAt(m_directHandle, m_stage, n, m_offset)) {
        if (errno != EINVAL) {
            m_failed = true;
            return false;
        }
        if (!writeAllAt(m_handle, m_stage, m_staged, m_offset)) {
            m_failed = true;
            return false;
        }
        m_offset += m_staged;
        m_staged = 0;
        stopDirect();
        return true;
    }
    m_offset += n;
    m_staged -= n;
    std::memmove(m_stage, m_stage + n, size_t(m_staged));
    return true;
}

bool DirectAppender::append(const char *data, qint64 n)
{
    if (m_failed || n < 0)
        return false;
    if (m_directHandle < 0)
        return writeCached(data, n);
    // The bytes before the first boundary through the cache.
    if (m_staged == 0 && m_offset % kAlign != 0) {
        const qint64 head = qMin(n, kAlign - m_offset % kAlign);
        if (!writeCached(data, head))
            return false;
        data += head;
        n -= head;
    }
    while (n > 0) {
        const qint64 take = qMin(n, kStage - m_staged);
        std::memcpy(m_stage + m_staged, data, size_t(take));
        m_staged += take;
        data += take;
        n -= take;
        if (m_staged == kStage && !writeStaged(kStage))
            return false;
        if (m_directHandle < 0)
            return n == 0 || writeCached(data, n);
    }
    return true;
}

qint64 DirectAppender::finish()
{
    if (m_failed)
        return -1;
    if (m_directHandle >= 0) {
        if (!writeStaged(m_staged / kAlign * kAlign))
            return -1;
        if (m_staged > 0 && !writeCached(m_stage, m_staged))
            return -1;
        m_staged = 0;
        stopDirect();
    }
    return m_offset;
}

} // namespace platform
