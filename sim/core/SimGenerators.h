#pragma once
// The generator registry of the demonstration driver.
//
// The demonstration driver (the shared library built in sim/instrument) owns
// the instrument state: connections, programmed settings, the protocol-analyzer
// read queue, the logic-analyzer read thread and live stream, pacing to
// wall-clock time. What the instrument *sends* comes from generators that plug
// in here, written next to the code that decodes it:
//
//   * protocol-analyzer word sources (sim/pa/): one per protocol id, producing
//     the 32-bit firmware words the module's decoder reads from the queue;
//   * logic-analyzer frame sources (sim/la/): producing transition frames into
//     a capture buffer (memory mode) or a live stream.
//
// Every generator renders the one TrafficScenario (sim/core/TrafficScenario.h)
// handed to it in its configuration, so all pages show the same board.
//
// Registering: a generator file defines a factory and a static registrar object
// at namespace scope, e.g.
//
//     namespace {
//     class I2cWords : public sim::PaWordSource { ... };
//     const sim::PaWordSourceRegistrar reg(100, "I2C", [](const sim::PaStreamConfig &c) {
//         return std::unique_ptr<sim::PaWordSource>(new I2cWords(c));
//     });
//     }
//
// Every folder sim/<x>/ with `pc_subsystem_library(SIM)` is linked whole into
// the driver library, so those registrars run when the driver is loaded. The
// same static libraries are linked normally (not whole) into the tests: a test
// that wants a generator in its own process constructs the generator class
// directly, or calls the factory through a symbol it references.
//
// Threads: factories and the source operations are called by the driver with
// no lock of the registry held, from the thread that calls the driver (PA
// queue: the capture worker; LA memory capture: the driver's own read thread;
// LA live: the caller of laRead). One source object is used by one thread at a
// time and lives for one capture.

#include "sim/core/SimSettings.h"
#include "sim/core/TrafficScenario.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// ---- Protocol-analyzer word sources ---------------------------------------

// Registry key of the read-queue mode 2 used by the data-rate detection: the
// words then carry the levels of the logic-analyzer channels (transition words:
// bit 31 set, bit 30 clear, bits 16..27 ticks since the previous word at the
// programmed rate, bits 0..15 the channel levels). Every other queue mode uses
// the selected protocol id as key.
constexpr int32_t kLaChannelWordsKey = -2;

struct PaStreamConfig {
    int32_t key = 0;                 // the selected protocol id (family-3 ids 1100..2299 as 100..1299) or kLaChannelWordsKey
    int32_t protocolId = 0;          // the selected protocol id as the driver received it, also for queue mode 2
    std::vector<uint8_t> param;      // the last block sent with paSendCmd(slot, 1, ...) before paInitReadQueue
    uint64_t seed = 1;
    uint64_t sampleRate = 200000000; // paSetSampleRate (Hz)
    uint64_t channelMask = 0xFFFF;   // paSetChMask
    bool extPin = false;             // paEnableExtPin: protocol port (external pins) in use
    bool i2cPort = false;            // paSetSelI2CPort
    bool laMode = false;             // paEnableLAMode: trace (LA) words wanted beside the protocol words
    int extPinKind = 0;              // paSelectExtPin
    uint32_t laThresholdMv = 3300;
    uint32_t i2cThresholdMv = 3300;
    int32_t queueMode = 8;           // paInitReadQueue arguments
    int32_t queueParam = 32000;
    int32_t blockSize = 8;           // paSetBlockSize
    int32_t modelCode = 0;           // model code of the connected (demonstration) device
    ScenarioParams scenarioParams;   // bus rates of the scenario (settings "scenario")
    uint32_t dataLostEvery = 0;      // settings "i2cDataLostEvery": 0 never, n before every nth transaction
    bool smbusPec = false;               // settings "smbusPec": the SMBus devices send PEC bytes
    bool pmbusHalfPrecision = false;     // settings "pmbusHalfPrecision": VOUT in half precision
    bool i3cFaults = false;              // settings "i3cFaults": the I3C bus carries its faults
    uint32_t uartParityErrorEvery = 0;   // settings "uartParityErrorEvery": 0 never, n every nth character
    uint32_t uartFramingErrorEvery = 0;  // settings "uartFramingErrorEvery": 0 never, n every nth character
    uint32_t t1sReceiveErrorEvery = 0;   // settings "t1sReceiveErrorEvery": 0 never, n every nth frame
    uint32_t t1sDelimiterErrorEvery = 0; // settings "t1sDelimiterErrorEvery": 0 never, n every nth frame
    std::string t1sReplayPcap;           // settings "t1sReplayPcap": empty, or the file the frames come from
    std::string t1sReferencePcap;        // settings "t1sReferencePcap": empty, or where the frames sent go
    const TrafficScenario *scenario = nullptr; // never null when the driver calls a factory
    // Memory capture: the source reports the scenario time of the trigger
    // frame (LaCaptureResult::triggerPs), which a stacked oscilloscope is
    // told. Off by default: it walks the frames before the trigger.
    bool wantTriggerTime = false;
};

class PaWordSource {
public:
    virtual ~PaWordSource() = default;

    // Appends to `out` the words for the traffic up to `untilPs` (scenario time,
    // picoseconds since paInitReadQueue; the driver passes the wall-clock time
    // elapsed since then, so words arrive paced like a real instrument). Each call
    // continues where the last one stopped; a call with the same or an earlier
    // limit appends nothing. Words describing events at or after `untilPs` stay
    // for a later call. Time words for long idle stretches are welcome, so a
    // decoder's clock advances while the bus is quiet.
    virtual void produce(uint64_t untilPs, std::vector<uint32_t> &out) = 0;

    // Called once after paStop with the stop time: appends what is still due up
    // to that time and whatever closes the stream. After this the queue drains
    // and then answers no data. The default produces up to the stop time.
    virtual void finish(uint64_t stopPs, std::vector<uint32_t> &out) { produce(stopPs, out); }
};

using PaWordSourceFactory = std::function<std::unique_ptr<PaWordSource>(const PaStreamConfig &)>;

// ---- Logic-analyzer frame sources -------------------------------------------

constexpr int32_t kAnyWorkMode = 0;

struct LaCaptureConfig {
    int32_t workMode = 0x110041A;    // paSelectProtocolOC protocol id (the frame layout follows from it)
    uint64_t sampleRate = 200000000; // paSetSampleRate / paSelectProtocolOC
    uint64_t channelMask = ~0ull;    // paSetChMask
    int32_t channelWidth = 16;       // paSetChWidth
    int32_t stateModeA = 0, stateModeB = 2; // paSetStateMode (clock mode)
    uint8_t glitchFilter[16] = {};   // paSetGlitchFilter block
    uint8_t glitchValue = 0;
    std::vector<uint8_t> trigger;    // the last block sent with paSendCmd(slot, 1, ...)
    int32_t passCount = 0;           // paSetPassCnt
    bool freeRun = true;             // paReadThread: free run (trigger type 0)
    int32_t triggerPercent = 0;      // paReadThread: trigger position in percent of the capture
    bool extPin = false;
    int32_t extPinKind = 0;
    bool i2cPort = false;
    uint32_t thresholdMv[2] = {3300, 3300};
    uint64_t seed = 1;
    int32_t modelCode = 0;
    ScenarioParams scenarioParams;   // bus rates of the scenario (settings "scenario")
    std::vector<SimLaProtocol> laProtocols;   // protocol traffic on channels of its own (settings "laProtocols")
    // Memory capture paced like an instrument: the buffer fills as fast as the
    // traffic lasts. The driver sets it from the settings ("laMemoryPaced",
    // true by default); a source made directly fills at once.
    bool paced = false;
    // Memory capture: where the source reports its phase (1 pre-trigger,
    // 2 waiting for trigger, 3 post-trigger) while it paces the fill.
    std::atomic<int32_t> *status = nullptr;
    // Memory capture of a trigger the source evaluates whose event is not in
    // the traffic: the source waits until it is stopped (the driver's read
    // thread; an instrument never fires without its event). Off, it hands the
    // data over at once, unfired (a source made directly, for tests).
    bool waitForEvent = false;
    const TrafficScenario *scenario = nullptr; // never null when the driver calls a factory
    // Memory capture: the source reports the scenario time of the trigger
    // frame (LaCaptureResult::triggerPs), which a stacked oscilloscope is
    // told. Off by default: it walks the frames before the trigger.
    bool wantTriggerTime = false;
};

// What paReadThreadInfo reports after a memory capture: byte offsets into the
// capture buffer of the first frame, the end of the data and the trigger frame.
// start > end means the data wrapped around the end of the buffer (ring).
// start == end == 0 is read by the program as "the whole buffer"; an empty
// capture must therefore report e.g. start 0, end 4 over one zero frame.
struct LaCaptureResult {
    uint64_t startOffset = 0;
    uint64_t endOffset = 0;
    uint64_t triggerOffset = 0;
    // With LaCaptureConfig::wantTriggerTime: the scenario time (ps) of the
    // frame at triggerOffset, when the trigger fired inside the data.
    bool triggerTimeKnown = false;
    uint64_t triggerPs = 0;
};

class LaFrameSource {
public:
    virtual ~LaFrameSource() = default;

    // Memory capture (paReadThread): fills `buffer` (`size` bytes) with frames of
    // the work mode's layout, on the driver's read thread. Publishes the bytes
    // written so far in `bytesDone` (the program shows it as progress). When
    // `stop` becomes true (the user stopped the capture) it ends soon with what
    // it has. Returns the offsets of the data written.
    virtual LaCaptureResult capture(uint8_t *buffer, uint64_t size, const std::atomic<bool> &stop,
                                    std::atomic<uint64_t> &bytesDone) = 0;

    // Live stream (laRun, then laRead every few ms): writes at most `maxBytes`
    // bytes of frames for the traffic up to `untilPs` (wall-clock time since
    // laRun) and returns the byte count (0: nothing new yet). Frames that do not
    // fit stay for the next call. Whole frames only.
    virtual size_t stream(uint64_t untilPs, uint8_t *out, size_t maxBytes) = 0;
};

using LaFrameSourceFactory = std::function<std::unique_ptr<LaFrameSource>(const LaCaptureConfig &)>;

// ---- The registry -------------------------------------------------------------

class GeneratorRegistry {
public:
    static GeneratorRegistry &instance();

    // A later registration under the same key replaces the earlier one.
    void addPaWordSource(int32_t key, const std::string &name, PaWordSourceFactory factory);
    // workMode kAnyWorkMode serves every work mode without a source of its own.
    void addLaFrameSource(int32_t workMode, const std::string &name, LaFrameSourceFactory factory);

    // Null when nothing is registered for the key (the driver then delivers no data).
    std::unique_ptr<PaWordSource> createPaWordSource(const PaStreamConfig &config) const;
    // Null when neither the work mode nor kAnyWorkMode has a source (the driver
    // then reports an empty capture).
    std::unique_ptr<LaFrameSource> createLaFrameSource(const LaCaptureConfig &config) const;

    bool hasPaWordSource(int32_t key) const;
    std::vector<int32_t> paWordSourceKeys() const;
    std::string paWordSourceName(int32_t key) const;

private:
    GeneratorRegistry() = default;
    struct Impl;
    Impl &impl() const;
};

struct PaWordSourceRegistrar {
    PaWordSourceRegistrar(int32_t key, const char *name, PaWordSourceFactory factory)
    {
        GeneratorRegistry::instance().addPaWordSource(key, name, std::move(factory));
    }
};

// The layer a logic-analyzer work mode puts on the scenario (a protocol
// family's device mix on the channels its trigger names). Registered by the
// family's word source; the driver adds it to the scenario of each capture.
using WorkModeLayerFactory =
    std::function<std::shared_ptr<const ScenarioLayer>(const LaCaptureConfig &config, const TrafficScenario &scenario)>;
void RegisterWorkModeLayer(int32_t workMode, WorkModeLayerFactory factory);

// The layer of a protocol the settings put on LA channels of their own
// ("laProtocols"); workMode is the LA work mode whose trigger watches that
// protocol (its own layer then makes way for the entry's).
using LaProtocolLayerFactory = std::function<std::shared_ptr<const ScenarioLayer>(
    const SimLaProtocol &entry, const LaCaptureConfig &config, const TrafficScenario &scenario)>;
void RegisterLaProtocolLayer(const std::string &protocol, int32_t workMode, LaProtocolLayerFactory factory);

// Adds the capture's layers to the scenario: one for each "laProtocols"
// entry, then the work mode's own (a protocol trigger's traffic on the
// channels it watches) unless an entry names the work mode's protocol.
// Answers a line for the log per layer added ("uart on CH-00, CH-01").
std::vector<std::string> AddWorkModeLayer(TrafficScenario &scenario, const LaCaptureConfig &config);

struct LaProtocolLayerRegistrar {
    LaProtocolLayerRegistrar(const char *protocol, int32_t workMode, LaProtocolLayerFactory factory)
    {
        RegisterLaProtocolLayer(protocol, workMode, std::move(factory));
    }
};

struct WorkModeLayerRegistrar {
    WorkModeLayerRegistrar(int32_t workMode, WorkModeLayerFactory factory)
    {
        RegisterWorkModeLayer(workMode, std::move(factory));
    }
};

struct LaFrameSourceRegistrar {
    LaFrameSourceRegistrar(int32_t workMode, const char *name, LaFrameSourceFactory factory)
    {
        GeneratorRegistry::instance().addLaFrameSource(workMode, name, std::move(factory));
    }
};

} // namespace sim
