// The adapter between the generic stack and a dedicated driver, driven by a
// scripted driver: connect per connection kind, arming once per connection,
// the poll state mapping, the read record's arithmetic (trigger index, probe
// words, flags) and the driver's lifetime; plus the interface's own defaults
// and the process-wide current driver.

#include "ScriptedStackDso.h"

#include "dso/DsoActivity.h"
#include "dso/legacy/LegacyDsoAdapter.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace DsoStackV2;

namespace {

// The test and the adapter share the driver, so a test can change the script and read the journal
// while the adapter is using it. The driver has to be declared first, because members are
// initialised in that order and the adapter is built from it.
struct Rig {
    std::shared_ptr<ScriptedStackDso> driver = std::make_shared<ScriptedStackDso>();
    std::unique_ptr<LegacyDsoAdapter> adapter;
    explicit Rig(qint32 brand = BrandAgilent) : adapter(new LegacyDsoAdapter(driver, brand)) {}
};

// The octets are plain ints and go in unchecked, which lets a case pass 300. The default address
// matters only to kinds that open by address.
DsoConnectParams params(qint32 brand, qint32 kind, int a = 192, int b = 168, int c = 1, int d = 3)
{
    DsoConnectParams p;
    p.brandId = brand;
    p.resource.kind = kind;
    p.resource.ip[0] = a;
    p.resource.ip[1] = b;
    p.resource.ip[2] = c;
    p.resource.ip[3] = d;
    return p;
}

// Checks what openAt() receives for each kind, and that a successful connect leaves the adapter
// open, idle, without an error and named after the driver's model.
TEST(LegacyDsoAdapter, ConnectPacksTheAddressPerConnectionKind)
{
    struct Case {
        const char *name;
        qint32 brand;
        qint32 kind;
        int octets[4];
        quint32 address;
        int connection;
    };
    // The first octet lands in the low byte: 192, 168, 1, 3 are C0, A8, 01, 03 in hex and pack to
    // 0x0301A8C0. An octet of 300 is 0x12C and keeps only 0x2C. The kinds without an address
    // expect 0 for both address and connection, whatever octets were given.
    const Case cases[] = {
        {"TCP/IP instrument", BrandKeysight, TcpipInstr, {192, 168, 1, 3}, 0x0301A8C0u, 1},
        {"fourth octet cut to 8 bits", BrandTektronix, TcpipInstr, {10, 0, 0, 300}, 0x2C00000Au, 1},
        {"kind the brand does not allow: the brand's default (USB)", BrandTektronix, TcpipSocket, {10, 0, 0, 1}, 0u, 0},
        {"USB opens without an address", BrandAgilent, Usb, {192, 168, 1, 3}, 0u, 0},
        {"serial", BrandGwInstek, Serial, {1, 2, 3, 4}, 0u, 0},
        {"own client library", BrandTavik, OwnClient, {1, 2, 3, 4}, 0u, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.brand);
        ASSERT_TRUE(rig.adapter->connect(params(c.brand, c.kind, c.octets[0], c.octets[1], c.octets[2], c.octets[3])));
        EXPECT_EQ(rig.driver->openedAddress, c.address);
        EXPECT_EQ(rig.driver->openedConnection, c.connection);
        EXPECT_TRUE(rig.adapter->isOpen());
        EXPECT_EQ(rig.adapter->identity(), QStringLiteral("SIM1000"));
        EXPECT_EQ(rig.adapter->errorCode(), 0);
        EXPECT_EQ(rig.adapter->state(), StateIdle);
        EXPECT_TRUE(rig.adapter->errorText().isEmpty());
    }
}

// The brand is refused before the driver is touched, so error code 1 comes from the adapter itself
// and not from lastError().
TEST(LegacyDsoAdapter, BrandWithoutRowFailsWithoutCallingTheDriver)
{
    Rig rig(0);
    EXPECT_FALSE(rig.adapter->connect(params(0, TcpipInstr)));
    EXPECT_TRUE(rig.driver->calls.empty());
    EXPECT_EQ(rig.adapter->errorCode(), 1);
    EXPECT_EQ(rig.adapter->errorText(), QStringLiteral("Can not find the DSO"));
    EXPECT_EQ(rig.adapter->state(), StateError);
    EXPECT_FALSE(rig.adapter->isOpen());
}

TEST(LegacyDsoAdapter, FailedOpenKeepsTheDriversErrorCode)
{
    struct Case {
        int error;
        const char *text;
    };
    // Codes 1 and 2 have texts of their own; other codes are put into the general text as a
    // number.
    const Case cases[] = {{1, "Can not find the DSO"}, {2, "Can not find the VISA"}, {3, "DSO error code 3"}, {31236, "DSO error code 31236"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        Rig rig;
        rig.driver->openResult = false;
        rig.driver->errorAfterOpen = c.error;
        EXPECT_FALSE(rig.adapter->connect(params(BrandAgilent, Usb)));
        EXPECT_EQ(rig.adapter->errorCode(), c.error);
        EXPECT_EQ(rig.adapter->errorText(), QString::fromLatin1(c.text));
        EXPECT_EQ(rig.adapter->state(), StateError);
        EXPECT_FALSE(rig.adapter->isOpen());
        // The model name is asked for only after a successful open.
        EXPECT_EQ(rig.driver->count(31), 0);
    }
}

// A connection is armed by its first configure; a later one clears the reading and polls, and only
// a new connection arms again.
TEST(LegacyDsoAdapter, ArmsOncePerConnection)
{
    Rig rig;
    ASSERT_TRUE(rig.adapter->connect(params(BrandAgilent, Usb)));
    DsoCaptureSetup setup;
    setup.sampleRate = 250000000;
    setup.triggerPosition = 50.0;
    ASSERT_TRUE(rig.adapter->configure(setup));
    EXPECT_EQ(rig.adapter->state(), StateArmed);
    EXPECT_EQ(rig.driver->count(19), 1);
    // The request carries the setup's rate and trigger position unchanged, with the mode set to 1
    // and the remaining fields 0.
    EXPECT_EQ(rig.driver->lastRequest.mode, 1);
    EXPECT_EQ(rig.driver->lastRequest.sampleRate, 250000000);
    EXPECT_DOUBLE_EQ(rig.driver->lastRequest.triggerPositionPercent, 50.0);
    EXPECT_EQ(rig.driver->lastRequest.reserved0, 0);
    EXPECT_EQ(rig.driver->lastRequest.option, 0);

    // The second capture on the same connection polls instead of arming.
    rig.driver->calls.clear();
    rig.driver->statusAnswers = {StackStatusArmed};
    ASSERT_TRUE(rig.adapter->configure(setup));
    // clearReading(), isCaptureDone(), pollStatus(). The list of done answers is empty, so the
    // capture counts as not done and the poll goes on to ask for the status.
    EXPECT_EQ(rig.driver->calls, (std::vector<int>{30, 6, 7}));

    rig.adapter->close();
    ASSERT_TRUE(rig.adapter->connect(params(BrandAgilent, Usb)));
    ASSERT_TRUE(rig.adapter->configure(setup));
    // The journal was cleared after the first arming, so this 1 is the arming that followed the
    // reconnect.
    EXPECT_EQ(rig.driver->count(19), 1);
}

// With trigger type 7 the adapter reports itself armed although the driver was only told to clear
// its reading. The exact journal shows that neither an arming nor a poll took place.
TEST(LegacyDsoAdapter, ManualTriggerDoesNotArm)
{
    Rig rig;
    ASSERT_TRUE(rig.adapter->connect(params(BrandAgilent, Usb)));
    rig.driver->calls.clear();
    DsoCaptureSetup setup;
    setup.triggerType = 7;
    EXPECT_TRUE(rig.adapter->configure(setup));
    EXPECT_EQ(rig.adapter->state(), StateArmed);
    EXPECT_EQ(rig.driver->calls, std::vector<int>{30});
}

// A failed arming takes over the driver's error code but leaves the connection open, so configure
// can be repeated without connecting again.
TEST(LegacyDsoAdapter, FailedArmingReportsTheDriversError)
{
    Rig rig;
    ASSERT_TRUE(rig.adapter->connect(params(BrandAgilent, Usb)));
    rig.driver->armResult = false;
    rig.driver->armError = 3;
    EXPECT_FALSE(rig.adapter->configure(DsoCaptureSetup()));
    EXPECT_EQ(rig.adapter->state(), StateError);
    EXPECT_EQ(rig.adapter->errorCode(), 3);
    // Not armed: the next configure tries again.
    rig.driver->armResult = true;
    EXPECT_TRUE(rig.adapter->configure(DsoCaptureSetup()));
    // Both attempts count, the failed one and the one that worked.
    EXPECT_EQ(rig.driver->count(19), 2);
}

// Configure on an adapter that was never connected fails before any driver call. An adapter built
// on a null driver answers with false or 0 instead of dereferencing it.
TEST(LegacyDsoAdapter, ConfigureWithoutConnectionFails)
{
    Rig rig;
    EXPECT_FALSE(rig.adapter->configure(DsoCaptureSetup()));
    EXPECT_TRUE(rig.driver->calls.empty());
    LegacyDsoAdapter empty(nullptr, BrandAgilent);
    EXPECT_FALSE(empty.connect(params(BrandAgilent, Usb)));
    EXPECT_FALSE(empty.configure(DsoCaptureSetup()));
    EXPECT_EQ(empty.channelCount(), 0);
    EXPECT_EQ(empty.sampleRate(), 0);
    DsoWaveformSet set;
    EXPECT_FALSE(empty.readWaveforms(set));
}

// The driver's two answers are ranked: a finished capture comes first, then the armed bit, then
// the running nibble. With none of them the state becomes running, unless it was an error, which
// stays until a poll brings something better.
TEST(LegacyDsoAdapter, PollMapsTheDriversStatus)
{
    struct Case {
        const char *name;
        bool done;
        int status;
        int before;  // state before the poll: 5 from a failed arm, else armed
        int expected;
    };
    const Case cases[] = {
        {"capture done", true, 0, StateArmed, StateComplete},
        {"armed bit", false, StackStatusArmed, StateArmed, StateArmed},
        {"own-brand running nibble", false, StackStatusOwnRunning, StateArmed, StateConfigured},
        {"both bits: armed wins", false, StackStatusArmed | StackStatusOwnRunning, StateArmed, StateArmed},
        {"neither bit", false, 0, StateArmed, StateRunning},
        {"neither bit keeps an error", false, 0, StateError, StateError},
        {"armed bit after an error", false, StackStatusArmed, StateError, StateArmed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.adapter->connect(params(BrandAgilent, Usb)));
        rig.driver->armResult = c.before != StateError;
        // The result is ignored because the cases that start from an error make this call fail on
        // purpose; the state is asserted instead.
        rig.adapter->configure(DsoCaptureSetup());
        ASSERT_EQ(rig.adapter->state(), c.before);
        // One answer each, scripted after configure so that they are still there for the poll
        // below.
        rig.driver->doneAnswers = {c.done};
        rig.driver->statusAnswers = {c.status};
        EXPECT_EQ(rig.adapter->poll(), c.expected);
        EXPECT_EQ(rig.adapter->state(), c.expected);
        // The status is compared only where the capture is not done, the cases in which it decides
        // the result.
        if (!c.done) {
            EXPECT_EQ(rig.adapter->lastPollStatus(), c.status);
        }
    }
}

// A poll on an adapter that was never connected returns an error to the caller, yet the stored
// state stays idle and the driver is not asked.
TEST(LegacyDsoAdapter, PollWhileClosedLeavesTheState)
{
    Rig rig;
    rig.driver->openResult = false;
    rig.adapter->connect(params(BrandAgilent, Usb));
    ASSERT_EQ(rig.adapter->state(), StateError);
    Rig idle;
    EXPECT_EQ(idle.adapter->poll(), StateError);
    EXPECT_EQ(idle.adapter->state(), StateIdle);
    EXPECT_TRUE(idle.driver->calls.empty());
}

// Checks how points, trigger and interval become the record's length, trigger index and picosecond
// interval.
TEST(LegacyDsoAdapter, ReadRecordTriggerIndexAndLength)
{
    struct Case {
        const char *name;
        qint32 brand;
        int points;
        double trigger;
        double interval;
        qint64 bytes;
        qint32 index;
        qint64 intervalPs;
    };
    // For the own brand the trigger is a percentage: 50 % of 1000 points is index 500, and two
    // bytes per sample make 2000 bytes. For the others it is a time from the centre: 500 + 100 ns
    // / 1 ns = 600, and 1001 points with -200 ns give 500 - 200 = 300. An interval of 0 cannot be
    // divided by, so the index stays at the centre even with a trigger of 1 ms. An interval of 2.5
    // ps rounds up to 3.
    const Case cases[] = {
        {"own brand: trigger in percent, 16-bit samples", BrandTavik, 1000, 50.0, 1e-9, 2000, 500, 1000},
        {"other brand: trigger at the centre", BrandAgilent, 1000, 0.0, 1e-9, 1000, 500, 1000},
        {"other brand: trigger 100 ns after the centre", BrandTektronix, 1000, 100e-9, 1e-9, 1000, 600, 1000},
        {"other brand: trigger before the centre, odd points", BrandLeCroy, 1001, -200e-9, 1e-9, 1001, 300, 1000},
        {"other brand: no interval", BrandHameg, 1000, 1e-3, 0.0, 1000, 500, 0},
        {"interval rounded to whole picoseconds", BrandKeysight, 10, 0.0, 2.5e-12, 10, 5, 3},
        {"an interval of 10 ns is 10000 ps", BrandKeysight, 10, 0.0, 1e-8, 10, 5, 10000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.brand);
        ASSERT_TRUE(rig.adapter->connect(params(c.brand, Usb)));
        rig.driver->points = c.points;
        rig.driver->trigger = c.trigger;
        rig.driver->interval = c.interval;
        DsoWaveformSet set;
        ASSERT_TRUE(rig.adapter->readWaveforms(set));
        // The scripted driver stores one byte per point for every brand, so the own-brand case
        // checks the computed length and does not walk the samples.
        EXPECT_EQ(set.bytesPerChannel, c.bytes);
        EXPECT_EQ(set.triggerIndex, c.index);
        EXPECT_EQ(set.sampleIntervalPs, c.intervalPs);
        EXPECT_EQ(set.channelCount, 4);
        EXPECT_EQ(rig.adapter->state(), StateComplete);
    }
}

// Gives each channel different settings, so that a value taken from the wrong channel or field
// shows up.
TEST(LegacyDsoAdapter, ReadRecordPerChannel)
{
    Rig rig;
    ASSERT_TRUE(rig.adapter->connect(params(BrandAgilent, Usb)));
    ScriptedStackDso &d = *rig.driver;
    // The top bit marks a divider, held in thousandths: 4 gives 1000 / 4 = 250, and 0, which
    // cannot be divided by, gives 1. Without that bit the word is the factor itself, as with 10.
    // The cast is needed because the driver returns the word as a signed int.
    d.probeWords[0] = int(0x80000004u);
    d.probeWords[1] = int(0x80000000u);
    d.probeWords[2] = 10;
    d.probeWords[3] = 1;
    d.couplings[0] = 1;
    d.bandwidths[0] = 1;
    d.couplings[3] = 1;
    d.scales[1] = 39062.5;
    d.offsets[1] = 128.0;
    d.positions[1] = -2500.0;
    rig.driver->calls.clear();
    DsoWaveformSet set;
    ASSERT_TRUE(rig.adapter->readWaveforms(set));

    EXPECT_EQ(set.channels[0].probe, 250);
    EXPECT_EQ(set.channels[0].probeIsDivider, 1);
    EXPECT_EQ(set.channels[1].probe, 1);
    EXPECT_EQ(set.channels[1].probeIsDivider, 1);
    EXPECT_EQ(set.channels[2].probe, 10);
    EXPECT_EQ(set.channels[2].probeIsDivider, 0);
    // Coupling sits at bit 2, and the low bits are 1 with the bandwidth limit on and 2 with it
    // off. Channel 0 has both settings on, which makes 5; channel 3 has only the coupling, which
    // makes 6.
    EXPECT_EQ(set.channels[0].flags, (1 << 2) | 1);
    EXPECT_EQ(set.channels[1].flags, 2);
    EXPECT_EQ(set.channels[3].flags, (1 << 2) | 2);
    // Scale and position are divided by 1000 on the way into the record, 39062.5 to 39.0625 and
    // -2500 to -2.5, while the offset passes through unscaled as the zero code.
    EXPECT_DOUBLE_EQ(set.channels[1].gain, 39.0625);
    EXPECT_DOUBLE_EQ(set.channels[1].zeroCode, 128.0);
    EXPECT_DOUBLE_EQ(set.channels[1].offset, -2.5);
    for (int c = 0; c < 4; ++c) {
        // The record points at the driver's own buffers and holds no copy, so the rows are good
        // only while the driver lives and its buffers are not resized.
        ASSERT_EQ(set.data[c], d.samples[c].constData());
        EXPECT_EQ(set.dataLength[c], 0);
        EXPECT_EQ(quint8(set.data[c][5]), quint8(5 + 16 * c));
    }
    EXPECT_EQ(set.data[4], nullptr);

    // The calls in the order the read makes them.
    std::vector<int> expected{20, 26, 18, 10, 25};
    // Per channel: probe factor, coupling, bandwidth limit, scale, offset, position, samples. With
    // the five calls before them that makes 33 entries for four channels, and one extra, missing
    // or reordered call fails the comparison.
    for (int c = 0; c < 4; ++c)
        expected.insert(expected.end(), {51, 14, 16, 36, 35, 37, 24});
    EXPECT_EQ(d.calls, expected);
}

TEST(LegacyDsoAdapter, ReadFailures)
{
    {
        Rig rig;
        ASSERT_TRUE(rig.adapter->connect(params(BrandAgilent, Usb)));
        rig.driver->readResult = false;
        rig.driver->readError = 7;
        DsoWaveformSet set;
        // Set beforehand so that the check below can tell a cleared count from an untouched one.
        set.channelCount = 3;
        EXPECT_FALSE(rig.adapter->readWaveforms(set));
        EXPECT_EQ(set.channelCount, 0);
        EXPECT_EQ(rig.adapter->errorCode(), 7);
        EXPECT_EQ(rig.adapter->state(), StateError);
    }
    {
        Rig rig;
        ASSERT_TRUE(rig.adapter->connect(params(BrandAgilent, Usb)));
        // The scripted read itself succeeds here with empty buffers; it is the adapter that turns
        // a record without points into an error.
        rig.driver->points = 0;
        DsoWaveformSet set;
        EXPECT_FALSE(rig.adapter->readWaveforms(set));
        EXPECT_EQ(rig.adapter->state(), StateError);
    }
    {
        // A driver with more channels than the record holds.
        Rig rig;
        rig.driver->channels = 16;
        ASSERT_TRUE(rig.adapter->connect(params(BrandAgilent, Usb)));
        DsoWaveformSet set;
        ASSERT_TRUE(rig.adapter->readWaveforms(set));
        // The count is capped at what the record's arrays can hold, so the surplus channels are
        // dropped and the read still succeeds.
        EXPECT_EQ(set.channelCount, kDsoMaxChannels);
    }
}

// Covers the two ways a connection ends, an explicit close and the adapter's destructor, and who
// keeps the driver alive afterwards.
TEST(LegacyDsoAdapter, CloseAndDestructionCloseOnlyWhileOpen)
{
    bool destroyed = false;
    {
        auto driver = std::make_shared<ScriptedStackDso>();
        driver->destroyed = &destroyed;
        // The adapter becomes the only owner below, so this pointer may be used only inside this
        // block.
        ScriptedStackDso *raw = driver.get();
        LegacyDsoAdapter adapter(std::move(driver), BrandAgilent);
        ASSERT_TRUE(adapter.connect(params(BrandAgilent, Usb)));
        adapter.close();
        adapter.close();
        // The second close finds the adapter closed and does not reach the driver.
        EXPECT_EQ(raw->count(1), 1);
        EXPECT_FALSE(adapter.isOpen());
        EXPECT_EQ(adapter.state(), StateIdle);
        EXPECT_FALSE(adapter.stop());
    }
    EXPECT_TRUE(destroyed);

    // A holder that shares the driver keeps it alive past the adapter.
    destroyed = false;
    auto kept = std::make_shared<ScriptedStackDso>();
    kept->destroyed = &destroyed;
    {
        LegacyDsoAdapter adapter(kept, BrandAgilent);
        ASSERT_TRUE(adapter.connect(params(BrandAgilent, Usb)));
    }
    EXPECT_FALSE(destroyed);
    // The adapter was destroyed while still open, so this one close came from its destructor.
    EXPECT_EQ(kept->count(1), 1);
}

// Adopting takes over a driver without opening it: no openAt() is journalled, and the driver's
// identity check decides whether the adapter counts as open.
TEST(LegacyDsoAdapter, AdoptsADriverThatIsOpenAlready)
{
    Rig rig;
    EXPECT_TRUE(rig.adapter->adoptOpenDriver());
    EXPECT_TRUE(rig.adapter->isOpen());
    EXPECT_EQ(rig.adapter->identity(), QStringLiteral("SIM1000"));
    EXPECT_EQ(rig.driver->count(3), 0);
    Rig gone;
    gone.driver->identityHolds = false;
    EXPECT_FALSE(gone.adapter->adoptOpenDriver());
    EXPECT_FALSE(gone.adapter->isOpen());
}

TEST(StackDso, BaseDefaults)
{
    ScriptedStackDso d;
    StackDso &base = d;
    EXPECT_FALSE(base.reservedFalse());
    // The qualified name bypasses the scripted override and runs the base version, which answers 1
    // or 10 depending on the flag.
    EXPECT_EQ(base.StackDso::probeFactor(0, false), 1);
    EXPECT_EQ(base.StackDso::probeFactor(0, true), 10);
    EXPECT_EQ(base.measurement(0, 1), 0);
    EXPECT_EQ(base.positionCode(2, -17), -17);
    EXPECT_DOUBLE_EQ(base.probeAttenuation(0), 1.0);
    EXPECT_TRUE(base.setProbeAttenuation(0, 10.0));
    char label[65] = "unchanged";
    // Reports success without writing to the buffer, so a caller has to fill in its own default
    // first.
    EXPECT_TRUE(base.channelLabel(0, label));
    EXPECT_STREQ(label, "unchanged");
    d.setExtents(2, 120, -7);
    int max = 0, min = 0;
    // The minimum is also the return value. Channel index 12, asked for below, is out of range and
    // gives 0 instead of reading past the arrays.
    EXPECT_EQ(base.channelExtents(2, max, min), -7);
    EXPECT_EQ(max, 120);
    EXPECT_EQ(min, -7);
    EXPECT_EQ(base.channelExtents(12, max, min), 0);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(base.applySettings(), 0);
}

// The row named "End" closes the table: it is not counted, cannot be found by its own name and
// hides whatever follows. Names have to match in full, so "DSO5012" does not find "DSO5012A".
TEST(StackDso, ModelTableLookupStopsAtTheEndRow)
{
    const DsoModelRecord table[] = {
        {"DSO5012A", 100000000, 2000000000, 1000000, 2, 0, 0, 0, 0, 0, 0},
        {"MSO7104B", 1000000000, 4000000000, 8000000, 4, 0, 0, 0, 0, 0, 0},
        {"End", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"AfterEnd", 0, 0, 0, 4, 0, 0, 0, 0, 0, 0},
    };
    EXPECT_EQ(dsoModelCount(table), 2);
    EXPECT_EQ(findDsoModel(table, QStringLiteral("MSO7104B")), &table[1]);
    EXPECT_EQ(findDsoModel(table, QStringLiteral("End")), nullptr);
    EXPECT_EQ(findDsoModel(table, QStringLiteral("AfterEnd")), nullptr);
    EXPECT_EQ(findDsoModel(table, QStringLiteral("DSO5012")), nullptr);
}

// Packing and text are inverses as long as each octet fits in 8 bits. A first octet of 300 is cut
// to 0x2C, so the low byte changes and the other three stay as they were.
TEST(StackDso, PackedAddress)
{
    EXPECT_EQ(packStackIpv4(192, 168, 1, 3), 0x0301A8C0u);
    EXPECT_EQ(packStackIpv4(300, 168, 1, 3), 0x0301A82Cu);
    EXPECT_EQ(stackIpv4Text(0x0301A8C0u), QStringLiteral("192.168.1.3"));
    EXPECT_EQ(stackIpv4Text(packStackIpv4(255, 0, 10, 254)), QStringLiteral("255.0.10.254"));
}

// A wait returns true when its time runs out and false when the bound session is interrupted. Only
// the first driver is bound, so the request must not shorten the other one's wait.
TEST(StackDso, WaitEndsOnTheSessionsInterrupt)
{
    ScriptedStackDso driver, other;
    const DsoInterruptPtr session = std::make_shared<DsoInterrupt>();
    driver.bindInterrupt(session);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(driver.waitMs(30));
    EXPECT_GE(t.elapsed(), 30);

    // The lambda copies the shared pointer, so the interrupt outlives the thread's use of it. The
    // request comes about 50 ms into the wait below.
    std::thread stopper([session] {
        QThread::msleep(50);
        session->request();
    });
    t.restart();
    EXPECT_FALSE(driver.waitMs(20000));
    stopper.join();
    // Far below the 20 seconds asked for, so only a wait that was cut short passes.
    EXPECT_LT(t.elapsed(), 5000);
    t.restart();
    EXPECT_TRUE(other.waitMs(30)) << "a driver of another session waits on";
}

// Follows ownership of the current driver: replacing or clearing it drops one reference, and the
// driver is destroyed only when no other holder is left.
TEST(StackDso, CurrentDriverReplacesThePreviousOne)
{
    bool firstGone = false, secondGone = false;
    auto first = std::make_shared<ScriptedStackDso>();
    first->destroyed = &firstGone;
    ScriptedStackDso *firstRaw = first.get();
    // Moved in, so the test keeps no reference of its own and the flag can show when the last
    // holder lets go.
    setCurrentStackDso(std::move(first));
    EXPECT_EQ(currentStackDso().get(), firstRaw);

    // A user still holding the first driver keeps it while a new one becomes
    // current.
    std::shared_ptr<StackDso> held = currentStackDso();
    auto second = std::make_shared<ScriptedStackDso>();
    second->destroyed = &secondGone;
    setCurrentStackDso(second);
    EXPECT_EQ(currentStackDso(), second);
    EXPECT_FALSE(firstGone);
    EXPECT_EQ(held.get(), firstRaw);
    // The replaced driver had this as its last reference, so it is destroyed here.
    held.reset();
    EXPECT_TRUE(firstGone);

    // The second driver was passed as a copy, so the current-driver slot still holds it until it
    // is cleared below, which also leaves nothing behind for other tests.
    second.reset();
    EXPECT_FALSE(secondGone);
    clearCurrentStackDso();
    EXPECT_TRUE(secondGone);
    EXPECT_EQ(currentStackDso(), nullptr);
}

// Registration refuses brands 0 and 42 and a null factory. A refused brand then yields no driver,
// while a registered one gets whatever its factory creates.
TEST(StackDso, RegistryCreatesPerBrand)
{
    EXPECT_FALSE(registerStackDso(0, [](qint32) -> StackDso * { return new ScriptedStackDso; }));
    EXPECT_FALSE(registerStackDso(42, [](qint32) -> StackDso * { return new ScriptedStackDso; }));
    EXPECT_FALSE(registerStackDso(BrandHameg, nullptr));
    ASSERT_TRUE(registerStackDso(BrandHameg, [](qint32) -> StackDso * { return new ScriptedStackDso; }));
    EXPECT_NE(createStackDso(BrandHameg), nullptr);
    EXPECT_EQ(createStackDso(42), nullptr);
}

} // namespace
