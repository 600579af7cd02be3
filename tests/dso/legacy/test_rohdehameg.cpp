// The dedicated HAMEG and Rohde & Schwarz drivers against the simulated
// instruments through the stand-in VISA library: open by USB and by TCP/IP,
// identification by name and by order number, arming on the external input
// per family, the operation condition register, the read of every displayed
// channel with its block form (shifted by 128 or not), the samples in
// millivolts through the adapter and the extents of the drawn samples.

#include "DriverRig.h"
#include "sim/dso/DsoSimServer.h"

#include "dso/DsoActivity.h"
#include "dso/legacy/LegacyDsoAdapter.h"
#include "dso/devices/rohdehameg/RohdeHamegDsoDevice.h"
#include "dso/legacy/rohdehameg/RohdeHamegDso.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace DsoStackV2;

namespace {

// These drivers record the short form of the address, without the inst0 part, and the failed opens
// below compare with it literally.
const QStringList kTcpip = {QStringLiteral("TCPIP::127.0.0.1::INSTR")};

// Any brand other than Hameg gets the Rohde & Schwarz driver, so a new brand in a case table needs
// its own branch here. The caller owns the result and can turn it into a shared pointer for the
// adapter.
std::unique_ptr<RohdeHamegDso> makeDriver(int brand)
{
    if (brand == dsosim::Hameg)
        return std::make_unique<HamegDso>();
    return std::make_unique<RsDso>();
}

// Each row takes a fresh simulator through connect, arm, trigger and read. The rows differ in the
// trigger source command, whose path depends on the family: TRIGger:A, TRIGger:EVENt1 or TRIGger1.
TEST(RohdeHamegDso, OpensArmsPollsAndReadsTheRamp)
{
    struct Case {
        int brand;
        const char *line;
        int channels;
        qint32 kind;
        const char *resource;
        const char *model;
        const char *sourceCommand;   // empty: the family keeps its own source
        const char *startCommand;
    };
    const Case cases[] = {
        {dsosim::Hameg, "HMO3044", 4, Usb, "USB0::0x0403::0xED72::023456789::INSTR", "HMO3044", ":TRIGger:A:SOURce EXTernanalog",
         ":SINGle"},
        {dsosim::Hameg, "HMO3044", 4, TcpipInstr, "TCPIP::127.0.0.1::INSTR", "HMO3044", ":TRIGger:A:SOURce EXTernanalog", ":SINGle"},
        {dsosim::RohdeSchwarz, "RTO2044", 4, TcpipInstr, "TCPIP::127.0.0.1::INSTR", "RTO2044", "", ":SINGle"},
        {dsosim::RohdeSchwarz, "RTM3004", 4, Usb, "USB0::0x0AAD::0x01D6::101234::INSTR", "RTM3004", ":TRIGger:A:SOURce EXTernanalog",
         ":SINGle"},
        {dsosim::RohdeSchwarz, "RTB2004", 4, TcpipInstr, "TCPIP::127.0.0.1::INSTR", "RTB2004", ":TRIGger:A:SOURce EXTernanalog",
         ":SINGle"},
        {dsosim::RohdeSchwarz, "MXO54", 4, Usb, "USB0::0x0AAD::0x0197::101234::INSTR", "MXO54", ":TRIGger:EVENt1:SOURce EXTernanalog",
         ":SINGle"},
        {dsosim::RohdeSchwarz, "RTP064", 4, TcpipInstr, "TCPIP::127.0.0.1::INSTR", "RTP064", ":TRIGger1:SOURce EXTernanalog",
         ":SINGle"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line) + (c.kind == Usb ? " over USB" : " over TCP/IP"));
        // The rig is given the row's resource alone, so kind and resource must agree or the
        // connect finds nothing to open.
        dsotest::DriverRig rig(dsotest::driverScope(c.brand, c.line, c.channels), {QString::fromLatin1(c.resource)});
        ASSERT_TRUE(rig.ok);
        std::shared_ptr<RohdeHamegDso> driver = makeDriver(c.brand);
        // The simulator and the stack number their brands separately, so the brand is translated
        // before it reaches the adapter.
        const qint32 brandId = c.brand == dsosim::Hameg ? BrandHameg : BrandRohdeSchwarz;
        LegacyDsoAdapter adapter(driver, brandId);
        ASSERT_TRUE(adapter.connect(dsotest::localParams(brandId, c.kind))) << adapter.errorText().toStdString();
        EXPECT_EQ(adapter.identity(), QString::fromLatin1(c.model));
        EXPECT_EQ(adapter.channelCount(), c.channels);

        ASSERT_TRUE(adapter.configure(DsoCaptureSetup()));
        // For the RTO2044 row the text is empty and nothing is checked about the source; the start
        // command is checked for every row.
        if (*c.sourceCommand) {
            EXPECT_TRUE(rig.journalHas(c.sourceCommand));
        }
        EXPECT_TRUE(rig.journalHas(c.startCommand));
        EXPECT_EQ(rig.scope->acquisitionState(), 1);
        EXPECT_EQ(adapter.poll(), StateArmed);
        rig.scope->fireTrigger();
        EXPECT_EQ(adapter.poll(), StateComplete);

        DsoWaveformSet set;
        ASSERT_TRUE(adapter.readWaveforms(set)) << adapter.errorText().toStdString();
        // Fatal on purpose, like the length below: the sample loops index rows 0 and 1 and up to
        // 2000 bytes of each.
        ASSERT_EQ(set.channelCount, c.channels);
        ASSERT_EQ(set.bytesPerChannel, 2000);
        EXPECT_EQ(set.sampleIntervalPs, 10000);
        EXPECT_EQ(set.triggerIndex, 1000);
        // Agrees with the interval above: 1 / (10000 x 1e-12 s) is 1e8 samples a second.
        EXPECT_NEAR(double(adapter.sampleRate()), 1e8, 1.0);
        // The tolerance is one code of channel 2, in millivolts; index 1 of the set is the
        // simulator's channel 2.
        const double stepMv = rig.scope->voltsPerCode(2) * 1000.0;
        for (int i = 0; i < 2000; i += 97)
            EXPECT_NEAR(dsotest::drawnMv(set.channels[1], quint8(set.data[1][i])), rig.scope->sampleVolts(2, i) * 1000.0, stepMv) << i;
        // Channel 1 sits on a 1.5 V offset: the zero code carries it.
        for (int i = 0; i < 2000; i += 131)
            EXPECT_NEAR(dsotest::drawnMv(set.channels[0], quint8(set.data[0][i])), rig.scope->sampleVolts(1, i) * 1000.0,
                        rig.scope->voltsPerCode(1) * 1000.0)
                << i;
    }
}

// Reads the same simulator through the generic device and then through the dedicated driver, and
// compares the two sets. A change to the scaling or the layout in one route alone shows up here.
TEST(RohdeHamegDso, GenericAndDedicatedRoutesGiveTheSameRows)
{
    struct Case {
        int brand;
        const char *line;
    };
    const Case cases[] = {{dsosim::Hameg, "HMO3044"}, {dsosim::RohdeSchwarz, "RTM3004"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // Both forms of the address are listed, so each route can find the one it opens.
        dsotest::DriverRig rig(dsotest::driverScope(c.brand, c.line, 4), {QStringLiteral("TCPIP::127.0.0.1::INSTR"), QStringLiteral("TCPIP0::127.0.0.1::inst0::INSTR")});
        ASSERT_TRUE(rig.ok);
        const qint32 brandId = c.brand == dsosim::Hameg ? BrandHameg : BrandRohdeSchwarz;
        DsoWaveformSet generic, dedicated;
        RohdeHamegDsoDevice device(brandId);
        ASSERT_TRUE(dsotest::readThrough(device, rig, brandId, TcpipInstr, generic)) << device.errorText().toStdString();
        // The driver is handed over as its StackDso base; the adapter's shared pointer then keeps
        // it alive, as the test holds no other reference.
        LegacyDsoAdapter adapter(std::shared_ptr<StackDso>(makeDriver(c.brand)), brandId);
        ASSERT_TRUE(dsotest::readThrough(adapter, rig, brandId, TcpipInstr, dedicated)) << adapter.errorText().toStdString();
        dsotest::expectSameReads(generic, dedicated);
    }
}

// The two brands are recognised by different fields. Rohde & Schwarz answers are looked up by the
// order number in the third field, HAMEG answers by the name in the second, where a space does not
// matter.
TEST(RohdeHamegDso, Identification)
{
    struct Case {
        int brand;
        const char *identity;
        bool opens;
        const char *model;
        int family;
    };
    // In the first row the name says just RTO and 1329.7002k44 makes it RTO2044; in the RTM3004
    // row 1335.8794k34 selects the variant RTM3004+RTM-B243. Family numbers belong to the brand: 1
    // is the HMO1002 in one driver and the RTE1104 in the other. A failed open leaves -1.
    const Case cases[] = {
        {dsosim::RohdeSchwarz, "Rohde&Schwarz,RTO,1329.7002k44/101234,4.70.1.0", true, "RTO2044", 2},
        {dsosim::RohdeSchwarz, "Rohde&Schwarz,MXO5,1335.5050k04/100001,2.3.1", true, "MXO54", 8},
        {dsosim::RohdeSchwarz, "Rohde&Schwarz,MXO58,1802.1008k08/100001,2.3.1", true, "MXO58", 8},
        {dsosim::RohdeSchwarz, "Rohde&Schwarz,RTE1104,1317.2500k04/100001,4.70", true, "RTE1104", 1},
        {dsosim::RohdeSchwarz, "Rohde&Schwarz,RTH1002,1317.5000k02/100001,1.70", true, "RTH1002", 7},
        {dsosim::RohdeSchwarz, "Rohde&Schwarz,RTM3004,1335.8794k34/100001,1.70", true, "RTM3004+RTM-B243", 6},
        // The model name alone is no order number; MXO44 has none at all.
        {dsosim::RohdeSchwarz, "Rohde&Schwarz,RTO2044,101234,4.70.1.0", false, "", -1},
        {dsosim::RohdeSchwarz, "Rohde&Schwarz,MXO44,1335.5089k04/100001,2.3.1", false, "", -1},
        {dsosim::Hameg, "HAMEG,HMO 3032,023456789,05.886", true, "HMO3032", 0},
        {dsosim::Hameg, "HAMEG,HMO1002,023456789,05.886", true, "HMO1002", 1},
        {dsosim::Hameg, "HAMEG,HMO3000,023456789,05.886", false, "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identity);
        // The simulated line is fixed per brand and the answer is overridden by the row, so name
        // and family must follow from the answer.
        dsotest::DriverRig rig(dsotest::driverScope(c.brand, c.brand == dsosim::Hameg ? "HMO3032" : "RTO2044", 2, c.identity), kTcpip);
        ASSERT_TRUE(rig.ok);
        std::unique_ptr<RohdeHamegDso> d = makeDriver(c.brand);
        EXPECT_EQ(dsotest::DriverRig::openLocal(*d), c.opens);
        QString name;
        d->modelName(name);
        EXPECT_EQ(name, QString::fromLatin1(c.model));
        EXPECT_EQ(d->family(), c.family);
        if (c.opens) {
            EXPECT_EQ(d->lastError(), 0);
            // Asking again on the open session must accept the same answer that the open accepted.
            EXPECT_TRUE(d->checkIdentity());
        } else {
            EXPECT_EQ(d->lastError(), 1);
            // Fatal because record 0 is read next. A refusal must leave one record that names the
            // resource and the reason.
            ASSERT_EQ(d->connectRecords().size(), 1);
            EXPECT_EQ(d->connectRecords().at(0).status, kStatusNotSupportedDevice);
            EXPECT_EQ(d->connectRecords().at(0).resource, QStringLiteral("TCPIP::127.0.0.1::INSTR"));
        }
    }
}

// A working simulator is set up on purpose: the opens must fail for want of an address and not for
// want of an instrument. No connect record may appear, as no resource was tried.
TEST(RohdeHamegDso, OpensWithoutAnAddressFail)
{
    dsotest::DriverRig rig(dsotest::driverScope(dsosim::RohdeSchwarz, "RTB2004", 4), kTcpip);
    ASSERT_TRUE(rig.ok);
    for (int brand : {int(dsosim::Hameg), int(dsosim::RohdeSchwarz)}) {
        std::unique_ptr<RohdeHamegDso> d = makeDriver(brand);
        EXPECT_FALSE(d->openAny());
        EXPECT_EQ(d->lastError(), 1);
        EXPECT_TRUE(d->connectRecords().isEmpty());
        // An empty address is treated like none, even though the transport is given.
        EXPECT_FALSE(d->open(QString(), StackTcpip));
        EXPECT_TRUE(d->connectRecords().isEmpty());
    }
}

TEST(RohdeHamegDso, BlocksShiftedBy128OrNot)
{
    struct Case {
        const char *line;
        bool shifted;
    };
    // The RTO reads signed blocks, which are shifted by 128 to the stored
    // form; the RTB2000 and the RTM3000 read unsigned ones (the screen's
    // centre at 127.5), which are stored as they come.
    const Case cases[] = {{"RTB2004", false}, {"RTM3004", false}, {"RTO2044", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        dsotest::DriverRig rig(dsotest::driverScope(dsosim::RohdeSchwarz, c.line, 4), kTcpip);
        ASSERT_TRUE(rig.ok);
        RsDso d;
        ASSERT_TRUE(dsotest::DriverRig::openLocal(d));
        ASSERT_TRUE(d.readWaveforms());
        // Fixes the length before the loop walks the raw sample pointer, which carries no size of
        // its own.
        ASSERT_EQ(d.pointCount(true), 2000);
        for (int ch = 0; ch < 4; ++ch) {
            const quint8 *p = reinterpret_cast<const quint8 *>(d.channelSamples(ch));
            ASSERT_NE(p, nullptr);
            // Mismatches are counted and reported once per channel, so a wrong shift gives one
            // message and not 2000.
            int wrong = 0;
            for (int i = 0; i < 2000; ++i) {
                // The byte the instrument sent for this sample.
                const int sent = rig.scope->encode(ch + 1, rig.scope->sampleVolts(ch + 1, i));
                // The subtraction wraps within a byte: a sent 200 is stored as 72, and a sent 100
                // gives -28, stored as 228. Without the shift both bytes are kept as they are.
                if (p[i] != quint8(c.shifted ? sent - 128 : sent))
                    ++wrong;
            }
            EXPECT_EQ(wrong, 0) << "channel " << ch + 1;
        }
    }
}

TEST(RohdeHamegDso, ExtentsContainEveryDrawnSample)
{
    struct Case {
        int brand;
        const char *line;
    };
    const Case cases[] = {{dsosim::RohdeSchwarz, "RTM3004"}, {dsosim::RohdeSchwarz, "RTB2004"}, {dsosim::Hameg, "HMO3044"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        dsotest::DriverRig rig(dsotest::driverScope(c.brand, c.line, 4), kTcpip);
        ASSERT_TRUE(rig.ok);
        std::unique_ptr<RohdeHamegDso> d = makeDriver(c.brand);
        ASSERT_TRUE(dsotest::DriverRig::openLocal(*d));
        ASSERT_TRUE(d->readWaveforms());
        // Needs the samples and scales of the read above, and has to run before channelExtents is
        // asked.
        d->computeExtents();
        for (int ch = 0; ch < d->channelCount(); ++ch) {
            SCOPED_TRACE(ch);
            int max = 0, min = 0;
            // The minimum comes back twice, as the result and through the last argument. The macro
            // takes its operands by reference, so the comparison sees min as the call has set it.
            EXPECT_EQ(d->channelExtents(ch, max, min), min);
            const quint8 *p = reinterpret_cast<const quint8 *>(d->channelSamples(ch));
            // Microvolts of the form the rows draw: (byte - 128 - zero) x scale.
            double lo = 1e300, hi = -1e300;
            for (int i = 0; i < d->pointCount(true); ++i) {
                const double uv = (double(p[i]) - 128.0 - d->channelOffset(ch)) * d->channelScale(ch);
                lo = std::min(lo, uv);
                hi = std::max(hi, uv);
            }
            // Together the two checks keep max within 1 uV of the highest sample, which allows for
            // the extents being whole numbers. The next pair does the same for min.
            EXPECT_GE(max + 1, hi);
            EXPECT_LE(max - 1, hi);
            EXPECT_GE(min + 1, lo);
            EXPECT_LE(min - 1, lo);
            EXPECT_LT(min, max);
            // The ramp of channel 2 spans -1 V to +1 V.
            if (ch == 1) {
                // In microvolts: 1 V is 1000000, and the 25000 allowed at each end is 25 mV.
                EXPECT_NEAR(min, -1000000, 25000);
                EXPECT_NEAR(max, 1000000, 25000);
            }
        }
    }
}

// Sets the condition register to a fixed value and checks the two readers of it separately,
// because they can disagree: on the HMO3044 a value of 0 polls as 4 and still counts as done.
TEST(RohdeHamegDso, ConditionRegister)
{
    struct Case {
        int brand;
        const char *line;
        int value;
        int poll;
        bool done;
    };
    // The bits differ by family. The RTB2004 polls as armed while bit 3 (8) is set and is done at
    // 0. The MXO54 polls as armed on bit 4 (16), also in 48 = 32 + 16, and is done with bit 5 (32)
    // alone; 0 is neither. The HMO1002 answers 0 to the poll at 8, where the HMO3044 answers 4.
    const Case cases[] = {
        {dsosim::Hameg, "HMO3044", 0, 4, true},    {dsosim::Hameg, "HMO1002", 0, 4, true},
        {dsosim::Hameg, "HMO3044", 8, 4, false},   {dsosim::Hameg, "HMO1002", 8, 0, false},
        {dsosim::Hameg, "HMO3044", 16, 0, true},   {dsosim::RohdeSchwarz, "RTB2004", 8, 4, false},
        {dsosim::RohdeSchwarz, "RTB2004", 0, 0, true}, {dsosim::RohdeSchwarz, "MXO54", 16, 4, false},
        {dsosim::RohdeSchwarz, "MXO54", 48, 4, false}, {dsosim::RohdeSchwarz, "MXO54", 32, 0, true},
        {dsosim::RohdeSchwarz, "MXO54", 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " " + std::to_string(c.value));
        dsosim::ScopeOptions o = dsotest::driverScope(c.brand, c.line, 4);
        // The fixed answer stands in for an acquisition, so the driver is neither armed nor
        // triggered here.
        o.conditionRegister = c.value;
        dsotest::DriverRig rig(o, kTcpip);
        ASSERT_TRUE(rig.ok);
        std::unique_ptr<RohdeHamegDso> d = makeDriver(c.brand);
        ASSERT_TRUE(dsotest::DriverRig::openLocal(*d));
        EXPECT_EQ(d->pollStatus(), c.poll);
        EXPECT_EQ(d->isCaptureDone(), c.done);
        // The event register is read (and dropped) before the condition.
        const std::vector<std::string> j = rig.scope->journal();
        // The search for the condition query starts at the first event query, so it fails if no
        // condition query follows it.
        const auto ev = std::find(j.begin(), j.end(), ":STATus:OPERation:EVENt?");
        ASSERT_NE(ev, j.end());
        EXPECT_NE(std::find(ev, j.end(), ":STATus:OPERation:CONDition?"), j.end());
    }
}

// The RTH family spends time inside the poll, as the first half measures. The second half shows
// that a request from another thread cuts such a wait short.
TEST(RohdeHamegDso, HandheldFamilyWaitsOnTheWorkerAndCanBeInterrupted)
{
    dsotest::DriverRig rig(dsotest::driverScope(dsosim::RohdeSchwarz, "RTH1004", 4), kTcpip);
    ASSERT_TRUE(rig.ok);
    RsDso d;
    ASSERT_TRUE(dsotest::DriverRig::openLocal(d));
    EXPECT_EQ(d.family(), 7);
    StackTriggerRequest r;
    ASSERT_TRUE(d.armForStack(&r));
    EXPECT_TRUE(rig.journalHas(":TRIGger:LEVel1:VALue 1.4"));
    // This family is started with RUN, unlike the models in the first test, which get :SINGle.
    EXPECT_TRUE(rig.journalHas("RUN"));
    EXPECT_EQ(rig.scope->acquisitionState(), 1);

    QElapsedTimer t;
    t.start();
    EXPECT_EQ(d.pollStatus(), 4);
    // Just under three seconds, with 100 ms of slack for the timer.
    EXPECT_GE(t.elapsed(), 2900);

    const DsoInterruptPtr session = d.interrupt();
    // The thread owns a copy of the session pointer and asks after 100 ms, by which time
    // isCaptureDone should be inside its wait.
    std::thread stopper([session] {
        QThread::msleep(100);
        session->request();
    });
    t.restart();
    EXPECT_FALSE(d.isCaptureDone());
    // Joined before anything else can leave the test, since destroying a joinable thread
    // terminates the process.
    stopper.join();
    // About half of the full wait measured above, so a wait that ignored the request is caught
    // even on a slow machine.
    EXPECT_LT(t.elapsed(), 1500);
    // Nothing has reset the session in between, so the request still holds: the poll answers 0,
    // where it answered 4 before the interrupt.
    EXPECT_EQ(d.pollStatus(), 0);
}

// A block starts with # and a digit that tells how many length digits follow: #42000 announces
// 2000 bytes. One case spoils that digit, the other sends fewer bytes than announced, and the read
// must report failure for both.
TEST(RohdeHamegDso, BadBlocksEndTheRead)
{
    struct Case {
        const char *name;
        bool badDigit;
        bool truncated;
    };
    const Case cases[] = {{"length digit 0", true, false}, {"block shorter than it says", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int brand : {int(dsosim::Hameg), int(dsosim::RohdeSchwarz)}) {
            dsosim::ScopeOptions o = dsotest::driverScope(brand, brand == dsosim::Hameg ? "HMO3044" : "RTM3004", 4);
            o.badHashDigit = c.badDigit;
            o.truncateBlock = c.truncated;
            dsotest::DriverRig rig(o, kTcpip);
            ASSERT_TRUE(rig.ok);
            std::unique_ptr<RohdeHamegDso> d = makeDriver(brand);
            ASSERT_TRUE(dsotest::DriverRig::openLocal(*d));
            QElapsedTimer t;
            // Timed from after the open, so that the limit bounds the read alone and a driver
            // stuck waiting for bytes fails.
            t.start();
            EXPECT_FALSE(d->readWaveforms());
            EXPECT_LT(t.elapsed(), 5000);
        }
    }
}

TEST(RohdeHamegDso, ChannelAndTimeBaseCommands)
{
    struct Case {
        int brand;
        const char *line;
        const char *coupling;        // AC on channel 2
        const char *bandwidth;       // limit on channel 1, empty: refused
        const char *position;        // trigger position 1 us
    };
    // The same request is worded differently by family: ACLimit against AC, and the RTB2004 leaves
    // HORizontal out of the position path. The RTP064 has no command for the limit, and its driver
    // refuses the call.
    const Case cases[] = {
        {dsosim::Hameg, "HMO3044", ":CHANnel2:COUPling ACLimit", ":CHANnel1:BANDwidth B20", ":TIMebase:HORizontal:POSition 1e-06"},
        {dsosim::RohdeSchwarz, "RTB2004", ":CHANnel2:COUPling AC", ":CHANnel1:BANDwidth B20", ":TIMebase:POSition 1e-06"},
        {dsosim::RohdeSchwarz, "RTO2044", ":CHANnel2:COUPling AC", ":CHANnel1:BANDwidth B20", ":TIMebase:HORizontal:POSition 1e-06"},
        {dsosim::RohdeSchwarz, "RTP064", ":CHANnel2:COUPling AC", "", ":TIMebase:HORizontal:POSition 1e-06"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        dsotest::DriverRig rig(dsotest::driverScope(c.brand, c.line, 4), kTcpip);
        ASSERT_TRUE(rig.ok);
        std::unique_ptr<RohdeHamegDso> d = makeDriver(c.brand);
        ASSERT_TRUE(dsotest::DriverRig::openLocal(*d));
        EXPECT_TRUE(d->setCoupling(1, true));
        EXPECT_TRUE(rig.journalHas(c.coupling));
        EXPECT_EQ(d->coupling(1), 1);
        // Index 4 is one past the last of four channels.
        EXPECT_FALSE(d->setCoupling(4, true));
        // Emptied so that the check for silence below sees nothing but what the bandwidth call
        // sends.
        rig.scope->clearJournal();
        // The expected result follows from the table: true where a command is given, false where
        // the text is empty.
        EXPECT_EQ(d->setBandwidthLimit(0, true), *c.bandwidth != 0);
        if (*c.bandwidth) {
            EXPECT_TRUE(rig.journalHas(c.bandwidth));
        } else {
            // Gives a command that was sent by mistake time to reach the simulator; without the
            // pause the journal could look empty too early.
            QThread::msleep(50);
            EXPECT_TRUE(rig.scope->journal().empty());
        }
        double pos = 1e-6;
        EXPECT_TRUE(d->setTriggerPosition(pos));
        EXPECT_TRUE(rig.journalHas(c.position));
        EXPECT_DOUBLE_EQ(d->triggerPosition(), 1e-6);
        // The frame's constant answers of these drivers.
        EXPECT_EQ(d->probeFactor(0, true), 10);
        EXPECT_EQ(d->probeFactor(0, false), 1);
        EXPECT_EQ(d->bytesPerSample(), 1);
        EXPECT_EQ(d->sampleType(), 1);
        EXPECT_FALSE(d->setSampleType(2));
        // No trace has been queried yet, so the mask covers all four channels: 1 + 2 + 4 + 8 = 15.
        EXPECT_EQ(d->channelMask(-1), 15u);
    }
}

TEST(RohdeHamegDso, HiddenChannelsAreNotRead)
{
    dsotest::DriverRig rig(dsotest::driverScope(dsosim::RohdeSchwarz, "RTM3004", 4), kTcpip);
    ASSERT_TRUE(rig.ok);
    std::string reply;
    // Switched off in the simulator itself before the driver opens, so the driver has to find out
    // by asking.
    rig.scope->handle(":CHANnel2:STATe OFF", reply);
    rig.scope->handle(":CHANnel4:STATe OFF", reply);
    RsDso d;
    ASSERT_TRUE(dsotest::DriverRig::openLocal(d));
    ASSERT_TRUE(d.readWaveforms());
    // Bits 0 and 2 stand for channels 1 and 3, the two still displayed.
    EXPECT_EQ(d.channelMask(-1), 0x5u);
    const std::vector<std::string> j = rig.scope->journal();
    EXPECT_NE(std::find(j.begin(), j.end(), ":CHANnel3:DATA?"), j.end());
    EXPECT_EQ(std::find(j.begin(), j.end(), ":CHANnel2:DATA?"), j.end());
    // A hidden channel carries no scale: the rows leave it out.
    EXPECT_EQ(d.channelScale(1), 0.0);
    EXPECT_GT(d.channelScale(2), 0.0);
}

// Having nothing to read is a success and not an error, for both brands.
TEST(RohdeHamegDso, NoDisplayedChannelReadsNothing)
{
    for (int brand : {int(dsosim::Hameg), int(dsosim::RohdeSchwarz)}) {
        dsotest::DriverRig rig(dsotest::driverScope(brand, brand == dsosim::Hameg ? "HMO3032" : "RTB2002", 2), kTcpip);
        ASSERT_TRUE(rig.ok);
        std::string reply;
        rig.scope->handle(":CHANnel1:STATe OFF", reply);
        rig.scope->handle(":CHANnel2:STATe OFF", reply);
        // A driver that never read anything has no sample buffer yet.
        std::unique_ptr<RohdeHamegDso> d = makeDriver(brand);
        ASSERT_TRUE(dsotest::DriverRig::openLocal(*d));
        EXPECT_TRUE(d->readWaveforms());
        EXPECT_EQ(d->pointCount(true), 0);
        // Callers get a null pointer here although the read succeeded, so they must look at the
        // point count or the pointer before touching samples.
        EXPECT_EQ(d->channelSamples(0), nullptr);
    }
}

TEST(RohdeHamegDso, ModelTables)
{
    const DsoModelRecord *h = hamegDsoModels();
    EXPECT_EQ(dsoModelCount(h), 9);
    EXPECT_STREQ(h[9].name, "End");
    EXPECT_EQ(findDsoModel(h, QStringLiteral("HMO1002"))->maxSampleRate, 512000000);
    EXPECT_EQ(findDsoModel(h, QStringLiteral("HMO3032"))->maxPoints, 8000000);
    // HAMEG rows carry 6 in this field, while the loop below requires 7 in every Rohde & Schwarz
    // row.
    EXPECT_EQ(findDsoModel(h, QStringLiteral("HMO3044"))->word7, 6);

    const DsoModelRecord *t = rsDsoModels();
    EXPECT_EQ(dsoModelCount(t), 54);
    EXPECT_STREQ(t[54].name, "End");
    EXPECT_EQ(t[54].bandwidth, 0);
    int rtm = 0, shifted4 = 0;
    for (int i = 0; i < 54; ++i) {
        // Comparing four characters also catches the variants with an option in the name, such as
        // RTM3004+RTM-B243.
        if (std::strncmp(t[i].name, "RTM3", 4) == 0) {
            ++rtm;
            EXPECT_EQ(t[i].word4, 4) << t[i].name;
        }
        shifted4 += t[i].word4 == 4;
        EXPECT_TRUE(t[i].word4 == 1 || t[i].word4 == 4) << t[i].name;
        EXPECT_EQ(t[i].word3, 0);
        EXPECT_EQ(t[i].word7, 7);
    }
    EXPECT_EQ(rtm, 10);
    // Ten RTM3 rows, each with 4 in word4, and ten rows with 4 in all: so no other model has it. A
    // new RTM3 row has to raise both counts.
    EXPECT_EQ(shifted4, 10);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("RTO2064"))->maxSampleRate, 20000000000LL);
    // An unknown name gives a null pointer and not a nearby row.
    EXPECT_EQ(findDsoModel(t, QStringLiteral("RTO2062")), nullptr);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("MXO58"))->channels, 8);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("RTM3004+RTM-B2410"))->bandwidth, 1000000000LL);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("RTP164"))->word2, 3);
    int orders = 0;
    // The list has no count of its own and ends at the entry whose text is null.
    for (const RsOrderNumber *o = rsDsoOrderNumbers(); o->text; ++o) {
        ++orders;
        // An order number that named a model without a table row would leave the identification
        // with nothing to find.
        EXPECT_NE(findDsoModel(t, QString::fromLatin1(o->model)), nullptr) << o->text;
    }
    // 60 numbers for 54 rows, so some models are reached by more than one order number.
    EXPECT_EQ(orders, 60);
}

} // namespace
