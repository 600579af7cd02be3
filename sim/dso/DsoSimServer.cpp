#include "sim/dso/DsoSimServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dsosim {

namespace {

// Writes every byte of the pieces in order, without joining them first (a
// waveform reply is megabytes long). Gives up after five seconds without
// progress (a reader that went away).
bool writePieces(int fd, iovec *v, int count)
{
    int at = 0;
    int idle = 0;
    while (at < count) {
        const ssize_t w = ::writev(fd, v + at, count - at);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 100) == 0 && ++idle > 50)
                    return false;
                continue;
            }
            return false;
        }
        idle = 0;
        size_t done = size_t(w);
        while (at < count && done >= v[at].iov_len) {
            done -= v[at].iov_len;
            ++at;
        }
        if (at < count) {
            v[at].iov_base = static_cast<char *>(v[at].iov_base) + done;
            v[at].iov_len -= done;
        }
    }
    return true;
}

bool writeAll(int fd, const char *data, size_t n)
{
    iovec v{const_cast<char *>(data), n};
    return writePieces(fd, &v, 1);
}

// A frame header and its bytes.
bool writeFrame(int fd, const char *head, size_t headSize, const std::string &body)
{
    iovec v[2] = {{const_cast<char *>(head), headSize}, {const_cast<char *>(body.data()), body.size()}};
    return writePieces(fd, v, 2);
}

// Reads exactly n bytes; false at the end of the stream or on stop.
bool readAll(int fd, char *data, size_t n, const std::atomic<bool> &stop)
{
    while (n > 0) {
        pollfd p{fd, POLLIN, 0};
        const int pr = ::poll(&p, 1, 100);
        if (stop)
            return false;
        if (pr <= 0)
            continue;
        const ssize_t r = ::read(fd, data, n);
        if (r == 0)
            return false;
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        data += r;
        n -= size_t(r);
    }
    return true;
}

} // namespace

SimServer::SimServer(std::shared_ptr<SimScope> scope, Wire wire) : m_scope(std::move(scope)), m_wire(wire) {}

SimServer::~SimServer()
{
    stop();
}

bool SimServer::start()
{
    if (::pipe(m_wake) != 0)
        return false;
    if (m_wire == Wire::Serial) {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return false;
        const char *name = ::ptsname(m_master);
        if (!name)
            return false;
        m_devicePath = name;
        // Keep the slave open and raw so that nothing is echoed before a
        // client sets its own line settings and the master never sees a hang-up.
        m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY);
        if (m_slaveKeep >= 0) {
            termios t{};
            if (::tcgetattr(m_slaveKeep, &t) == 0) {
                ::cfmakeraw(&t);
                ::tcsetattr(m_slaveKeep, TCSANOW, &t);
            }
        }
        m_acceptThread = std::thread([this]() { serveLines(m_master, true); });
        return true;
    }
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return false;
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_listen, 8) != 0)
        return false;
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_acceptThread = std::thread([this]() { acceptLoop(); });
    return true;
}

void SimServer::stop()
{
    if (m_stop.exchange(true))
        return;
    if (m_wake[1] >= 0) {
        const char c = 0;
        (void)!::write(m_wake[1], &c, 1);
    }
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : m_clientFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread &t : m_clients) {
        if (t.joinable())
            t.join();
    }
    for (int fd : {m_listen, m_master, m_slaveKeep, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
    m_listen = m_master = m_slaveKeep = m_wake[0] = m_wake[1] = -1;
}

void SimServer::acceptLoop()
{
    for (;;) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (m_stop || (p[1].revents & POLLIN))
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clientFds.push_back(fd);
        if (m_wire == Wire::Framed)
            m_clients.emplace_back([this, fd]() {
                serveFramed(fd);
                ::close(fd);
            });
        else
            m_clients.emplace_back([this, fd]() {
                serveLines(fd, false);
                ::close(fd);
            });
    }
}

void SimServer::serveFramed(int fd)
{
    std::string message;
    for (;;) {
        char head[kFrameHeader];
        if (!readAll(fd, head, sizeof head, m_stop))
            return;
        uint8_t type = 0;
        uint32_t id = 0;
        uint64_t length = 0;
        if (!parseFrameHeader(head, &type, &id, &length) || length > (64u << 20))
            return;
        std::string payload(size_t(length), '\0');
        if (length && !readAll(fd, &payload[0], size_t(length), m_stop))
            return;
        if (type == kFrameClear) {
            message.clear();
            char ack[kFrameHeader];
            putFrameHeader(ack, kFrameClearAck, id, 0);
            if (!writeAll(fd, ack, sizeof ack))
                return;
            continue;
        }
        if (type == kFrameTrigger) {
            // The analyzer's trigger output, with the SCL it saw when the
            // payload carries a trace.
            if (payload.empty())
                m_scope->fireTrigger();
            else
                m_scope->fireTrigger(payload);
            continue;
        }
        if (type != kFrameData && type != kFrameDataEnd)
            continue;
        message += payload;
        if (type != kFrameDataEnd)
            continue;
        std::string reply;
        const bool answer = m_scope->handle(message, reply);
        message.clear();
        if (!answer)
            continue;
        char replyHead[kFrameHeader];
        putFrameHeader(replyHead, kFrameDataEnd, id, reply.size());
        if (!writeFrame(fd, replyHead, sizeof replyHead, reply))
            return;
    }
}

void SimServer::serveLines(int fd, bool serial)
{
    std::string line;
    char buf[4096];
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int pr = ::poll(p, 2, 200);
        if (m_stop || (p[1].revents & POLLIN))
            return;
        if (pr <= 0)
            continue;
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0 && !serial)
            return;
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (serial) {
                // No client at the moment (or it hung up): wait for the next.
                ::usleep(20000);
                continue;
            }
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buf[i];
            if (c != '\n') {
                if (c != '\r')
                    line += c;
                continue;
            }
            std::string reply;
            const bool answer = m_scope->handle(line, reply);
            line.clear();
            if (!answer)
                continue;
            if (reply.empty() || reply.back() != '\n')
                reply += '\n';
            if (!writeAll(fd, reply.data(), reply.size()))
                return;
        }
    }
}

} // namespace dsosim
