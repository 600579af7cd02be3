// The SCPI devices' particular cases: trigger trees and sources per model
// line, the GW Instek record cap, the block reader's failures and
// resynchronisation, the verified channel probe, the identity matcher's
// verdict over several instruments, and the VISA runtime search.

#include "DsoSimRig.h"
#include "sim/dso/DsoSimServer.h"

#include "dso/DsoActivity.h"
#include "dso/devices/gwinstek/GwInstekDsoDevice.h"
#include "dso/devices/keysight/KeysightDsoDevice.h"
#include "dso/devices/tektronix/TekDsoDevice.h"
#include "dso/DsoCommandLog.h"
#include "dso/DsoSettings.h"
#include "dso/DsoVisaTransport.h"

#include <QElapsedTimer>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace DsoStackV2;

namespace {

class ScpiCases : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dsotest::freshSettings();
        DsoCommandLog::instance().resetForTest();
        DsoCommandLog::instance().setEnabled(true);
    }

    static DsoConnectParams lan(int brand)
    {
        DsoConnectParams p;
        p.brandId = brand;
        p.resource.kind = TcpipInstr;
        p.resource.ip[0] = 127;
        p.resource.ip[3] = 1;
        return p;
    }

    static bool logHas(const QString &text)
    {
        for (const DsoLogEntry &e : DsoCommandLog::instance().entries()) {
            if (e.text.contains(text))
                return true;
        }
        return false;
    }

    static std::vector<std::string> sent(dsosim::SimScope &s, const char *containing)
    {
        std::vector<std::string> out;
        for (const std::string &l : s.journal()) {
            if (l.find(containing) != std::string::npos)
                out.push_back(l);
        }
        return out;
    }
};

struct TriggerCase {
    const char *name;
    int brand;
    const char *modelLine;
    int variant;
    std::vector<std::string> tekSources;
    const char *firstSourceCommand;    // the first trigger-source command sent
    const char *mustSend;              // a command that must have been sent
    const char *mustNotSend;
};

TEST_F(ScpiCases, TriggerSetupPerModelLine)
{
    const TriggerCase cases[] = {
        {"Tektronix model line 4 starts with the MAIN tree and AUX", BrandTektronix, "TDS", 4, {"EXT"},
         "TRIGGER:MAIN:EDGE:SOURCE AUX;SLOPE RISE;COUPLING DC", "TRIGGER:MAIN:LEVEL TTL;MODE NORMAL", nullptr},
        {"Tektronix default order starts with the A tree", BrandTektronix, "MDO", 0, {"AUX"},
         "TRIGGER:A:EDGE:SOURCE AUX;SLOPE RISE;COUPLING DC", "TRIGGER:A:LEVEL TTL;MODE NORMAL", "TRIGGER:MAIN"},
        {"Tektronix accepting only a channel source", BrandTektronix, "MDO", 0, {"CH4"},
         "TRIGGER:A:EDGE:SOURCE AUX;SLOPE RISE;COUPLING DC", "TRIGGER:A:LEVEL:CH4 1.4;MODE NORMAL", nullptr},
        {"Keysight with the AUX input", BrandKeysight, "Infiniium", 0, {},
         ":TRIGger:EDGE:SOURce EXT", ":TRIGger:LEVel AUX,0.6", ":TRIGger:EDGE:LEVel 1.4, EXT"},
        {"Keysight model line 1 tries AUX first", BrandKeysight, "Infiniium", 1, {},
         ":TRIGger:EDGE:SOURce AUX", ":TRIGger:LEVel AUX,0.6", nullptr},
        {"Keysight with the EXT input", BrandKeysight, "InfiniiVision", 0, {},
         ":TRIGger:EDGE:SOURce EXT", ":TRIGger:EDGE:LEVel 1.4, EXT", ":TRIGger:LEVel AUX,0.6"},
        {"Rohde & Schwarz model line 6 starts with :TRIGger:A", BrandRohdeSchwarz, "HMO", 6, {},
         ":TRIGger:A:SOURce EXTernanalog\n", ":TRIGger:A:LEVel 5, 1.4\n", ":TRIGger1:SOURce"},
    };
    for (const TriggerCase &c : cases) {
        SCOPED_TRACE(c.name);
        dsotest::freshSettings();
        dsosim::ScopeOptions o;
        o.brand = c.brand;
        o.modelLine = c.modelLine;
        o.triggerSources = c.tekSources;
        o.recordLength = 100;
        dsotest::SimRig rig(o);
        ASSERT_TRUE(rig.ok);
        rig.publish({QStringLiteral("TCPIP0::127.0.0.1::inst0::INSTR")});
        setVariantSetting(c.brand, c.variant);
        std::unique_ptr<IDsoDevice> dev(createDevice(c.brand));
        ASSERT_TRUE(dev->connect(lan(c.brand))) << dev->errorText().toStdString();
        ASSERT_TRUE(dev->configure(DsoCaptureSetup()));
        const std::vector<std::string> j = rig.scope->journal();
        const auto first = std::find_if(j.begin(), j.end(), [](const std::string &l) {
            return l.find("SOURCE ") != std::string::npos || l.find("SOURce ") != std::string::npos;
        });
        ASSERT_NE(first, j.end());
        std::string want = c.firstSourceCommand;
        while (!want.empty() && want.back() == '\n')
            want.pop_back();
        EXPECT_EQ(*first, want);
        std::string must = c.mustSend;
        while (!must.empty() && must.back() == '\n')
            must.pop_back();
        EXPECT_NE(std::find(j.begin(), j.end(), must), j.end()) << must;
        if (c.mustNotSend)
            EXPECT_TRUE(sent(*rig.scope, c.mustNotSend).empty()) << c.mustNotSend;
    }
}

TEST_F(ScpiCases, KeysightModelLineTwoTriesNormalSweepFirst)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Keysight;
    o.modelLine = "InfiniiVision";
    dsotest::SimRig rig(o);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    setVariantSetting(BrandKeysight, 2);
    KeysightDsoDevice dev(BrandKeysight);
    ASSERT_TRUE(dev.connect(lan(BrandKeysight)));
    ASSERT_TRUE(dev.configure(DsoCaptureSetup()));
    const auto sweeps = sent(*rig.scope, ":TRIGger:SWEep ");
    ASSERT_FALSE(sweeps.empty());
    EXPECT_EQ(sweeps.front(), ":TRIGger:SWEep NORMal");
    EXPECT_TRUE(logHas(QStringLiteral("trigger mode now NORM via :TRIGger:SWEep NORMal")));
}

TEST_F(ScpiCases, GwInstekDeepRecordIsCapped)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::GwInstek;
    o.recordLength = 10000000;
    dsotest::SimRig rig(o, dsosim::Wire::Serial);
    ASSERT_TRUE(rig.ok);
    setComPortDevice(2, QString::fromStdString(rig.server->devicePath()));
    GwInstekDsoDevice dev;
    DsoConnectParams p;
    p.brandId = BrandGwInstek;
    p.resource.kind = ComPort;
    p.resource.serialPort = 2;
    ASSERT_TRUE(dev.connect(p)) << dev.errorText().toStdString();
    EXPECT_EQ(dev.identity(), QStringLiteral("GDS-1044B"));
    ASSERT_TRUE(dev.configure(DsoCaptureSetup()));
    EXPECT_TRUE(logHas(QStringLiteral("record length 10000000 is too deep for a 38400 baud link, capped to 1000000")));
    EXPECT_FALSE(sent(*rig.scope, ":ACQ:RECO 1000000").empty());
    EXPECT_EQ(rig.scope->recordLength(), 1000000);
}

TEST_F(ScpiCases, SerialPortWithoutDeviceFailsWithoutScanning)
{
    GwInstekDsoDevice dev;
    DsoConnectParams p;
    p.brandId = BrandGwInstek;
    p.resource.kind = ComPort;
    p.resource.serialPort = 24;
    EXPECT_FALSE(dev.connect(p));
    EXPECT_EQ(dev.errorCode(), 1);
    EXPECT_EQ(dev.errorText(), QStringLiteral("Can not find the DSO on any COM port"));
}

TEST_F(ScpiCases, SignedBytesBecomeOffsetBinary)
{
    TekDsoDevice dev;
    char bytes[] = {char(0x80), char(0xFF), char(0x00), char(0x7F), char(0x80), char(0xFF), char(0x00), char(0x7F), char(0x01)};
    dev.convertSamples(bytes, sizeof bytes, true);
    const unsigned char want[] = {0x00, 0x7F, 0x80, 0xFF, 0x00, 0x7F, 0x80, 0xFF, 0x81};
    EXPECT_EQ(std::memcmp(bytes, want, sizeof want), 0);
    char same[] = {char(0x80), char(0x01)};
    dev.convertSamples(same, sizeof same, false);
    EXPECT_EQ(uchar(same[0]), 0x80);
}

TEST_F(ScpiCases, BadBlockDigitFailsAndResynchronises)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.recordLength = 100;
    o.badHashDigit = true;
    dsotest::SimRig rig(o);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    TekDsoDevice dev;
    ASSERT_TRUE(dev.connect(lan(BrandTektronix)));
    ASSERT_TRUE(dev.write(QStringLiteral("CURVE?")));
    char buf[256];
    qint64 declared = -1;
    EXPECT_EQ(dev.readBlock(buf, sizeof buf, &declared, 64, nullptr), -1);
    EXPECT_EQ(declared, 0);
    EXPECT_TRUE(logHas(QStringLiteral("block read failed (the digit after '#' is not 1..9)")));
    EXPECT_TRUE(logHas(QStringLiteral("viClear (resync)")));
    QString idn;
    ASSERT_TRUE(dev.queryText(QStringLiteral("*IDN?"), idn));
    EXPECT_TRUE(idn.startsWith(QLatin1String("TEKTRONIX"))) << "the rest of the block was not handed to the next reply";
}

TEST_F(ScpiCases, BlockLongerThanTheBufferKeepsWhatFits)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.recordLength = 4;
    dsotest::SimRig rig(o);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    TekDsoDevice dev;
    ASSERT_TRUE(dev.connect(lan(BrandTektronix)));
    ASSERT_TRUE(dev.write(QStringLiteral("CURVE?")));
    char buf[2];
    qint64 declared = 0;
    EXPECT_EQ(dev.readBlock(buf, 2, &declared, 64, nullptr), 2);
    EXPECT_EQ(declared, 4);
    QString idn;
    ASSERT_TRUE(dev.queryText(QStringLiteral("*IDN?"), idn));
    EXPECT_TRUE(idn.startsWith(QLatin1String("TEKTRONIX")));
}

TEST_F(ScpiCases, VerifiedProbeStopsAtAChannelThatQueuesAnError)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Keysight;
    o.channels = 6;
    o.errorChannel = 5;
    dsotest::SimRig rig(o);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    KeysightDsoDevice dev(BrandKeysight);
    ASSERT_TRUE(dev.connect(lan(BrandKeysight)));
    EXPECT_EQ(dev.channelCount(), 4);
    EXPECT_TRUE(logHas(QStringLiteral("CH5 answered but queued an error - treated as absent: -221,\"Settings conflict\"")));
    EXPECT_TRUE(logHas(QStringLiteral("4 analog channel(s) detected")));
}

TEST_F(ScpiCases, InstrumentsOfAnotherBrandAreCountedNotTaken)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Keysight;
    dsotest::SimRig rig(o);
    rig.publish({QStringLiteral("USB0::0x2A8D::0x1766::MY1::INSTR"), QStringLiteral("USB0::0x2A8D::0x1766::MY2::INSTR")});
    TekDsoDevice dev;
    DsoConnectParams p;
    p.brandId = BrandTektronix;
    p.resource.kind = Usb;
    EXPECT_FALSE(dev.connect(p));
    EXPECT_EQ(dev.errorCode(), 1);
    EXPECT_EQ(dev.errorText(), QStringLiteral("Found 2 instrument(s), none matched this brand"));
}

TEST_F(ScpiCases, VisaRuntimeSearch)
{
    struct Case {
        const char *name;
        QStringList candidates;
        int state;
        QString error;
        QString loaded;
    };
    const Case cases[] = {
        {"no candidate", {}, 2, QStringLiteral("Can not find the VISA"), QString()},
        {"a path is refused", {QStringLiteral("/tmp/libvisa32.so"), QStringLiteral("../bin/VISA32.DLL")}, 2,
         QStringLiteral("Can not find the VISA"), QString()},
        {"a missing file, then ours", {QStringLiteral("nosuchvisa.dll"), QStringLiteral("VISA32.DLL")}, 1,
         QStringLiteral("Can not find the DSO"), QStringLiteral("VISA32.DLL")},
    };
    dsotest::SimRig rig(dsosim::ScopeOptions{});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DsoCommandLog::instance().clear();
        VisaTransport t(BrandTektronix, c.candidates);
        DsoResource r;
        r.kind = TcpipSocket;   // port 0: nothing to open
        r.ip[0] = 127;
        r.ip[3] = 1;
        EXPECT_FALSE(t.connect(r, nullptr));
        EXPECT_EQ(t.state(), c.state);
        EXPECT_EQ(t.errorText(), c.error);
        EXPECT_EQ(t.loadedLibraryName(), c.loaded);
        if (c.state == 2)
            EXPECT_TRUE(logHas(QStringLiteral("no VISA runtime loaded, tried: ") + c.candidates.join(QStringLiteral(", "))));
    }
}

TEST_F(ScpiCases, UserLibraryIsTriedFirstAndOnlyOnce)
{
    setVisaLibrarySetting(BrandTektronix, QStringLiteral("  visa32.dll  "));
    EXPECT_EQ(visaCandidatesForBrand(BrandTektronix),
              (QStringList{QStringLiteral("visa32.dll"), QStringLiteral("tkVISA64.dll"), QStringLiteral("tkVisa32.dll")}));
    setVisaLibrarySetting(BrandTektronix, QStringLiteral("   "));
    EXPECT_TRUE(userVisaLibrary(BrandTektronix).isEmpty());
    EXPECT_EQ(visaCandidatesForBrand(BrandGwInstek), QStringList());
}

TEST_F(ScpiCases, ReadReplyAndTimeoutLimits)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.silentQuery = "*OPC?";
    dsotest::SimRig rig(o);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    VisaTransport t(BrandTektronix);
    DsoResource r;
    r.kind = TcpipInstr;
    r.ip[0] = 127;
    r.ip[3] = 1;
    ASSERT_TRUE(t.connect(r, nullptr));
    char one[1];
    EXPECT_EQ(t.readReply(one, 1), -1);
    EXPECT_EQ(t.setTimeout(0), 0);
    EXPECT_EQ(t.setTimeout(-5), 0);
    EXPECT_EQ(t.setTimeout(300), 5000);
    // Each change gives back the time-out it replaces; a refused one changes nothing.
    EXPECT_EQ(t.setTimeout(700), 300);
    EXPECT_EQ(t.setTimeout(0), 0);
    EXPECT_EQ(t.setTimeout(400), 700);
    {
        // A block read waits shortly for the line end behind its block and
        // then puts the caller's time-out back, not the one of the open.
        TekDsoDevice reader;
        reader.setTransport(&t);
        ASSERT_TRUE(t.write("CURVE?"));
        QByteArray block(o.recordLength, '\0');
        qint64 declared = 0;
        EXPECT_EQ(reader.readBlock(block.data(), block.size(), &declared, 64, nullptr), o.recordLength);
        reader.releaseTransport();
        char reply[64];
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(t.query("*OPC?", reply, sizeof reply), -1);
        EXPECT_GE(clock.elapsed(), 350);
        EXPECT_LT(clock.elapsed(), 3000) << "the silent query waited the open time-out";
        EXPECT_EQ(t.setTimeout(5000), 400);
    }
    char buf[8];
    ASSERT_TRUE(t.write("*IDN?"));
    EXPECT_EQ(t.readReply(buf, sizeof buf), 7) << "at most size - 1 bytes";
    EXPECT_EQ(buf[7], 0);
}

} // namespace
