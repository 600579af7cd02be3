#include "ethernet/media/MediaWorkFolder.h"

#include "ethernet/media/MediaStreamRecord.h"
#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString mediaWorkFolder(const QString &folder)
{
    const QString base = folder.isEmpty() ? platform::privateTempFolder() : folder;
    if (base.isEmpty())
        return QString();
    const QString path = QDir(base).filePath(QStringLiteral("EthernetMediaExport_tmp"));
    QFileInfo info(path);
    if (info.isSymLink())
        return QString();
    if (!info.exists() && !QDir().mkpath(path))
        return QString();
    info.refresh();
    if (!info.isDir() || info.isSymLink())
        return QString();
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    if ((info.permissions() & others) != 0 || (info.permissions() & ownerOnly) != ownerOnly)
        QFile::setPermissions(path, ownerOnly);
    info.refresh();
    const QFile::Permissions now = info.permissions();
    if ((now & others) != 0)
        return QString();
    // The owner's rights must be ours: a folder of another user stays closed to us.
    if (!info.permission(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser))
        return QString();
    return path;
}

QString mediaStreamCachePath(const QString &folder)
{
    const QString work = mediaWorkFolder(folder);
    return work.isEmpty() ? QString() : work + QStringLiteral("/stream_cache.bin");
}

QString mediaExportFileName(quint64 streamId, const QString &extension)
{
    return QStringLiteral("stream_0x%1%2").arg(mediaStreamIdText(streamId), extension);
}

QString mediaTempWavPath(const QString &folder, quint64 streamId)
{
    const QString work = mediaWorkFolder(folder);
    return work.isEmpty() ? QString() : work + QLatin1Char('/') + mediaExportFileName(streamId, QStringLiteral(".wav"));
}
