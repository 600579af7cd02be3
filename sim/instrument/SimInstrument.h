#pragma once
// The state of the demonstration instrument driver: 32 connection slots, the
// simulated real devices and demonstration models, the protocol-analyzer read
// queue, the logic-analyzer read thread and live stream, and the driver's own
// log thread. The exported entry points (SimDriver.cpp) are thin shells over it.

#include "sim/core/SimGenerators.h"
#include "sim/core/SimSettings.h"
#include "sim/core/TrafficScenario.h"

#include <core/device/DrvLibApi.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace simdrv {

using Clock = std::chrono::steady_clock;

constexpr int kSlots = 32;
constexpr size_t kMaxBlockWords = 16384;     // one read-queue block: 64 KiB
constexpr size_t kMaxPendingWords = 1u << 22; // 16 MiB waiting: the source pauses until the reader catches up
// The traffic time one production step covers: the source is asked in steps
// up to the wall clock, and the steps stop once the buffer is full.
constexpr uint64_t kProduceStepPs = 10000000000ull;   // 10 ms
constexpr int32_t kPlainLaMode = 0x110041A;

// Picoseconds elapsed since `start`.
uint64_t elapsedPs(Clock::time_point start);

// The read queue paces the source by the wall clock, like an instrument
// sending what its link carries. While the words waiting fill the
// instrument's buffer, its clock stands still (the time is added to
// `heldPs`), so a reader slower than the link gets the traffic in the order
// it happened, at the reader's pace, and never a burst of all the time it
// was behind; a stop ends the traffic at the clock's position.
struct PaQueue {
    bool open = false;
    bool stopped = false;
    Clock::time_point start;
    uint64_t requestedPs = 0;            // the last limit handed to the source (the instrument's clock)
    uint64_t heldPs = 0;                 // wall time the clock stood still
    bool held = false;                   // the buffer was found full at `heldSincePs` (wall time)
    uint64_t heldSincePs = 0;
    std::unique_ptr<sim::TrafficScenario> scenario;
    std::unique_ptr<sim::PaWordSource> source;
    std::vector<uint32_t> pending;       // words produced and not yet read
    size_t head = 0;                     // first unread word in `pending`
    std::vector<uint32_t> block;         // the block handed out by the last read (kept allocated)
    size_t available() const { return pending.size() - head; }
};

struct LaReadThread {
    std::thread thread;
    std::atomic<int32_t> status{0};      // 0 none, 1 pre-trigger, 2 waiting for trigger, 3 post-trigger, 4 done, 5 stopped
    std::atomic<uint64_t> bytes{0};
    std::atomic<bool> stop{false};
    sim::LaCaptureResult result;         // written before status becomes 4 or 5
    void requestStopAndJoin();
};

struct LaLive {
    bool running = false;
    Clock::time_point start;
    uint64_t requestedPs = 0;
    std::unique_ptr<sim::TrafficScenario> scenario;
    std::unique_ptr<sim::LaFrameSource> source;
};

struct Slot {
    std::mutex mutex;
    bool connected = false;
    bool demo = false;
    int32_t deviceIndex = 0;
    sim::SimDevice device;               // the connected device's properties
    Clock::time_point connectTime;
    bool statusForced = false;
    int32_t forcedStatus = 0;
    bool watchdog = true;
    int32_t protocol = kPlainLaMode;
    bool laModeSelected = false;         // the last selection was a logic-analyzer work mode (paSelectProtocolOC)
    sim::PaStreamConfig pa;              // settings programmed for the read queue
    sim::LaCaptureConfig la;             // settings programmed for logic-analyzer runs
    PaQueue queue;
    LaReadThread read;
    LaLive live;
};

class Instrument {
public:
    static Instrument &get();

    // Settings: explicit ones from a test win over the environment's file.
    void reloadSettings();
    bool setSettingsJson(const std::string &json, std::string *error);
    void clearSettings();
    sim::SimSettings settings();

    Slot *slot(uint32_t index) { return index < kSlots ? &m_slots[index] : nullptr; }

    // Ends every connection, read thread and stream (paClose, library unload).
    void resetAll();
    // Ends the activities of one slot; its mutex must be held.
    static void stopActivities(Slot &s);

    bool deviceInUse(int32_t index);

    // A stacked oscilloscope told when the analyzer's trigger fires: a
    // function of the test process (in process), else the simulator named by
    // the settings' "dsoTrigger" (a framed port). The notice is the trace
    // text of DsoSimScope.h: the SCL level at the window's start, then the
    // SCL edges in picoseconds relative to the trigger.
    using DsoTriggerHook = void (*)(void *context, const char *trace);
    void setDsoTriggerHook(DsoTriggerHook hook, void *context);
    bool dsoListening();
    void notifyDsoTrigger(const std::string &trace);

    // The driver's own log lines, delivered from a thread of the driver.
    void setLogCallback(DrvLogCallback cb);
    void log(const std::string &text);
    void stopLogThread();

    ~Instrument();

private:
    Instrument();
    void logLoop();

    Slot m_slots[kSlots];
    std::mutex m_settingsMutex;
    sim::SimSettings m_settings;
    bool m_overridden = false;

    std::mutex m_hookMutex;
    DsoTriggerHook m_dsoHook = nullptr;
    void *m_dsoHookContext = nullptr;

    std::mutex m_logMutex;
    std::condition_variable m_logCv;
    std::deque<std::string> m_logQueue;
    DrvLogCallback m_logCallback = nullptr;
    std::thread m_logThread;
    bool m_logStop = false;
};

// The oscilloscope notice of a trigger at `triggerPs` (scenario time): the
// scenario's SCL (channel 0) from 10 ms before to 10 ms after it, as the
// trace text the simulated oscilloscopes read (SimScope::fireTrigger).
std::string sclTraceText(const sim::TrafficScenario &scenario, uint64_t triggerPs);

// Protocol ids the driver knows, with their names.
struct ProtocolInfo {
    int32_t id;
    const char *name;
};
const std::vector<ProtocolInfo> &protocolOptions();       // protocol-analyzer options (paGetInfo 1/2)
const std::vector<int32_t> &triggerProtocolOptions();      // logic-analyzer trigger options (16/17, 20/21)
const std::vector<ProtocolInfo> &exerciserOptions();       // exerciser options (31/32)
bool knownProtocolId(int32_t id);
// LTPI needs the LTPI probe (channels 32-35: Tx CLK, Tx DATA, Rx CLK, Rx
// DATA), which only the PL-2016 (the first demonstration model) carries.
constexpr int32_t kLtpiProtocol = 0x110060E;
bool modelHasLtpiProbe(int32_t model);

} // namespace simdrv
