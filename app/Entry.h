#pragma once
// The program's entry: builds the application, runs it and returns the exit
// code (the event loop's result, or 0 when the driver library failed to load).
//
// Start-up order: application object, program logger off, system log (from
// "EnvConfig.kvr"), command line (host, port, help, version, an optional
// file), main window wired to the remote-control server, ZKA_FW_TRIG_INFO
// registered, application style, stale temporary files removed, start-up file
// chosen, driver library loaded, main window started, event loop, driver
// unloaded.

#include <QString>
#include <QStringList>

int pellucastMain(int argc, char *argv[]);

// Makes WynPageOps the main window's page management and file operations
// of every main window made afterwards (WYNMainWindow::setPageOperationsFactory)
// and the start-up's page loader.
void installPageOperations();

// Deletes the files "Tavik Skeldor.*" and "Tavik Logic Analyzer.*" (plain,
// readable and writable files) in the system's temporary folder. True when
// every deletion succeeded (also when there was nothing to delete).
bool removeStaleTempFiles();

// Empties the program's Temp folder (EnvSetting::tempFolder) of what earlier
// runs left there, keeping the files "Kv<pid>-<n>.tmp" of other running
// processes (a second instance works in the same folder). True when
// everything else was removed.
bool removeStaleTempFolderContents(const QString &folder);

// Both of the above; when either fails, the warning "File Access Error" is
// shown (through execMessageBox of widgets/GuiHelpers.h). True when both succeeded.
bool removeTemporaryFilesAtStart();

// The capture file to open at start: the first positional argument, else
// (with the option "Load Last Environment on Software Start" on) the first
// page listed in "LastEnvironment.kvr" of the working directory when that file
// exists, else none. `reopenEnvironment` tells whether the file came from the
// last environment. Writes the start-up's system-log lines of this step.
QString chooseStartupFile(const QStringList &positionalArguments, bool *reopenEnvironment);
