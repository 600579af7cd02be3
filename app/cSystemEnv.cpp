/*
 * Reads and writes the program's settings as named keys in one key file, with the open pages and
 * the recent captures stored as numbered entries after a count. Each load or save first goes
 * through openFile, which fails when there is no document folder, so the fields then stay as they
 * were. Saving the settings rebuilds the file from nothing and carries the recent list across.
 */
#include "app/cSystemEnv.h"

#include "core/base/Helpers.h"
#include "core/settings/SettingsPaths.h"

QString cSystemEnv::settingsFolder()
{
    // The leading :: picks the free function; without it this method would call itself without
    // end.
    return getDocumentFolder().isEmpty() ? QString() : ::settingsFolder();
}

QString cSystemEnv::filePath()
{
    return getDocumentFolder().isEmpty() ? QString() : settingsFilePath(QStringLiteral("SystemEnv.kvr"));
}

bool cSystemEnv::openFile()
{
    const QString path = filePath();
    return !path.isEmpty() && open(path) == 0;
}

bool cSystemEnv::loadSystemEnvSettings()
{
    if (!openFile())
        return false;
    readInt(QStringLiteral("Memory Percent"), memoryPercent, 50);
    readInt(QStringLiteral("Language"), language, -1);
    readInt(QStringLiteral("U2TrSize"), u2TransferSize, 0);
    readInt(QStringLiteral("U3TrSize"), u3TransferSize, 0);
    readString(QStringLiteral("LA_LOG_DIR"), loggerFolder, QString());
    int count = 0;
    // A missing or zero count leaves pageCount and the page arrays untouched. A count of 40 is
    // kept as 40 in pageCount, but only entries 0 to 31 are read.
    if (readInt(QStringLiteral("MDI Count"), count, 0) == 0 && count > 0) {
        pageCount = count;
        const int n = qMin(count, kMaxPages);
        for (int i = 0; i < n; ++i) {
            readString(QStringLiteral("MDI_SN %1").arg(i), deviceTexts[i], QString());
            readUInt(QStringLiteral("MDI_ID %1").arg(i), protocolIds[i], 0);
            readString(QStringLiteral("MDI_FILE %1").arg(i), fileNames[i], QString());
            quint32 active = 0;
            readUInt(QStringLiteral("MDI_ACT %1").arg(i), active, 0);
            activeFlags[i] = active != 0;
        }
    }
    return true;
}

bool cSystemEnv::saveSystemEnvSettings()
{
    if (!openFile())
        return false;
    // The recent list lives in the same file, so it must be read before remove() and written back
    // after the new keys.
    QStringList recent;
    loadRecentFromSystemEnv(recent);
    const int recentCount = recent.size();
    remove();
    if (open(filePath()) != 0)
        return false;
    writeInt(QStringLiteral("Memory Percent"), memoryPercent);
    writeInt(QStringLiteral("Language"), language);
    writeInt(QStringLiteral("U2TrSize"), u2TransferSize);
    writeInt(QStringLiteral("U3TrSize"), u3TransferSize);
    writeString(QStringLiteral("LA_LOG_DIR"), loggerFolder);
    if (pageCount != 0) {
        writeInt(QStringLiteral("MDI Count"), pageCount);
        const int n = qBound(0, pageCount, kMaxPages);
        for (int i = 0; i < n; ++i) {
            writeString(QStringLiteral("MDI_SN %1").arg(i), deviceTexts[i]);
            writeUInt(QStringLiteral("MDI_ID %1").arg(i), protocolIds[i]);
            writeString(QStringLiteral("MDI_FILE %1").arg(i), fileNames[i]);
            writeUInt(QStringLiteral("MDI_ACT %1").arg(i), activeFlags[i] ? 1u : 0u);
        }
    }
    if (recentCount != 0)
        saveRecentToSystemEnv(recent);
    return true;
}

bool cSystemEnv::loadRecentFromSystemEnv(QStringList &list)
{
    list.clear();
    if (!openFile())
        return false;
    int count = 0;
    list = readRecentFileEntries(*this, &count);
    // False means either no file or no entries; the list is empty in both cases.
    return count != 0;
}

bool cSystemEnv::saveRecentToSystemEnv(const QStringList &list)
{
    if (!openFile())
        return false;
    writeInt(QStringLiteral("Recent File Count"), list.size());
    for (int i = 0; i < list.size(); ++i)
        writeString(QStringLiteral("Recent Files#%1").arg(i + 1), list.at(i));
    return true;
}

bool cSystemEnv::addRecentCaptureFile(const QString &path)
{
    QStringList list;
    loadRecentFromSystemEnv(list);
    // The search compares exact text, so the path is normalised first. Adding C to A, B, C gives
    // C, A, B; a new path drops the last entry only when the list is full.
    const QString clean = toNativeCleanPath(path);
    const int at = list.indexOf(clean);
    if (at >= 0)
        list.removeAt(at);
    else if (list.size() >= kMaxRecent)
        list.removeLast();
    list.prepend(clean);
    return saveRecentToSystemEnv(list);
}
