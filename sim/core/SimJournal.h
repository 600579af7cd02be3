#pragma once
// The call journal of the demonstration driver: one line per entry point call,
// in call order, e.g. "paSetSampleRate(0,200000000)" or "paSendCmd(0,1,280)".
// Integer arguments are written in decimal, bools as 0/1, pointers as "p" (or
// "0" when null), buffers by their length. Every block sent with paSendCmd is
// also kept byte for byte, so tests can compare it with golden bytes.
//
// Memory is bounded: past 200,000 lines (1,000 kept blocks) the older half is
// dropped, so the newest entries always stay.
//
// The driver records into the instance inside the driver library; tests read
// it through the driver's exported functions (see SimDriverControl.h), or from
// the file named by the environment variable PELLUCAST_SIM_JOURNAL, to which
// every line is appended as it is recorded.

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct SentCommand {
    uint32_t slot = 0;
    int32_t command = 0;
    std::vector<uint8_t> bytes;
};

class CallJournal {
public:
    static CallJournal &instance();

    // Records "name(a,b,...)".
    void record(const char *name, std::initializer_list<long long> args);
    // Records a pre-formatted line.
    void recordLine(const std::string &line);
    // Records a polling call (queue reads, status polls): a line equal to the
    // last one recorded is not repeated, so busy polling does not flood the journal.
    void recordPoll(const char *name, std::initializer_list<long long> args);
    void recordCommand(uint32_t slot, int32_t command, const void *data, size_t length);

    std::vector<std::string> lines() const;
    std::string text() const;            // lines joined, each ended by '\n'
    // Copies the text into buf (at most cap - 1 bytes and a NUL); returns the full length.
    size_t copyText(char *buf, size_t cap) const;
    std::vector<SentCommand> commands() const;
    void clear();

    // Appends every further line to this file too (empty: no file).
    void setFilePath(const std::string &path);

private:
    CallJournal();
    static std::string format(const char *name, std::initializer_list<long long> args);
    void append(const std::string &line, bool skipRepeat);
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::vector<SentCommand> m_commands;
    std::string m_filePath;
};

// Shorthand for the driver's entry points.
inline long long ptrArg(const void *p) { return p ? 1 : 0; }

} // namespace sim
