#pragma once
// Named groups of recently used names in "RecentFile.kvr" (settings folder):
// a group "X" is the key "XCount" and the entries "X#1".. (newest first, at
// most 20), plus plain integer keys.

#include <QString>
#include <QStringList>

QString recentFilePath();
bool loadRecentFileList(const QString &group, QStringList &list);
bool loadRecentFileList2(const QString &group, QStringList &list);
int readRecentFileInt(const QString &key, int defaultValue);
bool writeRecentFileInt(const QString &key, int value);
bool addRecentFile(const QString &group, const QString &name);
bool saveRecentFileList(const QString &group, QStringList list);
