#pragma once
// Puts a simulated oscilloscope on the wire, as the stand-in VISA library
// and the serial transport reach it:
//  - framed: a TCP port on the loopback address speaking messages with a
//    length and an END mark (the HiSLIP framing: "HS", type, control,
//    32-bit message id, 64-bit length, then the bytes; type 6 data, 7 data
//    with END, 8 device clear answered by 9, 20 the analyzer's trigger);
//  - text: a TCP port on the loopback address with newline-terminated
//    commands and replies (a raw-socket instrument);
//  - serial: a pseudo terminal whose slave path a serial port is mapped to
//    (lines end in "\r\n" or "\n"; replies end in "\n").

#include "sim/dso/DsoSimFraming.h"
#include "sim/dso/DsoSimScope.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dsosim {

enum class Wire { Framed, Text, Serial };

class SimServer
{
public:
    SimServer(std::shared_ptr<SimScope> scope, Wire wire);
    ~SimServer();
    SimServer(const SimServer &) = delete;
    SimServer &operator=(const SimServer &) = delete;

    // Starts listening (a free port, or the pseudo terminal). False on failure.
    bool start();
    void stop();
    int port() const { return m_port; }
    // Serial: the slave device path to open.
    std::string devicePath() const { return m_devicePath; }
    SimScope &scope() { return *m_scope; }

private:
    void acceptLoop();
    void serveFramed(int fd);
    void serveLines(int fd, bool serial);

    std::shared_ptr<SimScope> m_scope;
    Wire m_wire;
    int m_listen = -1;
    int m_master = -1;
    int m_slaveKeep = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::string m_devicePath;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;
    std::vector<std::thread> m_clients;
    std::vector<int> m_clientFds;
    std::mutex m_mutex;
};

} // namespace dsosim
