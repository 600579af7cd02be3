// pellucast-dsosim: one simulated oscilloscope on a port of the loopback
// address (framed or text) or on a pseudo terminal, until stdin closes or
// SIGTERM. Prints "port N" or "device PATH" on its first line, which a test
// or a user reads to reach it (or writes it to --info FILE); with --setup it
// also writes what the program needs to reach it and says how to start the
// program. --help prints the options.

#include "sim/dso/DsoSimServer.h"

#include <QSettings>
#include <QString>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int)
{
    g_stop = 1;
}

const char kUsage[] =
    "Usage: pellucast-dsosim --brand BRAND [options]\n"
    "\n"
    "One simulated oscilloscope for the program's \"Stack EXT DSO\" (and for the\n"
    "tests), until it is stopped (Ctrl+C) or, started with a pipe as its input,\n"
    "until that pipe closes.\n"
    "\n"
    "  --brand BRAND      1 or tavik (the maker's own), 2 or agilent, 3 or gwinstek,\n"
    "                     4 or hameg, 5 or keysight, 6 or lecroy, 7 or rs\n"
    "                     (Rohde & Schwarz), 8 or tektronix\n"
    "  --setup DIR        write DIR/env.sh (and the files it names), which points the\n"
    "                     program at this oscilloscope; GW Instek: also names the\n"
    "                     pseudo terminal as the program's serial port (--com-port)\n"
    "  --com-port N       the serial port number GW Instek is found on (1 to 23,\n"
    "                     default 1; with --setup)\n"
    "  --wire framed|text|serial\n"
    "                     how it is reached: framed VISA messages on a TCP port\n"
    "                     (default), text lines on a TCP port (a raw socket), or a\n"
    "                     pseudo terminal (the default for GW Instek)\n"
    "  --model LINE       model line: tektronix MDO or TDS, keysight InfiniiVision or\n"
    "                     Infiniium, or a model the dedicated drivers know\n"
    "                     (HMO3044, RTM3004, HDO6104, GDS-2204E, ...); each brand has\n"
    "                     a default both routes read\n"
    "  --channels N       analog channels, 1 to 12 (default 4)\n"
    "  --record N         record length in points (default 10000)\n"
    "  --rate SA/S        sample rate (default 1e8)\n"
    "  --auto-trigger MS  trigger this long after arming, without the analyzer\n"
    "  --scl HZ           the clock on channel 1 (default 100000)\n"
    "  --info FILE        write the first line to FILE as well\n"
    "  --journal FILE     every message received, one a line, rewritten whenever\n"
    "                     more came (the analyzer's trigger as \"(analyzer trigger)\")\n"
    "  --help             this text\n"
    "\n"
    "First line on standard output: \"port N\" (framed or text) or \"device PATH\"\n"
    "(serial). The analyzer's trigger output reaches the oscilloscope on its framed\n"
    "port (serial wire: the second line, \"trigger port N\").\n"
    "\n"
    "Example: pellucast-dsosim --brand keysight --setup /tmp/dsosim\n"
    "then, in another terminal: . /tmp/dsosim/env.sh && ./run.sh\n";

struct BrandName {
    const char *name;
    int id;
    const char *row;        // the settings dialog's row
    const char *model;      // the default model line: one both routes read
    const char *vendorUsb;  // a USB resource of the brand
};

const BrandName kBrands[] = {
    {"tavik", 1, "Tavik", "JX-2104A", nullptr},
    {"own", 1, "Tavik", "JX-2104A", nullptr},
    {"agilent", 2, "Agilent", "InfiniiVision", "USB0::0x0957::0x17A6::MY50000001::INSTR"},
    {"gwinstek", 3, "GwInstek", "GDS-2204E", nullptr},
    {"hameg", 4, "HAMEG", "HMO3044", "USB0::0x0403::0xED72::020001234::INSTR"},
    {"keysight", 5, "Keysight", "InfiniiVision", "USB0::0x2A8D::0x1766::MY58150001::INSTR"},
    {"lecroy", 6, "LeCroy", "HDO6104", "USB0::0x05FF::0x1023::LCRY0412N12345::INSTR"},
    {"rs", 7, "Rohde & Schwarz", "RTM3004", "USB0::0x0AAD::0x01D6::101234::INSTR"},
    {"rohde", 7, "Rohde & Schwarz", "RTM3004", "USB0::0x0AAD::0x01D6::101234::INSTR"},
    {"tektronix", 8, "Tektronix", "MDO", "USB0::0x0699::0x0408::C044114::INSTR"},
};

const BrandName *brandOf(int id)
{
    for (const BrandName &b : kBrands)
        if (b.id == id)
            return &b;
    return nullptr;
}

int parseBrand(const std::string &v)
{
    std::string low;
    for (char c : v)
        low += char(std::tolower(static_cast<unsigned char>(c)));
    for (const BrandName &b : kBrands)
        if (low == b.name)
            return b.id;
    char *end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    return end && *end == 0 && n >= 1 && n <= 8 ? int(n) : 0;
}

bool writeText(const std::string &path, const std::string &text)
{
    std::ofstream f(path + ".tmp");
    f << text;
    f.close();
    return f && std::rename((path + ".tmp").c_str(), path.c_str()) == 0;
}

// What the program needs to reach this oscilloscope, in `dir`: env.sh, the
// stand-in VISA library's table and the demonstration instrument's settings
// (the analyzer's trigger output to the oscilloscope's framed port).
bool writeSetup(const std::string &dir, const BrandName &brand, int port, int triggerPort, const std::string &device, int comPort)
{
    ::mkdir(dir.c_str(), 0755);
    std::string env = "# The simulated " + std::string(brand.row) + " of pellucast-dsosim (started with --setup " + dir + ").\n";
    env += "# Source this file, then start the program (./run.sh or build/bin/pellucast).\n";
    if (brand.vendorUsb) {
        std::string table = "# The stand-in VISA library's resources, all of them this oscilloscope.\n";
        for (const std::string &r : {std::string(brand.vendorUsb), std::string("TCPIP::127.0.0.1::INSTR"), std::string("TCPIP::192.168.1.3::INSTR")})
            table += r + " framed:127.0.0.1:" + std::to_string(port) + "\n";
        if (!writeText(dir + "/visa.table", table))
            return false;
        env += "export PELLUCAST_SIM_VISA=" + dir + "/visa.table\n";
    }
    if (brand.id == 1)
        env += "export PELLUCAST_SIM_KVVISA=127.0.0.1:" + std::to_string(port) + "\n";
    if (!writeText(dir + "/sim-settings.json", "{\"dsoTrigger\": \"127.0.0.1:" + std::to_string(triggerPort) + "\"}\n"))
        return false;
    env += "export PELLUCAST_SIM_SETTINGS=" + dir + "/sim-settings.json\n";
    if (!device.empty()) {
        // The program finds serial port n at the device its setting names
        // (the stack's settings live under the name the main window gives
        // the program once it is up).
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("tavik"), QStringLiteral("Tavik Pellucast"));
        settings.setValue(QStringLiteral("DsoStack/ComPort/%1").arg(comPort), QString::fromStdString(device));
        settings.sync();
        env += "# The program's setting DsoStack/ComPort/" + std::to_string(comPort) + " now names " + device + ".\n";
    }
    return writeText(dir + "/env.sh", env);
}

} // namespace

int main(int argc, char **argv)
{
    dsosim::ScopeOptions o;
    dsosim::Wire wire = dsosim::Wire::Framed;
    bool wireGiven = false, modelGiven = false;
    std::string info, journal, setup;
    int comPort = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        if (k == "--help" || k == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "pellucast-dsosim: %s needs a value (--help shows the options)\n", k.c_str());
            return 2;
        }
        const std::string v = argv[++i];
        if (k == "--brand") {
            o.brand = parseBrand(v);
            if (!o.brand) {
                std::fprintf(stderr, "pellucast-dsosim: no brand %s (--help names them)\n", v.c_str());
                return 2;
            }
        } else if (k == "--wire") {
            wire = v == "text" ? dsosim::Wire::Text : v == "serial" ? dsosim::Wire::Serial : dsosim::Wire::Framed;
            wireGiven = true;
        } else if (k == "--model") {
            o.modelLine = v;
            modelGiven = true;
        } else if (k == "--channels") {
            o.channels = std::atoi(v.c_str());
        } else if (k == "--record") {
            o.recordLength = std::atoi(v.c_str());
        } else if (k == "--rate") {
            o.sampleRate = std::atof(v.c_str());
        } else if (k == "--auto-trigger") {
            o.autoTriggerMs = std::atoi(v.c_str());
        } else if (k == "--scl") {
            o.sclHz = std::atof(v.c_str());
        } else if (k == "--info") {
            info = v;
        } else if (k == "--journal") {
            journal = v;
        } else if (k == "--setup") {
            setup = v;
        } else if (k == "--com-port") {
            comPort = std::atoi(v.c_str());
        } else {
            std::fprintf(stderr, "pellucast-dsosim: unknown option %s (--help shows the options)\n", k.c_str());
            return 2;
        }
    }
    if (o.channels < 1 || o.channels > 12 || o.recordLength < 1 || o.recordLength > (64 << 20) || !(o.sampleRate > 0)
        || comPort < 1 || comPort > 23) {
        std::fprintf(stderr, "pellucast-dsosim: a value is out of range\n");
        return 2;
    }
    const BrandName *brand = brandOf(o.brand);
    if (!modelGiven && brand)
        o.modelLine = brand->model;
    // An InfiniiVision sends unsigned bytes until told otherwise, as the
    // dedicated driver reads them.
    if (o.brand == dsosim::Keysight || o.brand == dsosim::Agilent)
        o.keysightUnsignedAtStart = true;
    if (!wireGiven && o.brand == dsosim::GwInstek)
        wire = dsosim::Wire::Serial;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    auto scope = std::make_shared<dsosim::SimScope>(o);
    dsosim::SimServer server(scope, wire);
    // The analyzer's trigger output comes over framed messages: on a wire
    // without them (the serial line) a framed port of its own takes it.
    std::unique_ptr<dsosim::SimServer> triggerServer;
    if (wire == dsosim::Wire::Serial)
        triggerServer = std::make_unique<dsosim::SimServer>(scope, dsosim::Wire::Framed);
    if (!server.start() || (triggerServer && !triggerServer->start())) {
        std::fprintf(stderr, "pellucast-dsosim: cannot listen\n");
        return 1;
    }
    const int triggerPort = triggerServer ? triggerServer->port() : server.port();
    const std::string line = wire == dsosim::Wire::Serial ? "device " + server.devicePath() : "port " + std::to_string(server.port());
    std::printf("%s\n", line.c_str());
    if (triggerServer)
        std::printf("trigger port %d\n", triggerPort);
    std::fflush(stdout);
    if (!info.empty())
        writeText(info, line + "\n");
    if (!setup.empty() && brand) {
        if (!writeSetup(setup, *brand, server.port(), triggerPort, wire == dsosim::Wire::Serial ? server.devicePath() : std::string(), comPort)) {
            std::fprintf(stderr, "pellucast-dsosim: cannot write %s\n", setup.c_str());
            return 1;
        }
        std::fprintf(stderr,
                     "pellucast-dsosim: a simulated %s (%s) is running.\n"
                     "  In another terminal: . %s/env.sh && ./run.sh   (or build/bin/pellucast)\n"
                     "  Then on a logic-analyzer page: Stack EXT DSO, brand \"%s\",%s Connect, OK, Go.\n"
                     "  Ctrl+C here ends it.\n",
                     brand->row, scope->options().identity.c_str(), setup.c_str(), brand->row,
                     brand->vendorUsb ? " USB (or TCP/IP 127.0.0.1)," : "");
    }
    // Until told to stop, or, when the input is a pipe (a parent that
    // started it), until the pipe closes: the parent went away. A terminal
    // or /dev/null as input is not watched.
    struct stat in {};
    const bool watchInput = ::fstat(0, &in) == 0 && (S_ISFIFO(in.st_mode) || S_ISSOCK(in.st_mode));
    size_t written = 0;
    auto writeJournal = [&]() {
        const std::vector<std::string> lines = scope->journal();
        if (journal.empty() || lines.size() == written)
            return;
        std::string text;
        for (const std::string &l : lines)
            text += l + "\n";
        writeText(journal, text);
        written = lines.size();
    };
    char c;
    while (!g_stop) {
        pollfd input{0, POLLIN, 0};
        const int ready = watchInput ? ::poll(&input, 1, 100) : ::poll(nullptr, 0, 100);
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
    if (triggerServer)
        triggerServer->stop();
    server.stop();
    return 0;
}
