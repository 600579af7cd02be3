#pragma once
// KvLogger: a thin wrapper over the logger "trivial" of easyloggingpp.
//
// Level codes: 10 debug, 20 info, 30 warning, 40 error, 50 fatal; any other
// code (the program passes 0) names every level (the global setting and each
// single level). The start-up switches the logger off completely, after which
// the records written through it go nowhere.
//
// The library's storage is created by INITIALIZE_EASYLOGGINGPP in KvLogger.cpp.

namespace KvLogger {

enum LogLevel { Debug = 10, Info = 20, Warning = 30, Error = 40, Fatal = 50, All = 0 };

// Writes one record with an empty message at the level of the code (none for
// 10; a code outside the table writes at warning level), then applies the
// logger's configuration to it again unchanged. Changes no setting.
void setLevel(int code);

// Set the configuration items ENABLED, TO_FILE and TO_STANDARD_OUTPUT of the
// logger "trivial" for the level(s) of the code and apply them.
void setEnabled(bool on, int code);
void setToFile(bool on, int code);
void setToStandardOutput(bool on, int code);

// Writes the text as one record at info level.
void info(const char *text);

} // namespace KvLogger
