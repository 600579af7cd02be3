// The own-brand oscilloscope device of the generic stack: connect checks and
// error texts, the driver path (armed per capture), the SCPI arming with the
// explicit settings (order of the commands, validation, read-back with its
// units and tolerances, trigger position sent again), roll / log mode, the
// waits (RUNSTOP once, other trigger modes, the stop, an interrupt) and the
// read. Through the stand-in client library and the simulated own-brand
// oscilloscope, and through scripted client functions for replies the
// simulator does not give.

#include "dso/DsoActivity.h"
#include "dso/DsoDevice.h"
#include "dso/legacy/own/JxCycleSettings.h"
#include "dso/legacy/own/TavikDsoDevice.h"
#include "sim/dso/DsoSimServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace DsoStackV2;

namespace {

// ---- through the simulator --------------------------------------------------

class TavikSimTest : public ::testing::Test
{
protected:
    // The baseline that tests alter field by field. 1000 samples with the trigger at 50 % put the
    // trigger at index 500, the figure the driver path test expects.
    static dsosim::ScopeOptions ownOptions()
    {
        dsosim::ScopeOptions o;
        o.brand = dsosim::Own;
        o.channels = 4;
        o.recordLength = 1000;
        o.triggerPositionPct = 50;
        return o;
    }
    // Can be called again within a test to swap the oscilloscope: the old server is stopped first,
    // and scope then points at a new simulator with a journal of its own. A failed ASSERT in here
    // leaves only this function, not the calling test.
    void start(const dsosim::ScopeOptions &o)
    {
        stopServer();
        scope = std::make_shared<dsosim::SimScope>(o);
        server = std::make_unique<dsosim::SimServer>(scope, dsosim::Wire::Framed);
        ASSERT_TRUE(server->start());
        // The port is known only once the server has started, so the variable is set last. A test
        // has to call start() before it connects a device.
        qputenv("PELLUCAST_SIM_KVVISA", QByteArray("127.0.0.1:") + QByteArray::number(server->port()));
    }
    void stopServer()
    {
        if (server)
            server->stop();
        server.reset();
    }
    void TearDown() override
    {
        // The variable goes together with the server, so that a later test in the same process
        // does not find the port of a server that has ended.
        stopServer();
        qunsetenv("PELLUCAST_SIM_KVVISA");
    }
    // Other own models are allowed by default because the simulator's standard model is not one of
    // the panel models; with false the connect ends in error 31234.
    static DsoConnectParams params(bool allowOthers = true)
    {
        DsoConnectParams p;
        p.brandId = BrandTavik;
        p.resource.kind = TcpipInstr;   // the own brand always goes through its client library
        p.allowOtherOwnModels = allowOthers;
        return p;
    }
    // Counts whole messages only: a command with other arguments, or the query form of the same
    // command, does not add to the number.
    int count(const std::string &message)
    {
        int n = 0;
        for (const std::string &m : scope->journal())
            n += m == message;
        return n;
    }
    // The setting commands (not queries) after the stop, in order.
    std::vector<std::string> settingCommands()
    {
        std::vector<std::string> out;
        // Whatever contains a question mark counts as a query. rfind with position 0 can match
        // only at the start of the text, so it drops the messages that begin with DATA:SOURCE.
        for (const std::string &m : scope->journal())
            if (m.find('?') == std::string::npos && m != "RUNSTOP" && m.rfind("DATA:SOURCE", 0) != 0)
                out.push_back(m);
        return out;
    }

    // Shared with the server, so a test can fire the trigger or read the journal on the very
    // object that answers the device. Use it only after start(), since it is null until then.
    std::shared_ptr<dsosim::SimScope> scope;
    std::unique_ptr<dsosim::SimServer> server;
};

TEST_F(TavikSimTest, TheFactoryMakesTheDeviceOfTheOwnBrand)
{
    std::unique_ptr<IDsoDevice> device(createDevice(BrandTavik));
    ASSERT_NE(device, nullptr);
    EXPECT_NE(dynamic_cast<TavikDsoDevice *>(device.get()), nullptr);
    EXPECT_EQ(device->brandId(), 1);
    EXPECT_TRUE(device->hasReadback());
}

TEST_F(TavikSimTest, ConnectChecksAndTexts)
{
    const QString notFound = QStringLiteral(
        "Tavik DSO not found: the DSO software is not running, no DSO is connected, or KvVISA failed (KvDso error code 2)");
    // One row per outcome of connect(). code and text are what the device reports afterwards, 0
    // and an empty text for a success.
    struct Case {
        const char *name;
        const char *model;      // empty: the simulator's JX-2104A
        const char *numChs;
        bool tooOld;
        bool allowOthers;
        bool ok;
        int code;
        QString text;
    } cases[] = {
        {"any own model", "", "", false, true, true, 0, QString()},
        {"no channels", "", "0", false, true, false, 2, notFound},
        {"software too old", "", "", true, false, false, 3,
         QStringLiteral("Tavik DSO software / KvVISA version mismatch (too old) (KvDso error code 3)")},
        {"not a panel model", "", "", false, false, false, 31234,
         QStringLiteral("Tavik JX-2104 (product ID 0x2104a001) is not supported on this connection; only JX-8104P and "
                        "JX-8204P are supported")},
        {"a panel model", "JX-8204P", "", false, false, true, 0, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dsosim::ScopeOptions o = ownOptions();
        // Tests the first character: an empty string leaves the simulator's default model in
        // place.
        if (*c.model)
            o.modelLine = c.model;
        o.numChsReply = c.numChs;
        o.tooOld = c.tooOld;
        start(o);
        // A new device for each row, so that no error or state carries over. It is destroyed at
        // the end of the pass, before the next start() replaces the server.
        TavikDsoDevice device;
        EXPECT_EQ(device.connect(params(c.allowOthers)), c.ok);
        EXPECT_EQ(device.errorCode(), c.code);
        EXPECT_EQ(device.errorText(), c.text);
        EXPECT_EQ(device.isOpen(), c.ok);
        if (c.ok) {
            EXPECT_EQ(device.channelCount(), 4);
            // The identity comes without the trailing A of JX-2104A, while the P of JX-8204P
            // stays.
            EXPECT_EQ(device.identity(), QString::fromLatin1(*c.model ? c.model : "JX-2104"));
            EXPECT_EQ(device.state(), int(StateIdle));
        } else {
            EXPECT_EQ(device.state(), int(StateError));
        }
        // The model is refused only after the identity was read over an open driver, so this path
        // has something to close. A failing checkIdentity() shows that it did.
        if (c.code == 31234) {
            EXPECT_FALSE(device.kvDriver()->checkIdentity()) << "the driver was closed again";
        }
    }
}

TEST_F(TavikSimTest, ABusyLibraryIsNotReadyOnlyWhenOtherModelsAreRefused)
{
    dsosim::ScopeOptions o = ownOptions();
    o.busyMs = -1;
    start(o);
    TavikDsoDevice strict;
    // The model would be refused here too, with 31234. The code 31235 shows that the check for a
    // ready library comes first.
    EXPECT_FALSE(strict.connect(params(false)));
    EXPECT_EQ(strict.errorCode(), 31235);
    EXPECT_EQ(strict.errorText(), QStringLiteral("KvVISA client DLL not ready (KVVI_DLL_NOT_READY 9999 after 3 s)"));
}

TEST_F(TavikSimTest, TheEarlierDeviceLetsGoWithoutEndingTheLaterSession)
{
    // The settings dialog's trial connection closes after the capture's
    // device connected: the client library is one per process.
    start(ownOptions());
    auto trial = std::make_unique<TavikDsoDevice>();
    ASSERT_TRUE(trial->connect(params()));
    TavikDsoDevice device;
    ASSERT_TRUE(device.connect(params()));
    // Destroying the first device must not close the library under the second. The identity check,
    // the capture and the read that follow all run on the session that is left.
    trial.reset();
    EXPECT_TRUE(device.kvDriver()->checkIdentity());
    ASSERT_TRUE(device.configure(DsoCaptureSetup()));
    scope->fireTrigger();
    EXPECT_EQ(device.poll(), int(StateComplete));
    DsoWaveformSet set;
    ASSERT_TRUE(device.readWaveforms(set));
    ASSERT_NE(set.data[1], nullptr);
    // data is indexed from 0, so this is CH2, read as signed 16-bit samples. The record has 1000
    // of them, which makes 999 the last valid index.
    const auto *ramp = reinterpret_cast<const qint16 *>(set.data[1]);
    // A rising record shows that real samples arrived; a buffer left at one value would fail here.
    EXPECT_LT(ramp[0], ramp[999]);
}

TEST_F(TavikSimTest, TheDriverPathArmsTheExternalTriggerForEveryCapture)
{
    start(ownOptions());
    TavikDsoDevice device;
    ASSERT_TRUE(device.connect(params()));
    DsoCaptureSetup setup;   // only the trigger position: no explicit settings
    setup.triggerPosition = 30;
    setup.sampleRate = 100000000;
    // Two rounds, because the second starts with the finished record of the first still around. It
    // must report armed until its own trigger fires.
    for (int capture = 0; capture < 2; ++capture) {
        SCOPED_TRACE(capture);
        // Cleared in each round, so that the counts below belong to this capture alone.
        scope->clearJournal();
        ASSERT_TRUE(device.configure(setup)) << device.errorText().toStdString();
        EXPECT_FALSE(device.armStatus().armedViaScpi);
        EXPECT_EQ(device.state(), int(StateArmed));
        EXPECT_EQ(count("CH1:ON ON"), 0) << "no SCPI settings";
        EXPECT_GE(count("RUNSTOP"), 1) << "the single acquisition is started";
        EXPECT_EQ(device.poll(), int(StateArmed));
        EXPECT_EQ(device.poll(), int(StateArmed)) << "no old record ends the capture";
        scope->fireTrigger();
        EXPECT_EQ(device.poll(), int(StateComplete));
        DsoWaveformSet set;
        ASSERT_TRUE(device.readWaveforms(set));
        EXPECT_EQ(set.bytesPerChannel, 2000);
        // The scope's own 50 % of 1000 samples. The 30 % of the setup would give 300, so the index
        // follows the instrument and not the request.
        EXPECT_EQ(set.triggerIndex, 500);
    }
    DsoSetupReadback rb;
    EXPECT_FALSE(device.readback(rb)) << "no explicit setup was verified";
}

TEST_F(TavikSimTest, ExplicitSettingsAreSentReadBackAndCaptured)
{
    start(ownOptions());
    TavikDsoDevice device;
    ASSERT_TRUE(device.connect(params()));
    // Drops what connect() sent, so that the list compared further down starts with the settings.
    scope->clearJournal();
    DsoCaptureSetup setup;
    // Bit 0 is CH1, so 0x5 means CH1 and CH3 on. The other two channels are switched off
    // explicitly and not left as they were.
    setup.channelMask = 0x5;
    setup.recordLength = 10000;
    setup.dsoSampleRate = 1000000000;
    setup.resolutionBits = 12;
    setup.voltsPerDiv[0] = 100;
    setup.offsetMv[0] = 250;
    setup.voltsPerDiv[2] = 500;
    setup.offsetMv[2] = -1000;
    ASSERT_TRUE(device.configure(setup)) << device.errorText().toStdString();
    // Configured and not yet armed: on the SCPI path the state moves on to armed only through
    // poll(), unlike the driver path, where configure() ends armed.
    EXPECT_EQ(device.state(), int(StateConfigured));
    EXPECT_TRUE(device.armStatus().armedViaScpi);
    EXPECT_TRUE(device.armStatus().runstopSent) << "the free-running scope was stopped first";
    EXPECT_TRUE(device.explicitApplied());
    // Channels go on before others go off, and the arming comes last. 10000 samples at 1 GS/s last
    // 10 us, which over ten divisions is 1000000 ps each. The offset is sent as a position in
    // divisions with the sign turned: -250 / 100 = -2.50 and 1000 / 500 = 2.00, with OFFSET itself
    // at 0.
    const std::vector<std::string> expected = {
        "CH1:ON ON", "CH3:ON ON", "CH2:ON OFF", "CH4:ON OFF", "ACQUIRE:RESOLUTION 12", "Horizontal:RecordLength 10000",
        "Horizontal:Scale 1000000", "Horizontal:TRIGGER:POSITION 50.00%", "CH1:VOLTS 100mV", "CH1:OFFSET 0",
        "CH1:POSition -2.50", "CH3:VOLTS 500mV", "CH3:OFFSET 0", "CH3:POSition 2.00",
        // the driver armed for the settings only, then the single acquisition
        "TRIGGER:A:METHOD EDGE RISING", "TRIGGER:A:SOURCE EXT", "TRIGGER:A:MODE SINGLE"};

    DsoSetupReadback rb;
    ASSERT_TRUE(device.readback(rb));
    EXPECT_EQ(rb.mismatchFlags, 0) << rb.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rb.readFailFlags, 0) << rb.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rb.messages.isEmpty());
    EXPECT_EQ(rb.channelsOnMask, 0x5);
    EXPECT_EQ(rb.resolutionBits, 12);
    EXPECT_EQ(rb.recordLength, 10000);
    EXPECT_EQ(rb.horizontalScalePs, 1000000);   // the scope answers "1us"
    EXPECT_EQ(rb.sampleRate, 1000000000);       // and "1GHz"
    // Microvolts: the 100 mV per division that was set reads back as 100000. A channel whose scale
    // was not set keeps -1, and its position is marked as not valid.
    EXPECT_EQ(rb.voltsPerDivUv[0], 100000);
    EXPECT_EQ(rb.voltsPerDivUv[2], 500000);
    EXPECT_EQ(rb.voltsPerDivUv[1], -1);
    EXPECT_DOUBLE_EQ(rb.position[0], -2.5);
    EXPECT_TRUE(rb.positionValid[0]);
    EXPECT_FALSE(rb.positionValid[1]);
    EXPECT_DOUBLE_EQ(rb.triggerPosition, 50.0);

    // The single acquisition reports stopped once, then waits for the trigger.
    EXPECT_EQ(device.poll(), int(StateConfigured));
    // (The commands are not answered: the query of the poll comes after them.)
    EXPECT_EQ(settingCommands(), expected);
    // From the second poll on the scope is seen waiting. Polling again must not change that until
    // the trigger fires.
    EXPECT_EQ(device.poll(), int(StateArmed));
    EXPECT_EQ(device.poll(), int(StateArmed));
    scope->fireTrigger();
    EXPECT_EQ(device.poll(), int(StateComplete));
    DsoWaveformSet set;
    ASSERT_TRUE(device.readWaveforms(set));
    // Two bytes for each of the 10000 samples. The trigger index is 50 % of the record, and 1 GS/s
    // gives 1000 ps between samples.
    EXPECT_EQ(set.bytesPerChannel, 20000);
    EXPECT_EQ(set.triggerIndex, 5000);
    EXPECT_EQ(set.sampleIntervalPs, 1000);
    EXPECT_EQ(set.channelCount, 4);
    // Only the two channels that were switched on are compared. The simulator counts channels from
    // 1 and the waveform set from 0, hence the c + 1 below.
    for (int c : {0, 2}) {
        SCOPED_TRACE(c);
        const auto *words = reinterpret_cast<const qint16 *>(set.data[c]);
        ASSERT_NE(words, nullptr);
        const double step = scope->voltsPerCode(c + 1) * 1000.0;
        // Both ends of the record, one early sample and the pair around the trigger at 5000, so a
        // shift by one sample or a short read would show.
        for (int i : {0, 17, 4999, 5000, 9999}) {
            // From code to millivolts: subtract the zero code, multiply by the gain, add the
            // offset.
            const double mv = (double(words[i]) - set.channels[c].zeroCode) * set.channels[c].gain + set.channels[c].offset;
            // Rounding to the nearest code can be off by half a step at most; the tiny extra term
            // covers floating-point error at exactly half.
            EXPECT_NEAR(mv, scope->sampleVolts(c + 1, i) * 1000.0, step / 2 + 1e-9) << i;
        }
    }
}

TEST_F(TavikSimTest, InvalidExplicitSettingsFailBeforeAnySettingIsSent)
{
    // fill is a plain function pointer, so the lambdas below must not capture anything. Each one
    // spoils a single field of an otherwise default setup. 0x10 is the bit of a fifth channel, and
    // 2147483648 is one more than a signed 32-bit number holds. Negative resolutions and scales
    // appear in the text as unsigned 32-bit values: -5 becomes 4294967296 - 5 = 4294967291.
    struct Case {
        const char *name;
        void (*fill)(DsoCaptureSetup &);
        QString text;
    } cases[] = {
        {"mask beyond the channels", [](DsoCaptureSetup &s) { s.channelMask = 0x10; },
         QStringLiteral("Invalid DSO channel mask 0x10 for 4 channel(s)")},
        {"record length", [](DsoCaptureSetup &s) { s.recordLength = 2147483648LL; },
         QStringLiteral("Invalid DSO record length: 2147483648")},
        {"sample rate", [](DsoCaptureSetup &s) { s.dsoSampleRate = -5; }, QStringLiteral("Invalid DSO sample rate: -5")},
        {"resolution", [](DsoCaptureSetup &s) { s.resolutionBits = -1; },
         QStringLiteral("Invalid DSO resolution: 4294967295 bits")},
        {"scale of a channel the scope lacks", [](DsoCaptureSetup &s) { s.voltsPerDiv[4] = 100; },
         QStringLiteral("Invalid V/div setting for DSO CH5: 100 mV/div")},
        {"negative scale", [](DsoCaptureSetup &s) { s.voltsPerDiv[0] = -5; },
         QStringLiteral("Invalid V/div setting for DSO CH1: 4294967291 mV/div")},
    };
    start(ownOptions());
    TavikDsoDevice device;
    ASSERT_TRUE(device.connect(params()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, because the same device and scope serve them all.
        scope->clearJournal();
        DsoCaptureSetup setup;
        c.fill(setup);
        EXPECT_FALSE(device.configure(setup));
        EXPECT_EQ(device.errorCode(), 31233);
        EXPECT_EQ(device.errorText(), c.text);
        EXPECT_EQ(device.state(), int(StateError));
        EXPECT_FALSE(device.explicitApplied());
        // Queries and RUNSTOP are filtered out of this list, so it proves that no setting was
        // sent, not that the line was silent.
        EXPECT_TRUE(settingCommands().empty());
    }
    // The next configure forgets the message.
    ASSERT_TRUE(device.configure(DsoCaptureSetup()));
    EXPECT_TRUE(device.errorText().isEmpty());
}

TEST_F(TavikSimTest, RollModeIsRefusedBeforeArmingAndDetectedWhilePolling)
{
    dsosim::ScopeOptions o = ownOptions();
    o.rollMode = true;
    start(o);
    DsoCaptureSetup setup;
    // One vertical scale is enough to make the setup explicit and so to choose the SCPI path,
    // where the status is checked before arming.
    setup.voltsPerDiv[0] = 200;
    {
        // The inner block ends the first device before start() replaces the server it is connected
        // to.
        TavikDsoDevice device;
        ASSERT_TRUE(device.connect(params()));
        scope->clearJournal();
        EXPECT_FALSE(device.configure(setup));
        EXPECT_EQ(device.errorCode(), 31236);
        EXPECT_EQ(device.errorText(),
                  QStringLiteral("The Tavik DSO is in roll / log mode (*STB? reports ROLL); it does not wait for the EXT "
                                 "trigger, so the JX trigger out cannot capture a waveform. Turn off the roll / logger mode "
                                 "on the DSO."));
        // The refusal comes before the stop as well, so the scope keeps running as the user left
        // it.
        EXPECT_EQ(count("RUNSTOP"), 0);
        EXPECT_TRUE(settingCommands().empty());
    }
    // Now the status is normal during configure(), which therefore succeeds. The mode changes only
    // after the single acquisition was asked for, and poll() has to notice it.
    o.rollMode = false;
    o.rollAfterSingle = true;
    start(o);
    TavikDsoDevice device;
    ASSERT_TRUE(device.connect(params()));
    ASSERT_TRUE(device.configure(setup)) << device.errorText().toStdString();
    EXPECT_EQ(device.poll(), int(StateError));
    // The code is the same as for the refusal before arming; only the text tells the two cases
    // apart.
    EXPECT_EQ(device.errorCode(), 31236);
    EXPECT_TRUE(device.errorText().startsWith(QStringLiteral("The Tavik DSO switched to roll / log mode")));
}

TEST_F(TavikSimTest, AStopThroughScpiEndsTheAcquisition)
{
    start(ownOptions());
    TavikDsoDevice device;
    ASSERT_TRUE(device.connect(params()));
    DsoCaptureSetup setup;
    setup.voltsPerDiv[1] = 500;
    ASSERT_TRUE(device.configure(setup));
    EXPECT_EQ(device.poll(), int(StateConfigured));
    EXPECT_EQ(device.poll(), int(StateArmed));
    // configure() sends a RUNSTOP of its own to a free-running scope. Clearing here leaves only
    // the one from stop() to count.
    scope->clearJournal();
    EXPECT_TRUE(device.stop());
    EXPECT_EQ(count("RUNSTOP"), 1);
    EXPECT_EQ(scope->acquisitionState(), 0);
    EXPECT_FALSE(device.armStatus().armed);
}

TEST_F(TavikSimTest, AScopeThatNeverStopsTimesOutTheStop)
{
    dsosim::ScopeOptions o = ownOptions();
    start(o);
    TavikDsoDevice device;
    ASSERT_TRUE(device.connect(params()));
    DsoCaptureSetup setup;
    setup.voltsPerDiv[0] = 100;
    ASSERT_TRUE(device.configure(setup));
    // Roll mode ignores RUNSTOP: the stop wait gives up after 2 s.
    ASSERT_TRUE(device.kvDriver()->query("TRIGGER:A:MODE AUTO", nullptr, 0));
    o.rollMode = true;
    // A new simulator at a new port: the device has to connect again, and the journal starts
    // empty.
    start(o);
    ASSERT_TRUE(device.connect(params()));
    ASSERT_TRUE(device.configure(setup) == false);   // refused: roll mode
    // The SCPI path is still chosen: the stop waits and times out.
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(device.stop());
    // The wait is 2000 ms; the limit is a little lower to leave room for timer granularity.
    EXPECT_GE(t.elapsed(), 1900);
    EXPECT_EQ(device.errorText(), QStringLiteral("Timed out (2000 ms) waiting for the Tavik DSO to stop (last *STB? = 6)"));
    // The refused configure() sent no RUNSTOP, so the single one in the new journal comes from
    // stop().
    EXPECT_EQ(count("RUNSTOP"), 1) << "RUNSTOP once per wait";
}

// ---- through scripted client functions --------------------------------------

// The oscilloscope software as a script: replies per query (the last one
// repeats), refused commands, and every line written.
struct Script {
    // Keys are matched exactly, including case. HORIZONTAL:RECORDLENGTH? and
    // Horizontal:RecordLength? are two separate entries, and a test must script the spelling that
    // the code under test sends.
    std::map<std::string, std::deque<std::string>> replies;
    std::set<std::string> refused;
    std::vector<std::string> written;
    std::string pending;
    bool havePending = false;
    // Set while the last line written was WAVEFORM?; reads then deliver sample bytes in place of a
    // text reply.
    bool waveform = false;

    // Assigning a new Script clears every member at once, including ones added later. The standard
    // answers are then filled in for the connect in SetUp: four channels with voltage probes at
    // factor 1.
    void reset()
    {
        *this = Script();
        replies["*NUMCHS?"] = {"4"};
        replies["*IDN?"] = {"TAVIK JX-2104A,TV40001,H/W Ver:1.05,F/W Ver:1.12"};
        for (int c = 1; c <= 4; ++c) {
            replies["CH" + std::to_string(c) + ":PROBETYPE?"] = {"VOLTAGE"};
            replies["CH" + std::to_string(c) + ":PROBE?"] = {"1"};
        }
        // With 4 the stop wait in configure() ends at its first query, without a RUNSTOP. As the
        // only entry it is repeated, so tests that do not care about the status need not script
        // it.
        replies["*STB?"] = {"4"};
        replies["HORIZONTAL:RECORDLENGTH?"] = {"1000"};
    }
    int countOf(const std::string &line) const
    {
        int n = 0;
        for (const std::string &w : written)
            n += w == line;
        return n;
    }
    // Matches by prefix, unlike countOf(). A trailing space in the prefix separates a setting from
    // its query: "Horizontal:RecordLength " does not match "Horizontal:RecordLength?".
    bool wrote(const std::string &prefix) const
    {
        for (const std::string &w : written)
            if (w.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

// Global because the client functions are plain function pointers without a context argument.
// SetUp resets it for every test.
Script g_script;

int scriptOpen(qint64)
{
    return 1;
}
void scriptClose() {}
// Returns 1 when the line was taken and 0 when it was refused. A line with no scripted reply is
// still accepted, but a read after it fails.
int scriptWrite(const char *text)
{
    const std::string line(text);
    // Recorded before the check for refusal, so a refused command also shows up in written.
    g_script.written.push_back(line);
    // A reply that nobody read is dropped by the next write and cannot be taken for the answer to
    // a later query.
    g_script.havePending = false;
    g_script.waveform = line == "WAVEFORM?";
    if (g_script.refused.count(line))
        return 0;
    auto it = g_script.replies.find(line);
    if (it != g_script.replies.end() && !it->second.empty()) {
        g_script.pending = it->second.front();
        // The last entry stays in the queue. With {"1", "4"} the first query gets 1, and every
        // later one gets 4.
        if (it->second.size() > 1)
            it->second.pop_front();
        g_script.havePending = true;
    }
    return 1;
}
int scriptRead(char *buffer, qint64 size)
{
    // Fills whatever size is asked for with zeros and leaves the flag set, so the samples can be
    // fetched in one read or in several.
    if (g_script.waveform) {
        std::memset(buffer, 0, size_t(size));
        return 1;
    }
    if (!g_script.havePending || size <= 0)
        return 0;
    const size_t n = std::min(g_script.pending.size(), size_t(size));
    std::memcpy(buffer, g_script.pending.data(), n);
    // A reply that fills the buffer completely gets no terminator; a longer one is cut off, and
    // its rest is lost.
    if (n < size_t(size))
        buffer[n] = '\0';
    // Each reply can be read once. A second read without a new query returns 0.
    g_script.havePending = false;
    return 1;
}
int scriptErrCode()
{
    return 0;
}
int scriptSelectApp(int)
{
    return 1;
}

class TavikScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_script.reset();
        // static, so that the address handed over stays valid after SetUp returns. The functions
        // have to be in place before the device connects.
        static const KvClientFunctions functions = {scriptOpen, scriptClose, scriptWrite, scriptRead, scriptErrCode, scriptSelectApp};
        setKvClientFunctions(&functions);
        device = std::make_unique<TavikDsoDevice>();
        ASSERT_TRUE(device->connect(DsoConnectParams())) << device->errorText().toStdString();
        // Leaves out the lines of the connect, so the tests count only what they cause themselves.
        g_script.written.clear();
    }
    void TearDown() override
    {
        // The device goes while the scripted functions are still installed, so anything it sends
        // on closing ends up in the script and not in the real client functions.
        device.reset();
        setKvClientFunctions(nullptr);
    }
    // Replaces the whole queue for the query, including answers that were left over from an
    // earlier step.
    void reply(const std::string &query, std::deque<std::string> answers) { g_script.replies[query] = std::move(answers); }

    std::unique_ptr<TavikDsoDevice> device;
};

TEST(TavikReplies, UnitReplies)
{
    // Values come out in the base unit of the table: picoseconds, microvolts, hertz or bits. So
    // 2.5 ms is 2.5e9 and 0.1 V is 100000. Case is ignored and blanks around the number are
    // allowed, but not inside the unit. A missing number, nan and a value beyond the range of a
    // double are refused.
    struct Case {
        const char *reply;
        TavikUnitTable table;
        bool ok;
        double value;
    } cases[] = {
        {"1.0us", TavikUnitTime, true, 1e6},
        {"  2.5   ms ", TavikUnitTime, true, 2.5e9},
        {"40NS", TavikUnitTime, true, 40000},
        {"3s", TavikUnitTime, true, 3e12},
        {"750", TavikUnitTime, true, 750},   // no suffix: the base unit
        {"100mV", TavikUnitVoltage, true, 100000},
        {"0.1V", TavikUnitVoltage, true, 100000},
        {"2 kV", TavikUnitVoltage, true, 2e9},
        {"5uV", TavikUnitVoltage, true, 5},
        {"250MHz", TavikUnitFrequency, true, 2.5e8},
        {"1GHz", TavikUnitFrequency, true, 1e9},
        {"50khz", TavikUnitFrequency, true, 5e4},
        {"12 bits", TavikUnitResolution, true, 12},
        {"8bit", TavikUnitResolution, true, 8},
        {"mV", TavikUnitVoltage, false, 0},
        {"", TavikUnitTime, false, 0},
        {"fast", TavikUnitTime, false, 0},
        {"1.0 u s", TavikUnitTime, false, 0},
        {"nan", TavikUnitVoltage, false, 0},
        {"1e400V", TavikUnitVoltage, false, 0},
    };
    for (const Case &c : cases) {
        // A start value that no row expects, so a parser that reports success without storing a
        // result is caught.
        double v = -1;
        EXPECT_EQ(parseUnitReply(QByteArray(c.reply), c.table, v), c.ok) << c.reply;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.reply;
        }
    }
    struct OnOff {
        const char *reply;
        bool ok, on;
    } onOff[] = {{"ON", true, true}, {" on\r\n", true, true}, {"1", true, true}, {"Off", true, false},
                 {"0", true, false}, {"Enabled", false, false}, {"", false, false}, {"ON OFF", false, false}};
    for (const OnOff &c : onOff) {
        // Starts as the opposite of the expected answer, so the comparison holds only if the
        // parser really wrote it.
        bool on = !c.on;
        EXPECT_EQ(parseOnOffReply(QByteArray(c.reply), on), c.ok) << c.reply;
        if (c.ok) {
            EXPECT_EQ(on, c.on) << c.reply;
        }
    }
    double p = 0;
    EXPECT_TRUE(parsePercentReply("50.03%", p));
    EXPECT_DOUBLE_EQ(p, 50.03);
    EXPECT_TRUE(parsePercentReply(" 12 % ", p));
    EXPECT_DOUBLE_EQ(p, 12);
    // One percent sign is accepted, with blanks around it; anything after it makes the reply
    // invalid.
    EXPECT_FALSE(parsePercentReply("50%%", p));
    EXPECT_EQ(twoDecimals(-2.5), QStringLiteral("-2.50"));
}

TEST_F(TavikScriptTest, ReadBackTolerancesAndMessages)
{
    // The flags as these rows use them: 0x02 time scale, 0x08 vertical scale, 0x20 channel on or
    // off, 0x80 trigger position. The last row fails on two replies, 0x08 + 0x20 = 0x28. For the
    // trigger 0.03 points of deviation pass and 0.10 do not; for the time scale 0.2 % is already
    // too much.
    struct Case {
        const char *name;
        const char *volts;       // reply to CH1:VOLTS? (set 100 mV/div)
        const char *scale;       // reply to Horizontal:Scale? (set 1 us/div)
        const char *trigger;     // reply to Horizontal:TRIGGER:POSITION? (set 50 %)
        const char *ch2;         // reply to CH2:ON? (set off)
        int mismatch, readFail;
        const char *message;     // one of the messages, empty: none at all
    } cases[] = {
        {"all as set", "100mV", "1.0us", "50.03%", "OFF", 0, 0, ""},
        {"volts as volts", "0.1V", "1000ns", "50%", "0", 0, 0, ""},
        {"1 mV off", "101mV", "1us", "50.00%", "OFF", 0x08, 0, "CH1:VOLTS? set 100 mV, DSO reports \"101mV\""},
        {"scale off", "100mV", "1.002us", "50.00%", "OFF", 0x02, 0, "Horizontal:Scale? set 1000000 ps, DSO reports \"1.002us\""},
        {"trigger off", "100mV", "1us", "50.10%", "OFF", 0x80, 0,
         "Horizontal:TRIGGER:POSITION? set 50.00%, DSO reports \"50.10%\""},
        {"channel on", "100mV", "1us", "50%", "1", 0x20, 0, "CH2:ON? set OFF, DSO reports \"1\""},
        {"unreadable", "lots", "1us", "50%", "Enabled", 0, 0x28, "CH2:ON? read back failed (reply \"Enabled\")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Device and script live through all rows, so the record of written lines is emptied for
        // each of them.
        g_script.written.clear();
        reply("*STB?", {"4"});
        reply("CH1:ON?", {"ON"});
        reply("CH2:ON?", {c.ch2});
        reply("CH3:ON?", {"OFF"});
        reply("CH4:ON?", {"OFF"});
        reply("Horizontal:RecordLength?", {"10000"});
        reply("Horizontal:Scale?", {c.scale});
        reply("Horizontal:SampleRate?", {"1GHz"});
        // the first answer is the read-back's; a mismatch sends it again
        reply("Horizontal:TRIGGER:POSITION?", {c.trigger, c.trigger});
        reply("CH1:VOLTS?", {c.volts});
        reply("CH1:POSition?", {"0.00"});
        DsoCaptureSetup setup;
        setup.channelMask = 0x1;
        setup.recordLength = 10000;
        setup.dsoSampleRate = 1000000000;
        setup.voltsPerDiv[0] = 100;
        ASSERT_TRUE(device->configure(setup)) << device->errorText().toStdString();
        // Deviations do not make configure() fail; they are reported only through the read-back.
        DsoSetupReadback rb;
        ASSERT_TRUE(device->readback(rb));
        EXPECT_EQ(rb.mismatchFlags, c.mismatch) << rb.messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(rb.readFailFlags, c.readFail) << rb.messages.join(QLatin1Char('\n')).toStdString();
        if (*c.message) {
            // Looks for one message among possibly several: the unreadable row also has one for
            // CH1:VOLTS?.
            EXPECT_TRUE(rb.messages.contains(QString::fromLatin1(c.message))) << rb.messages.join(QLatin1Char('\n')).toStdString();
        } else {
            EXPECT_TRUE(rb.messages.isEmpty()) << rb.messages.join(QLatin1Char('\n')).toStdString();
        }
        // Bit 0 stands for CH1, the only channel whose scale was set. The state of CH2 does not
        // enter this mask but the one below.
        EXPECT_EQ(rb.channelMismatchMask, c.mismatch & 0x08 ? 1 : 0);
        EXPECT_EQ(rb.channelReadFailMask, c.readFail & 0x08 ? 1 : 0);
        // One unreadable channel makes the whole mask unknown, which is -1. If CH2 answers 1
        // although it was set off, the mask is 0x1 + 0x2 = 0x3.
        EXPECT_EQ(rb.channelsOnMask, c.readFail & 0x20 ? -1 : (c.mismatch & 0x20 ? 0x3 : 0x1));
        // A moved trigger position is sent once more after the arming.
        EXPECT_EQ(g_script.countOf("Horizontal:TRIGGER:POSITION 50.00%"), c.mismatch & 0x80 ? 2 : 1);
    }
}

TEST_F(TavikScriptTest, ATriggerPositionMovedByTheArmingIsSentAgain)
{
    // The first answer is what the arming left behind, the second comes after the position was
    // sent again.
    reply("Horizontal:TRIGGER:POSITION?", {"10.00%", "25.00%"});
    DsoCaptureSetup setup;
    // A trigger position alone does not make a setup explicit; the record length is what selects
    // the SCPI path here.
    setup.recordLength = 1000;
    setup.triggerPosition = 25;
    ASSERT_TRUE(device->configure(setup));
    DsoSetupReadback rb;
    ASSERT_TRUE(device->readback(rb));
    EXPECT_EQ(rb.mismatchFlags & 0x80, 0);
    EXPECT_DOUBLE_EQ(rb.triggerPosition, 25.0);
    EXPECT_TRUE(rb.messages.contains(QStringLiteral("Horizontal:TRIGGER:POSITION? 25.00% accepted after TRIGGER:A:MODE SINGLE")))
        << rb.messages.join(QLatin1Char('\n')).toStdString();
    // Sent after the single acquisition was asked for.
    const auto single = std::find(g_script.written.begin(), g_script.written.end(), "TRIGGER:A:MODE SINGLE");
    ASSERT_NE(single, g_script.written.end());
    // The search begins at the arming command, so the first sending of the position, which comes
    // before it, cannot satisfy the check.
    EXPECT_NE(std::find(single, g_script.written.end(), "Horizontal:TRIGGER:POSITION 25.00%"), g_script.written.end());
}

TEST_F(TavikScriptTest, WhatIsQueriedFollowsWhatIsSet)
{
    // Only a vertical scale: no record length, scale, rate or trigger position.
    reply("CH1:VOLTS?", {"100mV"});
    reply("CH1:POSition?", {"0"});
    DsoCaptureSetup vertical;
    vertical.voltsPerDiv[0] = 100;
    ASSERT_TRUE(device->configure(vertical));
    EXPECT_FALSE(g_script.wrote("Horizontal"));
    EXPECT_FALSE(g_script.wrote("CH1:ON"));
    EXPECT_FALSE(g_script.wrote("CH2:VOLTS"));

    // A rate without a record length asks the scope's length (64-byte reply).
    g_script.written.clear();
    reply("Horizontal:RecordLength?", {"10000"});
    DsoCaptureSetup rate;
    rate.dsoSampleRate = 1000000000;
    ASSERT_TRUE(device->configure(rate));
    // 10000 samples at 1 GS/s are 10 us, so 1000000 ps for each of ten divisions. The length is
    // only asked for and not set, as the next check shows.
    EXPECT_EQ(g_script.countOf("Horizontal:Scale 1000000"), 1);
    EXPECT_FALSE(g_script.wrote("Horizontal:RecordLength "));

    // An unknown length is an error.
    reply("Horizontal:RecordLength?", {"none"});
    EXPECT_FALSE(device->configure(rate));
    EXPECT_EQ(device->errorCode(), 31233);
    EXPECT_EQ(device->errorText(), QStringLiteral("Unknown Tavik DSO record length; cannot set the sample rate."));
}

TEST_F(TavikScriptTest, ARefusedCommandEndsTheSettings)
{
    g_script.refused.insert("CH1:VOLTS 100mV");
    DsoCaptureSetup setup;
    setup.voltsPerDiv[0] = 100;
    // A second channel, so that there is something left to send after the refused command.
    setup.voltsPerDiv[1] = 200;
    EXPECT_FALSE(device->configure(setup));
    EXPECT_EQ(device->errorCode(), 31233);
    EXPECT_EQ(device->errorText(), QStringLiteral("Tavik DSO rejected the command: CH1:VOLTS 100mV"));
    // Nothing follows the refusal: not the rest of CH1, not CH2, and above all not the arming.
    EXPECT_FALSE(g_script.wrote("CH1:OFFSET"));
    EXPECT_FALSE(g_script.wrote("CH2:VOLTS"));
    EXPECT_FALSE(g_script.wrote("TRIGGER:A:MODE SINGLE"));
}

TEST_F(TavikScriptTest, StatusBytesDuringTheWaits)
{
    DsoCaptureSetup setup;
    setup.voltsPerDiv[0] = 100;
    reply("CH1:VOLTS?", {"100mV"});
    reply("CH1:POSition?", {"0"});

    // Running: RUNSTOP once, however long it keeps running.
    reply("*STB?", {"2", "2", "2", "0", "4"});
    ASSERT_TRUE(device->configure(setup)) << device->errorText().toStdString();
    EXPECT_EQ(g_script.countOf("RUNSTOP"), 1);

    // Another trigger mode (1 with mode 2): waited on without RUNSTOP.
    g_script.written.clear();
    reply("*STB?", {"1", "1", "1", "4"});
    reply("TRIGGER:A:MODE?", {"2"});
    ASSERT_TRUE(device->configure(setup)) << device->errorText().toStdString();
    EXPECT_EQ(g_script.countOf("RUNSTOP"), 0);
    // Four queries use up exactly the four answers, so the wait ended on the first 4.
    EXPECT_EQ(g_script.countOf("*STB?"), 4);
    // The same for a stop ends the wait at once.
    g_script.written.clear();
    // The only answer repeats without end. stop() still succeeds after one query, since it accepts
    // this status where configure() would go on waiting.
    reply("*STB?", {"1"});
    EXPECT_TRUE(device->stop());
    EXPECT_EQ(g_script.countOf("RUNSTOP"), 0);
    EXPECT_EQ(g_script.countOf("*STB?"), 1);
    // Mode 0 or 1 is stopped with RUNSTOP.
    g_script.written.clear();
    // 5 with mode 1 still needs the RUNSTOP, and the 4 after it confirms the stop.
    reply("*STB?", {"5", "4"});
    reply("TRIGGER:A:MODE?", {"1"});
    EXPECT_TRUE(device->stop());
    EXPECT_EQ(g_script.countOf("RUNSTOP"), 1);

    // A status byte that is no number.
    reply("*STB?", {"busy"});
    EXPECT_FALSE(device->configure(setup));
    EXPECT_EQ(device->errorCode(), 31237);
    EXPECT_EQ(device->errorText(), QStringLiteral("Tavik DSO status query *STB? failed (reply \"busy\")"));
    // Roll mode.
    reply("*STB?", {"6"});
    EXPECT_FALSE(device->configure(setup));
    EXPECT_EQ(device->errorCode(), 31236);
}

TEST_F(TavikScriptTest, PollAfterTheScpiArming)
{
    DsoCaptureSetup setup;
    setup.voltsPerDiv[0] = 100;
    reply("*STB?", {"4"});
    ASSERT_TRUE(device->configure(setup));
    // The expected state depends on what came before: 4 gives state 1 in the first two steps, but
    // state 3 after a 1 was seen. 132 is 128 + 4 and is not treated as 4.
    struct Step {
        const char *stb;
        int state;
    } steps[] = {{"4", 1}, {"4", 1}, {"0", 2}, {"2", 1}, {"1", 3}, {"4", 3}, {"132", 4}};
    reply("HORIZONTAL:RECORDLENGTH?", {"1000"});
    for (const Step &s : steps) {
        // A queue of one answer per step, so a poll that asks more than once still sees the same
        // status.
        reply("*STB?", {s.stb});
        EXPECT_EQ(device->poll(), s.state) << s.stb;
    }
}

TEST_F(TavikScriptTest, AnInterruptEndsTheArmingWait)
{
    DsoCaptureSetup setup;
    setup.voltsPerDiv[0] = 100;
    reply("*STB?", {"1"});
    reply("TRIGGER:A:MODE?", {"2"});   // waited on up to 10 s
    // Requested before configure() starts, so this also shows that configure() does not clear a
    // pending request on entry.
    device->interrupt()->request();
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(device->configure(setup));
    // Well below the 10 s of the full wait, with room for a slow machine.
    EXPECT_LT(t.elapsed(), 2000);
    // The same code as for an unreadable status reply; the text carries the reason and the last
    // status seen.
    EXPECT_EQ(device->errorCode(), 31237);
    EXPECT_EQ(device->errorText(), QStringLiteral("Stopped while waiting for the Tavik DSO to stop (last *STB? = 1)"));
}

TEST_F(TavikScriptTest, TheReadTakesTheTriggerFromTheXOffset)
{
    // The index is the middle of the record plus the offset divided by the sample interval, both
    // in picoseconds: 500 - 1000000 / 10000 = 400. An offset that is unreadable or points outside
    // the record falls back to the percentage, 25 % of 1000 = 250.
    struct Case {
        const char *xofs;
        int index;
    } cases[] = {
        {"0", 500},            // the record's middle
        {"-1000000", 400},     // 100 samples of 10 ns before it
        {"14999", 501},        // 1.4999 samples: rounded
        {"15000", 502},        // halves upward
        {"99999999999", 250},  // beyond the record: the percentage stays
        {"soon", 250},
    };
    reply("HORIZONTAL:RECORDLENGTH?", {"1000"});
    reply("WFMPRE:XINCR?", {"10000"});
    // Deliberately not 50, so that the fallback at 250 can be told from an offset of 0 at 500.
    reply("Horizontal:TRIGGER:POSITION?", {"25"});
    for (const Case &c : cases) {
        reply("WFMPRE:XOFS?", {c.xofs});
        // No capture was configured or polled here, so room for the 1000 samples is made by hand
        // before each read.
        ASSERT_TRUE(device->kvDriver()->allocateSamples(0, 1000));
        DsoWaveformSet set;
        ASSERT_TRUE(device->readWaveforms(set));
        EXPECT_EQ(set.bytesPerChannel, 2000);
        EXPECT_EQ(set.sampleIntervalPs, 10000);
        EXPECT_EQ(set.triggerIndex, c.index) << c.xofs;
        EXPECT_EQ(device->state(), int(StateComplete));
    }
}

TEST_F(TavikScriptTest, ManualTriggerArmsNothing)
{
    DsoCaptureSetup setup;
    // The vertical scale below would make the setup explicit, but this trigger type takes
    // precedence: configure() succeeds and reports armed without writing a single line, not even a
    // status query.
    setup.triggerType = 7;
    setup.voltsPerDiv[0] = 100;
    ASSERT_TRUE(device->configure(setup));
    EXPECT_EQ(device->state(), int(StateArmed));
    EXPECT_FALSE(device->armStatus().armedViaScpi);
    EXPECT_TRUE(g_script.written.empty());
}

} // namespace
