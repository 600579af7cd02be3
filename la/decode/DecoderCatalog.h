#pragma once
// The decoders that exist: the plug-in folder scanned with a cache of names
// ("DecodeEnv.kvr" in the working directory), kept in three program-wide
// parallel lists (plug-in names, display names, library paths), sorted by
// display name. A library is loaded during a scan only when its cached entry
// is missing or stale (size or modification time changed, names empty).
//
// Plug-ins come only from the "plugin/x64" folder below the program's own
// folder: the current directory is never searched.

#include "la/decode/LaDecoderPlugin.h"

#include <QString>
#include <QStringList>

class DecoderCatalog
{
public:
    DecoderCatalog();   // scans
    ~DecoderCatalog() = default;

    void scan();

    static QStringList pluginNames();
    static QStringList displayNames();
    static QStringList libraryPaths();
    static int indexOf(const QString &name);
    static QString libraryPath(const QString &name);
    static QString displayName(const QString &name);
    static QString pluginName(const QString &path);
    static QString pluginDisplayName(const QString &path);
    static int pluginInfoField(const QString &path);
    static bool quickSetInfo(const QString &name, LaDecoderQuickSetInfo *info);

    // The folder scanned: "<program folder>/plugin/x64", or the one a test set.
    static QString pluginFolder();
    static void setPluginFolderForTest(const QString &folder);
    // Libraries loaded by scans since the program started (for tests).
    static int libraryLoads();

    struct CacheRecord {
        qint64 size;
        char pluginName[32];
        char displayName[32];
        qint64 modified;
    };
    static_assert(sizeof(CacheRecord) == 80, "cache record");

private:
    static void applyVisibility(QStringList &names, QStringList &display, QStringList &paths);
    static void sortByDisplayName(QStringList &names, QStringList &display, QStringList &paths);
};
