#include "sim/core/SimDriverControl.h"

#include <QCoreApplication>
#include <QDir>

namespace sim {

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

DriverControl::DriverControl(const QString &file)
{
    m_lib.setFileName(QDir(programFolder()).filePath(file));
    m_lib.load();
}

DriverControl::~DriverControl()
{
    // Drop only our reference: the binding may still hold the library.
    m_lib.unload();
}

QFunctionPointer DriverControl::fn(const char *name) const
{
    return m_lib.isLoaded() ? m_lib.resolve(name) : nullptr;
}

std::string DriverControl::journalText() const
{
    auto f = reinterpret_cast<size_t (*)(char *, size_t)>(fn("simJournalText"));
    if (!f)
        return {};
    size_t n = f(nullptr, 0);
    std::string s(n + 1, '\0');
    f(&s[0], s.size());
    s.resize(n);
    return s;
}

std::vector<std::string> DriverControl::journal() const
{
    std::vector<std::string> lines;
    std::string text = journalText();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            nl = text.size();
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

void DriverControl::clearJournal()
{
    if (auto f = reinterpret_cast<void (*)()>(fn("simJournalClear")))
        f();
}

std::vector<SentCommand> DriverControl::sentCommands() const
{
    std::vector<SentCommand> out;
    auto count = reinterpret_cast<int32_t (*)()>(fn("simSentCommandCount"));
    auto get = reinterpret_cast<int64_t (*)(int32_t, uint32_t *, int32_t *, uint8_t *, int64_t)>(fn("simSentCommand"));
    if (!count || !get)
        return out;
    int32_t n = count();
    for (int32_t i = 0; i < n; ++i) {
        SentCommand c;
        int64_t len = get(i, &c.slot, &c.command, nullptr, 0);
        if (len < 0)
            break;
        c.bytes.resize(size_t(len));
        get(i, &c.slot, &c.command, c.bytes.data(), len);
        out.push_back(std::move(c));
    }
    return out;
}

bool DriverControl::setSettingsJson(const std::string &json, std::string *error)
{
    auto f = reinterpret_cast<bool (*)(const char *, char *, int32_t)>(fn("simSetSettingsJson"));
    if (!f) {
        if (error)
            *error = "driver library not loaded";
        return false;
    }
    char err[512] = {};
    bool ok = f(json.c_str(), err, int32_t(sizeof err));
    if (!ok && error)
        *error = err;
    return ok;
}

void DriverControl::clearSettings()
{
    if (auto f = reinterpret_cast<void (*)()>(fn("simClearSettings")))
        f();
}

bool DriverControl::setConnectStatus(uint32_t slot, int32_t status)
{
    auto f = reinterpret_cast<bool (*)(uint32_t, int32_t)>(fn("simSetConnectStatus"));
    return f && f(slot, status);
}

uint64_t DriverControl::streamPositionPs(uint32_t slot)
{
    auto f = reinterpret_cast<uint64_t (*)(uint32_t)>(fn("simStreamPositionPs"));
    return f ? f(slot) : 0;
}

uint64_t DriverControl::seed()
{
    auto f = reinterpret_cast<uint64_t (*)()>(fn("simSeed"));
    return f ? f() : 0;
}

bool DriverControl::setDsoTriggerHook(void (*hook)(void *context, const char *trace), void *context)
{
    auto f = reinterpret_cast<void (*)(void (*)(void *, const char *), void *)>(fn("simSetDsoTriggerHook"));
    if (f)
        f(hook, context);
    return f != nullptr;
}

} // namespace sim
