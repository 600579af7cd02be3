#pragma once
// cSystemLog: the program's persistent diagnostic log, a plain text file of
// lines "[yyyy-MM-dd hh:mm:ss.zzz] message\r\n" (UTF-8).
//
// It exists only when "EnvConfig.kvr" in the current directory names a usable
// `SystemLogFile` (see systemLogFilePath in core/settings/SettingsPaths.h); an empty path
// disables it and every write returns at once. The file is emptied when the
// log is constructed. Each write opens the file in append mode, writes the
// whole line with one call and closes it again, so write() may be called from
// any thread (the driver library logs from threads of its own).
//
// One instance serves the whole program. The entry function constructs it
// before anything is logged and publishes it with setSystemLog(); it clears the
// pointer (setSystemLog(nullptr)) after the driver library is unloaded and
// before the object is destroyed. Writers reach it through systemLog(), which
// is nullptr while there is none; writeSystemLog() does the test for them.

#include <QString>

class cSystemLog
{
public:
    explicit cSystemLog(const QString &path);

    bool isEnabled() const { return m_enabled; }
    const QString &path() const { return m_path; }

    // Appends one line. `level` and `sourceLine` are accepted and not written
    // (the entry function passes level 1, the main window level 3, the driver
    // callback the driver's level).
    void write(int level, const QString &message, int sourceLine = 0) const;
    void write(int level, const char *utf8Message, int sourceLine = 0) const;

private:
    bool m_enabled;
    QString m_path;
};

// The program-wide instance (nullptr when there is none). Thread-safe.
cSystemLog *systemLog();
void setSystemLog(cSystemLog *log);

// Writes one line through the program-wide instance; does nothing while there is none.
void writeSystemLog(int level, const QString &message, int sourceLine = 0);
