/*
 * Works out where settings and user files live by trying sources in order until one gives a usable
 * folder. getDocumentFolder is the base: settingsFolder and settingsFilePath build on it, and
 * proposedFileFolder falls back to it after the page's own file and the recent list. Results are
 * not cached, so each call looks at the disk again and follows a changed configuration or current
 * directory. The only state kept between calls is the flag that limits the warning about an
 * unreachable configured folder.
 */
#include "core/settings/SettingsPaths.h"

#include "core/base/Helpers.h"
#include "core/base/UserNotice.h"
#include "core/settings/cKeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>

namespace {

std::atomic<bool> g_firstEnvConfigRead{true};

QString envConfigPath() { return QDir::current().filePath(QStringLiteral("EnvConfig.kvr")); }

} // namespace

QString getDocumentFolder()
{
    QString folder;
    const QString config = envConfigPath();
    // Tested before opening because cKeyFile::open would create the missing file.
    if (QFileInfo::exists(config)) {
        cKeyFile file;
        QString value;
        const bool found = file.open(config) == 0
                           && file.readString(QStringLiteral("DocumentFolder"), value, QString()) == 0;
        // The atomic exchange lets just one of several concurrent callers see true. Any read of an
        // existing file uses it up, whether or not the folder turns out to be reachable.
        const bool firstRead = g_firstEnvConfigRead.exchange(false);
        if (found) {
            // "data//" becomes "data", so callers can append their own separator. A value made
            // only of separators ends up empty and moves on to the platform's folder.
            while (value.endsWith(QLatin1Char('\\')) || value.endsWith(QLatin1Char('/')))
                value.chop(1);
            if (!value.isEmpty() && !QFileInfo(value).isDir() && !QDir().mkpath(value)) {
                // Clearing the value sends control to the platform's documents folder below, so an
                // unreachable setting does not fail the call.
                value.clear();
                if (firstRead)
                    showUserNotice(NoticeLevel::Warning, QStringLiteral("Config File Read Failed!"), QStringLiteral("Assigned directory not reachable!!"));
            }
            folder = value;
        }
    }
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Reached only when the platform names no documents folder either; this last choice is created
    // on demand.
    if (folder.isEmpty()) {
        folder = QDir::homePath() + QStringLiteral("/Tavik_DocumentFolder");
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
            showUserNotice(NoticeLevel::Warning, QStringLiteral("Directory not found"),
                 QStringLiteral("Unable to access doucment folder, software environment settings might fail or not "
                                "working normally"));
            return QString();
        }
    }
    return toNativeCleanPath(folder);
}

void resetDocumentFolderWarning() { g_firstEnvConfigRead.store(true); }

// Without a document folder the settings paths are relative to the current
// directory (never the root folder).
QString settingsFolder()
{
    const QString documents = getDocumentFolder();
    const QString folder = QStringLiteral("Tavik/WYN/");
    return toNativeCleanPath(documents.isEmpty() ? folder : documents + QLatin1Char('/') + folder);
}

QString settingsFilePath(const QString &fileName) { return toNativeCleanPath(settingsFolder() + fileName); }

QString proposedFileFolder(const QString &pageFile, bool untitled, const QStringList &recentFiles)
{
    auto folderOf = [](const QString &path) {
        const QString clean = toNativeCleanPath(path);
        // Either separator may come last, so the larger index wins. "caps/run1.dat" gives the part
        // up to and including the separator, while "run1.dat" gives -1 and an empty folder, which
        // makes the caller try its next source.
        const int at = qMax(clean.lastIndexOf(QLatin1Char('/')), clean.lastIndexOf(QLatin1Char('\\')));
        return at < 0 ? QString() : clean.left(at + 1);
    };
    QString folder = untitled ? QString() : folderOf(pageFile);
    // Only the newest entry is consulted; if it holds no folder, the document folder is used and
    // older entries are not searched.
    if (folder.isEmpty() && !recentFiles.isEmpty())
        folder = folderOf(recentFiles.first());
    if (folder.isEmpty()) {
        const QString documents = getDocumentFolder();
        if (!documents.isEmpty())
            folder = toNativeCleanPath(documents + QLatin1Char('/'));
    }
    return folder;
}

QString proposedFileFolder(const QString &pageFile, bool untitled)
{
    return proposedFileFolder(pageFile, untitled, recentCaptureFiles());
}

QString proposedFilePath(const QString &name)
{
    const int at = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    // Without a separator the index is -1, so mid(0) keeps the whole name; "a/b.txt" keeps
    // "b.txt".
    return proposedFileFolder() + name.mid(at + 1);
}

QStringList readRecentFileEntries(cKeyFile &file, int *count)
{
    int n = 0;
    file.readInt(QStringLiteral("Recent File Count"), n, 0);
    // The caller gets the number as stored, before clamping, so it may be negative or larger than
    // the returned list.
    if (count)
        *count = n;
    QStringList list;
    for (int i = 1; i <= qBound(0, n, kMaxRecentFiles); ++i) {
        QString entry;
        file.readString(QStringLiteral("Recent Files#%1").arg(i), entry, QString());
        // Empty entries are kept here so that list position i stays entry #i+1 of the file.
        list.append(toNativeCleanPath(entry));
    }
    return list;
}

QStringList recentCaptureFiles()
{
    QStringList list;
    if (getDocumentFolder().isEmpty())
        return list;
    const QString path = settingsFilePath(QStringLiteral("SystemEnv.kvr"));
    // Keeps a mere query from creating the file, which cKeyFile::open would do.
    if (!QFileInfo::exists(path))
        return list;
    cKeyFile file;
    if (file.open(path) != 0)
        return list;
    list = readRecentFileEntries(file);
    // With the empty entries gone, first() in proposedFileFolder is the newest real name.
    list.removeAll(QString());
    return list;
}

QString readEnvConfigString(const QString &key)
{
    const QString config = envConfigPath();
    if (!QFileInfo::exists(config))
        return QString();
    cKeyFile file;
    QString value;
    if (file.open(config) != 0 || file.readString(key, value, QString()) != 0)
        return QString();
    return value;
}

QString systemLogFilePath()
{
    const QString path = readEnvConfigString(QStringLiteral("SystemLogFile"));
    if (path.isEmpty())
        return QString();
    // Opening with Truncate both proves the path writable and discards earlier content, so a
    // second call would wipe what had been logged since the first. The file closes on return and
    // the caller gets only its path.
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    return path;
}
