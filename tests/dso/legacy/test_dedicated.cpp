// The dedicated route's device table: each driver module enters its brands,
// the device made for a brand wraps a fresh driver of that brand's class,
// and the table refuses what the brand table does not know. And the
// standing connection the settings dialog leaves for the capture
// controller, on two session workers against simulated Keysights: taken
// over without reopening, replaced without pulling the driver from under
// the controller, closed with its last holder. And one simulated acquisition
// read through either route gives the same records.

#include "ScriptedStackDso.h"

#include "dso/DsoCommandLog.h"
#include "dso/DsoDevice.h"
#include "dso/DsoSessionRunner.h"
#include "dso/DsoSettings.h"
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

#include <QThread>
#include <QThreadPool>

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
    setUseV2(false);
    std::unique_ptr<IDsoDevice> dedicated(createRouteDevice(BrandTektronix));
    EXPECT_NE(dynamic_cast<LegacyDsoAdapter *>(dedicated.get()), nullptr);
    setUseV2(true);
    std::unique_ptr<IDsoDevice> generic(createRouteDevice(BrandTektronix));
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(dynamic_cast<LegacyDsoAdapter *>(generic.get()), nullptr) << "the SCPI device";
    EXPECT_EQ(generic->brandId(), BrandTektronix);
    resetRouteCacheForTest();
}

DsoConnectParams tcp(qint32 brand, int last)
{
    DsoConnectParams p;
    p.brandId = brand;
    p.resource.kind = TcpipInstr;
    const qint32 ip[4] = {127, 0, 0, last};
    std::copy(ip, ip + 4, p.resource.ip);
    return p;
}

dsosim::ScopeOptions keysight(const char *identity)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Keysight;
    o.modelLine = "InfiniiVision";
    o.identity = identity;
    o.channels = 4;
    o.recordLength = 2000;
    o.sampleRate = 1e8;
    o.keysightUnsignedAtStart = true;   // the driver reads unsigned bytes
    return o;
}

// The settings dialog's Connect: a worker of its own that lets the device
// go afterwards, leaving the connection standing.
DsoSessionSnapshot dialogConnect(const DsoConnectParams &p)
{
    DsoSessionRunner dialog;
    dialog.connectDevice(p);
    EXPECT_TRUE(dialog.waitIdle(30000));
    const DsoSessionSnapshot s = dialog.snapshot();
    dialog.releaseDevice();
    EXPECT_TRUE(dialog.waitIdle(10000));
    return s;
}

TEST(DedicatedDsoSharing, AReplacingConnectLeavesTheControllersDriverWorking)
{
    dsotest::freshSettings();
    resetRouteCacheForTest();
    setUseV2(false);
    dsotest::SimRig first(keysight("KEYSIGHT TECHNOLOGIES,DSO-X 3024T,MY58150001,07.50"));
    dsotest::SimRig second(keysight("KEYSIGHT TECHNOLOGIES,DSO-X 3014T,MY58150002,07.50"));
    ASSERT_TRUE(first.ok && second.ok);
    first.publish({QStringLiteral("TCPIP::127.0.0.1::inst0::INSTR")});
    first.publish({QStringLiteral("TCPIP::127.0.0.2::inst0::INSTR")}, QStringLiteral("framed:127.0.0.1:%1").arg(second.server->port()));

    const DsoSessionSnapshot opened = dialogConnect(tcp(BrandKeysight, 1));
    ASSERT_TRUE(opened.lastOk) << opened.errorText.toStdString();
    EXPECT_EQ(opened.identity, QStringLiteral("DSO-X 3024T"));
    const std::weak_ptr<StackDso> standing = currentStackDso();
    ASSERT_FALSE(standing.expired()) << "the dialog's connection stands after its worker let it go";

    // The controller takes the standing connection over.
    DsoSessionRunner controller;
    controller.connectDevice(tcp(BrandKeysight, 1));
    ASSERT_TRUE(controller.waitIdle(30000));
    ASSERT_TRUE(controller.snapshot().lastOk) << controller.snapshot().errorText.toStdString();
    EXPECT_EQ(currentStackDso(), standing.lock()) << "not opened again";

    // The same brand at the same address again: still the same connection.
    EXPECT_TRUE(dialogConnect(tcp(BrandKeysight, 1)).lastOk);
    EXPECT_EQ(currentStackDso(), standing.lock());

    // Another address: a new driver stands, the controller keeps its own.
    const DsoSessionSnapshot other = dialogConnect(tcp(BrandKeysight, 2));
    ASSERT_TRUE(other.lastOk) << other.errorText.toStdString();
    EXPECT_EQ(other.identity, QStringLiteral("DSO-X 3014T"));
    ASSERT_NE(currentStackDso(), nullptr);
    EXPECT_NE(currentStackDso(), standing.lock());
    ASSERT_FALSE(standing.expired()) << "the controller's driver lives on";

    // ... and captures with it from the first instrument.
    DsoCaptureSetup setup;
    setup.sampleRate = 100000000;
    setup.triggerPosition = 50.0;
    controller.setupCapture(setup);
    ASSERT_TRUE(controller.waitIdle(30000));
    ASSERT_EQ(controller.snapshot().state, StateArmed) << controller.snapshot().errorText.toStdString();
    first.scope->fireTrigger();
    for (int i = 0; i < 50 && controller.snapshot().state != StateComplete; ++i) {
        controller.pollCapture(false);
        ASSERT_TRUE(controller.waitIdle(30000));
    }
    ASSERT_EQ(controller.snapshot().state, StateComplete);
    controller.readWaveform(4);
    ASSERT_TRUE(controller.waitIdle(30000));
    const QVector<DsoChannelWaveform> records = controller.takeRecords();
    ASSERT_EQ(records.size(), 4);
    const DsoChannelWaveform &r = records[1];
    ASSERT_EQ(r.byteCount, 2000);
    for (int i = 0; i < 2000; i += 97)
        EXPECT_NEAR(r.gain * (r.rawAt(i) - 128 - r.zeroCode) + r.offset, first.scope->sampleVolts(2, i) * 1000.0, first.scope->voltsPerCode(2) * 1000.0) << i;
    EXPECT_EQ(second.scope->acquisitionState(), 0) << "the second instrument was never armed";

    // The controller's drop closes the driver it alone held; the standing
    // one stays until it is withdrawn.
    controller.disconnectDevice();
    ASSERT_TRUE(controller.waitIdle(10000));
    EXPECT_TRUE(standing.expired());
    const std::weak_ptr<StackDso> replaced = currentStackDso();
    ASSERT_FALSE(replaced.expired());
    withdrawStandingDso();
    QThreadPool::globalInstance()->waitForDone(10000);
    EXPECT_EQ(currentStackDso(), nullptr);
    EXPECT_TRUE(replaced.expired());
    resetRouteCacheForTest();
}

// A failed connect withdraws what stood and keeps the driver's records of
// the attempt for the connect report.
TEST(DedicatedDsoSharing, AFailedConnectKeepsTheAttemptsRecords)
{
    dsotest::freshSettings();
    resetRouteCacheForTest();
    setUseV2(false);
    dsotest::SimRig rig(keysight("KEYSIGHT TECHNOLOGIES,DSO-X 3024T,MY58150001,07.50"));
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::inst0::INSTR")});
    ASSERT_TRUE(dialogConnect(tcp(BrandKeysight, 1)).lastOk);
    const std::weak_ptr<StackDso> standing = currentStackDso();

    const DsoSessionSnapshot failed = dialogConnect(tcp(BrandKeysight, 9));
    EXPECT_FALSE(failed.lastOk);
    EXPECT_EQ(failed.connectErrorCode, int(StackErrorNoInstrument));
    EXPECT_EQ(failed.errorText, QStringLiteral("Can not find the DSO"));
    ASSERT_EQ(failed.connectRecords.size(), 1);
    EXPECT_FALSE(failed.connectRecords[0].fromSearch);
    EXPECT_LT(failed.connectRecords[0].status, 0);
    EXPECT_EQ(currentStackDso(), nullptr);
    EXPECT_TRUE(standing.expired()) << "nobody else held it";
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
    if (!session.setupCapture(setup))
        return false;
    for (int i = 0; i < 100 && scope.acquisitionState() != 1; ++i)
        QThread::msleep(10);
    scope.fireTrigger();
    int state = 0;
    for (int i = 0; i < 50 && state != StateComplete; ++i)
        state = session.pollCapture(false);
    if (state != StateComplete)
        return false;
    const bool read = session.readWaveform(records, 4);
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
    };
    const Case cases[] = {
        {"Keysight over USB", BrandKeysight, dsosim::Keysight, "InfiniiVision", "", Usb, "USB0::0x2A8D::0x1766::MY58150001::INSTR"},
        {"Agilent over TCP/IP", BrandAgilent, dsosim::Keysight, "InfiniiVision", "", TcpipInstr, "TCPIP::127.0.0.1::inst0::INSTR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dsotest::freshSettings();
        resetRouteCacheForTest();
        dsosim::ScopeOptions o;
        o.brand = c.simBrand;
        o.modelLine = c.line;
        o.identity = c.identity;
        o.channels = 4;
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
        for (int ch = 0; ch < 4; ++ch) {
            SCOPED_TRACE(ch + 1);
            const DsoChannelWaveform &g = generic[ch], &d = dedicated[ch];
            ASSERT_EQ(d.byteCount, g.byteCount);
            ASSERT_GT(g.byteCount, 0);
            EXPECT_EQ(d.triggerIndex, g.triggerIndex);
            EXPECT_EQ(d.sampleIntervalPs, g.sampleIntervalPs);
            const double step = rig.scope->voltsPerCode(ch + 1) * 1000.0;
            int bad = 0;
            for (qint64 i = 0; i < g.sampleCount() && bad < 5; ++i) {
                const double a = millivolts(g, i), b = millivolts(d, i);
                if (std::fabs(a - b) > step / 100) {
                    ++bad;
                    ADD_FAILURE() << "sample " << i << ": generic " << a << " mV, dedicated " << b << " mV";
                }
            }
        }
    }
    resetRouteCacheForTest();
}

} // namespace
