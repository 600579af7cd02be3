// The standing connection the settings dialog leaves for the capture
// controller, on two session workers against simulated Keysights: taken
// over without reopening, replaced without pulling the driver from under
// the controller, closed with its last holder; a failed connect keeps the
// attempt's records. The workers share one driver object, so these run
// under ThreadSanitizer too.

#include "dso/DsoSessionRunner.h"
#include "dso/DsoSettings.h"
#include "dso/DsoSimRig.h"
#include "dso/legacy/DedicatedDso.h"
#include "dso/legacy/StackDso.h"

#include "sim/dso/DsoSimServer.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

using namespace DsoStackV2;

namespace {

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

} // namespace
