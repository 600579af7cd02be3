#include "platform/Platform.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

QString userName()
{
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

qint64 processId() { return static_cast<qint64>(::getpid()); }

bool isProcessAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) == 0)
        return true;
    return errno == EPERM; // exists, owned by somebody else
}

static quint64 meminfoField(const QByteArray &text, const char *key)
{
    const int at = text.indexOf(key);
    if (at < 0)
        return 0;
    int p = at + int(strlen(key));
    while (p < text.size() && (text[p] == ' ' || text[p] == ':' || text[p] == '\t'))
        ++p;
    quint64 kb = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9')
        kb = kb * 10 + quint64(text[p++] - '0');
    return kb * 1024;
}

// The bytes this process may still map under its own limits (ulimit -d and
// -v: RLIMIT_DATA over the private writable mappings, RLIMIT_AS over the
// whole address space); the largest value when neither is set.
static quint64 processLimitRoom()
{
    quint64 room = ~quint64(0);
    QByteArray status;
    auto limitRoom = [&](int resource, const char *usedKey) {
        struct rlimit rl {};
        if (::getrlimit(resource, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
            return;
        if (status.isEmpty()) {
            QFile f(QStringLiteral("/proc/self/status"));
            if (f.open(QIODevice::ReadOnly))
                status = f.readAll();
        }
        const quint64 limit = quint64(rl.rlim_cur), used = meminfoField(status, usedKey);
        room = qMin(room, limit > used ? limit - used : 0);
    };
    limitRoom(RLIMIT_DATA, "VmData");
    limitRoom(RLIMIT_AS, "VmSize");
    return room;
}

bool memoryStatus(MemoryStatus &out)
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = f.readAll();
    out.totalPhysical = meminfoField(text, "MemTotal");
    out.availPhysical = meminfoField(text, "MemAvailable");
    if (out.totalPhysical == 0)
        return false;
    const quint64 used = out.totalPhysical > out.availPhysical ? out.totalPhysical - out.availPhysical : 0;
    out.memoryLoad = quint32(used * 100 / out.totalPhysical);
    out.availPhysical = qMin(out.availPhysical, processLimitRoom());
    return true;
}

quint64 processWorkingSet()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return meminfoField(f.readAll(), "VmRSS");
}

void trimWorkingSet() { ::malloc_trim(0); }

qint64 freeDiskSpace(const QString &path)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
}

bool revealInFileManager(const QString &path)
{
    QFileInfo fi(path);
    const QString folder = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

ReadMapping::~ReadMapping() { close(); }

bool ReadMapping::open(const QString &path, quint64 length)
{
    close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    quint64 len = static_cast<quint64>(st.st_size);
    if (length != 0 && length < len)
        len = length;
    void *p = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED)
        return false;
    m_data = static_cast<const uchar *>(p);
    m_size = len;
    return true;
}

void ReadMapping::close()
{
    if (m_data)
        ::munmap(const_cast<uchar *>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
}

} // namespace platform
