/*
 * Finds the decoder plug-ins on disk and answers lookups by name from program-wide lists. A scan
 * fills local lists, from the cache file or by loading a library for a moment, then filters, sorts
 * and publishes them under one mutex. Position i must mean the same plug-in in all three lists, so
 * each step that removes or reorders entries does it in all of them. The static getters return
 * copies taken under that mutex, so a caller can walk its list while another scan publishes.
 */
#include "la/decode/DecoderCatalog.h"

#include "core/settings/EnvSetting.h"
#include "core/settings/cKeyFile.h"
#include "la/decode/DecoderLibrary.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <atomic>
#include <cstring>

namespace {

// The mutex guards the three lists and the test folder alike. It is not recursive, so code that
// holds it must not call the getters or pluginFolder.
struct Lists {
    QMutex mutex;
    QStringList names, display, paths;
    QString folderForTest;
};

Lists &lists()
{
    static Lists l;
    return l;
}

std::atomic<int> g_loads{0};

// Cuts to 31 characters and zeroes the rest, so the record has a terminator and no stray bytes
// reach the cache file.
void putName(char (&out)[32], const QString &name)
{
    std::memset(out, 0, sizeof out);
    const QByteArray b = name.toLatin1().left(31);
    std::memcpy(out, b.constData(), size_t(b.size()));
}

QString takeName(const char (&in)[32]) { return QString::fromLatin1(in, int(qstrnlen(in, sizeof in))); }

} // namespace

// An object holds no data of its own: constructing one is a way to rescan, and the result outlives
// it in the shared lists.
DecoderCatalog::DecoderCatalog() { scan(); }

QString DecoderCatalog::pluginFolder()
{
    Lists &l = lists();
    QMutexLocker lock(&l.mutex);
    if (!l.folderForTest.isEmpty())
        return l.folderForTest;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugin/x64");
}

void DecoderCatalog::setPluginFolderForTest(const QString &folder)
{
    Lists &l = lists();
    QMutexLocker lock(&l.mutex);
    l.folderForTest = folder;
}

int DecoderCatalog::libraryLoads() { return g_loads.load(); }

QStringList DecoderCatalog::pluginNames()
{
    QMutexLocker lock(&lists().mutex);
    return lists().names;
}

QStringList DecoderCatalog::displayNames()
{
    QMutexLocker lock(&lists().mutex);
    return lists().display;
}

QStringList DecoderCatalog::libraryPaths()
{
    QMutexLocker lock(&lists().mutex);
    return lists().paths;
}

void DecoderCatalog::scan()
{
    QStringList names, display, paths;
    const QString workDir = EnvSetting::workingDirectory();
    // Without a working directory there is no place for the cache, so the scan is skipped and
    // empty lists are published.
    if (!workDir.isEmpty()) {
        cKeyFile cache;
        cache.open(workDir + QStringLiteral("DecodeEnv.kvr"));
        QList<QPair<QString, CacheRecord>> keep;
        const QDir dir(pluginFolder());
        const QFileInfoList files =
            dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
        for (const QFileInfo &fi : files) {
            if (fi.isSymLink())
                continue;
            QFile f(fi.absoluteFilePath());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const qint64 size = f.size();
            f.close();
            const qint64 modified = fi.lastModified().toMSecsSinceEpoch();
            // The key has a fixed prefix whatever folder was scanned, so an entry does not depend
            // on where the program is installed.
            const QString key = QStringLiteral("/plugin/x64/") + fi.fileName();
            CacheRecord rec;
            std::memset(&rec, 0, sizeof rec);
            const bool cached = cache.readBytes(key, &rec, int(sizeof rec)) == 0;
            // The record's bytes come from a file, so both names are terminated here before
            // anything reads them as text.
            rec.pluginName[31] = rec.displayName[31] = 0;
            if (!cached || rec.size != size || rec.modified != modified || !rec.pluginName[0] || !rec.displayName[0]) {
                // A file that gives no name is left out of the lists and of the cache, so the next
                // scan loads it again. A good new plug-in raises the load counter by two: once for
                // this name and once for the display name.
                const QString plugin = pluginName(fi.absoluteFilePath());
                if (plugin.isEmpty())
                    continue;
                QString shown = pluginDisplayName(fi.absoluteFilePath());
                if (shown.isEmpty())
                    shown = plugin;
                std::memset(&rec, 0, sizeof rec);
                rec.size = size;
                rec.modified = modified;
                putName(rec.pluginName, plugin);
                putName(rec.displayName, shown);
            }
            keep.append({key, rec});
            display << takeName(rec.displayName);
            names << takeName(rec.pluginName);
            paths << fi.absoluteFilePath();
        }
        // Filtering comes after the records are kept, so a hidden plug-in stays cached and need
        // not be loaded at each scan.
        applyVisibility(names, display, paths);
        sortByDisplayName(names, display, paths);
        // The cache keeps exactly the libraries found now.
        cache.remove();
        cache.open(workDir + QStringLiteral("DecodeEnv.kvr"));
        for (const auto &k : keep)
            cache.writeList(k.first, &k.second, int(sizeof(CacheRecord)));
    }
    // The mutex is taken after the slow work on files and libraries, so readers wait just for the
    // assignment of the lists.
    Lists &l = lists();
    QMutexLocker lock(&l.mutex);
    l.names = names;
    l.display = display;
    l.paths = paths;
}

void DecoderCatalog::applyVisibility(QStringList &names, QStringList &display, QStringList &paths)
{
    // Runs from the end so that removeAt does not shift entries still to be visited.
    for (int i = names.size() - 1; i >= 0; --i) {
        if (names[i] == QLatin1String("Nand Flash"))
            names[i] = QStringLiteral("NAND Flash");
        if (names[i] == QLatin1String("SVI3")) {
            names.removeAt(i);
            display.removeAt(i);
            paths.removeAt(i);
        }
    }
}

void DecoderCatalog::sortByDisplayName(QStringList &names, QStringList &display, QStringList &paths)
{
    QStringList sorted = display;
    // Case is ignored, so "i2c" comes before "UART", which a plain comparison would put first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList n, p;
    for (const QString &d : sorted) {
        const int i = display.indexOf(d);
        n << names[i];
        p << paths[i];
    }
    names = n;
    paths = p;
    display = sorted;
}

// Ignores case and tries all plug-in names before any display name, so a plug-in name wins when
// both match. Empty lists cause a scan first; -1 means no match.
int DecoderCatalog::indexOf(const QString &name)
{
    if (pluginNames().isEmpty())
        DecoderCatalog();
    const QStringList n = pluginNames(), d = displayNames();
    for (int i = 0; i < n.size(); ++i) {
        if (n[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < d.size(); ++i) {
        if (d[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Unlike indexOf this compares with case and does not scan, so it gives an empty path until some
// scan has filled the lists.
QString DecoderCatalog::libraryPath(const QString &name)
{
    const QStringList n = pluginNames(), d = displayNames(), p = libraryPaths();
    const int i = n.indexOf(name);
    if (i >= 0)
        return p[i];
    const int j = d.indexOf(name);
    return j >= 0 ? p[j] : QString();
}

QString DecoderCatalog::displayName(const QString &name)
{
    const int i = indexOf(name);
    return i < 0 ? QString() : displayNames().value(i);
}

QString DecoderCatalog::pluginName(const QString &path)
{
    DecoderLibrary lib;
    ++g_loads;
    LaDecoderPluginInfo info;
    if (!lib.load(path) || !lib.pluginInfo(info))
        return {};
    // The name is copied into a QString here, before the destructor of lib unloads the library.
    return QString::fromLatin1(info.name, int(qstrnlen(info.name, sizeof info.name)));
}

QString DecoderCatalog::pluginDisplayName(const QString &path)
{
    DecoderLibrary lib;
    ++g_loads;
    if (!lib.load(path))
        return {};
    auto fn = reinterpret_cast<LaGetDisplayNameFn>(lib.resolve("GetDisplayName"));
    // The 64 spare bytes take in a write that runs past 80, and the text is read from the first 80
    // alone.
    char buf[80 + 64] = {};
    if (!fn || !fn(buf))
        return {};
    return QString::fromLatin1(buf, int(qstrnlen(buf, 80)));
}

int DecoderCatalog::pluginInfoField(const QString &path)
{
    DecoderLibrary lib;
    LaDecoderPluginInfo info;
    if (!lib.load(path) || !lib.pluginInfo(info))
        return 0;
    return int(info.inputCount);
}

bool DecoderCatalog::quickSetInfo(const QString &name, LaDecoderQuickSetInfo *info)
{
    // info must not be null. It is zeroed before anything can fail, so a false answer leaves no
    // old figures in it.
    std::memset(info, 0, sizeof *info);
    // SDIO is answered from fixed figures without loading a library.
    if (name.compare(QLatin1String("SDIO"), Qt::CaseInsensitive) == 0) {
        info->inputCount = 6;
        info->secondFigure = 800;
        return true;
    }
    DecoderLibrary lib;
    if (!lib.load(libraryPath(name)))
        return false;
    // The plug-in's own export comes first and sees the marker in inputCount when called; its
    // return value is not used. A library without the export is described by its general
    // information block instead.
    if (auto fn = reinterpret_cast<LaGetQuickSetInfoFn>(lib.resolve("GetQuickSetInfo"))) {
        info->clearedWord = 0;
        info->inputCount = LA_QUICKSET_MARKER;
        fn(info);
        return true;
    }
    LaDecoderPluginInfo pi;
    if (lib.pluginInfo(pi)) {
        info->inputCount = pi.inputCount;
        info->secondFigure = 1600;
        info->sampleRate = 0;
        return true;
    }
    return false;
}
