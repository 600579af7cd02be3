// pellucast-dsosim: one simulated oscilloscope on a port of the loopback
// address (framed or text) or on a pseudo terminal, until stdin closes or
// SIGTERM. Prints "port N" or "device PATH" on its first line, which a test
// or a user reads to reach it (or writes it to --info FILE).
//
//   pellucast-dsosim --brand 8 [--wire framed|text|serial] [--model MDO]
//                    [--channels 4] [--record 10000] [--rate 1e8]
//                    [--auto-trigger MS] [--info FILE] [--journal FILE]
//
// --journal FILE: every message received, one a line, rewritten whenever
// more came (the analyzer's trigger notice as "(analyzer trigger)").

#include "sim/dso/DsoSimServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int)
{
    g_stop = 1;
}
} // namespace

int main(int argc, char **argv)
{
    dsosim::ScopeOptions o;
    dsosim::Wire wire = dsosim::Wire::Framed;
    std::string info;
    std::string journal;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        const std::string v = argv[i + 1];
        if (k == "--brand")
            o.brand = std::atoi(v.c_str());
        else if (k == "--wire")
            wire = v == "text" ? dsosim::Wire::Text : v == "serial" ? dsosim::Wire::Serial : dsosim::Wire::Framed;
        else if (k == "--model")
            o.modelLine = v;
        else if (k == "--channels")
            o.channels = std::atoi(v.c_str());
        else if (k == "--record")
            o.recordLength = std::atoi(v.c_str());
        else if (k == "--rate")
            o.sampleRate = std::atof(v.c_str());
        else if (k == "--auto-trigger")
            o.autoTriggerMs = std::atoi(v.c_str());
        else if (k == "--scl")
            o.sclHz = std::atof(v.c_str());
        else if (k == "--info")
            info = v;
        else if (k == "--journal")
            journal = v;
        else {
            std::fprintf(stderr, "pellucast-dsosim: unknown option %s\n", k.c_str());
            return 2;
        }
    }
    if (o.channels < 1 || o.channels > 12 || o.recordLength < 1 || o.recordLength > (64 << 20) || !(o.sampleRate > 0)) {
        std::fprintf(stderr, "pellucast-dsosim: a value is out of range\n");
        return 2;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    auto scope = std::make_shared<dsosim::SimScope>(o);
    dsosim::SimServer server(scope, wire);
    if (!server.start()) {
        std::fprintf(stderr, "pellucast-dsosim: cannot listen\n");
        return 1;
    }
    const std::string line = wire == dsosim::Wire::Serial ? "device " + server.devicePath() : "port " + std::to_string(server.port());
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (!info.empty()) {
        std::ofstream f(info + ".tmp");
        f << line << "\n";
        f.close();
        std::rename((info + ".tmp").c_str(), info.c_str());
    }
    // Until told to stop or stdin closes (the parent went away).
    size_t written = 0;
    auto writeJournal = [&]() {
        const std::vector<std::string> lines = scope->journal();
        if (journal.empty() || lines.size() == written)
            return;
        std::ofstream f(journal + ".tmp");
        for (const std::string &l : lines)
            f << l << "\n";
        f.close();
        std::rename((journal + ".tmp").c_str(), journal.c_str());
        written = lines.size();
    };
    char c;
    while (!g_stop) {
        pollfd in{0, POLLIN, 0};
        const int ready = ::poll(&in, 1, 100);
        writeJournal();
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(0, &c, 1);
        if (n == 0)
            break;
        if (n < 0 && !g_stop)
            ::usleep(100000);
    }
    writeJournal();
    server.stop();
    return 0;
}
