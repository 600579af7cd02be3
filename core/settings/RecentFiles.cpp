/*
 * Keeps named lists and single integers in one key file, opening it anew for each call. The load
 * functions share readGroup and differ in how they treat entries and what they return.
 * addRecentFile reads the group, moves the name to the front and rewrites it through writeGroup,
 * which saveRecentFileList uses directly.
 */
#include "core/settings/RecentFiles.h"

#include "core/base/Helpers.h"
#include "core/settings/SettingsPaths.h"
#include "core/settings/cKeyFile.h"

namespace {

constexpr int kMaxEntries = 20;

bool openRecent(cKeyFile &file)
{
    const QString path = recentFilePath();
    return !path.isEmpty() && file.open(path) == 0;
}

bool writeGroup(cKeyFile &file, const QString &group, const QStringList &list)
{
    // Entries left over from a longer list stay in the file, but readGroup stops at this count and
    // so ignores them.
    if (!file.writeInt(group + QStringLiteral("Count"), list.size()))
        return false;
    for (int i = 0; i < list.size(); ++i)
        file.writeString(group + QStringLiteral("#%1").arg(i + 1), list.at(i));
    return true;
}

bool readGroup(const QString &group, QStringList &list, bool clean, bool skipEmpty)
{
    list.clear();
    cKeyFile file;
    if (!openRecent(file))
        return false;
    int count = 0;
    file.readInt(group + QStringLiteral("Count"), count, 0);
    // The stated count is not relied on: -3 reads nothing and 500 reads 20 entries.
    count = qBound(0, count, kMaxEntries);
    for (int i = 1; i <= count; ++i) {
        QString entry;
        file.readString(group + QStringLiteral("#%1").arg(i), entry, QString());
        // Skipping closes the gap, so with a count of 3 and an empty #2 the list holds two names
        // and its positions no longer match the file's numbers.
        if (skipEmpty && entry.isEmpty())
            continue;
        list.append(clean ? toNativeCleanPath(entry) : entry);
    }
    // Reports the count and not the list, so a group of empty entries still gives true here;
    // loadRecentFileList2 tests the list instead.
    return count != 0;
}

} // namespace

QString recentFilePath()
{
    return getDocumentFolder().isEmpty() ? QString() : settingsFilePath(QStringLiteral("RecentFile.kvr"));
}

bool loadRecentFileList(const QString &group, QStringList &list)
{
    return readGroup(group, list, true, false);
}

bool loadRecentFileList2(const QString &group, QStringList &list)
{
    readGroup(group, list, false, true);
    return !list.isEmpty();
}

int readRecentFileInt(const QString &key, int defaultValue)
{
    cKeyFile file;
    if (!openRecent(file))
        return defaultValue;
    // Set beforehand because readInt leaves the value untouched when the file cannot be read.
    int value = defaultValue;
    file.readInt(key, value, defaultValue);
    return value;
}

bool writeRecentFileInt(const QString &key, int value)
{
    cKeyFile file;
    return openRecent(file) && file.writeInt(key, value);
}

bool addRecentFile(const QString &group, const QString &name)
{
    QStringList list;
    loadRecentFileList(group, list);
    for (int i = 0; i < list.size(); ++i) {
        // Names differing only in case count as one, and the new spelling replaces the old.
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            break;
        }
    }
    list.prepend(name);
    // One removal is enough: at most 20 entries were read and one was added, giving 21.
    if (list.size() > kMaxEntries)
        list.removeLast();
    cKeyFile file;
    if (!openRecent(file))
        return false;
    return writeGroup(file, group, list);
}

bool saveRecentFileList(const QString &group, QStringList list)
{
    while (list.size() > kMaxEntries)
        list.removeLast();
    cKeyFile file;
    if (!openRecent(file))
        return false;
    return writeGroup(file, group, list);
}
