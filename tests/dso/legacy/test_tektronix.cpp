// The dedicated Tektronix driver and the VISA frame it shares, against the
// simulated Tektronix through the stand-in VISA library: open by USB, by
// TCP/IP and on a serial resource, identification and naming, arming on the
// external input, polling, reading every displayed channel, the samples in
// millivolts through the adapter, the extents of the drawn samples, and the
// frame's common answers.

#include "DriverRig.h"
#include "sim/dso/DsoSimServer.h"

#include "dso/DsoActivity.h"
#include "dso/legacy/LegacyDsoAdapter.h"
#include "dso/legacy/tektronix/TekDso.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace DsoStackV2;

namespace {

QStringList visaJournal()
{
    QLibrary lib(QCoreApplication::applicationDirPath() + QStringLiteral("/libvisa32.so"));
    using Fn = int (*)(char *, int);
    const auto fn = reinterpret_cast<Fn>(lib.resolve("pcSimVisaJournal"));
    if (!fn)
        return {};
    // The buffer holds 1048576 bytes. The returned count is clamped to 0..size below, so a
    // negative or larger count can't make fromLatin1 read outside it.
    QByteArray buf(1 << 20, '\0');
    const int n = fn(buf.data(), buf.size());
    return QString::fromLatin1(buf.constData(), qMax(0, qMin(n, buf.size()))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Called after the rig is built and before the driver opens, so that the journal a test reads
// holds the driver's own calls.
void clearVisaJournal()
{
    QLibrary lib(QCoreApplication::applicationDirPath() + QStringLiteral("/libvisa32.so"));
    using Fn = void (*)();
    if (const auto fn = reinterpret_cast<Fn>(lib.resolve("pcSimVisaClearJournal")))
        fn();
}

// The line argument selects the simulated series and is separate from the identity string. The
// serial test passes "TDS" so that the simulated instrument suits the identity it reports.
dsosim::ScopeOptions tekOptions(const char *identity, int channels, const char *line = "MDO")
{
    return dsotest::driverScope(dsosim::Tektronix, line, channels, identity);
}

const QStringList kTcpip = {QStringLiteral("TCPIP::127.0.0.1::inst0::INSTR")};

TEST(TekDso, OpensArmsPollsAndReadsTheRamp)
{
    struct Case {
        const char *name;
        qint32 kind;
        const char *resource;
    };
    const Case cases[] = {
        {"USB", Usb, "USB0::0x0699::0x0408::C012345::INSTR"},
        {"TCP/IP", TcpipInstr, "TCPIP::127.0.0.1::inst0::INSTR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new rig with one published resource, so the second case can't pass on
        // state or connections left by the first.
        dsotest::DriverRig rig(tekOptions("TEKTRONIX,MDO3024,C012345,CF:91.1CT FV:v1.26", 4), {QString::fromLatin1(c.resource)});
        ASSERT_TRUE(rig.ok);
        auto driver = std::make_shared<TekDso>();
        LegacyDsoAdapter adapter(driver, BrandTektronix);
        ASSERT_TRUE(adapter.connect(dsotest::localParams(BrandTektronix, c.kind))) << adapter.errorText().toStdString();
        // The suffix names the input used as external trigger. It has to agree with the
        // TRIGGER:A:EDGE:SOURCE CH4 command looked for in the journal below.
        EXPECT_EQ(adapter.identity(), QStringLiteral("MDO3024,TrigIn @ CH4"));
        EXPECT_EQ(driver->family(), 12);
        EXPECT_EQ(adapter.channelCount(), 4);

        DsoCaptureSetup setup;
        ASSERT_TRUE(adapter.configure(setup));
        // configure() already arms the instrument; there is no separate arm call before the first
        // poll.
        EXPECT_EQ(rig.scope->acquisitionState(), 1);
        EXPECT_EQ(adapter.poll(), StateArmed);
        // The trigger is fired between two polls, so the change from armed to complete can come
        // from the instrument's state alone and not from the number of polls.
        rig.scope->fireTrigger();
        EXPECT_EQ(adapter.poll(), StateComplete);

        DsoWaveformSet set;
        ASSERT_TRUE(adapter.readWaveforms(set)) << adapter.errorText().toStdString();
        ASSERT_EQ(set.channelCount, 4);
        ASSERT_EQ(set.bytesPerChannel, 2000);
        // 10000 ps is 10 ns a sample. With 2000 points the centre is sample 1000, and 1000 - 7.4 =
        // 992.6 is cut to 992, not rounded to 993.
        EXPECT_EQ(set.sampleIntervalPs, 10000);
        // The trigger 74 ns (7.4 samples) before the record's centre.
        EXPECT_EQ(set.triggerIndex, 992);
        // One digitizer step is the tolerance, since a sample can't be nearer to the ideal voltage
        // than its code allows. The simulated scope counts channels from 1 and the waveform set
        // from 0, so channel 2 here is index 1 below.
        const double stepMv = rig.scope->voltsPerCode(2) * 1000.0;
        // A stride of 97 checks 21 samples, from 0 to 1940, spread over the record.
        for (int i = 0; i < 2000; i += 97) {
            const double want = rig.scope->sampleVolts(2, i) * 1000.0;
            EXPECT_NEAR(dsotest::drawnMv(set.channels[1], quint8(set.data[1][i])), want, stepMv) << i;
        }
        // The journal holds the commands as the instrument received them. Both strings are
        // compared whole, so a change in the order or grouping of the parts fails here too.
        const std::vector<std::string> j = rig.scope->journal();
        EXPECT_NE(std::find(j.begin(), j.end(), "TRIGGER:A:EDGE:SOURCE CH4;SLOPE RISE;COUPLING DC"), j.end());
        EXPECT_NE(std::find(j.begin(), j.end(), "ACQUIRE:STOPAFTER SEQUENCE;STATE STOP;STATE RUN"), j.end());
    }
}

TEST(TekDso, ExtentsContainEveryDrawnSample)
{
    dsotest::DriverRig rig(tekOptions("TEKTRONIX,MDO3024,C012345,CF:91.1CT FV:v1.26", 4), kTcpip);
    ASSERT_TRUE(rig.ok);
    TekDso d;
    ASSERT_TRUE(dsotest::DriverRig::openLocal(d));
    ASSERT_TRUE(d.readWaveforms());
    // The extents are worked out from the samples already read, so this comes after
    // readWaveforms() and before channelExtents().
    d.computeExtents();
    for (int c = 0; c < d.channelCount(); ++c) {
        SCOPED_TRACE(c);
        int max = 0, min = 0;
        d.channelExtents(c, max, min);
        // The bytes are read unsigned because 128 stands for code zero. With an offset of 0 and a
        // scale of 4000, a byte of 138 draws at (138 - 128) x 4000 = 40000 microvolts.
        const quint8 *p = reinterpret_cast<const quint8 *>(d.channelSamples(c));
        // The extents are microvolts of the same form the rows draw:
        // (code - zero) x scale, code being the stored byte less 128.
        double lo = 1e300, hi = -1e300;
        for (int i = 0; i < d.pointCount(true); ++i) {
            const double uv = (double(p[i]) - 128.0 - d.channelOffset(c)) * d.channelScale(c);
            lo = std::min(lo, uv);
            hi = std::max(hi, uv);
        }
        // The extents are integers and the drawn values are doubles, so each limit may differ by
        // one microvolt in either direction.
        EXPECT_LE(max - 1, hi);
        EXPECT_GE(max + 1, hi);
        EXPECT_LE(min - 1, lo);
        EXPECT_GE(min + 1, lo);
        // Rules out extents left equal, such as 0 and 0, for a record that has a ramp in it.
        EXPECT_LT(min, max);
    }
}

// A channel switched off reads as zeros with the neutral scale, every time
// it is off, also after reads that filled it; switched on again it reads
// the instrument's samples.
TEST(TekDso, ChannelsSwitchedOffReadAsZeros)
{
    dsotest::DriverRig rig(tekOptions("TEKTRONIX,MDO3024,C012345,CF:91.1CT FV:v1.26", 4), kTcpip);
    ASSERT_TRUE(rig.ok);
    TekDso d;
    ASSERT_TRUE(dsotest::DriverRig::openLocal(d));
    // The command goes straight to the simulated instrument, not through the driver, as if someone
    // pressed the channel button. The driver has to notice the change at its next read. CH3 is
    // channel index 2 below.
    const auto select = [&](bool on) {
        std::string r;
        rig.scope->handle(on ? "SELect:CH3 ON" : "SELect:CH3 OFF", r);
    };
    // The driver stores the instrument's signed code with its top bit flipped: 5 (0x05) becomes
    // 0x85 = 133, and -3 (0xFD) becomes 0x7D = 125, so that the byte less 128 gives the code back.
    const auto samplesMatch = [&](int c) {
        const char *p = d.channelSamples(c);
        for (int i = 0; i < d.pointCount(true); ++i) {
            if (quint8(p[i]) != quint8(rig.scope->encode(c + 1, rig.scope->sampleVolts(c + 1, i)) ^ 0x80))
                return false;
        }
        return true;
    };
    // True for an empty record as well, which is why the loop first asserts that there are 2000
    // points.
    const auto allZero = [&](int c) {
        const char *p = d.channelSamples(c);
        return std::all_of(p, p + d.pointCount(true), [](char b) { return b == 0; });
    };
    // Covers an off read after one that filled the buffer, a second off read in a row, switching
    // on again, and off once more.
    const bool pattern[] = {true, false, false, true, false};
    for (const bool on : pattern) {
        SCOPED_TRACE(on ? "on" : "off");
        select(on);
        ASSERT_TRUE(d.readWaveforms());
        ASSERT_EQ(d.pointCount(true), 2000);
        // The mask follows the instrument's switch as found by the read, not a value set by the
        // caller.
        EXPECT_EQ(d.channelMask(2) != 0, on);
        if (on) {
            EXPECT_TRUE(samplesMatch(2));
            EXPECT_FALSE(allZero(2));
        } else {
            EXPECT_TRUE(allZero(2));
            EXPECT_EQ(d.channelScale(2), 1000000.0);
            EXPECT_EQ(d.channelOffset(2), 0.0);
            EXPECT_EQ(d.channelPosition(2), 0.0);
        }
        // The neighbours are read whole either way.
        EXPECT_TRUE(samplesMatch(1));
        EXPECT_TRUE(samplesMatch(3));
    }
}

TEST(TekDso, SerialFallbackReadsOneMorePoint)
{
    // The serial resource is the one published, so the USB search has nothing to find and
    // openAt(0, StackUsb) must go on to the serial port to succeed.
    dsotest::DriverRig rig(tekOptions("TEKTRONIX,TDS 2024B,C012345,CF:91.1CT FV:v22.11", 4, "TDS"), {QStringLiteral("ASRL3::INSTR")}, dsosim::Wire::Serial);
    ASSERT_TRUE(rig.ok);
    clearVisaJournal();
    TekDso d;
    ASSERT_TRUE(d.openAt(0, StackUsb));
    EXPECT_TRUE(d.onSerialLink());
    // A successful open leaves no records behind, even though the USB search before it found
    // nothing.
    EXPECT_TRUE(d.connectRecords().isEmpty());
    QString name;
    d.modelName(name);
    // The space in the reported "TDS 2024B" is gone, because the name comes out in the model
    // table's form.
    EXPECT_EQ(name, QStringLiteral("TDS2024B"));
    EXPECT_TRUE(visaJournal().contains(QStringLiteral("viOpen(ASRL3::INSTR) -> 0x0")));
    const bool read = d.readWaveforms();
    // On failure the whole command journal is printed with the last status, since the bare result
    // wouldn't show which step stopped the read.
    if (!read) {
        for (const std::string &l : rig.scope->journal())
            ADD_FAILURE() << l << " status " << d.lastStatus();
    }
    ASSERT_TRUE(read);
    EXPECT_EQ(d.pointCount(true), 2001);
}

TEST(TekDso, ModelNamesCarryTheTriggerInput)
{
    struct Case {
        const char *identity;
        int channels;
        const char *name;
        int family;
    };
    // The suffix names the highest channel, such as CH8 of 8 on the MSO58, and is missing for the
    // MSO44, TDS2022B and DPO4104B. Family numbers differ between series, so a wrong table row
    // shows up even where the channel count agrees.
    const Case cases[] = {
        {"TEKTRONIX,MSO58,B012345,CF:91.1CT FV:1.28", 8, "MSO58,TrigIn @ CH8", 16},
        {"TEKTRONIX,MSO44,B012345,CF:91.1CT FV:1.28", 4, "MSO44", 19},
        {"TEKTRONIX,MDO32,B012345,CF:91.1CT FV:1.28", 2, "MDO32,TrigIn @ CH2", 17},
        {"TEKTRONIX,TDS 2022B,C012345,CF:91.1CT FV:v22.11", 2, "TDS2022B", 0},
        {"TEKTRONIX,DPO4104B,C012345,CF:91.1CT FV:v22.11", 4, "DPO4104B", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identity);
        dsotest::DriverRig rig(tekOptions(c.identity, c.channels), kTcpip);
        ASSERT_TRUE(rig.ok);
        TekDso d;
        ASSERT_TRUE(d.open(QStringLiteral("127.0.0.1"), StackTcpip));
        QString name;
        ASSERT_TRUE(d.modelName(name));
        EXPECT_EQ(name, QString::fromLatin1(c.name));
        EXPECT_EQ(d.family(), c.family);
        EXPECT_EQ(d.channelCount(), c.channels);
        // The identity can be checked again on the open connection, after the name has been read.
        EXPECT_TRUE(d.checkIdentity());
    }
}

TEST(TekDso, UsbSearchKeepsTheFirstMatchAndClosesTheOthers)
{
    // Both resources lead to the same supported identity, so the order of the search decides which
    // one is kept.
    dsotest::DriverRig rig(tekOptions("TEKTRONIX,MDO3024,C012345,CF:91.1CT FV:v1.26", 4), {QStringLiteral("USB0::0x0699::0x0408::A1::INSTR"), QStringLiteral("USB0::0x0699::0x0408::B2::INSTR")});
    ASSERT_TRUE(rig.ok);
    clearVisaJournal();
    TekDso d;
    ASSERT_TRUE(d.openAt(0, StackUsb));
    EXPECT_TRUE(d.connectRecords().isEmpty());
    const QStringList j = visaJournal();
    EXPECT_TRUE(j.contains(QStringLiteral("viOpen(USB0::0x0699::0x0408::A1::INSTR) -> 0x0")));
    EXPECT_TRUE(j.contains(QStringLiteral("viOpen(USB0::0x0699::0x0408::B2::INSTR) -> 0x0")));
    EXPECT_TRUE(j.contains(QStringLiteral("viClose(USB0::0x0699::0x0408::B2::INSTR)")));
    // Read while the driver still holds its connection. An absent line alone would prove little;
    // the viOpen and viClose lines found above show that the journal was recording.
    EXPECT_FALSE(j.contains(QStringLiteral("viClose(USB0::0x0699::0x0408::A1::INSTR)")));
}

TEST(TekDso, FailedOpensKeepTheirRecords)
{
    {
        // An instrument of another make answers: one record, not supported.
        dsosim::ScopeOptions o = tekOptions("KEYSIGHT TECHNOLOGIES,DSOX3024T,MY1,07.50", 4);
        dsotest::DriverRig rig(o, kTcpip);
        ASSERT_TRUE(rig.ok);
        TekDso d;
        EXPECT_FALSE(dsotest::DriverRig::openLocal(d));
        // Error 1 covers an open that failed with the library present; a missing VISA runtime
        // gives 2, as the last block shows.
        EXPECT_EQ(d.lastError(), 1);
        ASSERT_EQ(d.connectRecords().size(), 1);
        EXPECT_EQ(d.connectRecords().at(0).status, kStatusNotSupportedDevice);
        EXPECT_EQ(d.connectRecords().at(0).resource, QStringLiteral("TCPIP::127.0.0.1::inst0::INSTR"));
        EXPECT_FALSE(d.connectRecords().at(0).fromSearch);
    }
    {
        // An empty address opens nothing and reports nothing.
        dsotest::SimRig rig(tekOptions("TEKTRONIX,MDO3024,C0,1", 4));
        TekDso d;
        EXPECT_FALSE(d.open(QString(), StackTcpip));
        EXPECT_EQ(d.lastError(), 1);
        EXPECT_TRUE(d.connectRecords().isEmpty());
    }
    {
        // No USB instrument and no serial one: the search's record.
        dsotest::SimRig rig(tekOptions("TEKTRONIX,MDO3024,C0,1", 4));
        // A TCP/IP resource is published, yet the search for USB and then serial instruments must
        // not pick it up.
        rig.publish({QStringLiteral("TCPIP::127.0.0.1::inst0::INSTR")});
        TekDso d;
        EXPECT_FALSE(d.openAt(0, StackUsb));
        ASSERT_EQ(d.connectRecords().size(), 1);
        EXPECT_TRUE(d.connectRecords().at(0).fromSearch);
        EXPECT_EQ(d.connectRecords().at(0).status, qint32(kViErrorRsrcNfound));
    }
    {
        // No VISA runtime at all.
        setVisaLibraryFolder(QStringLiteral("/nonexistent"));
        TekDso d;
        EXPECT_FALSE(d.openAt(0, StackUsb));
        EXPECT_EQ(d.lastError(), 2);
        // The folder is a process-wide setting and has to be put back for the tests that follow.
        // The checks above are EXPECT, not ASSERT, so a failure there still reaches this line.
        setVisaLibraryFolder(QCoreApplication::applicationDirPath());
    }
}

TEST(TekDso, ArmingFailsWhenTheInstrumentNeverArms)
{
    dsosim::ScopeOptions o = tekOptions("TEKTRONIX,MDO3024,C012345,CF:91.1CT FV:v1.26", 4);
    // The simulated instrument ignores the run command and so never reports itself armed;
    // armForStack() has to give up and return false instead of waiting without end.
    o.ignoreRun = true;
    dsotest::DriverRig rig(o, kTcpip);
    ASSERT_TRUE(rig.ok);
    TekDso d;
    ASSERT_TRUE(dsotest::DriverRig::openLocal(d));
    StackTriggerRequest r;
    EXPECT_FALSE(d.armForStack(&r));
}

TEST(TekDso, InterruptEndsTheArmingPauses)
{
    dsotest::DriverRig rig(tekOptions("TEKTRONIX,MSO58,B012345,CF:91.1CT FV:1.28", 8), kTcpip);
    ASSERT_TRUE(rig.ok);
    TekDso d;
    ASSERT_TRUE(dsotest::DriverRig::openLocal(d));
    // Fetched before the thread starts and captured by value, so the thread uses its own handle
    // and never touches the driver.
    const DsoInterruptPtr session = d.interrupt();
    std::thread stopper([session] {
        QThread::msleep(100);
        session->request();
    });
    QElapsedTimer t;
    t.start();
    StackTriggerRequest r;
    // The request comes after about 100 ms, while arming is still in its pauses. An arm that
    // finished sooner would return true and fail here.
    EXPECT_FALSE(d.armForStack(&r));
    // Joined before the test can return, because destroying a std::thread that is still joinable
    // ends the process. That is why the check above is an EXPECT.
    stopper.join();
    // The time includes the 100 ms before the request, which leaves under 900 ms for the driver to
    // react.
    EXPECT_LT(t.elapsed(), 1000);
}

// The frame's own answers, on a driver with a known model.
class FrameProbe : public TekDso
{
public:
    // Sets the row of the model table directly, so the frame's answers can be tested without an
    // instrument or an open connection.
    void setModel(int index) { m_model = index; }
    void setTrigger(double t) { m_trigger = t; }
    void setInterval(double i) { m_interval = i; }
};

TEST(VisaStackDso, CommonAnswers)
{
    FrameProbe d;
    d.setModel(0);   // TDS2024B: 4 channels
    d.setPointCount(1000);
    d.setTrigger(0.0);
    d.setInterval(1e-9);
    // Time zero falls on the centre, 1000 / 2 = 500, and 100 ns at 1 ns a sample adds 100, giving
    // 600.
    EXPECT_EQ(d.sampleIndexAt(0.0), 500);
    EXPECT_EQ(d.sampleIndexAt(100e-9), 600);
    // An index of -1 asks for the whole mask: four channels give binary 1111 = 15. After 0x5 is
    // set, channel 2 answers with its own bit, 4, and channel 4 is outside the model and gives 0.
    EXPECT_EQ(d.channelMask(-1), 15u);
    d.setChannelMask(0x5);
    EXPECT_EQ(d.channelMask(-1), 5u);
    EXPECT_EQ(d.channelMask(2), 4u);
    EXPECT_EQ(d.channelMask(4), 0u);
    EXPECT_FALSE(d.setCoupling(4, true));
    EXPECT_FALSE(d.setBandwidthLimit(-1, true));
    // Setting the rate also replaces the interval set above: 1 / 250000000 s = 4 ns.
    EXPECT_EQ(d.setSampleRate(250000000), 250000000);
    EXPECT_DOUBLE_EQ(d.sampleInterval(), 4e-9);
    EXPECT_EQ(d.voltsPerDiv(0), 1000000);
    int code = -1;
    EXPECT_TRUE(d.modelCode(code));
    EXPECT_EQ(code, 0);
    DsoModelRecord rec;
    EXPECT_TRUE(d.modelRecord(rec));
    EXPECT_STREQ(rec.name, "TDS2024B");
    EXPECT_EQ(rec.word3, 10000);
    EXPECT_EQ(rec.word7, 2);
    EXPECT_EQ(d.bytesPerSample(), 1);
    // A refused type returns false; type 0 is accepted and changes the size of a sample from 1
    // byte to 8.
    EXPECT_FALSE(d.setSampleType(2));
    EXPECT_TRUE(d.setSampleType(0));
    EXPECT_EQ(d.bytesPerSample(), 8);
    EXPECT_EQ(d.probeFactor(0, true), 1);
}

TEST(TekDso, ModelTable)
{
    const DsoModelRecord *t = tekDsoModels();
    // The count leaves out the closing row, so index 194 is the "End" row that stops a walk
    // through the table.
    EXPECT_EQ(dsoModelCount(t), 194);
    EXPECT_STREQ(t[194].name, "End");
    EXPECT_EQ(t[194].bandwidth, 0);
    // The first row that occurs in the answer wins, with or without the
    // space after the series.
    const DsoModelRecord *plain = findDsoModel(t, QStringLiteral("TDS2024"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->word2, 0);
    EXPECT_EQ(plain->maxPoints, 2500);
    // Since the first match wins, row order matters: a short name placed ahead of a longer one
    // that contains it would take the longer one's answers. These lookups pin rows with closely
    // related names.
    const DsoModelRecord *dsa = findDsoModel(t, QStringLiteral("DSA70804B"));
    ASSERT_NE(dsa, nullptr);
    EXPECT_EQ(dsa->word2, 9);
    EXPECT_EQ(dsa->maxPoints, 20000000);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("DPO7354"))->maxPoints, 400000000);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("TDS5054BE"))->maxPoints, 2000000);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("MSO4032"))->channels, 2);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("MSO46B"))->channels, 6);
}

} // namespace
