// Our stand-in of the maker's oscilloscope client library ("KvVisa64",
// beside the program). The real one talks to the maker's oscilloscope
// software; this one talks to a simulated own-brand oscilloscope
// (SimScope with brand Own) on its framed port, whose address is the text
// "host:port" in PELLUCAST_SIM_KVVISA. Without that variable, or with no
// oscilloscope listening there, viOpenRM fails as the real library does
// when the software is not running.
//
// The six entry points the driver resolves:
//   viOpenRM(0)          opens the session (fails while the software is
//                        starting or too old, see viErrCode)
//   viCloseRM()          ends it
//   viWrite(text)        sends one command line; a query's reply is kept
//   viRead(buf, size)    the kept reply: text NUL-terminated, or the raw
//                        bytes of "WAVEFORM?" (up to size)
//   viErrCode()          the software's state: 0, 9999 still starting,
//                        7 too old (asked from the simulator)
//   viSelectAppType(t)   accepts the application type 101
// Every call goes into a journal (pcKvVisaJournal), for the tests.

#include "sim/dso/DsoSimFraming.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#define PC_KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct State {
    std::mutex mutex;
    int fd = -1;
    bool open = false;
    int appType = 0;
    uint32_t messageId = 0;
    std::string target;   // the address the connection was made to
    bool haveReply = false;
    std::string reply;
    std::string journal;
};

State &g()
{
    static State s;
    return s;
}

constexpr int kReplyTimeoutMs = 5000;

void note(const std::string &line)
{
    if (g().journal.size() < (4u << 20))
        g().journal += line + "\n";
}

bool writeAll(int fd, const char *data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

bool readAll(int fd, char *data, size_t n, int timeoutMs)
{
    while (n > 0) {
        pollfd p{fd, POLLIN, 0};
        const int pr = ::poll(&p, 1, timeoutMs);
        if (pr < 0 && errno == EINTR)
            continue;
        if (pr <= 0)
            return false;
        const ssize_t r = ::read(fd, data, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        data += r;
        n -= size_t(r);
    }
    return true;
}

void disconnect()
{
    if (g().fd >= 0)
        ::close(g().fd);
    g().fd = -1;
    g().open = false;
    g().haveReply = false;
}

bool connectToScope()
{
    const char *target = std::getenv("PELLUCAST_SIM_KVVISA");
    if (g().fd >= 0 && target && g().target == target)
        return true;
    disconnect();
    if (!target)
        return false;
    std::string t(target);
    g().target = t;
    const size_t colon = t.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = t.substr(0, colon), port = t.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0 || !res)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = fd >= 0 && ::connect(fd, res->ai_addr, res->ai_addrlen) == 0;
    ::freeaddrinfo(res);
    if (!ok) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    g().fd = fd;
    return true;
}

// One message to the scope; a query (a '?' in it) waits for its reply.
bool exchange(const std::string &text, bool *gotReply, std::string *reply)
{
    *gotReply = false;
    if (!connectToScope())
        return false;
    const uint32_t id = ++g().messageId;
    std::string out(dsosim::kFrameHeader, '\0');
    dsosim::putFrameHeader(&out[0], dsosim::kFrameDataEnd, id, text.size());
    out += text;
    if (!writeAll(g().fd, out.data(), out.size())) {
        disconnect();
        return false;
    }
    if (text.find('?') == std::string::npos)
        return true;
    char head[dsosim::kFrameHeader];
    uint8_t type = 0;
    uint32_t rid = 0;
    uint64_t length = 0;
    if (!readAll(g().fd, head, sizeof head, kReplyTimeoutMs)) {
        // No reply in time: the sent message counts, the reply is missing.
        // The stream may be out of step now: start afresh next time.
        disconnect();
        return true;
    }
    if (!dsosim::parseFrameHeader(head, &type, &rid, &length) || length > (256u << 20)) {
        disconnect();
        return true;
    }
    std::string r(size_t(length), '\0');
    if (length && !readAll(g().fd, &r[0], size_t(length), kReplyTimeoutMs)) {
        disconnect();
        return true;
    }
    *gotReply = true;
    *reply = r;
    return true;
}

int stateLocked()
{
    bool got = false;
    std::string r;
    if (!exchange("*KVSTATE?", &got, &r) || !got)
        return 0;
    return std::atoi(r.c_str());
}

// A reply as the journal shows it: text (cut after 80 characters), or only
// its size for binary data.
std::string shown(const std::string &text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            return "(" + std::to_string(text.size()) + " bytes)";
    return text.size() > 80 ? text.substr(0, 80) + "... (" + std::to_string(text.size()) + " bytes)" : text;
}

} // namespace

PC_KV_EXPORT int viOpenRM(int64_t value)
{
    std::lock_guard<std::mutex> lock(g().mutex);
    int result = 0;
    if (value == 0 && connectToScope() && stateLocked() == 0 && g().fd >= 0) {
        g().open = true;
        result = 1;
    }
    note("viOpenRM(" + std::to_string(value) + ") -> " + std::to_string(result));
    return result;
}

PC_KV_EXPORT void viCloseRM()
{
    std::lock_guard<std::mutex> lock(g().mutex);
    disconnect();
    note("viCloseRM()");
}

PC_KV_EXPORT int viWrite(const char *text)
{
    std::lock_guard<std::mutex> lock(g().mutex);
    int result = 0;
    g().haveReply = false;
    g().reply.clear();
    if (text && g().open) {
        bool got = false;
        std::string r;
        if (exchange(text, &got, &r)) {
            result = 1;
            g().haveReply = got;
            g().reply = r;
        }
    }
    note("viWrite(" + std::string(text ? text : "(null)") + ") -> " + std::to_string(result));
    return result;
}

PC_KV_EXPORT int viRead(char *buffer, int64_t size)
{
    std::lock_guard<std::mutex> lock(g().mutex);
    int result = 0;
    std::string shownReply;
    if (buffer && size > 0 && g().open && g().haveReply && !g().reply.empty()) {
        const size_t n = std::min(g().reply.size(), size_t(size));
        std::memcpy(buffer, g().reply.data(), n);
        if (n < size_t(size))
            buffer[n] = '\0';
        shownReply = shown(g().reply);
        result = 1;
    }
    g().haveReply = false;
    g().reply.clear();
    note("viRead(" + std::to_string(size) + ") -> " + std::to_string(result) + (result ? " " + shownReply : std::string()));
    return result;
}

PC_KV_EXPORT int viErrCode()
{
    std::lock_guard<std::mutex> lock(g().mutex);
    const int code = stateLocked();
    note("viErrCode() -> " + std::to_string(code));
    return code;
}

PC_KV_EXPORT int viSelectAppType(int type)
{
    std::lock_guard<std::mutex> lock(g().mutex);
    const int result = type == 101 ? 1 : 0;
    if (result)
        g().appType = type;
    note("viSelectAppType(" + std::to_string(type) + ") -> " + std::to_string(result));
    return result;
}

// ---- for the tests ----------------------------------------------------------
// The journal so far; copies at most size - 1 bytes and NUL-terminates;
// returns the journal's length.
PC_KV_EXPORT int64_t pcKvVisaJournal(char *buffer, int64_t size)
{
    std::lock_guard<std::mutex> lock(g().mutex);
    const std::string &j = g().journal;
    if (buffer && size > 0) {
        const size_t n = std::min(j.size(), size_t(size - 1));
        std::memcpy(buffer, j.data(), n);
        buffer[n] = '\0';
    }
    return int64_t(j.size());
}

PC_KV_EXPORT void pcKvVisaClearJournal()
{
    std::lock_guard<std::mutex> lock(g().mutex);
    g().journal.clear();
}
