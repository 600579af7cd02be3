#pragma once
// cSystemEnv: the main window's system-environment record over
// "SystemEnv.kvr" in the settings folder: the pages open at the last exit,
// memory percent, language, USB transfer sizes, logger folder, and the main
// window's recent capture files.

#include "core/settings/SettingsPaths.h"
#include "core/settings/cKeyFile.h"

#include <QString>
#include <QStringList>

class cSystemEnv : public cKeyFile
{
public:
    static constexpr int kMaxPages = 32;
    static constexpr int kMaxRecent = kMaxRecentFiles;

    int pageCount = 0;
    QString deviceTexts[kMaxPages];
    quint32 protocolIds[kMaxPages] = {};
    QString fileNames[kMaxPages];
    bool activeFlags[kMaxPages] = {};
    int memoryPercent = 50;
    int language = -1;
    int u2TransferSize = 0;
    int u3TransferSize = 0;
    QString loggerFolder;

    // The settings folder ("<document folder>/Tavik/WYN/"), empty without a
    // document folder.
    static QString settingsFolder();
    static QString filePath();

    bool loadSystemEnvSettings();
    bool saveSystemEnvSettings();
    bool loadRecentFromSystemEnv(QStringList &list);
    bool saveRecentToSystemEnv(const QStringList &list);
    // Puts a capture file at the top of the main window's recent files.
    bool addRecentCaptureFile(const QString &path);

private:
    bool openFile();
};
