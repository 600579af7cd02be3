// The own-brand dedicated driver through the stand-in client library and the
// simulated own-brand oscilloscope: connect and identification, the failed
// connects (no channels, unknown model, too old, busy), the external-trigger
// arming and RUNSTOP start, completion, the read through the adapter (16-bit
// samples, probe words, trigger index) and the driver's table lookups.

#include "dso/legacy/LegacyDsoAdapter.h"
#include "dso/legacy/own/KvDso.h"
#include "sim/dso/DsoSimServer.h"

#include <QCoreApplication>
#include <QLibrary>

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace DsoStackV2;

namespace {

// The stand-in library's journal (the driver loads the same library).
std::string clientJournal()
{
    // The path is beside the test executable, and QLibrary's destructor does not unload, so what
    // the library holds survives from one call to the next until the process ends.
    QLibrary lib(QCoreApplication::applicationDirPath() + QStringLiteral("/KvVisa64"));
    if (!lib.load())
        return std::string();
    using JournalFn = int64_t (*)(char *, int64_t);
    // The function takes a buffer with its size and returns a length, and it is looked up by its
    // plain exported name, so the signature here has to match by hand.
    const auto journal = reinterpret_cast<JournalFn>(lib.resolve("pcKvVisaJournal"));
    if (!journal)
        return std::string();
    // Two calls: the first, with a null buffer and size 0, only asks for the length, and the
    // second fills the buffer. The extra byte leaves room for the terminator, and the vector
    // starts zeroed, so an empty journal comes back as an empty string. A library that fails to
    // load gives the same result.
    std::vector<char> buf(size_t(journal(nullptr, 0)) + 1);
    journal(buf.data(), int64_t(buf.size()));
    return buf.data();
}

// Does nothing when the library or the symbol cannot be resolved.
void clearClientJournal()
{
    QLibrary lib(QCoreApplication::applicationDirPath() + QStringLiteral("/KvVisa64"));
    if (lib.load())
        if (const auto clear = reinterpret_cast<void (*)()>(lib.resolve("pcKvVisaClearJournal")))
            clear();
}

// Each test drives a KvDso against a simulated scope behind a local server. The tie between them
// is the environment variable that start() sets, so start() has to run before the driver is
// opened. Options are copied into a fresh scope at each start, which lets a test change them
// first.
class KvDsoTest : public ::testing::Test
{
protected:
    // The later expectations rest on these numbers: 1000 points of 2 bytes give 2000 bytes per
    // channel, and a trigger at 50 % of 1000 points gives index 500.
    static dsosim::ScopeOptions ownOptions()
    {
        dsosim::ScopeOptions o;
        o.brand = dsosim::Own;
        o.channels = 4;
        o.recordLength = 1000;
        o.triggerPositionPct = 50;
        return o;
    }
    // May be called repeatedly within a test, once per table case, provided TearDown() ran in
    // between. It returns void because ASSERT_TRUE can only be used in such a function.
    void start(const dsosim::ScopeOptions &o)
    {
        scope = std::make_shared<dsosim::SimScope>(o);
        server = std::make_unique<dsosim::SimServer>(scope, dsosim::Wire::Framed);
        ASSERT_TRUE(server->start());
        // The port is asked for after the server has started, and the variable is set before any
        // driver opens. Clearing the journal last means that a journal check sees only the calls
        // of the current case.
        qputenv("PELLUCAST_SIM_KVVISA", QByteArray("127.0.0.1:") + QByteArray::number(server->port()));
        clearClientJournal();
    }
    // Tests that loop over cases call this themselves, and the framework calls it once more at the
    // end. The server pointer is not reset, so stop() has to bear a second call; the null check
    // covers a test that never starts a server.
    void TearDown() override
    {
        if (server)
            server->stop();
        qunsetenv("PELLUCAST_SIM_KVVISA");
    }
    // Compares whole lines, case included, in the scope's own journal: the commands that arrived
    // there, as opposed to the library calls that clientJournal() returns.
    bool journalHas(const std::string &line)
    {
        for (const std::string &j : scope->journal())
            if (j == line)
                return true;
        return false;
    }

    // Shared with the server, so a test can fire triggers and read the journal while the server
    // uses the same scope.
    std::shared_ptr<dsosim::SimScope> scope;
    std::unique_ptr<dsosim::SimServer> server;
};

TEST_F(KvDsoTest, ConnectsAndIdentifiesTheModel)
{
    start(ownOptions());
    KvDso dso;
    // The packed form of 192.168.1.3; the driver has no address to use.
    EXPECT_EQ(packStackIpv4(192, 168, 1, 3), 0x0301A8C0u);
    // The first octet sits in the lowest byte: 192 is C0, 168 is A8, then 01 and 03, which reads
    // 0x0301A8C0 as a word.
    ASSERT_TRUE(dso.openAt(packStackIpv4(192, 168, 1, 3), StackTcpip));
    EXPECT_EQ(dso.lastError(), 0);
    QString name;
    ASSERT_TRUE(dso.modelName(name));
    EXPECT_EQ(name, QStringLiteral("JX-2104"));   // the matched pattern text
    int code = -1;
    ASSERT_TRUE(dso.modelCode(code));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(dso.channelCount(), 4);
    EXPECT_EQ(dso.hardwareCode, 0x2104A001u);
    EXPECT_FALSE(dso.isSupportedPanelModel());
    EXPECT_DOUBLE_EQ(dso.triggerPosition(), 50.0);
    // An argument of -1 gives the mask of all channels, here four low bits for four channels.
    EXPECT_EQ(dso.channelMask(-1), 0xFu);
    EXPECT_EQ(dso.pointCount(true), 2000000);   // the row's maximum until a read
    EXPECT_TRUE(dso.checkIdentity());
    // The three calls are searched for as one string with its line breaks, so the check covers
    // their order and that nothing comes between them.
    const std::string j = clientJournal();
    EXPECT_NE(j.find("viSelectAppType(101) -> 1\nviOpenRM(0) -> 1\nviWrite(*NUMCHS?) -> 1\n"), std::string::npos) << j;
    EXPECT_TRUE(dso.close());
    EXPECT_FALSE(dso.checkIdentity());
}

TEST_F(KvDsoTest, FailedConnects)
{
    struct Case {
        const char *name;
        const char *numChs;
        const char *model;
        bool tooOld;
        bool trySecond;
        int error;
    } cases[] = {
        {"no channels", "0", "", false, false, 2},
        {"no channels, second library too", "0", "", false, true, 2},
        {"a model of no pattern", "", "QX-9000", false, false, 2},
        {"software too old", "", "", true, false, 3},
        {"too old through the second library", "", "", true, true, 3},
    };
    // The error code depends on the cause alone: each cause that is tried with and without the
    // second library yields the same number.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dsosim::ScopeOptions o = ownOptions();
        o.numChsReply = c.numChs;
        // An empty model in the table means that the scope keeps its default model line.
        if (*c.model)
            o.modelLine = c.model;
        o.tooOld = c.tooOld;
        start(o);
        KvDso dso;
        dso.trySecondLibrary = c.trySecond;
        EXPECT_FALSE(dso.openAny());
        EXPECT_EQ(dso.lastError(), c.error);
        QString name;
        // A failed connect must not leave a model name behind, even where the failure came after
        // the software had answered.
        EXPECT_FALSE(dso.modelName(name));
        if (std::string(c.numChs) == "0") {
            // The session was released again.
            EXPECT_NE(clientJournal().find("viWrite(*NUMCHS?) -> 1\nviRead(1024) -> 1 0\nviCloseRM()\n"), std::string::npos)
                << clientJournal();
        }
        // The framework tears down only at the end of the test, so each case stops its own server
        // before the next start() replaces it.
        TearDown();
    }
}

// The channel count the software reports, held to the model's own: a
// JX-2104 claiming twelve channels would multiply the model's record bound
// (and every pass over the record) by three.
TEST_F(KvDsoTest, TheChannelCountIsTheModelsAtMost)
{
    // The result is the smaller of the two counts: 12 is cut to 4, while a reported 2 stays 2
    // although the model has four.
    const struct {
        const char *numChs;
        int channels;
    } cases[] = {{"12", 4}, {"4", 4}, {"2", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.numChs);
        dsosim::ScopeOptions o = ownOptions();
        o.modelLine = "JX-2104A";
        o.numChsReply = c.numChs;
        start(o);
        KvDso dso;
        dso.trySecondLibrary = false;
        ASSERT_TRUE(dso.openAny());
        EXPECT_EQ(dso.channelCount(), c.channels);
        // The limited count must also show in the model record, since code that sizes buffers from
        // the row would otherwise use another number than channelCount().
        DsoModelRecord row;
        ASSERT_TRUE(dso.modelRecord(row));
        EXPECT_EQ(row.channels, c.channels);
        TearDown();
    }
}

// The extents of a record: each channel's largest and smallest level value
// ((sample - offset) x scale / 1000 + position, truncated), for a rising and
// a falling scale.
TEST_F(KvDsoTest, ExtentsAreTheLevelsOfTheRecordsLargestAndSmallestSamples)
{
    start(ownOptions());
    KvDso dso;
    dso.trySecondLibrary = false;
    ASSERT_TRUE(dso.openAny());
    // Room for five points per channel, with the channels back to back: channel 1 starts at
    // samples + 5.
    auto *samples = reinterpret_cast<qint16 *>(dso.allocateSamples(0, 5));
    ASSERT_NE(samples, nullptr);
    const qint16 record[2][5] = {{12, -300, 7, 32767, -5}, {0, 1, 2, 3, 4}};
    std::memcpy(samples, record[0], sizeof record[0]);
    std::memcpy(samples + 5, record[1], sizeof record[1]);
    dso.setChannelOffset(0, 10);
    dso.setChannelScale(0, 2000000);   // kept as 2000
    dso.setChannelPosition(0, 0.5);
    dso.setChannelOffset(1, 0);
    dso.setChannelScale(1, -1500000);  // a falling scale
    dso.setChannelPosition(1, 0);
    // Runs after the samples, offsets, scales and positions are in place, because the extents are
    // computed from all of them.
    dso.computeExtents();
    int hi = 0, lo = 0;
    dso.channelExtents(0, hi, lo);
    // (32767 - 10) x 2 + 0.5 is 65514.5, kept as 65514. The low end is -310 x 2 + 0.5 = -619.5,
    // which truncates towards zero to -619; rounding down would give -620.
    EXPECT_EQ(hi, int((32767 - 10) * 2000 / 1000.0 + 0.5));
    EXPECT_EQ(lo, int((-300 - 10) * 2000 / 1000.0 + 0.5));
    dso.channelExtents(1, hi, lo);
    // With a negative scale the ends swap: sample 0 gives the largest level, 0, and sample 4 gives
    // the smallest, 4 x -1500 / 1000 = -6.
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(lo, -6);
}

TEST_F(KvDsoTest, NoSoftwareRunning)
{
    KvDso dso;
    dso.trySecondLibrary = false;
    qunsetenv("PELLUCAST_SIM_KVVISA");
    EXPECT_FALSE(dso.openAny());
    EXPECT_EQ(dso.lastError(), 2);
    EXPECT_FALSE(dso.busyTimeout);
}

TEST_F(KvDsoTest, BusyLibraryTimesOutAfterThreeSeconds)
{
    dsosim::ScopeOptions o = ownOptions();
    // A negative time keeps the library busy for good, so the open can end only by the driver's
    // own time limit.
    o.busyMs = -1;
    start(o);
    KvDso dso;
    dso.trySecondLibrary = false;
    EXPECT_FALSE(dso.openAny());
    EXPECT_TRUE(dso.busyTimeout);
    EXPECT_EQ(dso.lastError(), 2);
}

TEST_F(KvDsoTest, BusyLibraryThatBecomesReady)
{
    dsosim::ScopeOptions o = ownOptions();
    // Shorter than the driver's wait, so the open succeeds and the timeout flag must stay clear.
    o.busyMs = 300;
    start(o);
    KvDso dso;
    EXPECT_TRUE(dso.openAny());
    EXPECT_FALSE(dso.busyTimeout);
}

TEST_F(KvDsoTest, ArmsOnTheExternalTriggerAndReadsThroughTheAdapter)
{
    dsosim::ScopeOptions o = ownOptions();
    // The scope's options count channels from 1 and the driver from 0, so channel 3 here is
    // probeFactor(2) and set.channels[2] below.
    o.currentProbeChannel = 3;
    o.currentProbeReply = "4000";
    start(o);
    auto driver = std::make_shared<KvDso>();
    ASSERT_TRUE(driver->openAny());
    // A current probe: bit 31 and the sensitivity.
    EXPECT_EQ(quint32(driver->probeFactor(2, false)), 0x80000004u);
    EXPECT_EQ(driver->probeFactor(0, false), 10);

    // A default request is a full arming: it sets the trigger and starts the scope. Mode 1, used
    // in other tests, sends settings only.
    StackTriggerRequest full;
    ASSERT_TRUE(driver->armForStack(&full));
    EXPECT_TRUE(journalHas("TRIGGER:A:METHOD EDGE RISING"));
    EXPECT_TRUE(journalHas("TRIGGER:A:MODE SINGLE"));
    EXPECT_TRUE(journalHas("TRIGGER:A:SOURCE EXT"));
    EXPECT_EQ(driver->pollStatus(), int(StackStatusArmed));
    EXPECT_FALSE(driver->isCaptureDone());
    // Completion is checked on both sides of the trigger, so a driver that reports done as soon as
    // it is armed would fail.
    scope->fireTrigger();
    EXPECT_TRUE(driver->isCaptureDone());
    EXPECT_EQ(driver->pointCount(true), 1000);   // the record length the scope reports

    // The adapter takes over the driver that is already open and holds the capture, instead of
    // connecting anew.
    LegacyDsoAdapter adapter(driver, 1);
    ASSERT_TRUE(adapter.adoptOpenDriver());
    DsoWaveformSet set;
    ASSERT_TRUE(adapter.readWaveforms(set));
    EXPECT_EQ(set.channelCount, 4);
    EXPECT_EQ(set.bytesPerChannel, 2000);
    EXPECT_EQ(set.triggerIndex, 500);
    // 10000 ps is 10 ns per sample, or 100 MS/s.
    EXPECT_EQ(set.sampleIntervalPs, 10000);
    // The current probe's sensitivity of 4 appears here as 250, which is 1000 / 4, with the
    // divider flag set; the plain probe keeps its factor of 10 and a clear flag.
    EXPECT_EQ(set.channels[2].probe, 250);
    EXPECT_EQ(set.channels[2].probeIsDivider, 1);
    EXPECT_EQ(set.channels[0].probe, 10);
    EXPECT_EQ(set.channels[0].probeIsDivider, 0);
    // Every channel's samples in millivolts, as the capture's records compute
    // them, against what the scope put on the wire (half a code apart).
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        ASSERT_NE(set.data[c], nullptr);
        const auto *words = reinterpret_cast<const qint16 *>(set.data[c]);
        const double step = scope->voltsPerCode(c + 1) * 1000.0;
        // Both ends of the record, the two samples on either side of the trigger at 500, and one
        // in between: a shift by one sample or a wrong start shows up here.
        for (int i : {0, 1, 250, 499, 500, 998, 999}) {
            const double mv = (double(words[i]) - set.channels[c].zeroCode) * set.channels[c].gain + set.channels[c].offset;
            EXPECT_NEAR(mv, scope->sampleVolts(c + 1, i) * 1000.0, step / 2 + 1e-9) << i;
        }
    }
    // The ramp's extents.
    int hi = 0, lo = 0;
    driver->channelExtents(1, hi, lo);
    EXPECT_NEAR(hi, 1000, 1);
    EXPECT_NEAR(lo, -1000, 1);
    // The peak-to-peak value in the same unit as the extents: 1000 - (-1000) = 2000.
    EXPECT_EQ(driver->measurement(1, 0), 2000);
}

TEST_F(KvDsoTest, RecordLengthBeyondTheModelKeepsTheBuffer)
{
    start(ownOptions());
    KvDso dso;
    ASSERT_TRUE(dso.openAny());
    StackTriggerRequest full;
    ASSERT_TRUE(dso.armForStack(&full));
    scope->fireTrigger();
    ASSERT_TRUE(dso.isCaptureDone());
    EXPECT_EQ(dso.pointCount(true), 1000);
    // The JX-2104 holds 2,000,000 points: a larger length is no record of it.
    ASSERT_TRUE(dso.query("HORIZONTAL:RECORDLENGTH 3000000", nullptr, 0));
    // isCaptureDone() is also where the record length is taken over, so it is called again after
    // each change. The refused length leaves the capture complete and the count at its last good
    // value.
    EXPECT_TRUE(dso.isCaptureDone());
    EXPECT_EQ(dso.pointCount(true), 1000);
    // The limit itself is allowed; only lengths above it are refused.
    ASSERT_TRUE(dso.query("HORIZONTAL:RECORDLENGTH 2000000", nullptr, 0));
    EXPECT_TRUE(dso.isCaptureDone());
    EXPECT_EQ(dso.pointCount(true), 2000000);
}

TEST_F(KvDsoTest, SettingsOnlyArmingLeavesTheTriggerAlone)
{
    start(ownOptions());
    KvDso dso;
    ASSERT_TRUE(dso.openAny());
    StackTriggerRequest settings;
    settings.mode = 1;
    ASSERT_TRUE(dso.armForStack(&settings));
    // With mode 1 neither the trigger source nor the run state may change, so a user's own trigger
    // setup survives.
    EXPECT_FALSE(journalHas("TRIGGER:A:SOURCE EXT"));
    EXPECT_FALSE(journalHas("RUNSTOP"));
}

TEST_F(KvDsoTest, AppliedSettingsReachTheScope)
{
    start(ownOptions());
    KvDso dso;
    ASSERT_TRUE(dso.openAny());
    // Switches on the sending of settings. The setters come before the arming, and the scope's
    // journal is read after it.
    dso.setApplySettings(1);
    // The driver's value is a thousand times the one on the wire, 200000 against 200, and its
    // channel 1 is the scope's CH2.
    EXPECT_EQ(dso.setVoltsPerDiv(1, 200000), 200000);
    dso.setCoupling(1, true);
    dso.setBandwidthLimit(0, true);
    // The expected scale follows from the rate: 100 MS/s is 10000 ps per sample, and 200 samples
    // per division make 2000000 ps.
    dso.setSampleRate(50000000);
    StackTriggerRequest settings;
    settings.mode = 1;
    ASSERT_TRUE(dso.armForStack(&settings));
    EXPECT_TRUE(journalHas("CH2:VOLTS 200"));
    EXPECT_TRUE(journalHas("CH1:VOLTS 100"));   // the scope showed 1 V/div
    EXPECT_TRUE(journalHas("CH2:Coupling AC"));
    EXPECT_TRUE(journalHas("CH1:BWLimit 20MHZ"));
    // The scale of the last table rate not below 50 MS/s: 100 MS/s, 200
    // samples per division.
    EXPECT_TRUE(journalHas("Horizontal:Scale 2000000"));
}

TEST_F(KvDsoTest, RunStopLoopIsBounded)
{
    // A scope that stays stopped whatever RUNSTOP does: the arming gives up.
    dsosim::ScopeOptions o = ownOptions();
    o.runStopIgnored = true;
    start(o);
    KvDso dso;
    ASSERT_TRUE(dso.openAny());
    StackTriggerRequest full;
    // The arming has to come back with false and an error set; an unbounded retry would hang here.
    EXPECT_FALSE(dso.armForStack(&full));
    EXPECT_NE(dso.lastError(), 0);
}

TEST(KvDsoTables, Lookups)
{
    KvDso dso;   // not connected: model index -1, the lower rate list
    struct Volts {
        int in, out;
    } volts[] = {{300000, 200000}, {1000, 2000}, {10000000, 10000000}, {20000000, 10000000}, {100000, 100000}};
    // Voltages go down to the next table step, so 300000 becomes 200000. Values outside the table
    // take its nearest end: 1000 becomes 2000 and 20000000 becomes 10000000.
    for (const Volts &v : volts)
        EXPECT_EQ(dso.setVoltsPerDiv(0, v.in), v.out) << v.in;
    // A channel index out of range gives 0, not a table value.
    EXPECT_EQ(dso.setVoltsPerDiv(12, 100000), 0);
    struct Rate {
        qint64 in, out;
    } rates[] = {{75000000, 100000000}, {1000000000, 200000000}, {10, 100}, {100, 100}, {3000, 5000}};
    // Rates go the other way, up to the next table entry: 3000 becomes 5000. The ends hold here
    // too, 10 giving 100 and 1000000000 giving 200000000. The interval is in seconds and follows
    // the chosen rate, not the requested one.
    for (const Rate &r : rates) {
        EXPECT_EQ(dso.setSampleRate(r.in), r.out) << r.in;
        EXPECT_DOUBLE_EQ(dso.sampleInterval(), 1.0 / double(r.out));
    }
    EXPECT_EQ(dso.bytesPerSample(), 2);
    // Type 1 is answered with false; type 0 is taken and changes the sample width from 2 to 8
    // bytes.
    EXPECT_FALSE(dso.setSampleType(1));
    EXPECT_TRUE(dso.setSampleType(0));
    EXPECT_EQ(dso.bytesPerSample(), 8);
}

TEST(KvDsoTables, TriggerPositionOutsideTheRange)
{
    // These tests do not use the fixture, so the server and the variable are set up here and
    // undone by hand at the end.
    dsosim::ScopeOptions o;
    o.brand = dsosim::Own;
    auto scope = std::make_shared<dsosim::SimScope>(o);
    dsosim::SimServer server(scope, dsosim::Wire::Framed);
    ASSERT_TRUE(server.start());
    qputenv("PELLUCAST_SIM_KVVISA", QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
    KvDso dso;
    ASSERT_TRUE(dso.openAny());   // word 3 is 10000: 0 .. 100 %
    double v = 150;
    // The value is passed by reference: a refused 150 comes back as 50, so the caller sees a
    // usable position.
    EXPECT_FALSE(dso.setTriggerPosition(v));
    EXPECT_DOUBLE_EQ(v, 50.0);
    v = 25;
    EXPECT_TRUE(dso.setTriggerPosition(v));
    EXPECT_DOUBLE_EQ(dso.triggerPosition(), 25.0);
    server.stop();
    qunsetenv("PELLUCAST_SIM_KVVISA");
}

TEST(KvDsoTables, ChannelOnReplies)
{
    // A channel counts as off when there was no answer, whatever the text, and when the reply is
    // empty. Surrounding blanks and letter case do not matter, and trailing text after ON still
    // means on.
    struct Case {
        bool answered;
        const char *reply;
        bool off;
    } cases[] = {
        {true, " OFF\r\n", true}, {true, "off", true}, {true, "0", true}, {true, "", true}, {false, "ON", true},
        {true, "1", false},       {true, "ON", false}, {true, "\tOn x", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kvChannelReplyIsOff(c.answered, c.reply), c.off) << c.reply;
}

TEST(KvDsoTables, PatternTableShape)
{
    // Every pattern names a model row; the panel codes sit on the panel line.
    int panel = 0;
    // The table ends at the entry with a null pattern. Each index must lie within the model table,
    // since it selects a row there.
    for (const KvModelPattern *p = kvPatternTable(); p->pattern; ++p) {
        ASSERT_GE(p->modelIndex, 0);
        ASSERT_LT(p->modelIndex, dsoModelCount(kvModelTable()));
        if (p->hardwareCode == kKvPanelCodeA || p->hardwareCode == kKvPanelCodeB) {
            EXPECT_EQ(p->modelIndex, 9);
            ++panel;
        }
    }
    // Exactly two patterns may carry a panel code, and both point at row 9, the last of the ten,
    // so adding a model or moving rows means changing these numbers too.
    EXPECT_EQ(panel, 2);
    EXPECT_EQ(dsoModelCount(kvModelTable()), 10);
}

} // namespace
