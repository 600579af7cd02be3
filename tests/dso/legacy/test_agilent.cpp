// The dedicated Agilent/Keysight driver against the simulated Keysight
// through the stand-in VISA library: identification (spaced names, the rate
// check), arming on EXT, polling, the read of every displayed channel with
// the 7000-series point counts, the samples in millivolts through the
// adapter, and the Infiniium probe commands.

#include "../DsoSimRig.h"
#include "sim/dso/DsoSimServer.h"

#include "dso/legacy/LegacyDsoAdapter.h"
#include "dso/legacy/agilent/AgiDso.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

using namespace DsoStackV2;

namespace {

// Builds a 2000-sample record at 1e8 samples/s, so a sample lasts 10 ns and the record 20 us. The
// ramp test's expected 10000 ps interval and its ":TIMebase:RANGe 2e-05" line both follow from
// these two numbers, so change them together.
dsosim::ScopeOptions keysight(const char *identity, int channels, const char *line = "InfiniiVision")
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Keysight;
    o.modelLine = line;
    o.identity = identity;
    o.channels = channels;
    o.recordLength = 2000;
    o.sampleRate = 1e8;
    o.keysightUnsignedAtStart = true;
    return o;
}

// The loopback address is filled in for every kind, USB included, where the resource string itself
// holds no address.
DsoConnectParams params(qint32 brand, qint32 kind)
{
    DsoConnectParams p;
    p.brandId = brand;
    p.resource.kind = kind;
    const qint32 ip[4] = {127, 0, 0, 1};
    std::copy(ip, ip + 4, p.resource.ip);
    return p;
}

// One pass per connection kind, in the order the driver needs: publish the resource, connect, arm,
// trigger, poll, read. A failed ASSERT ends the whole test, so a broken first case hides the
// second.
TEST(AgiDso, OpensArmsPollsAndReadsTheRamp)
{
    struct Case {
        const char *name;
        qint32 brand;
        qint32 kind;
        const char *resource;
    };
    const Case cases[] = {
        {"Keysight over USB", BrandKeysight, Usb, "USB0::0x2A8D::0x1766::MY58150001::INSTR"},
        {"Agilent over TCP/IP", BrandAgilent, TcpipInstr, "TCPIP::127.0.0.1::inst0::INSTR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dsotest::SimRig rig(keysight("KEYSIGHT TECHNOLOGIES,DSO-X 3024T,MY58150001,07.50.2021102830", 4));
        ASSERT_TRUE(rig.ok);
        rig.publish({QString::fromLatin1(c.resource)});
        // The driver is shared with the adapter, so the checks can ask family() and
        // isCaptureDone() of the very object the adapter drives.
        auto driver = std::make_shared<AgiDso>();
        LegacyDsoAdapter adapter(driver, c.brand);
        ASSERT_TRUE(adapter.connect(params(c.brand, c.kind))) << adapter.errorText().toStdString();
        EXPECT_EQ(adapter.identity(), QStringLiteral("DSO-X 3024T"));
        EXPECT_EQ(driver->family(), 5);
        EXPECT_EQ(adapter.channelCount(), 4);

        ASSERT_TRUE(adapter.configure(DsoCaptureSetup()));
        EXPECT_TRUE(rig.journalHas(":TRIGger:EDGE:SOURce EXT"));
        // The driver asks for 8,000,000 points although the simulated record holds 2000. The 2000
        // bytes per channel checked after the read show that the set is sized by what arrived, not
        // by the request.
        EXPECT_TRUE(rig.journalHas(":ACQuire:POINts 8000000"));
        // The arming commands bring no reply, so the test waits for the instrument's own state. A
        // trigger fired before the arming took effect would be lost and the poll would not
        // complete.
        ASSERT_TRUE(rig.reachesAcquisitionState(1)) << "the driver armed the instrument";
        EXPECT_FALSE(driver->isCaptureDone());
        rig.scope->fireTrigger();
        EXPECT_EQ(adapter.poll(), StateComplete);

        DsoWaveformSet set;
        ASSERT_TRUE(adapter.readWaveforms(set));
        ASSERT_EQ(set.channelCount, 4);
        ASSERT_EQ(set.bytesPerChannel, 2000);
        EXPECT_EQ(set.sampleIntervalPs, 10000);
        // Sample 1000 is the middle of the 2000 samples.
        EXPECT_EQ(set.triggerIndex, 1000);
        const double stepMv = rig.scope->voltsPerCode(2) * 1000.0;
        for (int i = 0; i < 2000; i += 89) {
            // The byte is unsigned with its centre at 128: with a zero code of 0, byte 128 gives 0
            // mV plus the offset. Index 1 here is the instrument's channel 2, since the simulator
            // counts channels from 1.
            const double mv = set.channels[1].gain * (double(quint8(set.data[1][i])) - set.channels[1].zeroCode - 128.0) + set.channels[1].offset;
            EXPECT_NEAR(mv, rig.scope->sampleVolts(2, i) * 1000.0, stepMv) << i;
        }
        // Channel 1 sits on a 1.5 V offset: the zero code carries it.
        const double mv1 = set.channels[0].gain * (double(quint8(set.data[0][10])) - set.channels[0].zeroCode - 128.0);
        // No offset term is added here, unlike for channel 2, so the 1.5 V has to come out of the
        // zero code alone. One converter step is the allowed error.
        EXPECT_NEAR(mv1, rig.scope->sampleVolts(1, 10) * 1000.0, rig.scope->voltsPerCode(1) * 1000.0);
        // The time range is put back after the read.
        EXPECT_TRUE(rig.journalHas(":TIMebase:RANGe 2e-05"));
    }
}

// The name and the rate each can refuse an instrument. The same DSO 5012A opens at 2e9 samples/s
// but fails with error 3 at 1501, while an unknown name fails with error 1 at a rate another model
// opens with. "DSO 5012A" is reported without its space, yet "DSO-X 3024T" in the ramp test keeps
// it, so spaces are not simply stripped from every name.
TEST(AgiDso, Identification)
{
    struct Case {
        const char *identity;
        double rate;
        bool opens;
        int error;
        const char *model;
    };
    const Case cases[] = {
        {"AGILENT TECHNOLOGIES,DSO 5012A,MY1,1.0", 2e9, true, 0, "DSO5012A"},
        {"AGILENT TECHNOLOGIES,DSO5012A,MY1,1.0", 2.5e9, true, 0, "DSO5012A"},
        {"AGILENT TECHNOLOGIES,DSO 5012A,MY1,1.0", 1501, false, 3, ""},
        {"KEYSIGHT TECHNOLOGIES,EXR404A,MY1,1.0", 1e9, true, 0, "EXR404A"},
        {"KEYSIGHT TECHNOLOGIES,DSOX9999Z,MY1,1.0", 1e9, false, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identity);
        dsosim::ScopeOptions o = keysight(c.identity, 2);
        o.sampleRate = c.rate;
        dsotest::SimRig rig(o);
        ASSERT_TRUE(rig.ok);
        rig.publish({QStringLiteral("TCPIP::127.0.0.1::inst0::INSTR")});
        AgiDso d;
        EXPECT_EQ(d.openAt(packStackIpv4(127, 0, 0, 1), StackTcpip), c.opens);
        EXPECT_EQ(d.lastError(), c.error);
        QString name;
        d.modelName(name);
        EXPECT_EQ(name, QString::fromLatin1(c.model));
        // A refused instrument still leaves one connect record that gives the reason. The size is
        // asserted first because at(0) needs an entry.
        if (!c.opens) {
            ASSERT_EQ(d.connectRecords().size(), 1);
            EXPECT_EQ(d.connectRecords().at(0).status, kStatusNotSupportedDevice);
        }
    }
}

// Each case shows two channels, so the count depends on which ones, not on how many. Channels 1
// and 2 form one pair, 3 and 4 the other: both of a pair halve the points (1+2 gives 4,000,000),
// one from each pair keeps them (1+3 gives 8,000,000).
TEST(AgiDso, SevenThousandSeriesPointCounts)
{
    struct Case {
        bool on[4];
        int points;
    };
    const Case cases[] = {
        {{true, false, true, false}, 8000000},
        {{true, true, false, false}, 4000000},
        {{false, false, true, true}, 4000000},
        {{false, true, false, true}, 8000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.points);
        dsosim::ScopeOptions o = keysight("AGILENT TECHNOLOGIES,MSO7104B,MY1,07.10", 4);
        // The instrument's record follows its converter sharing as well.
        o.recordLength = c.points;
        o.sampleRate = 4e9;
        dsotest::SimRig rig(o);
        ASSERT_TRUE(rig.ok);
        rig.publish({QStringLiteral("TCPIP::127.0.0.1::inst0::INSTR")});
        AgiDso d;
        ASSERT_TRUE(d.openAt(packStackIpv4(127, 0, 0, 1), StackTcpip));
        EXPECT_EQ(d.family(), 4);
        // The displays are switched on the simulator directly and after the open, so the driver
        // can learn them only by asking later.
        for (int ch = 0; ch < 4; ++ch) {
            std::string reply;
            rig.scope->handle(":CHANnel" + std::to_string(ch + 1) + ":DISPlay " + (c.on[ch] ? "1" : "0"), reply);
        }
        ASSERT_TRUE(d.readWaveforms());
        // Every displayed channel read in full; the record is the computed count.
        EXPECT_EQ(d.pointCount(true), c.points);
        // Bit 0 stands for channel 1: channels 1 and 3 give 1 | 4 = 5. The argument -1 asks for
        // the whole mask.
        EXPECT_EQ(d.channelMask(-1), quint32(c.on[0] | c.on[1] << 1 | c.on[2] << 2 | c.on[3] << 3));
    }
}

// A block that ends early: what came is kept, the rest of the slot is the
// alternating fill and is cut from the point count.
TEST(AgiDso, ABlockThatEndsEarlyKeepsWhatCame)
{
    dsosim::ScopeOptions o = keysight("KEYSIGHT TECHNOLOGIES,DSO-X 3024T,MY58150001,07.50", 1);
    o.truncateBlock = true;
    dsotest::SimRig rig(o);
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::inst0::INSTR")});
    AgiDso d;
    ASSERT_TRUE(d.openAt(packStackIpv4(127, 0, 0, 1), StackTcpip));
    ASSERT_TRUE(d.readWaveforms());
    // Asserted, not just expected, because the loop below reads 1000 samples through the raw
    // pointer.
    ASSERT_EQ(d.pointCount(true), 1000) << "half of the declared 2000 bytes came";
    const char *p = d.channelSamples(0);
    for (int i = 0; i < 1000; i += 37)
        EXPECT_EQ(quint8(p[i]), quint8(rig.scope->encode(1, rig.scope->sampleVolts(1, i)))) << i;
}

TEST(AgiDso, InfiniiumProbeCommands)
{
    dsotest::SimRig rig(keysight("KEYSIGHT TECHNOLOGIES,DSOS104A,MY1,06.60", 4, "Infiniium"));
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::inst0::INSTR")});
    AgiDso d;
    ASSERT_TRUE(d.openAt(packStackIpv4(127, 0, 0, 1), StackTcpip));
    EXPECT_EQ(d.family(), 12);
    EXPECT_TRUE(d.setProbeAttenuation(2, 10.0));
    // The driver counts channels from 0 and the command from 1, so index 2 writes to CHANnel3.
    EXPECT_TRUE(rig.journalHas(":CHANnel3:PROBe:ATTenuation DIV10"));
    EXPECT_DOUBLE_EQ(d.probeAttenuation(2), 10.0);
    // Values are not rounded up to the next step: 9.99 still selects DIV1.
    EXPECT_TRUE(d.setProbeAttenuation(2, 9.99));
    EXPECT_TRUE(rig.journalHas(":CHANnel3:PROBe:ATTenuation DIV1"));
    EXPECT_TRUE(d.setProbeAttenuation(7, 10.0));
    EXPECT_TRUE(d.setCoupling(0, true));
    EXPECT_TRUE(rig.journalHas(":CHANnel1:PROBe:COUPling AC"));
    StackTriggerRequest r;
    ASSERT_TRUE(d.armForStack(&r));
    // This family arms on AUX where the InfiniiVision driver path of the ramp test writes EXT.
    EXPECT_TRUE(rig.journalHas(":TRIGger:EDGE:SOURce AUX"));
    EXPECT_TRUE(rig.journalHas(":TRIGger:LEVel AUX,0.6"));
}

TEST(AgiDso, ModelTable)
{
    const DsoModelRecord *t = agiDsoModels();
    EXPECT_EQ(dsoModelCount(t), 222);
    const DsoModelRecord *m = findDsoModel(t, QStringLiteral("DSAZ592A"));
    // Asserted because the following lines dereference the row.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->bandwidth, 33000000000LL);
    EXPECT_EQ(m->maxSampleRate, 80000000000LL);
    EXPECT_EQ(m->maxPoints, 100000000);
    EXPECT_EQ(m->channels, 2);
    EXPECT_EQ(m->word7, 3);
    // The lookup is sensitive to spaces: "DSO-X 92004Q" finds nothing, while "DSO-X92004Q" finds
    // its row.
    EXPECT_EQ(findDsoModel(t, QStringLiteral("DSO-X 92004Q")), nullptr);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("DSO-X92004Q"))->maxPoints, 20000000);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("DSO1022A"))->word2, 9);
}

} // namespace
