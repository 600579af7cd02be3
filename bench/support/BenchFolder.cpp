#include "support/BenchFolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

namespace bench {

namespace {

std::mutex g_lock;
std::unique_ptr<QTemporaryDir> g_dir;

} // namespace

QString folder()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_dir)
        g_dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("pellucast-bench-XXXXXX")));
    return g_dir->isValid() ? g_dir->path() : QString();
}

QString file(const QString &name)
{
    return QDir(folder()).filePath(name);
}

void removeFolder()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_dir)
        g_dir->remove();
    g_dir.reset();
}

} // namespace bench
