// The brand devices against the simulated oscilloscopes, through the stand-in
// VISA library (framed INSTR and USB resources) and the serial transport on a
// pseudo terminal: connect, probe, external trigger, arm, poll, read, and the
// samples' values against what the simulator put on the wire.

#include "DsoSimRig.h"
#include "sim/dso/DsoSimServer.h"

#include "dso/DsoActivity.h"
#include "dso/DsoDevice.h"
#include "dso/DsoCommandLog.h"
#include "dso/DsoFlow.h"
#include "dso/DsoSettings.h"
#include "dso/DsoStackSession.h"

#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace DsoStackV2;

namespace {

struct BrandCase {
    const char *name;
    int brand;
    const char *modelLine;
    int variant;
    dsosim::Wire wire;
    int kind;            // connection kind asked for
    const char *resource;  // published in the VISA table (empty: serial)
};

const BrandCase kCases[] = {
    {"Tektronix MDO over LAN", BrandTektronix, "MDO", 0, dsosim::Wire::Framed, TcpipInstr, "TCPIP0::127.0.0.1::inst0::INSTR"},
    {"Tektronix TDS over USB, model line 4", BrandTektronix, "TDS", 4, dsosim::Wire::Framed, Usb, "USB0::0x0699::0x0368::C010101::INSTR"},
    {"Keysight InfiniiVision over USB", BrandKeysight, "InfiniiVision", 0, dsosim::Wire::Framed, Usb, "USB0::0x2A8D::0x1766::MY5815001::INSTR"},
    {"Keysight Infiniium, AUX input", BrandKeysight, "Infiniium", 1, dsosim::Wire::Framed, TcpipInstr, "TCPIP::127.0.0.1::INSTR"},
    {"Agilent over LAN", BrandAgilent, "InfiniiVision", 0, dsosim::Wire::Framed, TcpipInstr, "TCPIP0::127.0.0.1::INSTR"},
    {"Rohde & Schwarz RTB over LAN", BrandRohdeSchwarz, "RTB", 0, dsosim::Wire::Framed, TcpipInstr, "TCPIP::127.0.0.1::INSTR"},
    {"HAMEG HMO, model line 6", BrandHameg, "HMO", 6, dsosim::Wire::Framed, Usb, "USB0::0x0403::0xED72::0231234::INSTR"},
    {"LeCroy over USB", BrandLeCroy, "", 0, dsosim::Wire::Framed, Usb, "USB0::0x05FF::0x1023::LCRY3604::INSTR"},
    {"GW Instek over its COM port", BrandGwInstek, "", 0, dsosim::Wire::Serial, ComPort, ""},
};

void PrintTo(const BrandCase &c, std::ostream *os)
{
    *os << c.name;
}

class DsoDevices : public ::testing::TestWithParam<BrandCase>
{
protected:
    void SetUp() override
    {
        dsotest::freshSettings();
        DsoStackV2::setUseV2(true);
        DsoCommandLog::instance().resetForTest();
        DsoCommandLog::instance().setEnabled(true);
    }
};

// The value the record holds for sample i, in millivolts.
double recordMillivolts(const DsoChannelWaveform &r, qint64 i)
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

// The value the simulator put on the wire for sample i, in millivolts.
double simMillivolts(dsosim::SimScope &scope, int channel, qint64 i)
{
    const double step = scope.voltsPerCode(channel);
    double code = double(std::lround((scope.sampleVolts(channel, i) - scope.zeroVolts(channel)) / step));
    const bool words = scope.options().brand == dsosim::GwInstek;
    code = std::max(words ? -32768.0 : -128.0, std::min(words ? 32767.0 : 127.0, code));
    // GW Instek: the word 0xFFFF (-1) is read as 0.
    if (words && code == -1.0)
        code = 0;
    return (code * step + scope.zeroVolts(channel)) * 1000.0;
}

TEST_P(DsoDevices, CaptureThroughTheStackMatchesTheSimulator)
{
    const BrandCase c = GetParam();
    dsosim::ScopeOptions o;
    o.brand = c.brand;
    o.modelLine = c.modelLine;
    o.channels = 4;
    o.recordLength = 2000;
    o.sampleRate = 1e8;
    dsotest::SimRig rig(o, c.wire);
    ASSERT_TRUE(rig.ok);
    setVariantSetting(c.brand, c.variant);
    DsoConnectParams p;
    p.brandId = c.brand;
    p.resource.kind = c.kind;
    p.resource.ip[0] = 127;
    p.resource.ip[3] = 1;
    if (c.wire == dsosim::Wire::Serial) {
        setComPortDevice(3, QString::fromStdString(rig.server->devicePath()));
        p.resource.serialPort = 3;
    } else {
        rig.publish({QString::fromLatin1(c.resource)});
    }

    DsoStackSession session;
    ASSERT_TRUE(session.connect(p)) << session.errorText().toStdString();
    EXPECT_EQ(session.channelCount(), 4);
    EXPECT_FALSE(session.identity().isEmpty());
    DsoCaptureSetup setup;
    ASSERT_TRUE(session.setupCapture(setup));
    EXPECT_TRUE(session.isArmed());
    // A command without a reply may still be on its way.
    for (int i = 0; i < 100 && rig.scope->acquisitionState() != 1; ++i)
        QThread::msleep(10);
    EXPECT_EQ(rig.scope->acquisitionState(), 1) << "the device armed the instrument";
    if (::testing::Test::HasFailure()) {
        for (const std::string &l : rig.scope->journal())
            std::fprintf(stderr, "  %s\n", l.c_str());
    }
    EXPECT_EQ(session.pollCapture(false), StateArmed);
    rig.scope->fireTrigger();
    int state = 0;
    for (int i = 0; i < 20 && state != StateComplete; ++i)
        state = session.pollCapture(false);
    ASSERT_EQ(state, StateComplete);

    DsoChannelWaveform records[4];
    ASSERT_TRUE(session.readWaveform(records, 4));
    const bool words = c.brand == BrandGwInstek;
    for (int ch = 0; ch < 4; ++ch) {
        const DsoChannelWaveform &r = records[ch];
        ASSERT_EQ(r.byteCount, words ? 4000 : 2000) << "channel " << ch + 1;
        EXPECT_EQ(r.brandId, c.brand);
        EXPECT_NEAR(double(r.sampleIntervalPs), 10000.0, 1.0);
        EXPECT_NEAR(r.triggerIndex, 1000, 1);
        EXPECT_EQ(r.flags, 1) << "DC, full bandwidth";
    }
    // Every sample of the ramp (channel 2) and of the clock (channel 1).
    for (int ch : {1, 2}) {
        const DsoChannelWaveform &r = records[ch - 1];
        int bad = 0;
        for (qint64 i = 0; i < r.sampleCount() && bad < 5; ++i) {
            const double want = simMillivolts(*rig.scope, ch, i);
            const double got = recordMillivolts(r, i);
            if (std::fabs(want - got) > 1e-6) {
                ++bad;
                ADD_FAILURE() << c.name << " channel " << ch << " sample " << i << ": " << got << " mV, simulator " << want;
            }
        }
    }
}

// The manual trigger: the device reports itself armed at once and sets
// nothing up, so the next capture with another trigger still configures it.
TEST_P(DsoDevices, ManualTriggerSetsNothingUp)
{
    const BrandCase c = GetParam();
    dsosim::ScopeOptions o;
    o.brand = c.brand;
    o.modelLine = c.modelLine;
    o.recordLength = 200;
    dsotest::SimRig rig(o, c.wire);
    ASSERT_TRUE(rig.ok);
    DsoConnectParams p;
    p.brandId = c.brand;
    p.resource.kind = c.kind;
    p.resource.ip[0] = 127;
    p.resource.ip[3] = 1;
    if (c.wire == dsosim::Wire::Serial) {
        setComPortDevice(3, QString::fromStdString(rig.server->devicePath()));
        p.resource.serialPort = 3;
    } else {
        rig.publish({QString::fromLatin1(c.resource)});
    }
    std::unique_ptr<IDsoDevice> dev(createDevice(c.brand));
    ASSERT_TRUE(dev);
    ASSERT_TRUE(dev->connect(p)) << dev->errorText().toStdString();
    rig.scope->clearJournal();
    DsoCaptureSetup manual;
    manual.triggerType = 7;
    ASSERT_TRUE(dev->configure(manual));
    EXPECT_FALSE(dev->isConfigured());
    // The poll's query is answered after whatever went before it.
    EXPECT_EQ(dev->poll(), StateArmed);
    const size_t afterManual = rig.scope->journal().size();
    EXPECT_LE(afterManual, 2u) << "only the completion query";
    ASSERT_TRUE(dev->configure(DsoCaptureSetup()));
    EXPECT_TRUE(dev->isConfigured());
    EXPECT_GT(rig.scope->journal().size(), afterManual + 2) << "the next capture sets the trigger up";
}

INSTANTIATE_TEST_SUITE_P(Brands, DsoDevices, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BrandCase> &i) { return std::to_string(i.index); });

} // namespace
