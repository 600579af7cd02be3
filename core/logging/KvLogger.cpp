#include "core/logging/KvLogger.h"

#include <easylogging++.h>

INITIALIZE_EASYLOGGINGPP

namespace KvLogger {

namespace {

const char kLoggerId[] = "trivial";

// The logger "trivial", created with the library's default configuration on
// first use. Its default does not write to standard output, so the one record
// written at start (before the logger is switched off) never mixes with the
// program's own output (the command-line help, for instance).
el::Logger *logger()
{
    const bool existed = el::Loggers::hasLogger(kLoggerId);
    el::Logger *l = el::Loggers::getLogger(kLoggerId, true);
    if (!existed && l) {
        el::Configurations conf = *l->configurations();
        conf.set(el::Level::Global, el::ConfigurationType::ToStandardOutput, "false");
        el::Loggers::reconfigureLogger(l, conf);
    }
    return l;
}

bool singleLevel(int code, el::Level &level)
{
    switch (code) {
    case Debug: level = el::Level::Debug; return true;
    case Info: level = el::Level::Info; return true;
    case Warning: level = el::Level::Warning; return true;
    case Error: level = el::Level::Error; return true;
    case Fatal: level = el::Level::Fatal; return true;
    default: return false;
    }
}

void setItem(el::ConfigurationType item, bool on, int code)
{
    el::Logger *l = logger();
    if (!l)
        return;
    el::Configurations conf = *l->configurations();
    const std::string value = on ? "true" : "false";
    el::Level level;
    if (singleLevel(code, level)) {
        conf.set(level, item, value);
    } else {
        conf.set(el::Level::Global, item, value);
        for (el::Level each : {el::Level::Trace, el::Level::Debug, el::Level::Fatal, el::Level::Error,
                               el::Level::Warning, el::Level::Verbose, el::Level::Info})
            conf.set(each, item, value);
    }
    el::Loggers::reconfigureLogger(kLoggerId, conf);
}

} // namespace

void setLevel(int code)
{
    el::Logger *l = logger();
    if (!l)
        return;
    el::Level level;
    if (!singleLevel(code, level))
        level = el::Level::Warning;
    switch (level) {
    case el::Level::Debug:
        break;
    case el::Level::Info: CLOG(INFO, kLoggerId) << ""; break;
    case el::Level::Error: CLOG(ERROR, kLoggerId) << ""; break;
    case el::Level::Fatal:
        // A fatal record must not end the program.
        el::Loggers::addFlag(el::LoggingFlag::DisableApplicationAbortOnFatalLog);
        CLOG(FATAL, kLoggerId) << "";
        break;
    default: CLOG(WARNING, kLoggerId) << ""; break;
    }
    const el::Configurations conf = *l->configurations();
    el::Loggers::reconfigureLogger(kLoggerId, conf);
}

void setEnabled(bool on, int code) { setItem(el::ConfigurationType::Enabled, on, code); }
void setToFile(bool on, int code) { setItem(el::ConfigurationType::ToFile, on, code); }
void setToStandardOutput(bool on, int code) { setItem(el::ConfigurationType::ToStandardOutput, on, code); }

void info(const char *text)
{
    logger();
    CLOG(INFO, kLoggerId) << (text ? text : "");
}

} // namespace KvLogger
