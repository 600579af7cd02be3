// The dedicated route's device table: each driver module enters its brands,
// the device made for a brand wraps a fresh driver of that brand's class,
// and the table refuses what the brand table does not know. And one
// simulated acquisition read through either route gives the same records.

#include "ScriptedStackDso.h"

#include "dso/DsoCommandLog.h"
#include "dso/DsoDevice.h"
#include "dso/DsoSettings.h"
#include "dso/DsoSessionRunner.h"
#include "dso/DsoStackSession.h"
#include "dso/DsoSimRig.h"
#include "dso/legacy/DedicatedDso.h"
#include "dso/legacy/LegacyDsoAdapter.h"
#include "dso/legacy/agilent/AgiDso.h"
#include "dso/legacy/gwinstek/GwDso.h"
#include "dso/legacy/lecroy/LeCroyDso2.h"
#include "dso/legacy/own/KvDso.h"
#include "dso/legacy/rohdehameg/RohdeHamegDso.h"
#include "dso/legacy/tektronix/TekDso.h"

#include "sim/dso/DsoSimServer.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace DsoStackV2;

namespace {

template <class Driver>
bool makes(qint32 brand)
{
    std::unique_ptr<IDsoDevice> device(createDedicatedDevice(brand));
    auto *adapter = dynamic_cast<LegacyDsoAdapter *>(device.get());
    const std::unique_ptr<StackDso> driver = createStackDso(brand);
    return adapter && adapter->brandId() == brand && !adapter->isOpen() && dynamic_cast<Driver *>(driver.get()) != nullptr;
}

TEST(DedicatedDsoTable, EachDriverModuleEntersItsBrands)
{
    EXPECT_TRUE(makes<KvDso>(BrandTavik));
    EXPECT_TRUE(makes<AgiDso>(BrandAgilent));
    EXPECT_TRUE(makes<AgiDso>(BrandKeysight));
    EXPECT_TRUE(makes<TekDso>(BrandTektronix));
    EXPECT_TRUE(makes<GwDso>(BrandGwInstek));
    EXPECT_TRUE(makes<HamegDso>(BrandHameg));
    EXPECT_TRUE(makes<RsDso>(BrandRohdeSchwarz));
    EXPECT_TRUE(makes<LeCroyDso2>(BrandLeCroy));
    for (const qint32 none : {0, 42, -1})
        EXPECT_EQ(createDedicatedDevice(none), nullptr) << none;
}

TEST(DedicatedDsoTable, RefusesUnknownBrandsAndMissingMakers)
{
    const auto make = [](qint32) -> StackDso * { return new ScriptedStackDso; };
    EXPECT_FALSE(registerDedicatedStackDso(0, make));
    EXPECT_FALSE(registerDedicatedStackDso(42, make));
    EXPECT_FALSE(registerDedicatedStackDso(BrandLeCroy, nullptr));
    EXPECT_FALSE(registerDedicatedDso(42, [](qint32) -> IDsoDevice * { return nullptr; }));
    EXPECT_FALSE(registerDedicatedDso(BrandLeCroy, nullptr));
}

TEST(DedicatedDsoTable, TheRouteChoosesTheTable)
{
    dsotest::freshSettings();
    resetRouteCacheForTest();
    std::unique_ptr<IDsoDevice> dedicated(createRouteDevice(BrandTektronix, false));
    EXPECT_NE(dynamic_cast<LegacyDsoAdapter *>(dedicated.get()), nullptr);
    std::unique_ptr<IDsoDevice> generic(createRouteDevice(BrandTektronix, true));
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(dynamic_cast<LegacyDsoAdapter *>(generic.get()), nullptr) << "the SCPI device";
    EXPECT_EQ(generic->brandId(), BrandTektronix);
    resetRouteCacheForTest();
}

double millivolts(const DsoChannelWaveform &r, qint64 i)
{
    double code = 0;
    if (r.isSixteenBit()) {
        qint16 w = 0;
        std::memcpy(&w, r.samples.constData() + 2 * i, 2);
        code = w;
    } else {
        code = double(uchar(r.samples.at(int(i)))) - 128.0;
    }
    return (code - r.zeroCode) * r.gain + r.offset;
}

// Arms, triggers and reads the simulated instrument through the route's
// device.
bool acquire(bool generic, const DsoConnectParams &p, dsosim::SimScope &scope, DsoChannelWaveform *records)
{
    setUseV2(generic);
    DsoStackSession session;
    if (!session.connect(p)) {
        ADD_FAILURE() << session.errorText().toStdString();
        return false;
    }
    DsoCaptureSetup setup;
    setup.sampleRate = 100000000;
    setup.triggerPosition = 50.0;
    const char *route = generic ? "generic route: " : "dedicated route: ";
    if (!session.setupCapture(setup)) {
        ADD_FAILURE() << route << "set-up failed: " << session.errorText().toStdString();
        return false;
    }
    // A poll's query comes after the arming's commands (which have no
    // reply): once it is answered, a trigger is not lost to a late arming.
    session.pollCapture(false);
    for (int i = 0; i < 100 && scope.acquisitionState() != 1; ++i)
        QThread::msleep(10);
    scope.fireTrigger();
    int state = 0;
    for (int i = 0; i < 100 && state != StateComplete; ++i) {
        state = session.pollCapture(false);
        if (state != StateComplete)
            QThread::msleep(10);
    }
    if (state != StateComplete) {
        std::string j;
        for (const std::string &l : scope.journal())
            j += l + " | ";
        ADD_FAILURE() << route << "never complete (state " << state << ", the instrument's " << scope.acquisitionState() << "): " << j;
        return false;
    }
    const bool read = session.readWaveform(records, 4);
    if (!read)
        ADD_FAILURE() << route << "read failed: " << session.errorText().toStdString();
    session.disconnect();
    return read;
}

TEST(DedicatedDsoRoutes, OneAcquisitionReadsTheSameOnBothRoutes)
{
    struct Case {
        const char *name;
        qint32 brand;
        int simBrand;
        const char *line;
        const char *identity;   // empty: the simulator's own
        qint32 kind;
        const char *resource;
        int channels = 4;
        // The dedicated driver places the trigger this much earlier than the
        // instrument's trigger point (picoseconds).
        double triggerLeadPs = 0;
    };
    const char *tcpip = "TCPIP::127.0.0.1::inst0::INSTR";
    // The Tektronix driver takes the analyzer's trigger to have happened
    // 74 ns before the instrument's trigger point (the latency of the
    // external input it compensates); the simulated instrument has none, so
    // its index lies 7.4 samples before the generic route's. One instrument
    // per read dialogue of the driver's families (the TDS1000/2000 family
    // reads its horizontal position in seconds, which the generic route reads
    // as a percentage: the routes cannot agree there). The Rohde & Schwarz
    // RTB2000 sends UINT blocks with the screen's centre at 127.5, as the
    // RTM3000 does: both routes read them as they come. GW Instek and the
    // maker's own oscilloscope have tests of their own below.
    const double tekLead = 74000;
    const Case cases[] = {
        {"Keysight over USB", BrandKeysight, dsosim::Keysight, "InfiniiVision", "", Usb, "USB0::0x2A8D::0x1766::MY58150001::INSTR"},
        {"Agilent over TCP/IP", BrandAgilent, dsosim::Keysight, "InfiniiVision", "", TcpipInstr, tcpip},
        {"MDO3024 over USB", BrandTektronix, dsosim::Tektronix, "MDO", "TEKTRONIX,MDO3024,C012345,CF:91.1CT FV:v1.26", Usb,
         "USB0::0x0699::0x0408::C012345::INSTR", 4, tekLead},
        {"MDO3012", BrandTektronix, dsosim::Tektronix, "MDO", "TEKTRONIX,MDO3012,C012345,CF:91.1CT FV:v1.26", TcpipInstr, tcpip, 2, tekLead},
        {"TDS3054C", BrandTektronix, dsosim::Tektronix, "MDO", "TEKTRONIX,TDS 3054C,0,CF:91.1CT FV:v4.05", TcpipInstr, tcpip, 4, tekLead},
        {"DPO4104B", BrandTektronix, dsosim::Tektronix, "MDO", "TEKTRONIX,DPO4104B,C012345,CF:91.1CT FV:v3.18", TcpipInstr, tcpip, 4, tekLead},
        {"TDS5104B", BrandTektronix, dsosim::Tektronix, "MDO", "TEKTRONIX,TDS5104B,B012345,CF:91.1CT FV:1.2.0", TcpipInstr, tcpip, 4, tekLead},
        {"DPO2024", BrandTektronix, dsosim::Tektronix, "MDO", "TEKTRONIX,DPO2024,C012345,CF:91.1CT FV:v1.52", TcpipInstr, tcpip, 4, tekLead},
        {"MDO34", BrandTektronix, dsosim::Tektronix, "MDO", "TEKTRONIX,MDO34,C012345,CF:91.1CT FV:1.4.2", TcpipInstr, tcpip, 4, tekLead},
        {"MSO58", BrandTektronix, dsosim::Tektronix, "MDO", "TEKTRONIX,MSO58,B012345,CF:91.1CT FV:1.28", TcpipInstr, tcpip, 8, tekLead},
        {"MSO44", BrandTektronix, dsosim::Tektronix, "MDO", "TEKTRONIX,MSO44,B012345,CF:91.1CT FV:1.28", TcpipInstr, tcpip, 4, tekLead},
        {"HAMEG HMO3044", BrandHameg, dsosim::Hameg, "HMO3044", "", TcpipInstr, tcpip},
        {"Rohde & Schwarz RTM3004", BrandRohdeSchwarz, dsosim::RohdeSchwarz, "RTM3004", "", TcpipInstr, tcpip},
        {"Rohde & Schwarz RTB2004", BrandRohdeSchwarz, dsosim::RohdeSchwarz, "RTB2004", "", TcpipInstr, tcpip},
        {"LeCroy WR44XI-A", BrandLeCroy, dsosim::LeCroy, "WR44XI-A", "", TcpipInstr, tcpip},
        {"LeCroy HDO6104", BrandLeCroy, dsosim::LeCroy, "HDO6104", "", TcpipInstr, tcpip},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dsotest::freshSettings();
        resetRouteCacheForTest();
        dsosim::ScopeOptions o;
        o.brand = c.simBrand;
        o.modelLine = c.line;
        o.identity = c.identity;
        o.channels = c.channels;
        o.recordLength = 2000;
        o.sampleRate = 1e8;
        o.keysightUnsignedAtStart = true;
        dsotest::SimRig rig(o);
        ASSERT_TRUE(rig.ok);
        rig.publish({QString::fromLatin1(c.resource)});
        DsoConnectParams p;
        p.brandId = c.brand;
        p.resource.kind = c.kind;
        p.resource.ip[0] = 127;
        p.resource.ip[3] = 1;
        DsoChannelWaveform generic[4], dedicated[4];
        ASSERT_TRUE(acquire(true, p, *rig.scope, generic));
        ASSERT_TRUE(acquire(false, p, *rig.scope, dedicated));
        for (int ch = 0; ch < qMin(c.channels, 4); ++ch) {
            SCOPED_TRACE(ch + 1);
            const DsoChannelWaveform &g = generic[ch], &d = dedicated[ch];
            ASSERT_EQ(d.byteCount, g.byteCount);
            ASSERT_GT(g.byteCount, 0);
            EXPECT_EQ(g.triggerIndex, rig.scope->triggerIndex());
            ASSERT_GT(g.sampleIntervalPs, 0);
            EXPECT_EQ(d.triggerIndex, qint32(double(g.triggerIndex) - c.triggerLeadPs / double(g.sampleIntervalPs)));
            EXPECT_EQ(d.sampleIntervalPs, g.sampleIntervalPs);
            const double step = rig.scope->voltsPerCode(ch + 1) * 1000.0;
            int bad = 0;
            for (qint64 i = 0; i < g.sampleCount() && bad < 5; ++i) {
                const double a = millivolts(g, i), b = millivolts(d, i);
                const double truth = rig.scope->sampleVolts(ch + 1, i) * 1000.0;
                if (std::fabs(a - b) > step / 100 || std::fabs(a - truth) > step) {
                    ++bad;
                    ADD_FAILURE() << "sample " << i << ": generic " << a << " mV, dedicated " << b << " mV, the instrument " << truth << " mV";
                }
            }
        }
    }
    resetRouteCacheForTest();
}

// Interrupt ends a call the dedicated driver waits in: the instrument never
// answers its state query, the session is cancelled (the page's Stop, the
// monitor's Interrupt) and the poll ends long before the driver's session
// time-out (10 s, HAMEG 45 s).
TEST(DedicatedDsoRoutes, InterruptEndsAStuckDriverCall)
{
    struct Case {
        const char *name;
        qint32 brand;
        int simBrand;
        const char *line;
        const char *identity;   // empty: the simulator's own
        const char *silent;
        qint32 kind;
        const char *resource;
    };
    const char *tcpip = "TCPIP::127.0.0.1::inst0::INSTR";
    const Case cases[] = {
        {"Tektronix", BrandTektronix, dsosim::Tektronix, "MDO", "TEKTRONIX,MDO3024,C012345,CF:91.1CT FV:v1.26", "ACQUIRE:STATE?", TcpipInstr, tcpip},
        {"Keysight", BrandKeysight, dsosim::Keysight, "InfiniiVision", "", "OPER:COND?", TcpipInstr, tcpip},
        {"HAMEG", BrandHameg, dsosim::Hameg, "HMO", "", "STATus:OPERation:CONDition?", TcpipInstr, "TCPIP::127.0.0.1::INSTR"},
        {"LeCroy", BrandLeCroy, dsosim::LeCroy, "WR44XI-A", "", "INR?", TcpipInstr, "TCPIP0::127.0.0.1::inst0::INSTR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dsotest::freshSettings();
        resetRouteCacheForTest();
        setUseV2(false);
        dsosim::ScopeOptions o;
        o.brand = c.simBrand;
        o.modelLine = c.line;
        o.identity = c.identity;
        o.recordLength = 500;
        o.silentQuery = c.silent;
        dsotest::SimRig rig(o);
        ASSERT_TRUE(rig.ok);
        rig.publish({QString::fromLatin1(c.resource)});
        DsoSessionRunner runner;
        DsoConnectParams p;
        p.brandId = c.brand;
        p.resource.kind = c.kind;
        p.resource.ip[0] = 127;
        p.resource.ip[3] = 1;
        runner.connectDevice(p);
        runner.setupCapture(DsoCaptureSetup());
        ASSERT_TRUE(runner.waitIdle(60000));
        ASSERT_TRUE(runner.snapshot().open) << runner.snapshot().errorText.toStdString();
        QElapsedTimer t;
        std::atomic<qint64> pollEndedMs{-1};
        QObject::connect(&runner, &DsoSessionRunner::requestFinished, &runner, [&](int kind, bool) {
            if (kind == DsoSessionRunner::Poll)
                pollEndedMs = t.elapsed();
        }, Qt::DirectConnection);
        runner.pollCapture(false);
        QThread::msleep(300);
        ASSERT_TRUE(runner.isBusy()) << "the poll waits for its reply";
        t.start();
        runner.cancel();
        ASSERT_TRUE(runner.waitIdle(60000));
        ASSERT_GE(pollEndedMs.load(), 0);
        EXPECT_LT(pollEndedMs.load(), 1000) << "the waiting call ends within its read slice, not at the session time-out";
    }
    resetRouteCacheForTest();
}

// GW Instek: the two routes read the same words each by its own rule, so
// they must differ. The dedicated driver counts 1/0.043, 1/0.038 or 1/0.039
// levels a division by family and adds no offset; the generic device counts
// 25 levels a division and adds the channel's offset (":CHAN<n>:OFFSet?").
// The simulated family instruments send words that count volts from 0 V as
// the dedicated driver reads them: its rows are the instrument's volts, the
// generic ones that other reading of the same words (and it reads the word
// -1 as no sample, which only the GDS-3000 and GDS-2000E drivers do).
// Trigger and sample interval agree.
TEST(DedicatedDsoRoutes, GwInstekRoutesReadTheWordsEachByItsRule)
{
    struct Case {
        const char *model;
        int family;
        int channels;
    };
    const Case cases[] = {{"GDS-2204", 0, 3}, {"GDS-3254", 2, 4}, {"GDS-2204E", 3, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        dsotest::freshSettings();
        resetRouteCacheForTest();
        dsosim::ScopeOptions o;
        o.brand = dsosim::GwInstek;
        o.modelLine = c.model;
        o.channels = 4;
        o.recordLength = c.family == 0 ? 2000 : 10000;
        o.sampleRate = 1e8;
        dsotest::SimRig rig(o, dsosim::Wire::Serial);
        ASSERT_TRUE(rig.ok);
        setComPortDevice(1, QString::fromStdString(rig.server->devicePath()));
        DsoConnectParams p;
        p.brandId = BrandGwInstek;
        p.resource.kind = ComPort;
        DsoChannelWaveform generic[4], dedicated[4];
        ASSERT_TRUE(acquire(true, p, *rig.scope, generic));
        ASSERT_TRUE(acquire(false, p, *rig.scope, dedicated));
        const double level = dsosim::gwInstekLevel(c.family);
        for (int ch = 0; ch < c.channels - (c.family == 0 ? 0 : 1); ++ch) {
            SCOPED_TRACE(ch + 1);
            const DsoChannelWaveform &g = generic[ch], &d = dedicated[ch];
            ASSERT_GT(d.byteCount, 0);
            ASSERT_EQ(g.byteCount, d.byteCount);
            EXPECT_EQ(g.triggerIndex, d.triggerIndex);
            EXPECT_EQ(g.sampleIntervalPs, d.sampleIntervalPs);
            // The simulator's settings of the channel: 1 V a division and
            // 1.5 V offset on channel 1, 0.5 V and none on the others.
            const double scale = ch == 0 ? 1.0 : 0.5, offsetMv = ch == 0 ? 1500.0 : 0.0;
            int bad = 0;
            for (qint64 i = 0; i < d.sampleCount() && bad < 5; i += 7) {
                const double word = d.rawAt(i);
                const double truth = rig.scope->sampleVolts(ch + 1, i) * 1000.0;
                const double wantDedicated = word * scale * level * 1000.0;
                // The generic device reads the word -1 as "no sample" (0) on
                // every family; the GDS-2000 driver keeps it.
                const double wantGeneric = (word == -1 ? 0.0 : word) * scale / 25.0 * 1000.0 + offsetMv;
                // Within a level of the instrument's volts, two where the word
                // -1 (a value just below 0 V) reads as 0, as the driver keeps it.
                if (std::fabs(millivolts(d, i) - wantDedicated) > 1e-6 || std::fabs(millivolts(d, i) - truth) > 2 * scale * level * 1000.0
                    || std::fabs(millivolts(g, i) - wantGeneric) > 1e-6) {
                    ++bad;
                    ADD_FAILURE() << "sample " << i << ": dedicated " << millivolts(d, i) << " mV (want " << wantDedicated << "), generic "
                                  << millivolts(g, i) << " mV (want " << wantGeneric << "), the instrument " << truth << " mV";
                }
            }
        }
    }
    resetRouteCacheForTest();
}

// The maker's own oscilloscope: both routes drive the same driver (KvDso),
// the generic one through its device with the status-byte watch; one
// acquisition reads the same on both, and as the instrument sent it.
TEST(DedicatedDsoRoutes, TheOwnOscilloscopeReadsTheSameOnBothRoutes)
{
    dsotest::freshSettings();
    resetRouteCacheForTest();
    dsosim::ScopeOptions o;
    o.brand = dsosim::Own;
    o.channels = 4;
    o.recordLength = 2000;
    o.sampleRate = 1e8;
    auto scope = std::make_shared<dsosim::SimScope>(o);
    dsosim::SimServer server(scope, dsosim::Wire::Framed);
    ASSERT_TRUE(server.start());
    qputenv("PELLUCAST_SIM_KVVISA", QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
    DsoConnectParams p;
    p.brandId = BrandTavik;
    p.resource.kind = OwnClient;
    DsoChannelWaveform generic[4], dedicated[4];
    const bool read = acquire(true, p, *scope, generic) && acquire(false, p, *scope, dedicated);
    qunsetenv("PELLUCAST_SIM_KVVISA");
    ASSERT_TRUE(read);
    for (int ch = 0; ch < 4; ++ch) {
        SCOPED_TRACE(ch + 1);
        const DsoChannelWaveform &g = generic[ch], &d = dedicated[ch];
        ASSERT_GT(g.byteCount, 0);
        ASSERT_EQ(g.byteCount, d.byteCount);
        EXPECT_EQ(g.triggerIndex, d.triggerIndex);
        EXPECT_EQ(g.sampleIntervalPs, d.sampleIntervalPs);
        const double step = scope->voltsPerCode(ch + 1) * 1000.0;
        for (qint64 i = 0; i < g.sampleCount(); i += 13) {
            ASSERT_NEAR(millivolts(g, i), millivolts(d, i), 1e-6) << i;
            ASSERT_NEAR(millivolts(g, i), scope->sampleVolts(ch + 1, i) * 1000.0, step) << i;
        }
    }
    resetRouteCacheForTest();
}

} // namespace

