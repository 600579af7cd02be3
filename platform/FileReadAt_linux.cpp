#include "platform/FileReadAt.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

int duplicateFileHandle(int handle)
{
    return handle < 0 ? -1 : fcntl(handle, F_DUPFD_CLOEXEC, 0);
}

void closeFileHandle(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

qint64 readFileAt(int handle, qint64 offset, char *buffer, qint64 n)
{
    if (handle < 0 || offset < 0 || n < 0)
        return -1;
    qint64 done = 0;
    while (done < n) {
        const ssize_t got = pread(handle, buffer + done, size_t(n - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool syncFileData(int handle)
{
    return handle >= 0 && fdatasync(handle) == 0;
}

bool dropCachedFile(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = syncFileData(fd) && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return ok;
}

} // namespace platform
