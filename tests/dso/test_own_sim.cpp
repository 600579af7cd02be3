// The own-brand oscilloscope as the driver meets it: the stand-in client
// library (loaded from the program's folder) over the simulated scope's
// framed port, and the scope's own-brand commands: identity, channel count,
// status byte through RUNSTOP and a single acquisition, the 16-bit waveform
// and its scaling words, units, busy and too-old states, the journal.

#include "sim/dso/DsoSimServer.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct KvClient {
    using OpenFn = int (*)(int64_t);
    using CloseFn = void (*)();
    using WriteFn = int (*)(const char *);
    using ReadFn = int (*)(char *, int64_t);
    using CodeFn = int (*)();
    using AppFn = int (*)(int);
    using JournalFn = int64_t (*)(char *, int64_t);
    using ClearFn = void (*)();

    QLibrary lib{QCoreApplication::applicationDirPath() + QStringLiteral("/KvVisa64")};
    OpenFn open = nullptr;
    CloseFn close = nullptr;
    WriteFn write = nullptr;
    ReadFn read = nullptr;
    CodeFn errCode = nullptr;
    AppFn appType = nullptr;
    JournalFn journal = nullptr;
    ClearFn clearJournal = nullptr;

    bool load()
    {
        if (!lib.load())
            return false;
        open = reinterpret_cast<OpenFn>(lib.resolve("viOpenRM"));
        close = reinterpret_cast<CloseFn>(lib.resolve("viCloseRM"));
        write = reinterpret_cast<WriteFn>(lib.resolve("viWrite"));
        read = reinterpret_cast<ReadFn>(lib.resolve("viRead"));
        errCode = reinterpret_cast<CodeFn>(lib.resolve("viErrCode"));
        appType = reinterpret_cast<AppFn>(lib.resolve("viSelectAppType"));
        journal = reinterpret_cast<JournalFn>(lib.resolve("pcKvVisaJournal"));
        clearJournal = reinterpret_cast<ClearFn>(lib.resolve("pcKvVisaClearJournal"));
        return open && close && write && read && errCode && appType && journal && clearJournal;
    }
    // A command and, for a query, its text reply ("" when none came).
    std::string ask(const std::string &command)
    {
        if (!write(command.c_str()))
            return "(write failed)";
        char buf[1024] = {};
        return read(buf, sizeof buf) ? std::string(buf) : std::string();
    }
    std::string journalText()
    {
        std::vector<char> buf(size_t(journal(nullptr, 0)) + 1);
        journal(buf.data(), int64_t(buf.size()));
        return buf.data();
    }
};

class OwnSim : public ::testing::Test
{
protected:
    void start(const dsosim::ScopeOptions &o)
    {
        scope = std::make_shared<dsosim::SimScope>(o);
        server = std::make_unique<dsosim::SimServer>(scope, dsosim::Wire::Framed);
        ASSERT_TRUE(server->start());
        qputenv("PELLUCAST_SIM_KVVISA", QByteArray("127.0.0.1:") + QByteArray::number(server->port()));
        ASSERT_TRUE(kv.load()) << kv.lib.errorString().toStdString();
        kv.close();
        kv.clearJournal();
    }
    void TearDown() override
    {
        if (kv.close)
            kv.close();
        if (server)
            server->stop();
        qunsetenv("PELLUCAST_SIM_KVVISA");
    }
    static dsosim::ScopeOptions ownOptions()
    {
        dsosim::ScopeOptions o;
        o.brand = dsosim::Own;
        o.channels = 4;
        o.recordLength = 1000;
        return o;
    }
    int stb() { return std::atoi(kv.ask("*STB?").c_str()); }

    std::shared_ptr<dsosim::SimScope> scope;
    std::unique_ptr<dsosim::SimServer> server;
    KvClient kv;
};

TEST_F(OwnSim, OpensAndIdentifies)
{
    start(ownOptions());
    EXPECT_EQ(kv.errCode(), 0);
    EXPECT_EQ(kv.appType(7), 0);
    EXPECT_EQ(kv.appType(101), 1);
    ASSERT_EQ(kv.open(0), 1);
    EXPECT_EQ(kv.ask("*NUMCHS?"), "4");
    const std::string idn = kv.ask("*IDN?");
    // The model sits between the sixth character and the first comma.
    EXPECT_EQ(idn.substr(6, idn.find(',') - 6), "JX-2104A");
    EXPECT_NE(idn.find("H/W Ver:1."), std::string::npos);
    EXPECT_NE(idn.find("F/W Ver:1."), std::string::npos);
    // A command without a query has no reply to read.
    EXPECT_EQ(kv.write("CH1:VOLTS 200"), 1);
    char buf[16];
    EXPECT_EQ(kv.read(buf, sizeof buf), 0);
    EXPECT_EQ(kv.ask("CH1:VOLTS?"), "200mV");

    const std::string j = kv.journalText();
    EXPECT_NE(j.find("viOpenRM(0) -> 1\n"), std::string::npos) << j;
    EXPECT_NE(j.find("viWrite(*NUMCHS?) -> 1\nviRead(1024) -> 1 4\n"), std::string::npos) << j;
    EXPECT_NE(j.find("viSelectAppType(7) -> 0\n"), std::string::npos) << j;
}

TEST_F(OwnSim, StatesOfTheClientLibrary)
{
    struct Case {
        const char *name;
        int busyMs;
        bool tooOld;
        int codeFirst;
        int openFirst;
    } cases[] = {
        {"ready", 0, false, 0, 1},
        {"starting for a while", 400, false, 9999, 0},
        {"starting for ever", -1, false, 9999, 0},
        {"too old", 0, true, 7, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dsosim::ScopeOptions o = ownOptions();
        o.busyMs = c.busyMs;
        o.tooOld = c.tooOld;
        start(o);
        EXPECT_EQ(kv.errCode(), c.codeFirst);
        EXPECT_EQ(kv.open(0), c.openFirst);
        if (c.busyMs > 0) {
            QThread::msleep(unsigned(c.busyMs) + 50);
            EXPECT_EQ(kv.errCode(), 0);
            EXPECT_EQ(kv.open(0), 1);
        }
        // No session: nothing is sent.
        if (!c.openFirst && c.busyMs <= 0) {
            EXPECT_EQ(kv.write("*STB?"), 0);
        }
        TearDown();
    }
}

TEST_F(OwnSim, NoOscilloscopeSoftware)
{
    start(ownOptions());
    server->stop();
    EXPECT_EQ(kv.open(0), 0);
    qunsetenv("PELLUCAST_SIM_KVVISA");
    EXPECT_EQ(kv.open(0), 0);
    EXPECT_EQ(kv.errCode(), 0);
}

TEST_F(OwnSim, RunStopAndSingleAcquisition)
{
    start(ownOptions());
    ASSERT_EQ(kv.open(0), 1);
    EXPECT_EQ(stb(), 2);   // free running
    EXPECT_EQ(kv.ask("TRIGGER:A:MODE?"), "0");
    kv.write("TRIGGER:A:MODE SINGLE");
    EXPECT_EQ(kv.ask("TRIGGER:A:MODE?"), "2");
    kv.write("TRIGGER:A:SOURCE EXT");
    EXPECT_EQ(kv.ask("TRIGGER:A:SOURCE?"), "EXT");
    kv.write("TRIGGER:A:METHOD EDGE RISING");
    EXPECT_EQ(kv.ask("TRIGGER:A:METHOD?"), "EDGE RISING");
    kv.write("RUNSTOP");
    EXPECT_EQ(stb(), 4);   // stopped, no data
    kv.write("RUNSTOP");
    EXPECT_EQ(stb(), 0);   // armed for one acquisition
    scope->fireTrigger();
    EXPECT_EQ(stb(), 4 | 0x80);
    kv.write("RUNSTOP");
    EXPECT_EQ(stb(), 0);   // armed again, the data-ready bit gone
    kv.write("RUNSTOP");
    EXPECT_EQ(stb(), 4);
}

TEST_F(OwnSim, RollModeNeverWaits)
{
    dsosim::ScopeOptions o = ownOptions();
    o.rollMode = true;
    start(o);
    ASSERT_EQ(kv.open(0), 1);
    kv.write("RUNSTOP");
    EXPECT_EQ(stb(), 6);
}

TEST_F(OwnSim, WaveformWordsAndScaling)
{
    dsosim::ScopeOptions o = ownOptions();
    o.triggerPositionPct = 50;
    start(o);
    ASSERT_EQ(kv.open(0), 1);
    kv.write("CH2:VOLTS 250mV");
    kv.write("CH2:OFFSET 0");
    kv.write("CH2:POSition -2.00");   // the zero level 500 mV below the centre
    kv.write("DATA:SOURCE:CH2");
    const int64_t ymul = std::atoll(kv.ask("WFMPRE:YMUL?").c_str());
    const int64_t yofsa = std::atoll(kv.ask("WFMPRE:YOFSA?").c_str());
    const int64_t yofsb = std::atoll(kv.ask("WFMPRE:YOFSB?").c_str());
    EXPECT_EQ(ymul, 250);   // microvolts per code
    EXPECT_EQ(yofsb, 500000);
    ASSERT_EQ(kv.write("WAVEFORM?"), 1);
    std::vector<char> raw(2 * 1000);
    ASSERT_EQ(kv.read(raw.data(), int64_t(raw.size())), 1);
    for (int i : {0, 1, 499, 500, 998, 999}) {
        const int16_t code = int16_t(uint8_t(raw[size_t(2 * i)]) | (uint8_t(raw[size_t(2 * i + 1)]) << 8));
        const double volts = double(code - yofsa) * double(ymul) * 1e-6 + double(yofsb) * 1e-6;
        EXPECT_NEAR(volts, scope->sampleVolts(2, i), 250e-6) << i;
    }
    // 10 ns per sample at 100 MS/s, and the trigger at the record's centre.
    EXPECT_EQ(kv.ask("WFMPRE:XINCR?"), "10000");
    EXPECT_EQ(kv.ask("WFMPRE:XOFS?"), "0");
    kv.write("Horizontal:TRIGGER:POSITION 60.00%");
    EXPECT_EQ(kv.ask("Horizontal:TRIGGER:POSITION?"), "60.00%");
    EXPECT_EQ(kv.ask("WFMPRE:XOFS?"), "1000000");   // 100 samples after the centre
    // The ramp of channel 2 spans -1 V .. 1 V.
    EXPECT_EQ(kv.ask("MEASurement:VPP?"), "2000");
    EXPECT_EQ(kv.ask("MEASurement:VLOW?"), "-1000");
    const std::string j = kv.journalText();
    EXPECT_NE(j.find("viWrite(WAVEFORM?) -> 1\nviRead(2000) -> 1 (2000 bytes)\n"), std::string::npos) << j;
}

TEST_F(OwnSim, HorizontalAndVerticalUnits)
{
    start(ownOptions());
    ASSERT_EQ(kv.open(0), 1);
    struct Case {
        const char *command;   // empty: only the query
        const char *query;
        const char *reply;
    } cases[] = {
        {"", "Horizontal:RecordLength?", "1000"},
        {"", "Horizontal:Scale?", "1us"},          // 1000 points at 100 MS/s over 10 divisions
        {"", "Horizontal:SampleRate?", "100MHz"},
        {"Horizontal:Scale 2000000", "Horizontal:SampleRate?", "50MHz"},
        {"Horizontal:RecordLength 10000", "Horizontal:SampleRate?", "500MHz"},   // the scale stays
        {"", "HORIZONTAL:RECORDLENGTH?", "10000"},
        {"CH1:VOLTS 100mV", "CH1:VOLTS?", "100mV"},
        {"CH1:VOLTS 2V", "CH1:VOLTS?", "2000mV"},
        {"CH1:VOLTS 50", "CH1:VOLTS?", "50mV"},
        {"CH3:OFFSET 0.25V", "CH3:OFFSET?", "250mV"},
        {"CH1:POSition -2.50", "CH1:POSition?", "-2.50"},
        {"CH4:ON OFF", "CH4:ON?", "OFF"},
        {"CH4:ON ON", "CH4:ON?", "ON"},
        {"CH2:BWLimit 20MHZ", "CH2:BWLimit?", "20MHZ"},
        {"CH2:Coupling AC", "CH2:Coupling?", "AC"},
        {"CH2:Probe 100", "CH2:PROBE?", "100"},
        {"ACQUIRE:RESOLUTION 12", "ACQUIRE:RESOLUTION?", "12 bits"},
        {"", "CH1:PROBETYPE?", "VOLTAGE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " / " + c.query);
        if (*c.command) {
            EXPECT_EQ(kv.write(c.command), 1);
        }
        EXPECT_EQ(kv.ask(c.query), c.reply);
    }
}

TEST_F(OwnSim, ChannelCountAndCurrentProbeOnRequest)
{
    dsosim::ScopeOptions o = ownOptions();
    o.numChsReply = "0";
    o.currentProbeChannel = 3;
    o.currentProbeReply = "4000";
    start(o);
    ASSERT_EQ(kv.open(0), 1);
    EXPECT_EQ(kv.ask("*NUMCHS?"), "0");
    EXPECT_EQ(kv.ask("CH3:PROBETYPE?"), "CURRENT");
    EXPECT_EQ(kv.ask("CH3:PROBECURRENT?"), "4000");
    EXPECT_EQ(kv.ask("CH2:PROBETYPE?"), "VOLTAGE");
}

} // namespace
