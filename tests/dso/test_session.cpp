// The session over a scripted device: connect failures, the arming rule,
// the two-second grace after a stop request, the interrupt, and the copy of
// a waveform set into the caller's records.

#include "dso/DsoActivity.h"
#include "dso/DsoCommandLog.h"
#include "dso/DsoStackSession.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cstring>

using namespace DsoStackV2;

namespace {

// A device that does what the test tells it and counts its calls.
struct ScriptedDevice : IDsoDevice {
    // The factory hands a new device straight to the session, so a test reaches it through this
    // pointer. Every construction overwrites it and nothing clears it, so tests read it right
    // after their own connect.
    static ScriptedDevice *last;
    int channels = 2;
    bool connectOk = true;
    bool readOk = true;
    int pollResult = StateArmed;
    bool configured = false;
    int configures = 0, arms = 0, polls = 0, endCycles = 0, stops = 0;
    int flows[3] = {0, 0, 0};
    // The constructor sizes both data buffers from this, so a test that changes it on a finished
    // device would announce a length the buffers do not have.
    qint64 bytes = 1000;
    // Channel 0 gives no valid length and is still expected to arrive with all 1000 bytes. Channel
    // 1 gives 900, so its bytes 900 to 999 must come out as zeros.
    qint64 validLength[2] = {0, 900};
    bool noData1 = false;
    // The waveform set only points into these arrays, so a set that was read holds good only while
    // the device lives and the arrays stay unchanged.
    QByteArray data[2];
    QString error;

    ScriptedDevice()
    {
        last = this;
        for (int c = 0; c < 2; ++c) {
            // Channel 0 is filled with 0x40 and channel 1 with 0x41, so a copy taken from the
            // wrong channel shows in the first byte.
            data[c] = QByteArray(int(bytes), char(0x40 + c));
        }
    }
    bool connect(const DsoConnectParams &) override { return connectOk; }
    void close() override {}
    bool isOpen() const override { return true; }
    QString identity() const override { return QStringLiteral("SCRIPTED"); }
    int channelCount() const override { return channels; }
    int brandId() const override { return 8; }
    bool configure(const DsoCaptureSetup &) override
    {
        ++configures;
        // Stays set until endCycle, so a second set-up within the same cycle meets a device that
        // is already configured.
        configured = true;
        return true;
    }
    int poll() override
    {
        ++polls;
        // By default the device reports StateArmed forever. A capture therefore ends only through
        // the session's own rules, the stop request or the interrupt.
        return pollResult;
    }
    bool stop() override
    {
        ++stops;
        return true;
    }
    bool readWaveforms(DsoWaveformSet &set) override
    {
        set.reset();
        if (!readOk)
            return false;
        set.channelCount = 2;
        set.bytesPerChannel = bytes;
        set.triggerIndex = 500;
        set.sampleIntervalPs = 10000;
        for (int c = 0; c < 2; ++c) {
            set.channels[c].gain = 0.5 + c;
            set.channels[c].zeroCode = 3;
            set.channels[c].offset = -7;
            set.channels[c].flags = 1;
            // Only the pointer goes missing with noData1. The scale fields above and the length
            // below are filled as usual, so the null pointer alone has to tell the session that
            // there are no samples.
            set.data[c] = (c == 1 && noData1) ? nullptr : data[c].constData();
            set.dataLength[c] = validLength[c];
        }
        return true;
    }
    qint64 sampleRate() const override { return 100000000; }
    // The phase is the index into flows, so only 0 to 2 are valid.
    void runUserFlow(int phase) override { ++flows[phase]; }
    void endCycle() override
    {
        ++endCycles;
        configured = false;
    }
    bool isConfigured() const override { return configured; }
    bool arm() override
    {
        ++arms;
        return true;
    }
    // The code follows the text: a test that sets error gets code 1 along with it.
    int errorCode() const override { return error.isEmpty() ? 0 : 1; }
    QString errorText() const override { return error; }
};
ScriptedDevice *ScriptedDevice::last = nullptr;

// The argument is ignored, so whatever brand the parameters name gets a scripted device.
IDsoDevice *scripted(int)
{
    return new ScriptedDevice;
}

class Session : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before connect, which makes the device. Tests that need another device install
        // their own factory over this one.
        session.setDeviceFactoryForTest(&scripted);
    }
    DsoStackSession session;
};

TEST_F(Session, UnknownBrandsHaveNoDevice)
{
    // Brand 1 has the own-brand device on both routes.
    struct Case {
        bool generic;
        int brand;
    };
    for (const Case c : {Case{true, 0}, Case{true, 9}, Case{true, -1}, Case{false, 0}, Case{false, 9}}) {
        setUseV2(c.generic);
        const int brand = c.brand;
        SCOPED_TRACE(brand);
        // A session of its own without the test factory, so the real choice of device by brand is
        // exercised. The route is set before the session is made.
        DsoStackSession s;
        DsoConnectParams p;
        p.brandId = brand;
        EXPECT_FALSE(s.connect(p));
        EXPECT_EQ(s.errorText(), QStringLiteral("Unsupported DSO brand %1").arg(brand));
        // With no device made at all the session stays idle, unlike a device that was made and
        // then failed, which leaves StateError.
        EXPECT_EQ(s.state(), StateIdle);
        EXPECT_FALSE(s.isOpen());
        EXPECT_EQ(s.pollCapture(false), StateError);
        EXPECT_FALSE(s.setupCapture(DsoCaptureSetup()));
        EXPECT_EQ(s.channelCount(), 0);
    }
}

TEST_F(Session, DeviceWithoutChannelsIsDropped)
{
    // The plus sign turns the lambda into a plain function pointer. The return type is spelled out
    // because the deduced one would be ScriptedDevice *, which does not fit the factory's
    // signature.
    session.setDeviceFactoryForTest(+[](int) -> IDsoDevice * {
        auto *d = new ScriptedDevice;
        // connectOk is still true here, so the connect itself works and only the channel count
        // makes the session refuse the device.
        d->channels = 0;
        return d;
    });
    EXPECT_FALSE(session.connect(DsoConnectParams()));
    EXPECT_EQ(session.errorText(), QStringLiteral("The DSO reported no channel"));
    EXPECT_EQ(session.state(), StateError);
    EXPECT_EQ(session.device(), nullptr);
}

TEST_F(Session, RefusedConnectKeepsTheDeviceText)
{
    session.setDeviceFactoryForTest(+[](int) -> IDsoDevice * {
        auto *d = new ScriptedDevice;
        d->connectOk = false;
        d->error = QStringLiteral("Can not find the DSO");
        return d;
    });
    EXPECT_FALSE(session.connect(DsoConnectParams()));
    EXPECT_EQ(session.errorText(), QStringLiteral("Can not find the DSO"));
    EXPECT_EQ(session.state(), StateError);
}

TEST_F(Session, ConfiguredDeviceIsNotArmedAgain)
{
    ASSERT_TRUE(session.connect(DsoConnectParams()));
    ScriptedDevice *d = ScriptedDevice::last;
    ASSERT_TRUE(session.setupCapture(DsoCaptureSetup()));
    EXPECT_TRUE(session.isArmed());
    ASSERT_TRUE(session.setupCapture(DsoCaptureSetup()));
    EXPECT_EQ(d->configures, 2);
    EXPECT_EQ(d->arms, 1);
    EXPECT_EQ(d->flows[0], 1);
    // Both polls find the device armed, but only the first one may run flow 1.
    session.pollCapture(false);
    session.pollCapture(false);
    EXPECT_EQ(d->flows[1], 1) << "the wait flow runs once per armed capture";
}

TEST_F(Session, StopRequestGivesUpAfterTwoSeconds)
{
    ASSERT_TRUE(session.connect(DsoConnectParams()));
    ASSERT_TRUE(session.setupCapture(DsoCaptureSetup()));
    // The first poll that carries the stop request starts the grace period. At about 500 ms the
    // session still waits. At about 2200 ms it is past the two seconds and reports completion,
    // although the device still answers StateArmed.
    EXPECT_EQ(session.pollCapture(true), StateArmed);
    QThread::msleep(500);
    EXPECT_EQ(session.pollCapture(true), StateArmed);
    QThread::msleep(1700);
    EXPECT_EQ(session.pollCapture(true), StateComplete);
    EXPECT_TRUE(session.isCaptured());
}

TEST_F(Session, InterruptEndsTheWaitWithoutPolling)
{
    ASSERT_TRUE(session.connect(DsoConnectParams()));
    ScriptedDevice *d = ScriptedDevice::last;
    ASSERT_TRUE(session.setupCapture(DsoCaptureSetup()));
    session.pollCapture(false);
    const int polls = d->polls;
    session.interrupt()->request();
    // The device would still answer StateArmed, so StateComplete can only come from the interrupt,
    // and the unchanged poll count shows that the device was not asked.
    EXPECT_EQ(session.pollCapture(false), StateComplete);
    EXPECT_EQ(d->polls, polls);
}

TEST_F(Session, CancelStopsAndInterrupts)
{
    ASSERT_TRUE(session.connect(DsoConnectParams()));
    ScriptedDevice *d = ScriptedDevice::last;
    ASSERT_TRUE(session.setupCapture(DsoCaptureSetup()));
    session.cancel();
    EXPECT_EQ(d->stops, 1);
    EXPECT_TRUE(session.interrupt()->isSet());
    // ScriptedDevice does not define interrupted() itself. The answer comes from the base class,
    // which must have been given the session's interrupt.
    EXPECT_TRUE(d->interrupted()) << "the device honours the session's interrupt";
    EXPECT_EQ(session.state(), StateIdle);
    ASSERT_TRUE(session.setupCapture(DsoCaptureSetup()));
    EXPECT_FALSE(session.interrupt()->isSet()) << "the next set-up clears the interrupt";
}

TEST_F(Session, ReadCopiesIntoTheRecords)
{
    ASSERT_TRUE(session.connect(DsoConnectParams()));
    // Four records for a device with two channels, seeded with old values to show which fields a
    // read overwrites and which it leaves alone.
    DsoChannelWaveform rec[4];
    rec[0].samples = QByteArray(5000, 'x');
    rec[3].byteCount = 77;
    rec[3].gain = 9;
    rec[2].viewFlags = 5;
    ASSERT_TRUE(session.readWaveform(rec, 4));
    EXPECT_EQ(rec[0].byteCount, 1000);
    EXPECT_EQ(rec[0].samples.size(), 1000) << "the former buffer is released, not kept";
    EXPECT_EQ(rec[0].samples.at(999), char(0x40));
    EXPECT_EQ(rec[0].gain, 0.5);
    EXPECT_EQ(rec[0].zeroCode, 3);
    EXPECT_EQ(rec[0].offset, -7);
    EXPECT_EQ(rec[0].triggerIndex, 500);
    EXPECT_EQ(rec[0].sampleIntervalPs, 10000);
    EXPECT_EQ(rec[0].brandId, 8);
    EXPECT_EQ(rec[1].byteCount, 1000);
    EXPECT_EQ(rec[1].samples.at(899), char(0x41));
    EXPECT_EQ(rec[1].samples.at(900), char(0)) << "beyond the valid length: zeros";
    EXPECT_EQ(rec[1].samples.at(999), char(0));
    EXPECT_EQ(rec[2].byteCount, 0);
    EXPECT_TRUE(rec[2].samples.isEmpty());
    EXPECT_EQ(rec[2].viewFlags, 5);
    EXPECT_EQ(rec[3].byteCount, 0);
    EXPECT_EQ(rec[3].gain, 9) << "records past the device's channels keep their other fields";
    EXPECT_TRUE(session.isCaptured());
}

TEST_F(Session, ChannelWithoutDataKeepsItsScale)
{
    session.setDeviceFactoryForTest(+[](int) -> IDsoDevice * {
        auto *d = new ScriptedDevice;
        d->noData1 = true;
        return d;
    });
    ASSERT_TRUE(session.connect(DsoConnectParams()));
    DsoChannelWaveform rec[2];
    ASSERT_TRUE(session.readWaveform(rec, 2));
    // The device still reported a valid length of 900 for this channel, but without data the count
    // must be 0.
    EXPECT_EQ(rec[1].byteCount, 0);
    EXPECT_EQ(rec[1].gain, 1.5);
}

TEST_F(Session, FailedReadLeavesTheRecordsAndEndsTheCycle)
{
    session.setDeviceFactoryForTest(+[](int) -> IDsoDevice * {
        auto *d = new ScriptedDevice;
        d->readOk = false;
        return d;
    });
    ASSERT_TRUE(session.connect(DsoConnectParams()));
    ScriptedDevice *d = ScriptedDevice::last;
    DsoChannelWaveform rec[2];
    rec[0].byteCount = 3;
    rec[0].samples = QByteArray("abc");
    EXPECT_FALSE(session.readWaveform(rec, 2));
    // A failed read also closes the capture cycle on the device, so the next set-up starts afresh.
    EXPECT_EQ(d->endCycles, 1);
    EXPECT_EQ(rec[0].samples, QByteArray("abc"));
    EXPECT_FALSE(session.readWaveform(nullptr, 2));
    EXPECT_FALSE(session.readWaveform(rec, 0));
}

} // namespace
