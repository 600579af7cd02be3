#pragma once
// Where the settings live: the document folder named by "EnvConfig.kvr" (or
// the platform's), the settings folder below it, keys of "EnvConfig.kvr" and
// the system log file it names.
//
// Reentrant; a problem found off the GUI thread goes to the system log (a
// box is asked for through the user notice of core/base/UserNotice.h).

#include <QString>
#include <QStringList>

class cKeyFile;

// The document folder, without trailing separator: the key `DocumentFolder`
// of "EnvConfig.kvr" in the current directory (created when missing), else
// the platform's documents folder, else $HOME/Tavik_DocumentFolder; empty when
// none can be had. An unreachable configured folder is reported by a box once
// per run (GUI thread only; elsewhere the system log notes it).
QString getDocumentFolder();
// Makes the next read of "EnvConfig.kvr" count as the first of the run again
// (for tests: the box above is shown once per run).
void resetDocumentFolderWarning();
// The settings folder below the document folder: "<document folder>/Tavik/WYN/"
// ("Tavik/WYN/" in the current directory when there is no document folder).
QString settingsFolder();
// A file in the settings folder ("EnvSettings.kvr" -> "<document folder>/Tavik/WYN/EnvSettings.kvr").
QString settingsFilePath(const QString &fileName);

// The folder every file dialog of the program proposes for a page's files
// (saves, exports, reports, imports): the folder of the page's own file when
// it has one (a page that is not untitled and whose name holds a folder),
// else the folder of the newest entry of `recentFiles` (the caller's list of
// files used, newest first) when there is one, else the user's document
// folder. The working directory holds the program's own files, never a
// proposal. Ends with a separator; empty only without any document folder.
QString proposedFileFolder(const QString &pageFile, bool untitled, const QStringList &recentFiles);
// The same rule over the program's own list of recent capture files
// (recentCaptureFiles): what Save As proposes, for every other dialog.
QString proposedFileFolder(const QString &pageFile = QString(), bool untitled = true);
// A file name in the proposed folder: `name` (its own folder, if any, left
// out) in proposedFileFolder().
QString proposedFilePath(const QString &name);
// The main window's list of recently opened or saved capture files, newest
// first ("Recent Files#n" of "SystemEnv.kvr" in the settings folder); empty
// without a document folder.
QStringList recentCaptureFiles();
// How many recent capture files the list keeps.
constexpr int kMaxRecentFiles = 20;
// The entries of the recent-file list of an opened "SystemEnv.kvr" ("Recent
// File Count", then "Recent Files#1" .. #n, at most kMaxRecentFiles, newest
// first, each a clean native path; an empty entry stays empty). `count`, when
// given, gets the count the file states.
QStringList readRecentFileEntries(cKeyFile &file, int *count = nullptr);

// The text of `key` in "EnvConfig.kvr" of the current directory; empty when
// the file or the key is missing (the optional file is never created here).
QString readEnvConfigString(const QString &key);

// The system log file named by `SystemLogFile` of "EnvConfig.kvr" in the
// current directory, emptied (created) here; empty when there is none or it
// cannot be opened for writing.
QString systemLogFilePath();
