// Our VISA-compatible stand-in: the C entry points of the VISA library
// interface the oscilloscope stack calls (viOpenDefaultRM, viFindRsrc,
// viFindNext, viOpen, viClose, viSetAttribute, viGetAttribute, viRead,
// viWrite, viClear, viPrintf, viScanf, viQueryf, viFlush, viSetBuf), with the
// standard status values and the time-out attribute honoured. It reaches the
// simulated oscilloscopes (sim/dso):
//   TCPIP[n]::host[::dev]::INSTR  through the configured table, framed
//                                 messages (a length and an END mark each);
//   TCPIP[n]::host::port::SOCKET  a TCP connection, newline-terminated text;
//   USB...::INSTR                 through the configured table (framed);
//   ASRLn::INSTR                  a configured device path (a pseudo
//                                 terminal); an unconfigured port fails at once.
// The table is the file named by PELLUCAST_SIM_VISA, read at every
// viOpenDefaultRM: one resource per line, "<resource> framed:<host>:<port>"
// or "<resource> serial:<device path>"; '#' starts a comment.
//
// SOCKET and ASRL sessions end a read at the line feed (VI_ATTR_TERMCHAR_EN
// starts true for them) and a write that does not end in a line feed on a
// SOCKET session gets one (the instrument needs a line end).
//
// Every call goes into a journal, read with pcSimVisaJournal.

#include "sim/dso/DsoSimFraming.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#define PC_VISA_EXPORT extern "C" __attribute__((visibility("default")))

using ViStatus = int32_t;
using ViSession = uint32_t;
using ViUInt32 = uint32_t;
using ViUInt16 = uint16_t;
using ViAttr = uint32_t;
using ViAttrState = uint64_t;

namespace {

using uchar = unsigned char;

// Error values have the top bit set and become negative as ViStatus, while the success codes with
// extra meaning stay positive. The tests for st < 0 below depend on it: VI_SUCCESS_MAX_CNT passes
// as a success.
constexpr ViStatus VI_SUCCESS = 0;
constexpr ViStatus VI_SUCCESS_TERM_CHAR = 0x3FFF0005;
constexpr ViStatus VI_SUCCESS_MAX_CNT = 0x3FFF0006;
constexpr ViStatus VI_ERROR_INV_OBJECT = ViStatus(0xBFFF000Eu);
constexpr ViStatus VI_ERROR_RSRC_NFOUND = ViStatus(0xBFFF0011u);
constexpr ViStatus VI_ERROR_INV_RSRC_NAME = ViStatus(0xBFFF0012u);
constexpr ViStatus VI_ERROR_TMO = ViStatus(0xBFFF0015u);
constexpr ViStatus VI_ERROR_NSUP_ATTR = ViStatus(0xBFFF001Du);
constexpr ViStatus VI_ERROR_IO = ViStatus(0xBFFF003Eu);
constexpr ViStatus VI_ERROR_INV_FMT = ViStatus(0xBFFF003Fu);
constexpr ViStatus VI_ERROR_CONN_LOST = ViStatus(0xBFFF00A6u);
constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001Au;
constexpr ViAttr VI_ATTR_TERMCHAR = 0x3FFF0018u;
constexpr ViAttr VI_ATTR_TERMCHAR_EN = 0x3FFF0038u;
constexpr ViUInt32 VI_TMO_INFINITE = 0xFFFFFFFFu;

// Manager and FindList sessions have no descriptor, and viRead, viWrite and viClear refuse them.
// Framed sessions use the raw and part fields of Session, Text and Serial sessions the pending
// ones.
enum class Kind { Manager, FindList, Framed, Text, Serial };

// The state behind one handle. For a framed session raw holds only a header still being received,
// while body bytes stay in the socket and partLeft counts them. raw is filled only when partLeft
// is 0, so the two are not in use at the same time.
struct Session {
    Kind kind = Kind::Manager;
    int fd = -1;
    std::string resource;
    ViUInt32 timeoutMs = 2000;
    bool termcharEnabled = false;
    char termchar = '\n';
    std::string raw;          // framed: bytes received, not yet parsed
    std::string pending;      // received; handed out from pendingPos on
    size_t pendingPos = 0;
    uint64_t partLeft = 0;    // framed: bytes of the current message part still to come
    uint8_t partType = 0;
    // True if the current part is data for the caller, false if its body has to be dropped.
    bool partKeep = false;
    // Set by a data part with the END mark. The message is over once this is set and partLeft has
    // reached 0.
    bool endAfterPending = false;
    // Raised before each frame sent, so the first one has id 1.
    uint32_t messageId = 0;
    std::vector<std::string> found;
    // Index in found of the entry that viFindNext gives out next.
    size_t next = 0;
    // Held through a whole read, write or clear, so calls on one session run one after the other.
    // Where both locks are needed, this one is taken before Globals::mutex; the reverse order
    // could deadlock.
    std::mutex io;
};

// mutex guards the other members. It is not recursive, so code that holds it must not call
// journal, find or add, which lock it themselves.
struct Globals {
    std::mutex mutex;
    std::map<ViSession, std::shared_ptr<Session>> sessions;
    ViSession nextId = 0x1000;
    std::map<std::string, std::string> table;   // normalised resource -> endpoint
    std::vector<std::string> tableOrder;        // resource strings as configured
    std::vector<std::string> journal;
};

Globals &g()
{
    static Globals *globals = new Globals;   // lives to the end of the process
    return *globals;
}

void journal(const std::string &line)
{
    std::lock_guard<std::mutex> lock(g().mutex);
    // Once 100000 lines are stored, new ones are dropped and the old ones stay.
    if (g().journal.size() < 100000)
        g().journal.push_back(line);
}

std::string hex(ViStatus s)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", uint32_t(s));
    return b;
}

std::string upper(std::string s)
{
    // The cast is needed: toupper is undefined for a negative char.
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The result has at least one part, even for an empty string, so callers can use the first and
// last part without a test. "ASRL1::INSTR" gives "ASRL1" and "INSTR".
std::vector<std::string> splitRes(const std::string &s)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find("::", start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 2;
    }
    return parts;
}

// One spelling per resource: board 0 written out, the default LAN device name
// "inst0", upper case.
std::string normalise(const std::string &resource)
{
    std::vector<std::string> p = splitRes(upper(resource));
    if (p.empty())
        return std::string();
    for (const char *iface : {"TCPIP", "USB", "ASRL", "GPIB"}) {
        // Only a bare interface name gets the board number: "TCPIP" becomes "TCPIP0", while
        // "ASRL3" is longer than "ASRL" and stays.
        if (p[0].rfind(iface, 0) == 0 && p[0].size() == std::strlen(iface))
            p[0] += "0";
    }
    // So "tcpip::scope::instr" becomes "TCPIP0::SCOPE::INST0::INSTR". A name with its own device
    // part has four parts and is left alone. loadTable and openResource both use this form, which
    // lets different spellings meet at one key.
    if (p[0].rfind("TCPIP", 0) == 0 && p.back() == "INSTR" && p.size() == 3)
        p.insert(p.end() - 1, "INST0");
    std::string out;
    for (size_t i = 0; i < p.size(); ++i)
        out += (i ? "::" : "") + p[i];
    return out;
}

// Reads the file without the lock and stores the result at the end, so other threads neither wait
// for the file nor see half a table. If the variable is not set or the file cannot be read, the
// table becomes empty. Sessions already open keep their connections.
void loadTable()
{
    std::map<std::string, std::string> table;
    std::vector<std::string> order;
    if (const char *path = std::getenv("PELLUCAST_SIM_VISA")) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            const size_t hash = line.find('#');
            if (hash != std::string::npos)
                line.resize(hash);
            std::istringstream ls(line);
            std::string res, endpoint;
            // A line needs two words: blank lines, pure comments and single words are passed over,
            // and a third word is ignored.
            if (!(ls >> res >> endpoint))
                continue;
            // If a resource is listed twice, the last endpoint counts, but tableOrder keeps both
            // entries and viFindRsrc reports both.
            table[normalise(res)] = endpoint;
            order.push_back(res);
        }
    }
    std::lock_guard<std::mutex> lock(g().mutex);
    g().table = table;
    g().tableOrder = order;
}

// VISA's find expressions as the stack uses them: '?' one character, '*' any
// run of the one before it (so "?*" is any text); letters without regard to case.
bool globMatch(const char *pat, const char *s)
{
    // The pattern has to cover the whole text: "ASRL" alone does not match "ASRL1::INSTR".
    if (!*pat)
        return !*s;
    // Tries the rest of the pattern after a run of none, then of one more character each time
    // round. For "?*INSTR" and "ASRL1::INSTR" the run grows to "ASRL1::" before the rest fits.
    if (pat[1] == '*') {
        const char c = pat[0];
        for (;;) {
            if (globMatch(pat + 2, s))
                return true;
            if (!*s || (c != '?' && std::toupper(uchar(c)) != std::toupper(uchar(*s))))
                return false;
            ++s;
        }
    }
    if (!*s)
        return false;
    if (pat[0] == '?' || std::toupper(uchar(pat[0])) == std::toupper(uchar(*s)))
        return globMatch(pat + 1, s + 1);
    return false;
}

// The caller becomes a co-owner, so the Session object lives to the end of the call even if
// another thread closes the handle meanwhile.
std::shared_ptr<Session> find(ViSession id)
{
    std::lock_guard<std::mutex> lock(g().mutex);
    auto it = g().sessions.find(id);
    return it == g().sessions.end() ? nullptr : it->second;
}

ViSession add(const std::shared_ptr<Session> &s)
{
    std::lock_guard<std::mutex> lock(g().mutex);
    const ViSession id = g().nextId++;
    g().sessions[id] = s;
    return id;
}

// Tries only the first IPv4 address that the name resolves to, and answers -1 for any failure.
int connectTcp(const std::string &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res)
        return -1;
    const int fd = ::socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, res->ai_addr, res->ai_addrlen) != 0) {
        ::close(fd);
        ::freeaddrinfo(res);
        return -1;
    }
    ::freeaddrinfo(res);
    int one = 1;
    // Sends short commands at once; otherwise TCP may hold them back to join them with later data.
    if (fd >= 0)
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int openSerial(const std::string &path)
{
    // O_NOCTTY keeps the port from becoming the controlling terminal of the process.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios t{};
    // Raw mode stops the terminal layer from echoing, changing line ends and holding input back
    // until a line is complete. If the attributes cannot be read, the device is used as it was
    // opened.
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B38400);
        ::cfsetospeed(&t, B38400);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

using Clock = std::chrono::steady_clock;

// Waits until fd is readable or the deadline passes; false on time-out.
bool waitReadable(int fd, Clock::time_point deadline, bool infinite)
{
    for (;;) {
        // A negative time makes poll wait without limit.
        int ms = -1;
        if (!infinite) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Even after the deadline poll runs once with 0 ms, so data that has already arrived
            // is still found, also with a time-out of 0.
            if (left <= 0)
                ms = 0;
            else
                ms = int(std::min<long long>(left, 1000000));
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, ms);
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return true;   // let the read report the error
    }
}

bool sendAll(int fd, const char *data, size_t n)
{
    while (n > 0) {
        // write may take only a part of the data; the loop goes on behind it until all is sent.
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        n -= size_t(w);
    }
    return true;
}

// Reads exactly n bytes before the deadline.
ViStatus recvExact(Session &s, char *out, size_t n, Clock::time_point deadline, bool infinite)
{
    while (n > 0) {
        if (!waitReadable(s.fd, deadline, infinite))
            return VI_ERROR_TMO;
        const ssize_t r = ::read(s.fd, out, n);
        if (r == 0)
            return VI_ERROR_CONN_LOST;
        if (r < 0) {
            // Both cases go back to the wait, which is still bound by the same deadline.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return VI_ERROR_IO;
        }
        out += r;
        n -= size_t(r);
    }
    return VI_SUCCESS;
}

// Appends what arrives to s.raw until it holds n bytes; a time-out keeps
// what came, so the next read goes on from there.
ViStatus fillRaw(Session &s, size_t n, Clock::time_point deadline, bool infinite)
{
    char tmp[65536];
    while (s.raw.size() < n) {
        if (!waitReadable(s.fd, deadline, infinite))
            return VI_ERROR_TMO;
        // Asks for no more than is missing. A larger read would pull body bytes into raw, and
        // doRead, which takes the body from the socket, would miss them.
        const ssize_t r = ::read(s.fd, tmp, std::min(sizeof tmp, n - s.raw.size()));
        if (r == 0)
            return VI_ERROR_CONN_LOST;
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return VI_ERROR_IO;
        }
        s.raw.append(tmp, size_t(r));
    }
    return VI_SUCCESS;
}

// Reads and drops what is left of the current message part.
ViStatus skipPart(Session &s, Clock::time_point deadline, bool infinite)
{
    char tmp[65536];
    // partLeft falls with each read, so after a time-out the next call carries on at the right
    // byte.
    while (s.partLeft > 0) {
        if (!waitReadable(s.fd, deadline, infinite))
            return VI_ERROR_TMO;
        const ssize_t r = ::read(s.fd, tmp, size_t(std::min<uint64_t>(s.partLeft, sizeof tmp)));
        if (r == 0)
            return VI_ERROR_CONN_LOST;
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return VI_ERROR_IO;
        }
        s.partLeft -= uint64_t(r);
    }
    return VI_SUCCESS;
}

// The header of the next framed message part of data (type 6 or 7); its
// bytes stay in the socket until a read takes them. Anything else (a late
// clear acknowledgement) is skipped. A time-out keeps what came (s.raw,
// s.partLeft), so the next read goes on from there.
ViStatus readFrameHeader(Session &s, Clock::time_point deadline, bool infinite)
{
    for (;;) {
        // The body of an unwanted part has to be read to its end first, or its bytes would be
        // taken for the next header.
        if (s.partLeft > 0 && !s.partKeep) {
            const ViStatus st = skipPart(s, deadline, infinite);
            if (st != VI_SUCCESS)
                return st;
        }
        const ViStatus st = fillRaw(s, dsosim::kFrameHeader, deadline, infinite);
        if (st != VI_SUCCESS)
            return st;
        uint8_t type = 0;
        uint32_t id = 0;
        uint64_t length = 0;
        // A header that does not parse, or a length above 2^32, ends the read with an I/O error.
        if (!dsosim::parseFrameHeader(s.raw.data(), &type, &id, &length) || length > (1ull << 32))
            return VI_ERROR_IO;
        s.raw.clear();
        s.partType = type;
        s.partLeft = length;
        // Only the two data types leave the loop. For another type partKeep is false, and the next
        // round drops its body.
        s.partKeep = type == dsosim::kFrameData || type == dsosim::kFrameDataEnd;
        s.endAfterPending = type == dsosim::kFrameDataEnd;
        if (s.partKeep)
            return VI_SUCCESS;
    }
}

ViStatus doRead(Session &s, unsigned char *buf, ViUInt32 count, ViUInt32 *retCount)
{
    const bool infinite = s.timeoutMs == VI_TMO_INFINITE;
    // One deadline covers the whole call, however many waits it needs. For an infinite time-out
    // the value is not used.
    const auto deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : s.timeoutMs);
    ViUInt32 got = 0;
    if (s.kind == Kind::Framed) {
        // A message's bytes go from the socket straight into the caller's
        // buffer, as a VISA library reads into it.
        for (;;) {
            // With a 10-byte END part and a count of 4, three calls return 4, 4 and 2 bytes, the
            // first two with VI_SUCCESS_MAX_CNT and the last with VI_SUCCESS. partLeft remembers
            // the rest between the calls.
            if (s.partKeep && s.partLeft > 0) {
                if (!waitReadable(s.fd, deadline, infinite)) {
                    *retCount = got;
                    return VI_ERROR_TMO;
                }
                // want is at least 1, because count is above 0 on entry and a full buffer returns
                // below. A read of 0 bytes would return 0 and look like a closed connection.
                const size_t want = size_t(std::min<uint64_t>(s.partLeft, count - got));
                const ssize_t r = ::read(s.fd, buf + got, want);
                if (r == 0) {
                    *retCount = got;
                    return VI_ERROR_CONN_LOST;
                }
                if (r < 0) {
                    if (errno == EINTR || errno == EAGAIN)
                        continue;
                    *retCount = got;
                    return VI_ERROR_IO;
                }
                got += ViUInt32(r);
                s.partLeft -= uint64_t(r);
            }
            // Tested before the full buffer, so a message that fills the buffer exactly reports
            // its end and not VI_SUCCESS_MAX_CNT.
            if (s.partKeep && s.partLeft == 0 && s.endAfterPending) {
                // The message's end (also an empty message with END).
                s.partKeep = false;
                s.endAfterPending = false;
                *retCount = got;
                return VI_SUCCESS;
            }
            if (got == count) {
                *retCount = got;
                return VI_SUCCESS_MAX_CNT;
            }
            if (s.partKeep && s.partLeft > 0)
                continue;
            // Reached between parts. After a data part without END the next part's body goes into
            // the same buffer behind it, so the caller sees one message.
            const ViStatus st = readFrameHeader(s, deadline, infinite);
            if (st != VI_SUCCESS) {
                *retCount = got;
                return st;
            }
        }
    }
    // Text and serial sessions: bytes as they come, ending at the line feed
    // when the end character is on.
    for (;;) {
        // Bytes left over from an earlier read go out first, which keeps the order of the stream.
        if (s.pendingPos < s.pending.size() && got < count) {
            const char *from = s.pending.data() + s.pendingPos;
            size_t n = std::min<size_t>(s.pending.size() - s.pendingPos, count - got);
            bool term = false;
            if (s.termcharEnabled) {
                // Searches only the bytes that fit the caller's buffer. If A, LF, B, LF are
                // pending, one read returns A and LF, and the next B and LF.
                if (const void *at = std::memchr(from, s.termchar, n)) {
                    n = size_t(static_cast<const char *>(at) - from) + 1;
                    term = true;
                }
            }
            std::memcpy(buf + got, from, n);
            got += ViUInt32(n);
            s.pendingPos += n;
            if (s.pendingPos == s.pending.size()) {
                s.pending.clear();
                s.pendingPos = 0;
            }
            // Tested before the full buffer, so an end character in the last free byte is reported
            // as such.
            if (term) {
                *retCount = got;
                return VI_SUCCESS_TERM_CHAR;
            }
        }
        if (got == count) {
            *retCount = got;
            return VI_SUCCESS_MAX_CNT;
        }
        if (!waitReadable(s.fd, deadline, infinite)) {
            *retCount = got;
            return VI_ERROR_TMO;
        }
        // Straight into the caller's buffer when nothing is pending and no
        // end character has to be looked for.
        if (!s.termcharEnabled && s.pending.empty()) {
            const ssize_t r = ::read(s.fd, buf + got, count - got);
            if (r == 0) {
                *retCount = got;
                return VI_ERROR_CONN_LOST;
            }
            if (r < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (r < 0) {
                *retCount = got;
                return VI_ERROR_IO;
            }
            got += ViUInt32(r);
            continue;
        }
        char tmp[65536];
        // May take more than this call needs. The loop hands out what belongs to it, and the rest
        // stays in pending for later reads.
        const ssize_t r = ::read(s.fd, tmp, sizeof tmp);
        if (r == 0) {
            *retCount = got;
            return VI_ERROR_CONN_LOST;
        }
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            *retCount = got;
            return VI_ERROR_IO;
        }
        s.pending.append(tmp, size_t(r));
    }
}

ViStatus doWrite(Session &s, const unsigned char *buf, ViUInt32 count, ViUInt32 *retCount)
{
    bool ok = false;
    if (s.kind == Kind::Framed) {
        std::string out(dsosim::kFrameHeader, '\0');
        // The whole write is one frame with the END mark. Header and body are joined first, so
        // they are sent from one buffer.
        dsosim::putFrameHeader(&out[0], dsosim::kFrameDataEnd, ++s.messageId, count);
        out.append(reinterpret_cast<const char *>(buf), count);
        ok = sendAll(s.fd, out.data(), out.size());
    } else {
        std::string out(reinterpret_cast<const char *>(buf), count);
        // An empty write on a text session therefore sends a lone line feed. Serial data goes out
        // exactly as given.
        if (s.kind == Kind::Text && (out.empty() || out.back() != '\n'))
            out += '\n';
        ok = sendAll(s.fd, out.data(), out.size());
    }
    // The added line feed is not counted: "*IDN?" goes out as 6 bytes and reports 5. After a
    // failure the count is 0, even if some bytes were sent.
    if (retCount)
        *retCount = ok ? count : 0;
    return ok ? VI_SUCCESS : VI_ERROR_IO;
}

ViStatus doClear(Session &s)
{
    // Drops what was received but not handed out; for a framed session the bytes still in the
    // socket follow below.
    s.pending.clear();
    s.pendingPos = 0;
    s.endAfterPending = false;
    if (s.kind == Kind::Framed) {
        // What is left of a message part under way comes before the
        // acknowledgement: a part header only half received is dropped
        // with the rest.
        const auto drop = Clock::now() + std::chrono::milliseconds(std::min<ViUInt32>(s.timeoutMs, 5000));
        // Brings the stream back to the start of a header. The loop that looks for the
        // acknowledgement reads whole headers and would otherwise parse body bytes.
        if (s.raw.empty() && s.partLeft > 0 && skipPart(s, drop, false) != VI_SUCCESS)
            return VI_ERROR_TMO;
        s.partKeep = false;
        s.partLeft = 0;
        // A half-received header is completed first, because only its length field tells how many
        // body bytes to skip.
        if (!s.raw.empty()) {
            if (fillRaw(s, dsosim::kFrameHeader, drop, false) != VI_SUCCESS)
                return VI_ERROR_TMO;
            uint8_t type = 0;
            uint32_t id = 0;
            uint64_t length = 0;
            if (!dsosim::parseFrameHeader(s.raw.data(), &type, &id, &length))
                return VI_ERROR_IO;
            s.raw.clear();
            s.partLeft = length;
            if (skipPart(s, drop, false) != VI_SUCCESS)
                return VI_ERROR_TMO;
        }
        char head[dsosim::kFrameHeader];
        dsosim::putFrameHeader(head, dsosim::kFrameClear, ++s.messageId, 0);
        if (!sendAll(s.fd, head, sizeof head))
            return VI_ERROR_IO;
        // Drop everything up to the acknowledgement.
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::min<ViUInt32>(s.timeoutMs, 5000));
        // Frames that were already on their way still come before the acknowledgement. Each one is
        // read whole, header and body, so that the next read begins at a header again.
        for (;;) {
            char h[dsosim::kFrameHeader];
            if (recvExact(s, h, sizeof h, deadline, false) != VI_SUCCESS)
                return VI_ERROR_TMO;
            uint8_t type = 0;
            uint32_t id = 0;
            uint64_t length = 0;
            if (!dsosim::parseFrameHeader(h, &type, &id, &length))
                return VI_ERROR_IO;
            std::string skip(size_t(length), '\0');
            if (length && recvExact(s, &skip[0], size_t(length), deadline, false) != VI_SUCCESS)
                return VI_ERROR_TMO;
            if (type == dsosim::kFrameClearAck)
                return VI_SUCCESS;
        }
    }
    // Text and serial: drop what is waiting.
    char tmp[4096];
    for (;;) {
        // Stops once nothing has arrived for 10 ms; the session's time-out is not used for these
        // kinds.
        pollfd p{s.fd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0)
            break;
        if (::read(s.fd, tmp, sizeof tmp) <= 0)
            break;
    }
    // Empties the terminal's queues in both directions, so output not yet transmitted is lost as
    // well.
    if (s.kind == Kind::Serial)
        ::tcflush(s.fd, TCIOFLUSH);
    return VI_SUCCESS;
}

// out is set only on success. The caller adds the session to the map, so a failed open leaves no
// handle behind.
ViStatus openResource(const std::string &name, std::shared_ptr<Session> &out)
{
    const std::vector<std::string> p = splitRes(upper(name));
    if (p.size() < 2)
        return VI_ERROR_INV_RSRC_NAME;
    auto s = std::make_shared<Session>();
    s->resource = name;
    if (p[0].rfind("TCPIP", 0) == 0 && p.back() == "SOCKET") {
        if (p.size() != 4)
            return VI_ERROR_INV_RSRC_NAME;
        // Taken from the name as given, since p is in upper case.
        const std::string host = splitRes(name)[1];
        // atoi gives 0 for text that is no number, and the range test then refuses it.
        const int port = std::atoi(p[2].c_str());
        if (port <= 0 || port > 65535)
            return VI_ERROR_INV_RSRC_NAME;
        s->fd = connectTcp(host, port);
        if (s->fd < 0)
            return VI_ERROR_RSRC_NFOUND;
        s->kind = Kind::Text;
        s->termcharEnabled = true;
        out = s;
        return VI_SUCCESS;
    }
    if (p.back() != "INSTR")
        return VI_ERROR_INV_RSRC_NAME;
    std::string endpoint;
    {
        std::lock_guard<std::mutex> lock(g().mutex);
        // Only the lookup happens under the lock. The connection is made after its release, so a
        // slow host does not hold up calls on other sessions.
        auto it = g().table.find(normalise(name));
        if (it != g().table.end())
            endpoint = it->second;
    }
    if (endpoint.empty())
        return VI_ERROR_RSRC_NFOUND;
    if (endpoint.rfind("framed:", 0) == 0) {
        const std::string rest = endpoint.substr(7);
        // The last colon separates host and port: "framed:localhost:5025" gives "localhost" and
        // 5025.
        const size_t colon = rest.rfind(':');
        if (colon == std::string::npos)
            return VI_ERROR_RSRC_NFOUND;
        s->fd = connectTcp(rest.substr(0, colon), std::atoi(rest.c_str() + colon + 1));
        s->kind = Kind::Framed;
    } else if (endpoint.rfind("serial:", 0) == 0) {
        s->fd = openSerial(endpoint.substr(7));
        s->kind = Kind::Serial;
        s->termcharEnabled = true;
    }
    // Also catches an endpoint that begins with neither prefix, because fd still has its initial
    // -1 then.
    if (s->fd < 0)
        return VI_ERROR_RSRC_NFOUND;
    out = s;
    return VI_SUCCESS;
}

} // namespace

PC_VISA_EXPORT ViStatus viOpenDefaultRM(ViSession *vi)
{
    if (!vi)
        return VI_ERROR_INV_OBJECT;
    // Loaded before the handle exists, so the first search or open through it finds the current
    // table. The table is shared, so managers opened earlier see the new one too.
    loadTable();
    auto s = std::make_shared<Session>();
    s->kind = Kind::Manager;
    *vi = add(s);
    journal("viOpenDefaultRM -> 0x0");
    return VI_SUCCESS;
}

PC_VISA_EXPORT ViStatus viFindRsrc(ViSession rm, const char *expr, ViSession *list, ViUInt32 *count, char *desc)
{
    auto m = find(rm);
    if (!m || m->kind != Kind::Manager || !expr)
        return VI_ERROR_INV_OBJECT;
    auto f = std::make_shared<Session>();
    f->kind = Kind::FindList;
    {
        std::lock_guard<std::mutex> lock(g().mutex);
        // Matches against the names as written in the file and keeps their order.
        for (const std::string &r : g().tableOrder) {
            if (globMatch(expr, r.c_str()))
                f->found.push_back(r);
        }
    }
    if (count)
        *count = ViUInt32(f->found.size());
    // No list session is made in this case, and the handle is set to 0, so there is nothing to
    // close.
    if (f->found.empty()) {
        if (list)
            *list = 0;
        journal(std::string("viFindRsrc(") + expr + ") -> " + hex(VI_ERROR_RSRC_NFOUND));
        return VI_ERROR_RSRC_NFOUND;
    }
    // desc needs room for 256 bytes. strncpy adds no zero when the name has 255 characters or
    // more, hence the explicit one.
    if (desc) {
        std::strncpy(desc, f->found[0].c_str(), 255);
        desc[255] = 0;
    }
    // Entry 0 has been given out through desc, so viFindNext goes on with entry 1.
    f->next = 1;
    const ViSession id = add(f);
    if (list)
        *list = id;
    journal(std::string("viFindRsrc(") + expr + ") -> 0x0 found=" + std::to_string(f->found.size()));
    return VI_SUCCESS;
}

PC_VISA_EXPORT ViStatus viFindNext(ViSession list, char *desc)
{
    auto f = find(list);
    if (!f || f->kind != Kind::FindList)
        return VI_ERROR_INV_OBJECT;
    // Past the last entry each further call gives the same error; the list stays open until
    // viClose.
    if (f->next >= f->found.size())
        return VI_ERROR_RSRC_NFOUND;
    if (desc) {
        std::strncpy(desc, f->found[f->next].c_str(), 255);
        desc[255] = 0;
    }
    ++f->next;
    return VI_SUCCESS;
}

PC_VISA_EXPORT ViStatus viOpen(ViSession rm, const char *name, ViUInt32 mode, ViUInt32 timeout, ViSession *vi)
{
    (void)mode;
    (void)timeout;
    // mode and timeout have no effect. A new session starts with 2000 ms, which viSetAttribute can
    // change.
    auto m = find(rm);
    if (!m || m->kind != Kind::Manager || !name || !vi)
        return VI_ERROR_INV_OBJECT;
    std::shared_ptr<Session> s;
    const ViStatus st = openResource(name, s);
    // Written before the status is tested, so failed opens appear in the journal too.
    journal(std::string("viOpen(") + name + ") -> " + hex(st));
    if (st < 0)
        return st;
    *vi = add(s);
    return VI_SUCCESS;
}

PC_VISA_EXPORT ViStatus viClose(ViSession vi)
{
    std::shared_ptr<Session> s;
    {
        std::lock_guard<std::mutex> lock(g().mutex);
        auto it = g().sessions.find(vi);
        if (it == g().sessions.end())
            return VI_ERROR_INV_OBJECT;
        s = it->second;
        // Removed from the map first, so later calls no longer find the handle.
        g().sessions.erase(it);
    }
    // Waits for a call still running on the session. Closing the descriptor under it could let
    // that call read from another file that was given the same number.
    std::lock_guard<std::mutex> io(s->io);
    if (s->fd >= 0)
        ::close(s->fd);
    s->fd = -1;
    journal("viClose(" + s->resource + ")");
    return VI_SUCCESS;
}

PC_VISA_EXPORT ViStatus viSetAttribute(ViSession vi, ViAttr attr, ViAttrState value)
{
    auto s = find(vi);
    if (!s)
        return VI_ERROR_INV_OBJECT;
    std::lock_guard<std::mutex> io(s->io);
    switch (attr) {
    // VI_TMO_INFINITE is stored like any other value; doRead recognises it when it reads.
    case VI_ATTR_TMO_VALUE: s->timeoutMs = ViUInt32(value); return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN: s->termcharEnabled = value != 0; return VI_SUCCESS;
    case VI_ATTR_TERMCHAR: s->termchar = char(value & 0xFF); return VI_SUCCESS;
    default: return VI_ERROR_NSUP_ATTR;
    }
}

PC_VISA_EXPORT ViStatus viGetAttribute(ViSession vi, ViAttr attr, void *value)
{
    auto s = find(vi);
    if (!s || !value)
        return VI_ERROR_INV_OBJECT;
    std::lock_guard<std::mutex> io(s->io);
    // Each attribute is written in its own width: 32 bits for the time-out, 16 for the end
    // character switch, 8 for the character. The caller's variable must have that size.
    switch (attr) {
    case VI_ATTR_TMO_VALUE: *static_cast<ViUInt32 *>(value) = s->timeoutMs; return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN: *static_cast<uint16_t *>(value) = s->termcharEnabled ? 1 : 0; return VI_SUCCESS;
    case VI_ATTR_TERMCHAR: *static_cast<uint8_t *>(value) = uint8_t(s->termchar); return VI_SUCCESS;
    default: return VI_ERROR_NSUP_ATTR;
    }
}

PC_VISA_EXPORT ViStatus viRead(ViSession vi, unsigned char *buf, ViUInt32 count, ViUInt32 *retCount)
{
    ViUInt32 dummy = 0;
    if (!retCount)
        retCount = &dummy;
    *retCount = 0;
    auto s = find(vi);
    if (!s || s->kind == Kind::Manager || s->kind == Kind::FindList || !buf)
        return VI_ERROR_INV_OBJECT;
    std::lock_guard<std::mutex> io(s->io);
    // doRead relies on a count above 0: a read of 0 bytes would look like a closed connection.
    if (count == 0)
        return VI_SUCCESS_MAX_CNT;
    return doRead(*s, buf, count, retCount);
}

PC_VISA_EXPORT ViStatus viWrite(ViSession vi, const unsigned char *buf, ViUInt32 count, ViUInt32 *retCount)
{
    auto s = find(vi);
    // A null buffer is accepted only together with a count of 0.
    if (!s || s->kind == Kind::Manager || s->kind == Kind::FindList || (!buf && count))
        return VI_ERROR_INV_OBJECT;
    std::lock_guard<std::mutex> io(s->io);
    return doWrite(*s, buf, count, retCount);
}

PC_VISA_EXPORT ViStatus viClear(ViSession vi)
{
    auto s = find(vi);
    if (!s || s->kind == Kind::Manager || s->kind == Kind::FindList)
        return VI_ERROR_INV_OBJECT;
    std::lock_guard<std::mutex> io(s->io);
    const ViStatus st = doClear(*s);
    journal("viClear(" + s->resource + ") -> " + hex(st));
    return st;
}

PC_VISA_EXPORT ViStatus viFlush(ViSession vi, ViUInt16 mask)
{
    auto s = find(vi);
    if (!s)
        return VI_ERROR_INV_OBJECT;
    std::lock_guard<std::mutex> io(s->io);
    // VI_READ_BUF (1) and VI_READ_BUF_DISCARD (4) drop what was received.
    if (mask & (1 | 4)) {
        s->pending.clear();
        s->endAfterPending = false;
        // Framed: the rest of the message part under way.
        if (s->kind == Kind::Framed && s->partKeep && s->partLeft > 0) {
            const auto deadline = Clock::now() + std::chrono::milliseconds(std::min<ViUInt32>(s->timeoutMs, 5000));
            if (skipPart(*s, deadline, false) != VI_SUCCESS)
                return VI_ERROR_TMO;
        }
        s->partKeep = false;
    }
    return VI_SUCCESS;
}

PC_VISA_EXPORT ViStatus viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size)
{
    (void)mask;
    (void)size;
    // The sizes are not applied, since the buffers are strings that grow as needed; only the
    // handle is checked.
    return find(vi) ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
}

PC_VISA_EXPORT ViStatus viPrintf(ViSession vi, const char *format, ...)
{
    if (!format)
        return VI_ERROR_INV_FMT;
    va_list ap;
    va_start(ap, format);
    char buf[8192];
    const int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    // vsnprintf returns the full length needed, so a text of 8192 characters or more is refused
    // and no shortened command is sent.
    if (n < 0 || n >= int(sizeof buf))
        return VI_ERROR_INV_FMT;
    ViUInt32 written = 0;
    return viWrite(vi, reinterpret_cast<const unsigned char *>(buf), ViUInt32(n), &written);
}

namespace {

// Reads one reply and converts it by a scan format: "%t" and "%s" copy the
// text (the first argument a char buffer of at least 4096 bytes); others go
// through vsscanf.
ViStatus scanReply(ViSession vi, const char *format, va_list ap)
{
    if (!format)
        return VI_ERROR_INV_FMT;
    unsigned char buf[4096];
    ViUInt32 got = 0;
    // One byte is kept free for the closing zero. A longer reply gives VI_SUCCESS_MAX_CNT, which
    // is not negative, so its first 4095 bytes are converted and the rest waits for the next read.
    const ViStatus st = viRead(vi, buf, sizeof buf - 1, &got);
    if (st < 0)
        return st;
    buf[got] = 0;
    // Only these exact formats copy the reply unchanged, spaces and line end included; "%s" with
    // anything added goes to vsscanf.
    if (std::strcmp(format, "%t") == 0 || std::strcmp(format, "%s") == 0) {
        char *out = va_arg(ap, char *);
        if (!out)
            return VI_ERROR_INV_FMT;
        std::memcpy(out, buf, got + 1);
        return VI_SUCCESS;
    }
    // vsscanf answers EOF, a negative value, when the reply ends before the first conversion, and
    // that becomes VI_ERROR_INV_FMT.
    return std::vsscanf(reinterpret_cast<const char *>(buf), format, ap) >= 0 ? VI_SUCCESS : VI_ERROR_INV_FMT;
}

} // namespace

PC_VISA_EXPORT ViStatus viScanf(ViSession vi, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const ViStatus st = scanReply(vi, format, ap);
    va_end(ap);
    return st;
}

// The write format may not convert anything (its arguments could not be told
// from the scan format's); all arguments belong to the read format.
PC_VISA_EXPORT ViStatus viQueryf(ViSession vi, const char *writeFormat, const char *readFormat, ...)
{
    if (!writeFormat)
        return VI_ERROR_INV_FMT;
    // Checked in a pass of its own, so a refused format sends nothing. A single % at the end is
    // refused too, because the character behind it is the closing zero.
    for (const char *p = writeFormat; *p; ++p) {
        if (*p == '%') {
            if (p[1] != '%')
                return VI_ERROR_INV_FMT;
            ++p;
        }
    }
    std::string text;
    // Each % now stands in a pair, and the second one is skipped: "100%%" is sent as "100%".
    for (const char *p = writeFormat; *p; ++p) {
        text += *p;
        if (*p == '%')
            ++p;
    }
    ViUInt32 written = 0;
    ViStatus st = viWrite(vi, reinterpret_cast<const unsigned char *>(text.data()), ViUInt32(text.size()), &written);
    // A failed write returns here and does not wait for a reply.
    if (st < 0)
        return st;
    va_list ap;
    va_start(ap, readFormat);
    st = scanReply(vi, readFormat, ap);
    va_end(ap);
    return st;
}

// The journal of calls, one per line; returns the length of the whole text
// (copies at most size - 1 bytes and a NUL).
PC_VISA_EXPORT int pcSimVisaJournal(char *out, int size)
{
    std::string all;
    {
        std::lock_guard<std::mutex> lock(g().mutex);
        for (const std::string &l : g().journal)
            all += l + "\n";
    }
    // For a text of 10 characters and a size of 8 this copies 7 and a zero, and still returns 10.
    // A null out with size 0 thus asks for the length, and a result of size or more means that the
    // copy was cut.
    if (out && size > 0) {
        const size_t n = std::min<size_t>(all.size(), size_t(size - 1));
        std::memcpy(out, all.data(), n);
        out[n] = 0;
    }
    return int(all.size());
}

PC_VISA_EXPORT void pcSimVisaClearJournal()
{
    // Also makes room again once the journal has reached its limit of lines.
    std::lock_guard<std::mutex> lock(g().mutex);
    g().journal.clear();
}
