#include "sim/instrument/SimInstrument.h"

#include "sim/dso/DsoSimFraming.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace simdrv {

uint64_t elapsedPs(Clock::time_point start)
{
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    return ns < 0 ? 0 : uint64_t(ns) * 1000;
}

void LaReadThread::requestStopAndJoin()
{
    stop.store(true);
    if (thread.joinable())
        thread.join();
}

Instrument &Instrument::get()
{
    static Instrument instrument;
    return instrument;
}

Instrument::Instrument()
{
    m_settings = sim::SimSettings::fromEnvironment();
}

Instrument::~Instrument()
{
    resetAll();
    stopLogThread();
}

void Instrument::reloadSettings()
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    if (!m_overridden)
        m_settings = sim::SimSettings::fromEnvironment();
}

bool Instrument::setSettingsJson(const std::string &json, std::string *error)
{
    sim::SimSettings s;
    if (!sim::SimSettings::parse(json, s, error))
        return false;
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_settings = std::move(s);
    m_overridden = true;
    return true;
}

void Instrument::clearSettings()
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_overridden = false;
    m_settings = sim::SimSettings::fromEnvironment();
}

sim::SimSettings Instrument::settings()
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_settings;
}

void Instrument::stopActivities(Slot &s)
{
    s.read.requestStopAndJoin();
    s.read.status.store(0);
    s.read.stop.store(false);
    s.queue.open = false;
    s.queue.stopped = false;
    s.queue.source.reset();
    s.queue.scenario.reset();
    s.queue.pending.clear();
    s.queue.head = 0;
    s.live.running = false;
    s.live.source.reset();
    s.live.scenario.reset();
}

void Instrument::resetAll()
{
    for (Slot &s : m_slots) {
        std::lock_guard<std::mutex> lock(s.mutex);
        stopActivities(s);
        s.connected = false;
        s.demo = false;
        s.statusForced = false;
    }
}

bool Instrument::deviceInUse(int32_t index)
{
    sim::SimSettings st = settings();
    if (index >= 0 && size_t(index) < st.devices.size() && st.devices[size_t(index)].inUse)
        return true;
    for (Slot &s : m_slots) {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.connected && !s.demo && s.deviceIndex == index)
            return true;
    }
    return false;
}

void Instrument::setLogCallback(DrvLogCallback cb)
{
    stopLogThread();
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_logCallback = cb;
    m_logStop = false;
    if (cb)
        m_logThread = std::thread([this] { logLoop(); });
}

void Instrument::log(const std::string &text)
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    if (!m_logCallback)
        return;
    m_logQueue.push_back(text);
    m_logCv.notify_one();
}

void Instrument::stopLogThread()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_logStop = true;
        m_logCv.notify_all();
        t = std::move(m_logThread);
    }
    if (t.joinable())
        t.join();
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_logCallback = nullptr;
    m_logQueue.clear();
}

void Instrument::logLoop()
{
    std::unique_lock<std::mutex> lock(m_logMutex);
    for (;;) {
        m_logCv.wait(lock, [this] { return m_logStop || !m_logQueue.empty(); });
        // Lines already queued are still delivered before the thread ends.
        while (!m_logQueue.empty()) {
            std::string line = std::move(m_logQueue.front());
            m_logQueue.pop_front();
            DrvLogCallback cb = m_logCallback;
            lock.unlock();
            if (cb)
                cb(1, line.c_str(), 0);
            lock.lock();
        }
        if (m_logStop)
            return;
    }
}

const std::vector<ProtocolInfo> &protocolOptions()
{
    static const std::vector<ProtocolInfo> list = {
        {100, "I2C"},      {101, "SPI"},       {102, "UART"},     {103, "MDIO"},      {104, "CAN"},
        {110, "LIN"},      {111, "USB 1.1"},   {112, "ProfiBus"}, {113, "I2S"},       {115, "BiSS-C"},
        {116, "PWM"},
        {117, "Modbus"},   {118, "SMBus"},     {119, "PMBus"},    {121, "HIDoverI2C"}, {122, "DALI2"},
        {124, "USB PD"},   {125, "MIPI I3C"},  {126, "DP_AuxCh"}, {0x11003E8, "SENT"}, {0x1100514, "10BASE-T1S"},
        {0x110060E, "LTPI"},
    };
    return list;
}

const std::vector<int32_t> &triggerProtocolOptions()
{
    static const std::vector<int32_t> list = {-1,  104, 100, 113, 110, 103, 112, 101, 102, 111, 124, 118,
                                              119, 121, 122, 125, 117, 126, 0x11003E8, 115, 0x1100514,
                                              0x11005AA, 0x1100578};
    return list;
}

const std::vector<ProtocolInfo> &exerciserOptions()
{
    static const std::vector<ProtocolInfo> list = {{100, "I2C"}, {125, "MIPI I3C"}};
    return list;
}

bool modelHasLtpiProbe(int32_t model) { return model == 131; }

bool knownProtocolId(int32_t id)
{
    if (id == kPlainLaMode || id == 200 || id == 201 || id == 0x1100578 || id == 0x11005AA)
        return true;
    for (const ProtocolInfo &p : protocolOptions())
        if (p.id == id)
            return true;
    // The family-3 instruments number their protocols 1000 higher.
    if (id >= 1100 && id <= 2299)
        return knownProtocolId(id - 1000);
    return false;
}

void Instrument::setDsoTriggerHook(DsoTriggerHook hook, void *context)
{
    std::lock_guard<std::mutex> lock(m_hookMutex);
    m_dsoHook = hook;
    m_dsoHookContext = context;
}

bool Instrument::dsoListening()
{
    {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        if (m_dsoHook)
            return true;
    }
    return !settings().dsoTrigger.empty();
}

namespace {

// "127.0.0.1:5025": an IPv4 address and a port.
bool parseEndpoint(const std::string &text, sockaddr_in *out)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 >= text.size())
        return false;
    char *end = nullptr;
    const long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || port < 1 || port > 65535)
        return false;
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_port = htons(uint16_t(port));
    return ::inet_pton(AF_INET, text.substr(0, colon).c_str(), &out->sin_addr) == 1;
}

// One type-20 frame to the simulator's framed port; a simulator that is not
// there is no fault of the capture.
void sendTriggerFrame(const std::string &endpoint, const std::string &trace, const std::function<void(const std::string &)> &log)
{
    sockaddr_in addr;
    if (!parseEndpoint(endpoint, &addr)) {
        log("dsoTrigger: not an address and port: " + endpoint);
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        log("dsoTrigger: no oscilloscope at " + endpoint);
        ::close(fd);
        return;
    }
    std::string frame(size_t(dsosim::kFrameHeader), '\0');
    dsosim::putFrameHeader(&frame[0], dsosim::kFrameTrigger, 0, trace.size());
    frame += trace;
    size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    ::close(fd);
}

} // namespace

void Instrument::notifyDsoTrigger(const std::string &trace)
{
    DsoTriggerHook hook = nullptr;
    void *context = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        hook = m_dsoHook;
        context = m_dsoHookContext;
    }
    if (hook) {
        hook(context, trace.c_str());
        return;
    }
    const std::string endpoint = settings().dsoTrigger;
    if (!endpoint.empty())
        sendTriggerFrame(endpoint, trace, [this](const std::string &t) { log(t); });
}

std::string sclTraceText(const sim::TrafficScenario &scenario, uint64_t triggerPs)
{
    constexpr uint64_t kWindowPs = sim::kEpisodePs;   // 10 ms either side
    const uint64_t from = triggerPs > kWindowPs ? triggerPs - kWindowPs : 0;
    const uint64_t until = triggerPs + kWindowPs;
    sim::TransitionCursor cursor(scenario, from, uint16_t(1u << sim::channels::I2cScl));
    std::string text = (cursor.state() & (1u << sim::channels::I2cScl)) ? "1" : "0";
    uint16_t level = cursor.state();
    while (cursor.peekTimePs() < until) {
        const sim::LevelChange c = cursor.next();
        if (c.state == level)
            continue;
        level = c.state;
        text += ',';
        text += std::to_string(int64_t(c.timePs) - int64_t(triggerPs));
    }
    return text;
}

} // namespace simdrv
