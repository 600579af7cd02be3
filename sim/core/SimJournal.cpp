/*
 * Turns driver calls into text lines and keeps them, with the command blocks sent, in two bounded
 * lists under one mutex. The three line-recording methods all end in append, which also writes to
 * the file when a path is set. Readers get copies, so they can work on them while recording goes
 * on.
 */
#include "sim/core/SimJournal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace sim {

CallJournal &CallJournal::instance()
{
    static CallJournal journal;
    return journal;
}

CallJournal::CallJournal()
{
    if (const char *path = std::getenv("PELLUCAST_SIM_JOURNAL"))
        m_filePath = path;
}

std::string CallJournal::format(const char *name, std::initializer_list<long long> args)
{
    std::string line(name);
    line.push_back('(');
    bool first = true;
    for (long long a : args) {
        if (!first)
            line.push_back(',');
        first = false;
        line += std::to_string(a);
    }
    line.push_back(')');
    return line;
}

void CallJournal::record(const char *name, std::initializer_list<long long> args)
{
    append(format(name, args), false);
}

void CallJournal::recordPoll(const char *name, std::initializer_list<long long> args)
{
    append(format(name, args), true);
}

void CallJournal::recordLine(const std::string &line)
{
    append(line, false);
}

namespace {

// Bounds on memory for a driver that runs as long as the program: when full,
// the older half goes, so the newest entries (what a test reads) always stay.
constexpr size_t kMaxLines = 200000;
constexpr size_t kMaxCommands = 1000;

template <typename T>
void makeRoom(std::vector<T> &v, size_t limit)
{
    // At 200000 lines the oldest 100000 go in one erase, so the cost of moving the rest down is
    // paid once per 100000 appends and not on each one.
    if (v.size() >= limit)
        v.erase(v.begin(), v.begin() + ptrdiff_t(v.size() - limit / 2));
}

} // namespace

void CallJournal::append(const std::string &line, bool skipRepeat)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the line directly before counts: polls A, A, B, A leave A, B, A. A skipped line does
    // not reach the file either.
    if (skipRepeat && !m_lines.empty() && m_lines.back() == line)
        return;
    makeRoom(m_lines, kMaxLines);
    m_lines.push_back(line);
    if (!m_filePath.empty()) {
        // Closing after each line hands it to the system before append returns. If the file cannot
        // be opened, the line is kept in memory only.
        if (FILE *f = std::fopen(m_filePath.c_str(), "ab")) {
            std::fwrite(line.data(), 1, line.size(), f);
            std::fputc('\n', f);
            std::fclose(f);
        }
    }
}

void CallJournal::recordCommand(uint32_t slot, int32_t command, const void *data, size_t length)
{
    SentCommand c;
    c.slot = slot;
    c.command = command;
    // A null pointer or zero length still records the command, with empty bytes.
    if (data && length)
        c.bytes.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + length);
    std::lock_guard<std::mutex> lock(m_mutex);
    makeRoom(m_commands, kMaxCommands);
    m_commands.push_back(std::move(c));
}

std::vector<std::string> CallJournal::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

std::string CallJournal::text() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string s;
    for (const std::string &l : m_lines) {
        s += l;
        s.push_back('\n');
    }
    return s;
}

size_t CallJournal::copyText(char *buf, size_t cap) const
{
    // text() takes the mutex itself. Holding it here as well would deadlock, since std::mutex is
    // not recursive.
    const std::string s = text();
    if (buf && cap) {
        // With 10 bytes of text and cap 8, 7 bytes and the NUL are copied and 10 is returned, so a
        // result of cap or more means the text was cut.
        const size_t n = std::min(s.size(), cap - 1);
        std::memcpy(buf, s.data(), n);
        buf[n] = '\0';
    }
    return s.size();
}

std::vector<SentCommand> CallJournal::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

void CallJournal::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
    m_commands.clear();
}

void CallJournal::setFilePath(const std::string &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_filePath = path;
}

} // namespace sim
