// The exported entry points of the demonstration instrument driver.
//
// With no settings the driver reports no real instrument and offers its
// demonstration models; a demonstration model connects like an instrument and
// sends the demonstration traffic (sim/core/TrafficScenario.h) through the
// generators registered in sim/core/SimGenerators.h. Every call is written to
// the call journal (sim/core/SimJournal.h).

#define DRVLIB_DRIVER_SIDE
#include "core/device/DrvLibApi.h"

#include "sim/core/SimJournal.h"
#include "sim/instrument/DriverJournal.h"
#include "sim/core/LaTriggerLengths.h"
#include "sim/instrument/SimInstrument.h"

#include <algorithm>
#include <cstring>

using namespace simdrv;
using sim::CallJournal;

namespace {

CallJournal &J() { return CallJournal::instance(); }
Instrument &I() { return Instrument::get(); }

void copyText(void *dst, const std::string &text, size_t size)
{
    if (!dst || !size)
        return;
    char *d = static_cast<char *>(dst);
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(d, text.data(), n);
    d[n] = '\0';
}

std::string modelName(const sim::SimDevice &d)
{
    return d.name.empty() ? std::string(sim::simModelName(d.model)) : d.name;
}

// Runs `f` on the slot's state under its mutex when the slot is connected;
// answers `otherwise` for a bad or unconnected slot.
template <typename R, typename F>
R withSlot(uint32_t slot, R otherwise, F f)
{
    Slot *s = I().slot(slot);
    if (!s)
        return otherwise;
    std::lock_guard<std::mutex> lock(s->mutex);
    if (!s->connected)
        return otherwise;
    return f(*s);
}

template <typename F>
bool setter(uint32_t slot, F f)
{
    return withSlot(slot, false, [&](Slot &s) {
        f(s);
        return true;
    });
}

// Moves produced words into the queue (called with the slot mutex held): the
// traffic up to the instrument's clock, in steps, until the buffer is full;
// the time it is found full the clock stands still.
void produceQueue(PaQueue &q)
{
    if (!q.open || q.stopped || !q.source)
        return;
    const uint64_t wall = elapsedPs(q.start);
    if (q.held) {
        q.heldPs += wall > q.heldSincePs ? wall - q.heldSincePs : 0;
        q.held = false;
    }
    const uint64_t now = wall > q.heldPs ? wall - q.heldPs : 0;
    while (q.requestedPs < now) {
        if (q.available() >= kMaxPendingWords) {
            q.heldPs += now - q.requestedPs;
            q.held = true;
            q.heldSincePs = wall;
            return;
        }
        if (q.head > 0 && q.head == q.pending.size()) {
            q.pending.clear();
            q.head = 0;
        }
        q.requestedPs = std::min(now, q.requestedPs + kProduceStepPs);
        q.source->produce(q.requestedPs, q.pending);
    }
}

// Family-3 instruments number their protocols 1000 higher; generators and
// frame layouts know the common ids.
int32_t commonProtocolId(int32_t id)
{
    return (id >= 1100 && id <= 2299) ? id - 1000 : id;
}

bool protocolRefused(const sim::SimDevice &d, int32_t id)
{
    return d.refuseAllProtocols
           || std::find(d.refusedProtocols.begin(), d.refusedProtocols.end(), id) != d.refusedProtocols.end();
}

bool selectProtocol(Slot &s, int32_t id)
{
    if (protocolRefused(s.device, id) || !knownProtocolId(id))
        return false;
    if (id == kLtpiProtocol && !modelHasLtpiProbe(s.device.model))
        return false;
    s.protocol = id;
    s.pa.protocolId = id;
    return true;
}

// The 24-byte option item: {int32 index, char name[16], int32 id}.
bool writeOptionItem(void *answer, int32_t id, const char *name)
{
    unsigned char *p = static_cast<unsigned char *>(answer);
    copyText(p + 4, name ? name : "", 16);
    std::memcpy(p + 20, &id, 4);
    return true;
}

int32_t readIndex(const void *answer)
{
    int32_t i;
    std::memcpy(&i, answer, 4);
    return i;
}

// LA memory capture on the driver's read thread.
void runReadThread(Slot *s, uint8_t *buffer, uint64_t size, sim::LaCaptureConfig config)
{
    LaReadThread &rt = s->read;
    auto phase = [&rt](int32_t status, int ms) {
        rt.status.store(status);
        for (int t = 0; t < ms && !rt.stop.load(); t += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    phase(1, 80);
    if (!config.paced) {
        // Filled at once: the phases only show for a moment.
        if (!config.freeRun)
            phase(2, 80);
        rt.status.store(3);
    }
    sim::TrafficScenario scenario(config.seed, config.scenarioParams);
    for (const std::string &layer : sim::AddWorkModeLayer(scenario, config))
        I().log("LA capture: " + layer + " (the demonstration traffic leaves those channels)");
    config.scenario = &scenario;
    // Unpaced the phases pass at once, but a trigger that waits for its
    // event still says so.
    config.status = &rt.status;
    config.waitForEvent = true;
    config.wantTriggerTime = I().dsoListening();
    sim::LaCaptureResult result;
    std::unique_ptr<sim::LaFrameSource> source = sim::GeneratorRegistry::instance().createLaFrameSource(config);
    if (source && !rt.stop.load()) {
        result = source->capture(buffer, size, rt.stop, rt.bytes);
        if (result.startOffset > size || result.endOffset > size || result.triggerOffset > size)
            result = sim::LaCaptureResult{0, 4, 0};
    } else {
        // No frames: one empty frame, so the program converts nothing.
        std::memset(buffer, 0, size_t(std::min<uint64_t>(size, 4)));
        result = sim::LaCaptureResult{0, std::min<uint64_t>(size, 4), 0};
        rt.bytes.store(result.endOffset);
    }
    // A stacked oscilloscope triggered by the analyzer's trigger output
    // completes its acquisition around that instant.
    if (result.triggerTimeKnown && !rt.stop.load())
        I().notifyDsoTrigger(sclTraceText(scenario, result.triggerPs));
    rt.result = result;
    rt.status.store(rt.stop.load() ? 5 : 4);
}

} // namespace

// The bodies of the entry points; the exported functions below record each
// call in the journal first, as the journal column of DRVLIB_ENTRY_POINTS says.
namespace body {

// ---- library and device control ----------------------------------------------

bool paViewerMode(bool /*viewer*/)
{
    return true;
}

bool paInit(void)
{
    return true;
}

bool paInitExt(int64_t /*windowHandle*/)
{
    I().reloadSettings();
    return true;
}

void paClose(void)
{
    I().resetAll();
    I().stopLogThread();
}

int32_t Init(int32_t /*value*/)
{
    return 1;
}

void Close(void)
{
}

void paSetSystemLogCallback(DrvLogCallback callback)
{
    I().setLogCallback(callback);
    I().log("Demonstration instrument driver ready");
}

void SetLang(int32_t /*language*/)
{
}

bool paEnableDL_FW(bool /*enable*/)
{
    return true;
}

bool CheckID(int32_t protocolId)
{
    return knownProtocolId(protocolId);
}

// ---- enumeration and connection -------------------------------------------------

int32_t paDevQueryCnt(void)
{
    return int32_t(I().settings().devices.size());
}

bool paDevQueryID(int32_t index, char *id, int32_t size)
{
    sim::SimSettings st = I().settings();
    if (index < 0 || size_t(index) >= st.devices.size() || !id || size <= 0)
        return false;
    copyText(id, st.devices[size_t(index)].serial, size_t(size));
    return true;
}

bool paDevGetModelInfo(int32_t index, int32_t query, void *answer, int32_t /*value*/)
{
    sim::SimSettings st = I().settings();
    if (index < 0 || size_t(index) >= st.devices.size() || !answer)
        return false;
    const sim::SimDevice &d = st.devices[size_t(index)];
    if (d.infoRefused)
        return false;
    int32_t v;
    switch (query) {
    case 3:
        copyText(answer, modelName(d), 16);
        return true;
    case 4:
        copyText(answer, d.serial, 32);
        return true;
    case 5: v = d.usbSpeed; break;
    case 13: v = d.ports; break;
    case 18: v = d.model; break;
    case 26: v = d.multi; break;
    default:
        return false;
    }
    std::memcpy(answer, &v, 4);
    return true;
}

int32_t paQueryDemoModel(int32_t index, void *record, int32_t /*value*/)
{
    sim::SimSettings st = I().settings();
    if (index < 0 || size_t(index) >= st.demoModels.size())
        return 0;
    int32_t model = st.demoModels[size_t(index)];
    copyText(record, sim::simModelName(model), 16);
    return model;
}

bool paIsDevUsed(int32_t index)
{
    return I().deviceInUse(index);
}

bool paConnectDev(uint32_t slot, int32_t index, int32_t /*family*/)
{
    Slot *s = I().slot(slot);
    if (!s)
        return false;
    sim::SimSettings st = I().settings();
    sim::SimDevice device;
    if (index >= 0) {
        if (size_t(index) >= st.devices.size())
            return false;
        device = st.devices[size_t(index)];
        if (device.refuseConnect || I().deviceInUse(index)) {
            // A device another slot already holds is refused, unless it is this slot.
            std::lock_guard<std::mutex> lock(s->mutex);
            if (device.refuseConnect || !(s->connected && !s->demo && s->deviceIndex == index))
                return false;
        }
    } else {
        device = st.demoDevice;
        device.model = 0; // set by paSetDemoModel
        device.usbSpeed = 0;
    }
    std::lock_guard<std::mutex> lock(s->mutex);
    Instrument::stopActivities(*s);
    s->connected = true;
    s->demo = index < 0;
    s->deviceIndex = index;
    s->device = device;
    s->connectTime = Clock::now();
    s->statusForced = false;
    s->watchdog = true;
    s->protocol = kPlainLaMode;
    s->pa = sim::PaStreamConfig();
    s->pa.seed = st.seed;
    s->pa.modelCode = device.model;
    s->pa.scenarioParams = st.scenario;
    s->pa.dataLostEvery = uint32_t(st.i2cDataLostEvery);
    s->pa.smbusPec = st.smbusPec;
    s->pa.pmbusHalfPrecision = st.pmbusHalfPrecision;
    s->pa.i3cFaults = st.i3cFaults;
    s->pa.uartParityErrorEvery = uint32_t(st.uartParityErrorEvery);
    s->pa.uartFramingErrorEvery = uint32_t(st.uartFramingErrorEvery);
    s->pa.t1sReceiveErrorEvery = uint32_t(st.t1sReceiveErrorEvery);
    s->pa.t1sDelimiterErrorEvery = uint32_t(st.t1sDelimiterErrorEvery);
    s->pa.t1sReplayPcap = st.t1sReplayPcap;
    s->pa.t1sReferencePcap = st.t1sReferencePcap;
    s->la = sim::LaCaptureConfig();
    s->la.seed = st.seed;
    s->la.modelCode = device.model;
    s->la.scenarioParams = st.scenario;
    s->la.laProtocols = st.laProtocols;
    s->la.paced = st.laMemoryPaced;
    if (index >= 0)
        I().log("Device " + std::to_string(index) + " (" + device.serial + ") connected on slot " + std::to_string(slot));
    return true;
}

bool paSetDemoModel(uint32_t slot, int32_t model, int32_t /*family*/)
{
    sim::SimSettings st = I().settings();
    if (std::find(st.demoModels.begin(), st.demoModels.end(), model) == st.demoModels.end())
        return false;
    bool ok = withSlot(slot, false, [&](Slot &s) {
        if (!s.demo)
            return false;
        s.device.model = model;
        s.device.ports = st.demoPortsOf(model);
        s.pa.modelCode = model;
        s.la.modelCode = model;
        return true;
    });
    if (ok)
        I().log("Demonstration model " + std::to_string(model) + " running on slot " + std::to_string(slot));
    return ok;
}

bool paDisConnectDev(uint32_t slot, bool /*flag*/)
{
    return withSlot(slot, false, [](Slot &s) {
        Instrument::stopActivities(s);
        s.connected = false;
        s.demo = false;
        s.statusForced = false;
        return true;
    });
}

int32_t paIsConnectDev(uint32_t slot)
{
    return withSlot(slot, int32_t(-1), [](Slot &s) -> int32_t {
        if (s.statusForced)
            return s.forcedStatus;
        if (s.device.lostAfterMs >= 0
            && std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.connectTime).count()
                   >= s.device.lostAfterMs)
            return s.device.lostStatus;
        return 1;
    });
}

bool paSetWatchDog(uint32_t slot, bool on)
{
    return setter(slot, [&](Slot &s) { s.watchdog = on; });
}

// ---- information and protocol selection -------------------------------------------

bool paGetInfo(uint32_t slot, int32_t code, void *answer)
{
    if (!answer)
        return false;
    return withSlot(slot, false, [&](Slot &s) {
        const sim::SimDevice &d = s.device;
        auto put = [answer](int32_t v) {
            std::memcpy(answer, &v, 4);
            return true;
        };
        switch (code) {
        case 1:
        case 2: {
            std::vector<ProtocolInfo> list;
            for (const ProtocolInfo &p : protocolOptions())
                if ((d.protocols.empty() || std::find(d.protocols.begin(), d.protocols.end(), p.id) != d.protocols.end()) &&
                    (p.id != kLtpiProtocol || modelHasLtpiProbe(d.model)))
                    list.push_back(p);
            if (code == 1)
                return put(int32_t(list.size()));
            int32_t i = readIndex(answer);
            if (i < 0 || size_t(i) >= list.size())
                return false;
            return writeOptionItem(answer, list[size_t(i)].id, list[size_t(i)].name);
        }
        case 6: return put(d.pods);
        case 7: return put(d.channelsPerPod);
        case 8: {
            int64_t mib = d.memoryMiB;
            std::memcpy(answer, &mib, 8);
            return true;
        }
        case 9: return put(d.maxRate100MHz);
        case 10: {
            // The caller presets the base clock in MHz; above the device's
            // maximum rate fewer channels fit.
            int32_t base;
            std::memcpy(&base, answer, 4);
            int32_t channels = d.pods * d.channelsPerPod;
            int32_t maxMHz = d.maxRate100MHz * 100;
            if (base > maxMHz && maxMHz > 0)
                channels = std::max(4, channels * maxMHz / base);
            return put(channels);
        }
        case 13: return put(d.ports);
        case 16:
        case 17:
        case 20:
        case 21: {
            std::vector<int32_t> list = triggerProtocolOptions();
            const auto keep = [&list](const std::vector<int32_t> &only) {
                if (only.empty())
                    return;
                std::vector<int32_t> kept;
                for (int32_t id : list)
                    if (std::find(only.begin(), only.end(), id) != only.end())
                        kept.push_back(id);
                list = kept;
            };
            keep(d.triggerProtocols);
            if (code == 16 || code == 17)
                keep(d.enabledTriggerProtocols);
            if (code == 16 || code == 20)
                return put(int32_t(list.size()));
            int32_t i = readIndex(answer);
            if (i < 0 || size_t(i) >= list.size())
                return false;
            return writeOptionItem(answer, list[size_t(i)], nullptr);
        }
        case 18: return put(d.model);
        case 25: return put(0);
        case 31:
        case 32: {
            const std::vector<ProtocolInfo> &list = exerciserOptions();
            if (code == 31)
                return put(int32_t(list.size()));
            int32_t i = readIndex(answer);
            if (i < 0 || size_t(i) >= list.size())
                return false;
            return writeOptionItem(answer, list[size_t(i)].id, list[size_t(i)].name);
        }
        default:
            return false;
        }
    });
}

bool paSelectProtocol(uint32_t slot, int32_t protocolId)
{
    return withSlot(slot, false, [&](Slot &s) {
        s.laModeSelected = false;
        return selectProtocol(s, protocolId);
    });
}

bool paSelectProtocolOC(uint32_t slot, int32_t protocolId, int64_t sampleRate, bool /*a*/, bool /*b*/)
{
    return withSlot(slot, false, [&](Slot &s) {
        if (!selectProtocol(s, protocolId))
            return false;
        s.la.workMode = commonProtocolId(protocolId);
        s.laModeSelected = true;
        if (sampleRate > 0) {
            s.la.sampleRate = uint64_t(sampleRate);
            s.pa.sampleRate = uint64_t(sampleRate);
        }
        return true;
    });
}

bool paSendCmd(uint32_t slot, int32_t command, const void *data, int32_t length)
{
    int32_t n = (data && length > 0) ? length : 0;
    return withSlot(slot, false, [&](Slot &s) {
        if (command == 1) {
            // A protocol-trigger work mode takes only its own buffer length;
            // the trigger sent before stays.
            const size_t expected = s.laModeSelected ? sim::laTriggerBufferLength(s.la.workMode) : 0;
            if (expected && size_t(n) != expected)
                return false;
            const uint8_t *p = static_cast<const uint8_t *>(data);
            s.pa.param.assign(p, p + n);
            s.la.trigger.assign(p, p + n);
        }
        return true;
    });
}

bool paSelectExtPin(uint32_t slot, int32_t kind)
{
    return setter(slot, [&](Slot &s) {
        s.pa.extPinKind = kind;
        s.la.extPinKind = kind;
    });
}

// ---- set-up -------------------------------------------------------------------------

bool paEnableLAMode(uint32_t slot, bool on)
{
    return setter(slot, [&](Slot &s) { s.pa.laMode = on; });
}

bool paEnablePureLAMode(uint32_t slot, bool /*on*/)
{
    return setter(slot, [](Slot &) {});
}

bool paEnableExtPin(uint32_t slot, bool on)
{
    return setter(slot, [&](Slot &s) {
        s.pa.extPin = on;
        s.la.extPin = on;
    });
}

bool paSetChMask(uint32_t slot, uint64_t mask)
{
    return setter(slot, [&](Slot &s) {
        s.pa.channelMask = mask;
        s.la.channelMask = mask;
    });
}

bool paSetChWidth(uint32_t slot, int32_t width)
{
    return setter(slot, [&](Slot &s) { s.la.channelWidth = width; });
}

bool paSetDDRParam(uint32_t slot, int32_t /*a*/, int32_t /*b*/)
{
    return setter(slot, [](Slot &) {});
}

bool paSetGlitchFilter(uint32_t slot, const void *block, int32_t size, uint8_t value)
{
    return setter(slot, [&](Slot &s) {
        std::memset(s.la.glitchFilter, 0, sizeof s.la.glitchFilter);
        if (block && size > 0)
            std::memcpy(s.la.glitchFilter, block, size_t(std::min<int32_t>(size, 16)));
        s.la.glitchValue = value;
    });
}

bool paSetPassCnt(uint32_t slot, int32_t count)
{
    return setter(slot, [&](Slot &s) { s.la.passCount = count; });
}

bool paSetStateMode(uint32_t slot, bool a, uint8_t mode)
{
    return setter(slot, [&](Slot &s) {
        s.la.stateModeA = a;
        s.la.stateModeB = mode;
    });
}

bool paSetTrigIn(uint32_t slot, int32_t /*value*/)
{
    return setter(slot, [](Slot &) {});
}

bool paSetSampleRate(uint32_t slot, int64_t rate)
{
    return withSlot(slot, false, [&](Slot &s) {
        if (rate <= 0)
            return false;
        s.pa.sampleRate = uint64_t(rate);
        s.la.sampleRate = uint64_t(rate);
        return true;
    });
}

bool paSetSelI2CPort(uint32_t slot, int32_t port)
{
    return setter(slot, [&](Slot &s) {
        s.pa.i2cPort = port != 0;
        s.la.i2cPort = port != 0;
    });
}

bool paSetTimeOutValue(uint32_t slot, int32_t /*ms*/)
{
    return setter(slot, [](Slot &) {});
}

bool paSetBlockSize(uint32_t slot, int32_t size)
{
    return setter(slot, [&](Slot &s) { s.pa.blockSize = size; });
}

bool paSetLAThreshold(uint32_t slot, int32_t mv)
{
    return setter(slot, [&](Slot &s) {
        s.pa.laThresholdMv = uint32_t(mv);
        s.la.thresholdMv[0] = uint32_t(mv);
    });
}

bool paSetI2CThreshold(uint32_t slot, int32_t mv)
{
    return setter(slot, [&](Slot &s) {
        s.pa.i2cThresholdMv = uint32_t(mv);
        s.la.thresholdMv[1] = uint32_t(mv);
    });
}

// ---- logic-analyzer runs ----------------------------------------------------------------

bool laRun(uint32_t slot)
{
    return withSlot(slot, false, [](Slot &s) {
        s.live.source.reset();
        s.live.scenario.reset(new sim::TrafficScenario(s.la.seed, s.la.scenarioParams));
        for (const std::string &layer : sim::AddWorkModeLayer(*s.live.scenario, s.la))
            I().log("LA live stream: " + layer + " (the demonstration traffic leaves those channels)");
        sim::LaCaptureConfig config = s.la;
        config.scenario = s.live.scenario.get();
        s.live.source = sim::GeneratorRegistry::instance().createLaFrameSource(config);
        s.live.start = Clock::now();
        s.live.requestedPs = 0;
        s.live.running = true;
        return true;
    });
}

bool laStop(uint32_t slot)
{
    return withSlot(slot, false, [](Slot &s) {
        s.live.running = false;
        s.live.source.reset();
        s.live.scenario.reset();
        return true;
    });
}

int32_t laRead(uint32_t slot, void *buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return 0;
    return withSlot(slot, int32_t(0), [&](Slot &s) -> int32_t {
        if (!s.live.running || !s.live.source)
            return 0;
        uint64_t now = elapsedPs(s.live.start);
        s.live.requestedPs = now;
        size_t n = s.live.source->stream(now, static_cast<uint8_t *>(buffer), size_t(size));
        return int32_t(std::min<size_t>(n, size_t(size)));
    });
}

bool laGetChActivity(uint32_t slot, void *buffer, int32_t channels)
{
    if (!buffer || channels <= 0)
        return false;
    return withSlot(slot, false, [&](Slot &s) {
        // Which channels moved during the last 10 ms of the traffic.
        sim::TrafficScenario scenario(s.la.seed, s.la.scenarioParams);
        sim::AddWorkModeLayer(scenario, s.la);
        uint64_t now = elapsedPs(s.connectTime);
        uint64_t from = now > sim::kEpisodePs ? now - sim::kEpisodePs : 0;
        sim::TransitionCursor cursor(scenario, from);
        uint16_t high = cursor.state(), low = uint16_t(~cursor.state());
        for (;;) {
            if (cursor.peekTimePs() >= from + sim::kEpisodePs)
                break;
            sim::LevelChange c = cursor.next();
            high |= c.state;
            low |= uint16_t(~c.state);
        }
        const int deviceChannels = s.device.pods * s.device.channelsPerPod;
        unsigned char *out = static_cast<unsigned char *>(buffer);
        std::memset(out, 0, size_t((channels + 3) / 4));
        for (int k = 0; k < channels; ++k) {
            bool h = k < 16 && k < deviceChannels && ((high >> k) & 1);
            bool l = k >= 16 || k >= deviceChannels || ((low >> k) & 1);
            out[k / 4] |= uint8_t(((h ? 2 : 0) | (l ? 1 : 0)) << (2 * (k % 4)));
        }
        return true;
    });
}

bool paReadThread(uint32_t slot, void *buffer, int64_t size, bool freeRun, int32_t position)
{
    if (!buffer || size < 4)
        return false;
    return withSlot(slot, false, [&](Slot &s) {
        s.read.requestStopAndJoin();
        s.read.stop.store(false);
        s.read.bytes.store(0);
        s.read.status.store(1);
        sim::LaCaptureConfig config = s.la;
        config.freeRun = freeRun;
        config.triggerPercent = std::max(0, std::min(100, position));
        // The instrument records no more than its memory holds, whatever buffer the program offers.
        uint64_t bytes = uint64_t(size);
        if (s.device.memoryMiB > 0 && s.device.memoryMiB < (int64_t(1) << 40))
            bytes = std::min(bytes, uint64_t(s.device.memoryMiB) << 20);
        s.read.thread = std::thread(runReadThread, &s, static_cast<uint8_t *>(buffer), bytes, config);
        return true;
    });
}

int32_t paReadThreadStatus(uint32_t slot, int64_t *bytesRead)
{
    return withSlot(slot, int32_t(0), [&](Slot &s) -> int32_t {
        if (!bytesRead) {
            // No output: the user stopped the capture. The read thread ends
            // with what it has before this call returns, so the caller may
            // free the buffer once the status says done.
            if (s.read.thread.joinable())
                s.read.requestStopAndJoin();
            return s.read.status.load();
        }
        *bytesRead = int64_t(s.read.bytes.load());
        return s.read.status.load();
    });
}

bool paReadThreadInfo(uint32_t slot, uint64_t *start, uint64_t *end, uint64_t *trigger)
{
    return withSlot(slot, false, [&](Slot &s) {
        int32_t st = s.read.status.load();
        if (st != 4 && st != 5)
            return false;
        if (s.read.thread.joinable())
            s.read.thread.join();
        if (start)
            *start = s.read.result.startOffset;
        if (end)
            *end = s.read.result.endOffset;
        if (trigger)
            *trigger = s.read.result.triggerOffset;
        return true;
    });
}

bool paStop(uint32_t slot)
{
    return withSlot(slot, false, [](Slot &s) {
        PaQueue &q = s.queue;
        if (q.open && !q.stopped) {
            // The traffic ends where the instrument's clock stands: what it
            // holds drains, nothing of the time it stood still is added.
            produceQueue(q);
            q.stopped = true;
            if (q.source)
                q.source->finish(q.requestedPs, q.pending);
        }
        if (s.read.thread.joinable())
            s.read.requestStopAndJoin();
        s.live.running = false;
        return true;
    });
}

// ---- protocol-analyzer read queue ----------------------------------------------------------

bool paInitReadQueue(uint32_t slot, int32_t mode, int32_t param)
{
    return withSlot(slot, false, [&](Slot &s) {
        PaQueue &q = s.queue;
        q.source.reset();
        q.scenario.reset(new sim::TrafficScenario(s.pa.seed, s.pa.scenarioParams));
        sim::PaStreamConfig config = s.pa;
        config.key = mode == 2 ? sim::kLaChannelWordsKey : commonProtocolId(s.protocol);
        config.protocolId = s.protocol;
        config.queueMode = mode;
        config.queueParam = param;
        config.scenario = q.scenario.get();
        q.source = sim::GeneratorRegistry::instance().createPaWordSource(config);
        q.pending.clear();
        q.head = 0;
        q.requestedPs = 0;
        q.heldPs = 0;
        q.held = false;
        q.stopped = false;
        q.open = true;
        q.start = Clock::now();
        return true;
    });
}

bool paReadQueueData(uint32_t slot, unsigned char **block, int32_t *byteCount)
{
    if (!block || !byteCount)
        return false;
    *block = nullptr;
    *byteCount = 0;
    Slot *s = I().slot(slot);
    if (!s)
        return false;
    // An empty queue waits a moment for data, like a USB read with a short time-out.
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            PaQueue &q = s->queue;
            if (!s->connected || !q.open)
                return false;
            produceQueue(q);
            if (q.available() > 0) {
                size_t n = std::min(q.available(), kMaxBlockWords);
                q.block.assign(q.pending.begin() + ptrdiff_t(q.head), q.pending.begin() + ptrdiff_t(q.head + n));
                q.head += n;
                if (q.head == q.pending.size()) {
                    q.pending.clear();
                    q.head = 0;
                } else if (q.head > (1u << 20)) {
                    q.pending.erase(q.pending.begin(), q.pending.begin() + ptrdiff_t(q.head));
                    q.head = 0;
                }
                *block = reinterpret_cast<unsigned char *>(q.block.data());
                *byteCount = int32_t(n * 4);
                return true;
            }
            if (q.stopped)
                return false; // drained
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

int32_t paReadQueueDataCnt(uint32_t slot)
{
    return withSlot(slot, int32_t(0), [](Slot &s) -> int32_t {
        PaQueue &q = s.queue;
        if (!q.open)
            return 0;
        produceQueue(q);
        return int32_t((q.available() + kMaxBlockWords - 1) / kMaxBlockWords);
    });
}

bool paCloseReadQueue(uint32_t slot)
{
    return withSlot(slot, false, [](Slot &s) {
        PaQueue &q = s.queue;
        q.open = false;
        q.stopped = false;
        q.source.reset();
        q.scenario.reset();
        q.pending.clear();
        q.head = 0;
        return true;
    });
}

} // namespace body

extern "C" {

#define SIMDRV_DEFINE_ENTRY(ret, name, params, args, recorded)                                                        \
    ret name params                                                                                                   \
    {                                                                                                                 \
        journal::name args;                                                                                           \
        return body::name args;                                                                                       \
    }
DRVLIB_ENTRY_POINTS(SIMDRV_DEFINE_ENTRY)
#undef SIMDRV_DEFINE_ENTRY

// ---- test access (see sim/core/SimDriverControl.h) ---------------------------------------------

size_t simJournalText(char *buf, size_t cap)
{
    return CallJournal::instance().copyText(buf, cap);
}

void simJournalClear(void)
{
    J().clear();
}

int32_t simSentCommandCount(void)
{
    return int32_t(J().commands().size());
}

int64_t simSentCommand(int32_t index, uint32_t *slot, int32_t *cmd, uint8_t *buf, int64_t cap)
{
    std::vector<sim::SentCommand> all = J().commands();
    if (index < 0 || size_t(index) >= all.size())
        return -1;
    const sim::SentCommand &c = all[size_t(index)];
    if (slot)
        *slot = c.slot;
    if (cmd)
        *cmd = c.command;
    if (buf && cap > 0)
        std::memcpy(buf, c.bytes.data(), size_t(std::min<int64_t>(cap, int64_t(c.bytes.size()))));
    return int64_t(c.bytes.size());
}

bool simSetSettingsJson(const char *json, char *err, int32_t errCap)
{
    std::string error;
    bool ok = json && I().setSettingsJson(json, &error);
    if (!json)
        error = "no settings text";
    if (!ok)
        copyText(err, error, errCap > 0 ? size_t(errCap) : 0);
    return ok;
}

void simClearSettings(void)
{
    I().clearSettings();
}

bool simSetConnectStatus(uint32_t slot, int32_t status)
{
    return setter(slot, [&](Slot &s) {
        s.statusForced = status < 0;
        s.forcedStatus = status;
    });
}

uint64_t simStreamPositionPs(uint32_t slot)
{
    return withSlot(slot, uint64_t(0), [](Slot &s) {
        if (s.queue.open)
            return s.queue.requestedPs;
        return s.live.requestedPs;
    });
}

uint64_t simSeed(void)
{
    return I().settings().seed;
}

void simSetDsoTriggerHook(void (*hook)(void *context, const char *trace), void *context)
{
    I().setDsoTriggerHook(hook, context);
}

} // extern "C"
