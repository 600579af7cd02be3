#include "platform/TempFolder.h"

#include <QByteArray>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <cstdlib>

namespace platform {

namespace {

// Removes the folder when the process ends (static destruction).
struct PrivateFolder {
    ~PrivateFolder()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
    QMutex lock;
    QString path;
};

PrivateFolder &privateFolder()
{
    static PrivateFolder f;
    return f;
}

} // namespace

QString privateTempFolder()
{
    PrivateFolder &f = privateFolder();
    QMutexLocker lock(&f.lock);
    if (f.path.isEmpty()) {
        // mkdtemp makes the folder with mode 0700 under a name nobody else holds.
        QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/pellucast-XXXXXX"));
        if (::mkdtemp(name.data()))
            f.path = QFile::decodeName(name);
    }
    return f.path;
}

} // namespace platform
