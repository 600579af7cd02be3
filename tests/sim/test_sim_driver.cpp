// The demonstration driver behaves like an instrument: information codes,
// protocol selection, the paced read queue that drains after a stop, the
// logic-analyzer read thread and live stream, settings and fault injection.

#include "core/device/DrvLib.h"
#include "la/capture/LaFrameLayout.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/SimJournal.h"
#include "sim/core/SimSettings.h"
#include "sim/pa/LtpiWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Gives each test a freshly loaded driver with one connected demonstration device and default
// settings. The control object reaches the driver from the side: tests change settings or read the
// journal through it, while the calls under test go through DrvLib. Tests that need other settings
// disconnect, set them and connect again into the same slot variable, so that TearDown closes the
// last connection.
class SimDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Order matters here: settings are cleared before the driver loads and connects, so
        // nothing left by an earlier test shapes the device. The journal is cleared last, which
        // lets a test compare the whole journal without the set-up calls in it.
        ASSERT_TRUE(ctl.isLoaded());
        ctl.clearSettings();
        DrvLib::setDeviceFamily(0);
        ASSERT_TRUE(DrvLib::load());
        // A negated model number asks for the demonstration model of that number. Tests that
        // describe their own devices in the settings pass a list index from 0 instead. The slot
        // comes back through the first argument.
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -131, 131, 0));
        ctl.clearJournal();
    }
    // GoogleTest runs this even when a fatal assertion ended SetUp or the test body, so the slot
    // may never have been connected or may already be closed; the results are therefore not
    // checked. Clearing the settings keeps them from leaking into the next test.
    void TearDown() override
    {
        DrvLib::paDisConnectDev(slot, false);
        DrvLib::unload();
        ctl.clearSettings();
    }
    // The variable works in both directions: some codes read the preset as a question, and a code
    // that writes nothing leaves it in place. With the default preset, info(99) returns -7 and
    // sets last to false, so a refused code can be told from a real answer of 0.
    int32_t info(int32_t code, int32_t preset = -7)
    {
        int32_t v = preset;
        last = DrvLib::paGetInfo(slot, code, &v);
        return v;
    }
    sim::DriverControl ctl;
    // Connecting overwrites this. Slot 0 is a real slot, as the journal lines expected further
    // down show, so 0 would be a poor mark for "not connected".
    uint32_t slot = 32;
    // Holds the result of the latest info() call; the next one overwrites it, so it has to be
    // checked straight after the call it belongs to.
    bool last = false;
};

TEST_F(SimDriverTest, InformationCodesDescribeAUsableInstrument)
{
    EXPECT_EQ(info(1), 22);   // the demonstration model carries the LTPI probe
    // The item record is 24 bytes: the caller puts the index in bytes 0 to 3, and the driver
    // answers with the name from byte 4 and the protocol number in bytes 20 to 23. memcpy is used
    // because a byte array has no alignment guarantee for an int32_t.
    unsigned char item[24] = {};
    std::memcpy(item, "\0\0\0\0", 4);
    ASSERT_TRUE(DrvLib::paGetInfo(slot, 2, item));
    int32_t id;
    std::memcpy(&id, item + 20, 4);
    EXPECT_EQ(id, 100);
    EXPECT_STREQ(reinterpret_cast<char *>(item + 4), "I2C");
    // The count is 22, so valid indexes run from 0 to 21 and 22 is the first one past the end. Six
    // 32-bit integers make up the same 24-byte record.
    int32_t past[6] = {22};
    EXPECT_FALSE(DrvLib::paGetInfo(slot, 2, past));

    EXPECT_EQ(info(6), 1);
    EXPECT_EQ(info(7), 16);
    // This answer is 64 bits wide, so it can't go through info(), whose variable has 32. Starting
    // from -1 also shows that the upper half is written: with the low half alone replaced, the
    // value would not equal 256.
    int64_t mem = -1;
    ASSERT_TRUE(DrvLib::paGetInfo(slot, 8, &mem));
    EXPECT_EQ(mem, 256);
    EXPECT_EQ(info(9), 2);
    // The preset is the sampling rate being asked about, and the channel count comes back in the
    // same variable: 200 gives 16, 2000 gives 4.
    EXPECT_EQ(info(10, 200), 16);
    EXPECT_EQ(info(10, 2000), 4); // faster than the instrument: fewer channels
    EXPECT_EQ(info(25), 0);
    EXPECT_EQ(info(13), 1);
    EXPECT_EQ(info(18, -100), 131);
    EXPECT_GT(info(16), 10);
    unsigned char trig[24] = {};
    ASSERT_TRUE(DrvLib::paGetInfo(slot, 17, trig));
    std::memcpy(&id, trig + 20, 4);
    EXPECT_EQ(id, -1); // the multi-level modes
    // Without trigger settings the shown list and the runnable list have the same length; the
    // settings test further down makes them differ.
    EXPECT_EQ(info(20), info(16));
    EXPECT_EQ(info(31), 2);
    EXPECT_EQ(info(99), -7);
    EXPECT_FALSE(last);

    // A failed call must leave the caller's variable alone, hence the check that 5 is still there.
    int32_t v = 5;
    EXPECT_FALSE(DrvLib::paGetInfo(31, 6, &v)); // nothing connected there
    EXPECT_EQ(v, 5);
}

TEST_F(SimDriverTest, EveryProtocolWithDemonstrationWordsIsOffered)
{
    // A protocol the instrument has traffic for but does not list could not be
    // chosen on a page.
    std::set<int32_t> offered;
    const int32_t count = info(1);
    for (int32_t i = 0; i < count; ++i) {
        unsigned char item[24] = {};
        std::memcpy(item, &i, 4);
        ASSERT_TRUE(DrvLib::paGetInfo(slot, 2, item));
        int32_t id;
        std::memcpy(&id, item + 20, 4);
        offered.insert(id);
    }
    // The check runs one way: each key with a word source, apart from the excluded one, must be in
    // the offered list. An offered protocol without a word source does not fail here.
    for (int32_t key : sim::GeneratorRegistry::instance().paWordSourceKeys()) {
        if (key != sim::kLaChannelWordsKey)
            EXPECT_TRUE(offered.count(key)) << sim::GeneratorRegistry::instance().paWordSourceName(key) << " (" << key << ")";
    }
}

TEST_F(SimDriverTest, TheSettingsVaryWhatADemonstrationModelAnswers)
{
    // The trigger lists: the shown list (20/21) and the runnable one (16/17) within it.
    ASSERT_TRUE(ctl.setSettingsJson(
        R"({"demoDevice": {"maxRate100MHz": 8, "pods": 2, "ports": 71, "memoryMiB": 512,
             "triggerProtocols": [100, 104, 101, -1], "enabledTriggerProtocols": [104, -1, 999]}})"));
    // The device is opened again after the settings change, so the answers below are those of a
    // device connected under the new settings.
    DrvLib::paDisConnectDev(slot, false);
    ASSERT_TRUE(DrvLib::connectDevice(&slot, -131, 131, 0));
    // Collects the protocol numbers of one list, given the code for its length and the code for
    // its items. Element 0 of the block carries the index in, and element 5, at byte 20, carries
    // the number out. A refused item is skipped, which makes the result too short and fails the
    // comparison.
    const auto list = [this](int countCode, int itemCode) {
        std::vector<int32_t> ids;
        for (int32_t k = 0; k < info(countCode); ++k) {
            int32_t block[6] = {k, 0, 0, 0, 0, 0};
            if (DrvLib::paGetInfo(slot, itemCode, block))
                ids.push_back(block[5]);
        }
        return ids;
    };
    EXPECT_EQ(list(20, 21), (std::vector<int32_t>{-1, 104, 100, 101}));   // in the driver's own order
    // The settings enable 104, -1 and 999. The last is not in the shown list, so it must not turn
    // up here: the runnable list stays a subset of the shown one.
    EXPECT_EQ(list(16, 17), (std::vector<int32_t>{-1, 104}));
    EXPECT_EQ(info(9), 8);
    EXPECT_EQ(info(6), 2);
    EXPECT_EQ(info(13), 71);
    EXPECT_EQ(info(18, -100), 131);   // the model stays the demonstration's
    int64_t mem = -1;
    ASSERT_TRUE(DrvLib::paGetInfo(slot, 8, &mem));
    EXPECT_EQ(mem, 512);
}

TEST_F(SimDriverTest, DemonstrationModelsWithAndWithoutProtocolPorts)
{
    // One settings text and the port value expected from models 131, 132 and 231 under it. In the
    // last row the per-model list [64, 1] serves the first two models in order; 231 has no entry
    // and falls back to the common value 2. The default 0x43 for 231 is 64 + 2 + 1.
    struct Row {
        const char *json;
        int32_t ports131, ports132, ports231;
    } rows[] = {
        // The defaults: the PL-2032 without a port, the PL-3016 with the UART,
        // CAN and 10BASE-T1S ports.
        {"{}", 0x01, 0x00, 0x43},
        {R"({"demoDevice": {"ports": 2}})", 2, 2, 2},
        {R"({"demoDevice": {"ports": 2}, "demoModelPorts": [64, 1]})", 64, 1, 2},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.json);
        ASSERT_TRUE(ctl.setSettingsJson(r.json));
        for (const auto &m : {std::make_pair(131, r.ports131), std::make_pair(132, r.ports132),
                              std::make_pair(231, r.ports231)}) {
            // Each model is opened in turn through the same variable, so the previous connection
            // has to be closed first or its slot number would be lost.
            DrvLib::paDisConnectDev(slot, false);
            ASSERT_TRUE(DrvLib::connectDevice(&slot, -m.first, m.first, 0));
            EXPECT_EQ(info(13), m.second) << m.first;
        }
    }
}

TEST_F(SimDriverTest, ProtocolSelectionAndRefusal)
{
    EXPECT_TRUE(DrvLib::CheckID(100));
    EXPECT_TRUE(DrvLib::CheckID(0x110041A));
    EXPECT_FALSE(DrvLib::CheckID(4242));
    EXPECT_TRUE(DrvLib::paSelectProtocol(slot, 102));
    EXPECT_FALSE(DrvLib::paSelectProtocol(slot, 4242));

    // The refusal rules belong to listed devices, so the default connection is closed and the
    // driver is unloaded and loaded again after the list is set. Device 0 then refuses the numbers
    // it names, here 100 but not 101, while the value true on device 1 makes it refuse 101 without
    // naming it.
    DrvLib::paDisConnectDev(slot, false);
    ASSERT_TRUE(ctl.setSettingsJson(R"({"devices": [{"serial": "R", "refuseProtocol": [100]},
                                                    {"serial": "Q", "refuseProtocol": true}]})"));
    DrvLib::unload();
    ASSERT_TRUE(DrvLib::load());
    uint32_t a = 32, b = 32;
    ASSERT_TRUE(DrvLib::connectDevice(&a, 0, 131, 0));
    ASSERT_TRUE(DrvLib::connectDevice(&b, 1, 131, 0));
    EXPECT_FALSE(DrvLib::paSelectProtocol(a, 100));
    EXPECT_TRUE(DrvLib::paSelectProtocol(a, 101));
    EXPECT_FALSE(DrvLib::paSelectProtocol(b, 101));
    // TearDown knows the fixture's slot alone, so these two connections are closed here.
    DrvLib::paDisConnectDev(a, false);
    DrvLib::paDisConnectDev(b, false);
}

TEST_F(SimDriverTest, ReadQueueIsPacedAndDrainsAfterStop)
{
    ASSERT_TRUE(DrvLib::paSelectProtocol(slot, 100));
    DrvLib::paSetSampleRate(slot, 50000000);
    // Two time stamps enclose the opening of the queue, whose clock starts somewhere between them.
    // Measuring from this one gives an upper bound for the stream position, and measuring from the
    // later one gives a lower bound.
    const auto beforeOpen = Clock::now();
    ASSERT_TRUE(DrvLib::paInitReadQueue(slot, 8, 32000));
    const auto start = Clock::now();
    Clock::duration lastRead{};
    size_t words = 0;
    while (Clock::now() - start < std::chrono::milliseconds(300)) {
        unsigned char *block = nullptr;
        int32_t bytes = 8192;
        // Taken before the read, so the stream must have reached at least this time once the last
        // read has been made. Taken afterwards, it could exceed the position and fail a correct
        // driver.
        lastRead = Clock::now() - start;
        if (DrvLib::paReadQueueData(slot, &block, &bytes)) {
            ASSERT_NE(block, nullptr);
            ASSERT_GT(bytes, 0);
            // The queue delivers whole 32-bit words, so a byte count that is not a multiple of 4
            // would mean a split word.
            EXPECT_EQ(bytes % 4, 0);
            words += size_t(bytes) / 4;
        } else {
            EXPECT_EQ(block, nullptr);
        }
    }
    const uint64_t wallPs =
        uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - beforeOpen).count()) * 1000;
    const uint64_t position = ctl.streamPositionPs(slot);
    EXPECT_GT(words, 0u);
    // Paced to the wall clock: at least the time of the last read (the queue
    // opened before `start`), never ahead of the clock.
    EXPECT_GE(position, uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(lastRead).count()) * 1000);
    EXPECT_LE(position, wallPs);

    ASSERT_TRUE(DrvLib::paStop(slot));
    int drained = 0;
    for (;;) {
        unsigned char *block = nullptr;
        int32_t bytes = 0;
        if (!DrvLib::paReadQueueData(slot, &block, &bytes))
            break;
        // The increment sits inside the assertion and bounds the loop, so a queue that kept
        // producing after the stop would fail here instead of hanging the test.
        ASSERT_LT(++drained, 1000);
        DrvLib::paStop(slot); // the capture worker repeats the stop on every pass
    }
    for (int i = 0; i < 3; ++i) {
        // Both outputs start from values the driver must replace: a non-null pointer and a count
        // of 1. Three reads in a row check that an empty queue stays empty and keeps clearing
        // them.
        unsigned char *block = reinterpret_cast<unsigned char *>(&drained);
        int32_t bytes = 1;
        EXPECT_FALSE(DrvLib::paReadQueueData(slot, &block, &bytes));
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(bytes, 0);
    }
    EXPECT_EQ(DrvLib::paReadQueueDataCnt(slot), 0);
    EXPECT_TRUE(DrvLib::paCloseReadQueue(slot));

    // The journal keeps one line per run of identical polls.
    auto j = ctl.journal();
    size_t reads = 0;
    for (size_t i = 0; i < j.size(); ++i)
        if (j[i] == "paReadQueueData(0)") {
            ++reads;
            EXPECT_TRUE(i == 0 || j[i - 1] != j[i]);
        }
    EXPECT_GE(reads, 1u);
    // During the drain a stop follows each read that returned data, so those reads are not
    // neighbours and each takes a line of its own. The bound therefore covers the drained blocks
    // as well as the collapsed polling.
    EXPECT_LT(reads, 200u);
}

// The event words of a stream with the tick each one falls on.
// The LTPI link's symbol words at their ticks (its time words are 01 in bits 31-30).
std::vector<std::pair<uint64_t, uint32_t>> timedEvents(const std::vector<uint32_t> &words)
{
    std::vector<std::pair<uint64_t, uint32_t>> out;
    uint64_t tick = 0;
    // Bit 31 is tested first, so a word with both top bits set counts as an event. A time word
    // moves the clock by its low 29 bits, and a word with neither bit is ignored. For example
    // 0x40000005, 0x80000001, 0x40000003, 0x80000002 gives the first event at tick 5 and the
    // second at 5 + 3 = 8.
    for (uint32_t w : words) {
        if (w & 0x80000000u)
            out.push_back({tick, w});
        else if (w & 0x40000000u)
            tick += w & 0x1FFFFFFFu;
    }
    return out;
}

TEST_F(SimDriverTest, AReaderSlowerThanTheLinkHoldsTheInstrumentsClock)
{
    // The demonstration LTPI link sends about ten million words a second; this
    // reader takes one block every 10 ms, a sixth of that.
    ASSERT_TRUE(DrvLib::paSelectProtocol(slot, simpa::kLtpiProtocolId));
    DrvLib::paSetSampleRate(slot, int64_t(simpa::kLtpiSampleRate));
    ASSERT_TRUE(DrvLib::paInitReadQueue(slot, 8, 32000));
    std::vector<uint32_t> got;
    // Takes one block and appends its words to the list. Copying at once means that nothing here
    // depends on how long the driver keeps the block. The result tells the drain loop when the
    // queue is empty.
    auto read = [&] {
        unsigned char *block = nullptr;
        int32_t bytes = 0;
        if (!DrvLib::paReadQueueData(slot, &block, &bytes))
            return false;
        const uint32_t *w = reinterpret_cast<const uint32_t *>(block);
        got.insert(got.end(), w, w + bytes / 4);
        return true;
    };
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(1500)) {
        read();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const size_t beforeStop = got.size();
    const auto stopAt = Clock::now();
    ASSERT_TRUE(DrvLib::paStop(slot));
    while (read())
        DrvLib::paStop(slot);
    // Counted in words, not bytes: the 16 MiB buffer is about 4 million words, and the limit below
    // is about 6 million. Had the clock run on, 1.5 s at ten million words a second would make 15
    // million, less about 2.5 million read, so some 12 million would be left to drain.
    const size_t drained = got.size() - beforeStop;
    const uint64_t position = ctl.streamPositionPs(slot);
    EXPECT_TRUE(DrvLib::paCloseReadQueue(slot));

    // The stop drains what the instrument's buffer held (16 MiB and what one
    // read's wait added), not the traffic of all the time the reader was
    // behind; the clock stood still meanwhile.
    EXPECT_LT(drained, size_t(6) << 20);
    const uint64_t stopPs =
        uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(stopAt - start).count()) * 1000;
    // A sixth of 1.5 s is 0.25 s of traffic read, and the full buffer adds about 0.42 s, so the
    // position should be near 0.7 s. The limit of four fifths, 1.2 s, lies well above that and
    // still below a clock that never paused.
    EXPECT_LT(position, stopPs * 4 / 5);
    // Nothing of the traffic up to the clock's position is lost or moved:
    // the same events at the same ticks as the link's own words.
    sim::PaStreamConfig config;
    // The reference stream can match only if it is built from the driver's own seed and sample
    // rate. It is then produced up to the position the driver reports and finished at that same
    // point.
    config.seed = ctl.seed();
    config.sampleRate = simpa::kLtpiSampleRate;
    std::vector<uint32_t> expected;
    std::unique_ptr<sim::PaWordSource> source = simpa::makeLtpiWordSource(config);
    source->produce(position, expected);
    source->finish(position, expected);
    // Events with their ticks are compared, not raw words, so it makes no difference how a pause
    // is split into time words: 5 then 3 equals a single 8.
    const auto events = timedEvents(got);
    // Two empty lists would also compare equal, so a minimum of about a million events keeps the
    // comparison meaningful.
    ASSERT_GT(events.size(), size_t(1) << 20);
    EXPECT_TRUE(events == timedEvents(expected)) << events.size() << " events against " << timedEvents(expected).size();
}

TEST_F(SimDriverTest, SentBlocksAreKeptByteForByte)
{
    std::vector<uint8_t> block(280);
    // The bytes wrap at 256, for example index 37 gives 259 and is stored as 3. As 7 is odd, all
    // 256 values occur before the pattern repeats, so a shifted, cut or sign-damaged copy would
    // differ.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 7);
    DrvLib::paSendCmd(slot, 1, block.data(), int32_t(block.size()));
    // A null block with a length of 16 must be recorded as empty, and the journal line must show
    // the length 0 rather than the 16 passed in.
    DrvLib::paSendCmd(slot, 5, nullptr, 16);
    auto sent = ctl.sentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].slot, slot);
    EXPECT_EQ(sent[0].command, 1);
    EXPECT_EQ(sent[0].bytes, block);
    EXPECT_TRUE(sent[1].bytes.empty());
    EXPECT_EQ(ctl.journal(), std::vector<std::string>({"paSendCmd(0,1,280)", "paSendCmd(0,5,0)"}));
}

TEST_F(SimDriverTest, MemoryCaptureRunsThroughItsPhases)
{
    // The read thread writes directly into this memory, so it is declared outside the loop and
    // outlives both captures.
    std::vector<uint8_t> buffer(4 << 20);
    DrvLib::paSelectProtocolOC(slot, 0x110041A, 200000000, false, false);
    // The first capture runs freely and the second waits for a trigger, with 50 as its last
    // argument instead of 0. Both must reach status 4, and status 2, the wait for the trigger, may
    // appear in the second alone.
    for (bool freeRun : {true, false}) {
        ASSERT_TRUE(DrvLib::paReadThread(slot, buffer.data(), int64_t(buffer.size()), freeRun, freeRun ? 0 : 50));
        std::set<int32_t> seen;
        int64_t bytes = 0;
        const auto start = Clock::now();
        int32_t status = 0;
        while ((status = DrvLib::paReadThreadStatus(slot, &bytes)) != 4) {
            seen.insert(status);
            ASSERT_LT(Clock::now() - start, std::chrono::seconds(20));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(seen.count(1));
        // A set's count is 0 or 1, so this demands that the waiting phase is absent in free
        // running and present otherwise. The 5 ms polling has to be shorter than the phase for it
        // to be seen.
        EXPECT_EQ(seen.count(2), freeRun ? 0u : 1u);
        EXPECT_FALSE(seen.count(5));
        // The largest possible value is preset so that an offset the driver failed to write would
        // exceed the buffer size and be caught below.
        uint64_t s = ~0ull, e = ~0ull, t = ~0ull;
        ASSERT_TRUE(DrvLib::paReadThreadInfo(slot, &s, &e, &t));
        EXPECT_LE(s, buffer.size());
        EXPECT_LE(e, buffer.size());
        EXPECT_LE(t, buffer.size());
        EXPECT_GT(bytes, 0);
        DrvLib::paStop(slot);
    }
}

TEST_F(SimDriverTest, PacedMemoryCaptureTakesAsLongAsItsTraffic)
{
    // As an instrument: the buffer holds the traffic up to now, so a user sees
    // the pre-trigger, waiting-for-trigger and post-trigger phases and the
    // progress grow, and the capture takes as long as the traffic it holds.
    ASSERT_TRUE(ctl.setSettingsJson(R"({"laMemoryPaced": true})"));
    DrvLib::paDisConnectDev(slot, false);
    ASSERT_TRUE(DrvLib::connectDevice(&slot, -131, 131, 0));
    // The board changes its levels some twelve million times a second: 4 MiB
    // of frames hold about 80 ms of it.
    std::vector<uint8_t> buffer(4 << 20);
    DrvLib::paSelectProtocolOC(slot, 0x110041A, 200000000, false, false);
    ASSERT_TRUE(DrvLib::paReadThread(slot, buffer.data(), int64_t(buffer.size()), false, 50));
    // Stores a phase when it differs from the one before, so 1, 1, 2, 2, 3 becomes 1, 2, 3. Unlike
    // a set, the list also reveals a wrong order or a return to an earlier phase.
    std::vector<int32_t> phases;
    // Distinct byte counts seen while polling; more than five of them show that the progress moves
    // in steps and does not jump from nothing to the end.
    std::set<int64_t> progress;
    int64_t bytes = 0;
    const auto start = Clock::now();
    int32_t status = 0;
    while ((status = DrvLib::paReadThreadStatus(slot, &bytes)) != 4) {
        if (phases.empty() || phases.back() != status)
            phases.push_back(status);
        progress.insert(bytes);
        ASSERT_LT(Clock::now() - start, std::chrono::seconds(30));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double wallPs = double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()) * 1e3;
    EXPECT_EQ(phases, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_GT(progress.size(), 5u);
    uint64_t s = 0, e = 0, t = 0;
    ASSERT_TRUE(DrvLib::paReadThreadInfo(slot, &s, &e, &t));
    ASSERT_EQ(e, buffer.size());
    // The traffic the frames hold: the sum of their sample periods at 200 MHz.
    const LaFrameLayout &l = *laFrameLayoutForMode(kLaModePlain);
    // Walks the frames from start to end offset and adds up their durations. The loop condition
    // asks for a whole frame before the end, so a partial one at the tail is never decoded.
    uint64_t ticks = 0;
    for (uint64_t off = s; off + uint64_t(l.frameBytes()) <= e; off += uint64_t(l.frameBytes()))
        ticks += laDecodeFrame(laReadFrameWord(buffer.data() + off, l.frameBytes()), l).ticks;
    // One sample at 200 MHz lasts 5 ns, which is 5000 ps. The 80 ms expected here are 16 million
    // ticks, or 80e9 ps. With the 160 ms of fixed phases and the 5 % allowance below, such a
    // capture must take at least 160 + 76 = 236 ms.
    const double trafficPs = double(ticks) * 5000.0;
    EXPECT_GT(trafficPs, 50e9);   // tens of milliseconds at least
    // Besides the traffic: 80 ms of arming and 80 ms of waiting for the trigger.
    EXPECT_GE(wallPs - 160e9, 0.95 * trafficPs);
    DrvLib::paStop(slot);
}

TEST_F(SimDriverTest, UartBaudRateComesFromTheSettings)
{
    // The shortest UART pulse in a capture is one bit cell of the configured rate.
    for (const uint32_t baud : {sim::kUartBaud, 9600u, 1000000u}) {
        SCOPED_TRACE(baud);
        // Pacing is switched off because a buffer of slow, sparse traffic would otherwise take as
        // long to fill as the time it spans.
        ASSERT_TRUE(ctl.setSettingsJson(R"({"laMemoryPaced": false, "scenario": {"uartBaud": )" + std::to_string(baud) + "}}"));
        DrvLib::paDisConnectDev(slot, false);
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -131, 131, 0));
        DrvLib::paSelectProtocolOC(slot, 0x110041A, 100000000, false, false);
        // With a single channel in the mask, each transition frame is an edge of the UART line, so
        // the distances between them are pulse lengths.
        DrvLib::paSetChMask(slot, 1u << sim::channels::UartTx);
        std::vector<uint8_t> buffer(64 << 10);
        ASSERT_TRUE(DrvLib::paReadThread(slot, buffer.data(), int64_t(buffer.size()), true, 0));
        int64_t bytes = 0;
        const auto start = Clock::now();
        while (DrvLib::paReadThreadStatus(slot, &bytes) != 4)
            ASSERT_LT(Clock::now() - start, std::chrono::seconds(30));
        uint64_t s = 0, e = 0, t = 0;
        ASSERT_TRUE(DrvLib::paReadThreadInfo(slot, &s, &e, &t));
        const LaFrameLayout &l = *laFrameLayoutForMode(kLaModePlain);
        uint64_t tick = 0, lastChange = 0, shortest = ~0ull;
        int changes = 0;
        for (uint64_t off = s; off + uint64_t(l.frameBytes()) <= e; off += uint64_t(l.frameBytes())) {
            const LaFrame f = laDecodeFrame(laReadFrameWord(buffer.data() + off, l.frameBytes()), l);
            // The ticks of each frame are added whatever its type, because frames without a
            // transition also carry time. Leaving them out would shorten the pulses that span
            // them.
            tick += f.ticks;
            // The first frame sets the starting level and is not an edge, and the first edge has
            // no predecessor to measure from. Edges at ticks 500, 600 and 900 give distances of
            // 100 and 300, so the shortest is 100, one bit at 1000000 baud.
            if ((f.type == LaFrameTransitionA || f.type == LaFrameTransitionB) && off > s) {
                if (changes++ > 0)
                    shortest = std::min(shortest, tick - lastChange);
                lastChange = tick;
            }
        }
        // With few edges there might be no pulse of a single bit among them, and the shortest
        // distance would then be a multiple of the bit time.
        ASSERT_GT(changes, 20);
        const double bitTicks = 100e6 / baud;   // 100 MHz sampling
        // At 9600 baud a bit is about 10417 ticks and may be off by about 209; at 1000000 baud it
        // is 100 ticks and may be off by 3. The extra tick covers rounding to whole samples.
        EXPECT_NEAR(double(shortest), bitTicks, bitTicks * 0.02 + 1);
        DrvLib::paStop(slot);
    }
}

TEST_F(SimDriverTest, CaptureOfChannelsWithoutTrafficEnds)
{
    // Channel 7 carries nothing in the demonstration traffic: the capture
    // still completes (steady levels) instead of searching for a change forever.
    std::vector<uint8_t> buffer(1 << 20);
    DrvLib::paSelectProtocolOC(slot, 0x110041A, 200000000, false, false);
    DrvLib::paSetChMask(slot, uint64_t(1) << 7);
    ASSERT_TRUE(DrvLib::paReadThread(slot, buffer.data(), int64_t(buffer.size()), true, 0));
    const auto start = Clock::now();
    int64_t bytes = 0;
    int32_t status = 0;
    // The time limit is part of the loop condition, so a capture that never completes leaves
    // another status behind and fails the check after the loop.
    while ((status = DrvLib::paReadThreadStatus(slot, &bytes)) != 4 && Clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(status, 4);
    uint64_t s = ~0ull, e = ~0ull, t = ~0ull;
    EXPECT_TRUE(DrvLib::paReadThreadInfo(slot, &s, &e, &t));
    EXPECT_LE(e, buffer.size());
    DrvLib::paStop(slot);
}

TEST_F(SimDriverTest, AUserStopEndsTheReadThreadBeforeTheCallReturns)
{
    std::vector<uint8_t> buffer(64 << 20);
    ASSERT_TRUE(DrvLib::paReadThread(slot, buffer.data(), int64_t(buffer.size()), false, 50));
    const auto start = Clock::now();
    // A null byte counter is the request to stop, not a plain status query. The call returns
    // status 5 for a capture ended by the user, and the offsets of what was captured so far can
    // still be read afterwards.
    const int32_t status = DrvLib::paReadThreadStatus(slot, nullptr);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(status, 5);
    uint64_t s, e, t;
    EXPECT_TRUE(DrvLib::paReadThreadInfo(slot, &s, &e, &t));
    EXPECT_LE(e, buffer.size());
    // The buffer may go now: nothing writes into it any more.
}

TEST_F(SimDriverTest, LiveStreamDeliversFramesUntilStopped)
{
    DrvLib::paSelectProtocolOC(slot, 0x110041A, 100000000, false, false);
    ASSERT_TRUE(DrvLib::laRun(slot));
    std::vector<uint8_t> block(20480);
    size_t total = 0;
    const auto start = Clock::now();
    Clock::duration lastRead{};
    while (Clock::now() - start < std::chrono::milliseconds(200)) {
        // Noted before the read for the same reason as in the queue test: it must be a lower bound
        // for the stream position.
        lastRead = Clock::now() - start;
        int32_t n = DrvLib::laRead(slot, block.data(), int32_t(block.size()));
        // Zero bytes is a valid answer when nothing new has arrived; a negative count or one
        // larger than the block is not.
        ASSERT_GE(n, 0);
        ASSERT_LE(n, int32_t(block.size()));
        total += size_t(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(total, 0u);
    // The stream follows the wall clock: its position is at least the time of
    // the last read (the stream started before `start`).
    const uint64_t lastReadPs = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(lastRead).count()) * 1000;
    EXPECT_GE(ctl.streamPositionPs(slot), lastReadPs);
    // With a last read at time 0 the check above would hold for a stream that never moved.
    EXPECT_GT(lastReadPs, 0u);
    ASSERT_TRUE(DrvLib::laStop(slot));
    EXPECT_EQ(DrvLib::laRead(slot, block.data(), int32_t(block.size())), 0);
}

TEST_F(SimDriverTest, ChannelActivityShowsTheBusyChannels)
{
    unsigned char act[32];
    // Channels take two bits each, so 32 bytes hold 128 of them. The fill 0xEE reads as the pairs
    // 2, 3, 2, 3, none of which is 1, so a byte the driver left untouched fails the checks for
    // idle channels.
    std::memset(act, 0xEE, sizeof act);
    ASSERT_TRUE(DrvLib::laGetChActivity(slot, act, 128));
    // Four channels share a byte, lowest first: channel 14 is in byte 14 / 4 = 3, shifted by 2 * 2
    // = 4 bits. A result of 1 means seen low, and 3 means seen both low and high.
    auto bits = [&](int ch) { return (act[ch / 4] >> (2 * (ch % 4))) & 3; };
    EXPECT_EQ(bits(8), 3);  // counter bit 0: seen high and low in every window
    EXPECT_EQ(bits(12), 3); // PWM
    EXPECT_EQ(bits(7), 3);  // the second SPI chip select
    EXPECT_EQ(bits(14), 3); // the free-running clock
    EXPECT_EQ(bits(15), 1); // unused: low only
    EXPECT_EQ(bits(16), 1); // beyond the instrument's channels
    EXPECT_EQ(bits(127), 1);
}

TEST(SimJournal, MemoryStaysBoundedAndTheNewestEntriesStay)
{
    // The demonstration driver runs for as long as the program: its journal
    // must not grow without end (a detection alone records hundreds of calls
    // a second), and what a test reads last must still be there.
    sim::CallJournal &j = sim::CallJournal::instance();
    // The journal is a single instance shared by the whole process, so it is emptied both before
    // and after the test.
    j.clear();
    const uint8_t block[256] = {};
    // Each call carries a different number, so none can be folded into a run of identical lines,
    // and a million entries really press against the limit.
    for (int i = 0; i < 1000000; ++i)
        j.record("paStop", {i});
    for (int i = 0; i < 20000; ++i)
        j.recordCommand(0, 1, block, sizeof block);
    const std::vector<std::string> lines = j.lines();
    EXPECT_LE(lines.size(), 200000u);
    ASSERT_FALSE(lines.empty());
    // The commands recorded after the calls do not appear as lines: they are kept in a list of
    // their own with its own, smaller limit. The last line is therefore still the newest call.
    EXPECT_EQ(lines.back(), "paStop(999999)");
    EXPECT_LE(j.commands().size(), 1000u);
    // A full journal must go on accepting entries, with the newest at the end.
    j.record("paClose", {});
    EXPECT_EQ(j.lines().back(), "paClose()");
    j.clear();
}

TEST(SimSettings, MalformedSettingsAreRefusedAndChangeNothing)
{
    sim::SimSettings s;
    ASSERT_TRUE(sim::SimSettings::parse(R"({"seed": 9, "devices": [{"serial": "A"}]})", s));
    // Each case pairs a bad text with a fragment its message must contain. The large numbers are
    // chosen to look valid once cut to 32 bits: 4294967297 is 2^32 + 1 and would become 1 pod, and
    // 4294967427 would become model 131.
    struct Case {
        const char *json, *error;
    } cases[] = {
        {"{\"seed\": 1,", "JSON error at offset"},
        {"[1, 2]", "must be a JSON object"},
        {R"({"seed": "x"})", "\"seed\" must be an integer"},
        {R"({"devices": {}})", "\"devices\" must be a list"},
        {R"({"devices": [{"usbSpeed": true}]})", "\"usbSpeed\" must be an integer"},
        {R"({"devices": [{"serial": 5}]})", "\"serial\" must be a string"},
        {R"({"devices": [{"refuseProtocol": ["a"]}]})", "\"refuseProtocol\" must be a list of integers"},
        {R"({"devices": [{"pods": 0}]})", "\"pods\" must be 1..8"},
        {R"({"demoModels": 131})", "\"demoModels\" must be a list of integers"},
        {R"({"demoModelPorts": 67})", "\"demoModelPorts\" must be a list of integers"},
        {R"({"scenario": 9600})", "\"scenario\" must be an object"},
        {R"({"scenario": {"uartBaud": 300}})", "\"uartBaud\" must be 1200..20000000"},
        {R"({"scenario": {"i2cBitRate": "fast"}})", "\"i2cBitRate\" must be an integer"},
        {R"({"scenario": {"spiClockHz": 0}})", "\"spiClockHz\" must be 100000..50000000"},
        {R"({"scenario": {"i2cViolationEvery": 1000001}})", "\"i2cViolationEvery\" must be 0..1000000"},
        {R"({"scenario": {"i2cViolationHighNs": "short"}})", "\"i2cViolationHighNs\" must be an integer"},
        {R"({"laMemoryPaced": 0})", "\"laMemoryPaced\" must be true or false"},
        {R"({"i2cDataLostEvery": -1})", "\"i2cDataLostEvery\" must be 0..1000000"},
        {R"({"uartParityErrorEvery": 1000001})", "\"uartParityErrorEvery\" must be 0..1000000"},
        {R"({"uartFramingErrorEvery": true})", "\"uartFramingErrorEvery\" must be an integer"},
        {R"({"t1sReceiveErrorEvery": -3})", "\"t1sReceiveErrorEvery\" must be 0..1000000"},
        {R"({"t1sDelimiterErrorEvery": "often"})", "\"t1sDelimiterErrorEvery\" must be an integer"},
        {R"({"t1sReplayPcap": 7})", "\"t1sReplayPcap\""},
        // Ranges hold for the whole number, not for what is left of it in 32 bits.
        {R"({"devices": [{"pods": 4294967297}]})", "\"pods\" is out of range"},
        {R"({"scenario": {"uartBaud": 4294982496}})", "\"uartBaud\" is out of range"},
        {R"({"scenario": {"spiClockHz": -4293967296}})", "\"spiClockHz\" is out of range"},
        {R"({"i2cDataLostEvery": 4294967296})", "\"i2cDataLostEvery\" is out of range"},
        {R"({"demoModels": [4294967427]})", "\"demoModels\": an entry is out of range"},
        {R"({"devices": [{"protocols": [-4294967196]}]})", "\"protocols\": an entry is out of range"},
        {R"({"laProtocols": [{"protocol": "uart", "channels": [4294967298, 3]}]})",
         "\"channels\": an entry is out of range"},
    };
    // All cases parse into the same object, which still holds the valid settings from above. Seed
    // 9 and the one device must survive each refusal, including those where the fault lies deep
    // inside a list.
    for (const Case &c : cases) {
        std::string err;
        EXPECT_FALSE(sim::SimSettings::parse(c.json, s, &err)) << c.json;
        EXPECT_NE(err.find(c.error), std::string::npos) << c.json << " -> " << err;
        EXPECT_EQ(s.seed, 9u);
        ASSERT_EQ(s.devices.size(), 1u);
    }
    // The demonstration's own parameters, and their defaults.
    EXPECT_TRUE(s.laMemoryPaced);
    EXPECT_EQ(s.i2cDataLostEvery, 0);
    EXPECT_EQ(s.scenario, sim::ScenarioParams());
    ASSERT_TRUE(sim::SimSettings::parse(
        R"({"laMemoryPaced": false, "i2cDataLostEvery": 16, "scenario": {"uartBaud": 9600, "spiClockHz": 250000}})", s));
    EXPECT_FALSE(s.laMemoryPaced);
    EXPECT_EQ(s.i2cDataLostEvery, 16);
    EXPECT_EQ(s.uartParityErrorEvery, 0);
    ASSERT_TRUE(sim::SimSettings::parse(R"({"uartParityErrorEvery": 7, "uartFramingErrorEvery": 11})", s));
    EXPECT_EQ(s.uartParityErrorEvery, 7);
    EXPECT_EQ(s.uartFramingErrorEvery, 11);
    ASSERT_TRUE(sim::SimSettings::parse(
        R"({"t1sReceiveErrorEvery": 9, "t1sDelimiterErrorEvery": 4, "t1sReplayPcap": "/r.pcap", "t1sReferencePcap": "/o.pcap"})",
        s));
    EXPECT_EQ(s.t1sReceiveErrorEvery, 9);
    EXPECT_EQ(s.t1sDelimiterErrorEvery, 4);
    EXPECT_EQ(s.t1sReplayPcap, "/r.pcap");
    EXPECT_EQ(s.t1sReferencePcap, "/o.pcap");
    // The texts parsed in between went into the same object, so this one is parsed again before
    // its scenario values are checked. The I2C rate is not in it and must come out as the default.
    ASSERT_TRUE(sim::SimSettings::parse(
        R"({"laMemoryPaced": false, "i2cDataLostEvery": 16, "scenario": {"uartBaud": 9600, "spiClockHz": 250000}})", s));
    EXPECT_EQ(s.scenario.uartBaud, 9600u);
    EXPECT_EQ(s.scenario.i2cBitRate, sim::kI2cBitRate);
    EXPECT_EQ(s.scenario.spiClockHz, 250000u);
    EXPECT_EQ(s.scenario.i2cViolationEvery, 0u);
    ASSERT_TRUE(sim::SimSettings::parse(R"({"scenario": {"i2cViolationEvery": 4, "i2cViolationHighNs": 2500}})", s));
    EXPECT_EQ(s.scenario.i2cViolationEvery, 4u);
    EXPECT_EQ(s.scenario.i2cViolationHighNs, 2500u);

    // Overlong texts are cut to the record's fields.
    ASSERT_TRUE(sim::SimSettings::parse(R"({"devices": [{"name": "ABCDEFGHIJKLMNOPQRST"}]})", s));
    // Of the 20 letters the first 15, A to O, remain. The overlong text is accepted and shortened,
    // not refused.
    EXPECT_EQ(s.devices[0].name, "ABCDEFGHIJKLMNO");

    sim::DriverControl ctl;
    std::string err;
    // The same refusal must reach a caller who goes through the driver's control object, with a
    // message in the optional second argument.
    EXPECT_FALSE(ctl.setSettingsJson("{", &err));
    EXPECT_FALSE(err.empty());
}

} // namespace

TEST(SimSettings, ProtocolTrafficOnChannelsOfItsOwn)
{
    sim::SimSettings s;
    ASSERT_TRUE(sim::SimSettings::parse(
        R"({"laProtocols": [{"protocol": "can", "channels": [7], "rate": 500000},
                            {"protocol": "uart", "channels": [14, 15], "format": "7E1"}]})", s));
    // Fatal, because the entries are indexed right after it.
    ASSERT_EQ(s.laProtocols.size(), 2u);
    EXPECT_EQ(s.laProtocols[0].protocol, "can");
    EXPECT_EQ(s.laProtocols[0].channels, std::vector<int32_t>{7});
    EXPECT_EQ(s.laProtocols[0].rate, 500000);
    EXPECT_EQ(s.laProtocols[1].format, "7E1");
    // An omitted rate is stored as 0, which is distinct from any rate given in the text.
    EXPECT_EQ(s.laProtocols[1].rate, 0);

    struct Case {
        const char *json, *error;
    } cases[] = {
        {R"({"laProtocols": {}})", "\"laProtocols\" must be a list"},
        {R"({"laProtocols": [{"protocol": "i2c", "channels": [0, 1]}]})", "unknown protocol \"i2c\""},
        {R"({"laProtocols": [{"protocol": "spi", "channels": [0, 1]}]})", "spi takes 4 channels"},
        {R"({"laProtocols": [{"protocol": "sent"}]})", "\"channels\" missing"},
        {R"({"laProtocols": [{"protocol": "sent", "channels": [16]}]})", "channels must be 0..15"},
        {R"({"laProtocols": [{"protocol": "can", "channels": [1], "rate": -5}]})", "\"rate\" must be"},
        {R"({"laProtocols": [3]})", "must be an object"},
        {R"({"laProtocols": [{"protocol": "can", "channels": [1], "rate": 250000}]})", "can runs at 500000 only"},
        {R"({"laProtocols": [{"protocol": "sent", "channels": [1], "rate": 2000}]})", "sent runs at 3000 only"},
        {R"({"laProtocols": [{"protocol": "uart", "channels": [1, 2], "format": "9N1"}]})",
         "uart does not take the format \"9N1\""},
        {R"({"laProtocols": [{"protocol": "modbus", "channels": [1, 2], "format": "8E1"}]})", "does not take the format"},
        {R"({"laProtocols": [{"protocol": "spi", "channels": [1, 2, 3, 4], "format": "4"}]})", "does not take the format"},
        {R"({"laProtocols": [{"protocol": "can", "channels": [1], "format": "fd"}]})", "does not take the format"},
    };
    // The two valid entries parsed above serve as the reference: a refused text must not empty,
    // extend or partly replace the list. The cases cover the shape of the list, channel number and
    // count, fixed rates and unsupported formats.
    for (const Case &c : cases) {
        std::string err;
        EXPECT_FALSE(sim::SimSettings::parse(c.json, s, &err)) << c.json;
        EXPECT_NE(err.find(c.error), std::string::npos) << c.json << " -> " << err;
        EXPECT_EQ(s.laProtocols.size(), 2u) << "a refused text changes nothing";
    }
}
