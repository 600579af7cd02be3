// A capture into PC memory on the demonstration instrument: the driver calls,
// then the store checked against the traffic the instrument sent (by small
// decoders here and by sigrok-cli on a VCD export of the store).

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/capture/LaSettingsAccess.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/store/LaBlockSummary.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kScl = sim::channels::I2cScl, kSda = sim::channels::I2cSda, kTx = sim::channels::UartTx;
constexpr int kClk = sim::channels::SpiClk, kMosi = sim::channels::SpiMosi, kMiso = sim::channels::SpiMiso,
              kCs = sim::channels::SpiCs;

bool bit(quint16 s, int ch) { return (s >> ch) & 1; }

struct Entries {
    std::vector<quint64> t;
    std::vector<quint16> s;
    explicit Entries(const WFM_LIST &w)
    {
        t.resize(size_t(w.count()));
        s.resize(size_t(w.count()));
        for (qint64 i = 0; i < w.count(); ++i) {
            t[size_t(i)] = w.timeAt(i);
            w.readSample(i, &s[size_t(i)]);
        }
    }
    quint16 at(quint64 time) const
    {
        auto it = std::upper_bound(t.begin(), t.end(), time);
        return it == t.begin() ? s.front() : s[size_t(it - t.begin() - 1)];
    }
    quint64 end() const { return t.back(); }
};

// I2C: START -1, repeated START -2, STOP -3, then each byte as value | ack << 8.
std::vector<int> decodeI2c(const Entries &e)
{
    std::vector<int> out;
    bool inFrame = false;
    int bits = 0, value = 0;
    for (size_t i = 1; i < e.s.size(); ++i) {
        const quint16 p = e.s[i - 1], c = e.s[i];
        if (bit(p, kScl) && bit(c, kScl) && bit(p, kSda) != bit(c, kSda)) {
            if (!bit(c, kSda)) {
                out.push_back(inFrame ? -2 : -1);
                inFrame = true;
            } else {
                out.push_back(-3);
                inFrame = false;
            }
            bits = value = 0;
            continue;
        }
        if (inFrame && !bit(p, kScl) && bit(c, kScl)) {
            if (bits < 8) {
                value = (value << 1) | int(bit(c, kSda));
                ++bits;
            } else {
                out.push_back(value | (bit(c, kSda) ? 0 : 0x100));   // SDA low: acknowledged
                bits = value = 0;
            }
        }
    }
    return out;
}

std::vector<int> expectedI2c(const sim::ScenarioTransactions &tx, quint64 end)
{
    std::vector<int> out;
    for (const sim::I2cTransaction &t : tx.i2c) {
        if (t.stopPs + 20 * sim::kPsPerUs >= end)
            break;
        for (const sim::I2cSegment &seg : t.segments) {
            out.push_back(seg.repeatedStart ? -2 : -1);
            out.push_back(((seg.address << 1) | (seg.read ? 1 : 0)) | (seg.addressAck ? 0x100 : 0));
            for (const sim::I2cByte &b : seg.data)
                out.push_back(b.value | (b.ack ? 0x100 : 0));
        }
        out.push_back(-3);
    }
    return out;
}

std::string decodeUart(const Entries &e)
{
    const double bitPs = 1e12 / sim::kUartBaud;
    std::string out;
    quint64 busyUntil = 0;
    for (size_t i = 1; i < e.s.size(); ++i) {
        if (e.t[i] < busyUntil || !bit(e.s[i - 1], kTx) || bit(e.s[i], kTx))
            continue;
        const quint64 start = e.t[i];
        if (start + quint64(10 * bitPs) >= e.end())
            break;
        int v = 0;
        for (int b = 0; b < 8; ++b)
            v |= int(bit(e.at(start + quint64((1.5 + b) * bitPs)), kTx)) << b;
        out.push_back(char(v));
        busyUntil = start + quint64(9.5 * bitPs);
    }
    return out;
}

struct SpiBytes {
    std::vector<int> mosi, miso;
};

SpiBytes decodeSpi(const Entries &e)
{
    SpiBytes out, transfer;
    bool active = false;
    int bits = 0, mo = 0, mi = 0;
    for (size_t i = 1; i < e.s.size(); ++i) {
        const quint16 p = e.s[i - 1], c = e.s[i];
        if (bit(p, kCs) && !bit(c, kCs)) {
            active = true;
            bits = mo = mi = 0;
            transfer = SpiBytes();
        } else if (active && !bit(p, kCs) && bit(c, kCs)) {
            // A transfer counts once chip select has risen again.
            active = false;
            out.mosi.insert(out.mosi.end(), transfer.mosi.begin(), transfer.mosi.end());
            out.miso.insert(out.miso.end(), transfer.miso.begin(), transfer.miso.end());
        }
        if (active && !bit(p, kClk) && bit(c, kClk)) {
            mo = (mo << 1) | int(bit(c, kMosi));
            mi = (mi << 1) | int(bit(c, kMiso));
            if (++bits == 8) {
                transfer.mosi.push_back(mo);
                transfer.miso.push_back(mi);
                bits = mo = mi = 0;
            }
        }
    }
    return out;
}

// The store's transitions of the exported channels as a VCD file with 1 us steps.
void writeVcd(const QString &path, const Entries &e, quint64 untilPs)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&f);
    const struct { int ch; const char *name; char id; } vars[] = {
        {kScl, "SCL", '!'}, {kSda, "SDA", '"'}, {kTx, "UART_TX", '#'},
    };
    out << "$timescale 1 us $end\n$scope module pellucast $end\n";
    for (const auto &v : vars)
        out << "$var wire 1 " << v.id << ' ' << v.name << " $end\n";
    out << "$upscope $end\n$enddefinitions $end\n";
    quint16 last = 0;
    bool first = true;
    for (size_t i = 0; i < e.s.size() && e.t[i] < untilPs; ++i) {
        const quint16 s = e.s[i];
        QString line;
        for (const auto &v : vars) {
            if (first || bit(s, v.ch) != bit(last, v.ch))
                line += QString("%1%2\n").arg(bit(s, v.ch) ? 1 : 0).arg(QChar(v.id));
        }
        if (!line.isEmpty()) {
            out << '#' << (e.t[i] / 1000000) << '\n' << line;
            last = s;
            first = false;
        }
    }
    out << '#' << (untilPs / 1000000) << '\n';
}

QStringList runSigrok(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("sigrok-cli"), args);
    if (!p.waitForFinished(120000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

class DemoHost : public LaCaptureHost {};

class LaDemoCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DrvLib::load());
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
        ASSERT_LT(slot, 32u);
        ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
        store.resetToRam();
    }
    void TearDown() override
    {
        if (slot < 32)
            DrvLib::paDisConnectDev(slot, false);
    }

    uint32_t slot = 32;
    sim::DriverControl ctl;
    LaCaptureSession session;
    WFM_LIST &store = *session.store();
    LaBlockSummary &summary = *session.blockSummary();
    DemoHost host;
};

std::vector<std::string> between(const std::vector<std::string> &lines, const std::string &fromPrefix,
                                  const std::string &toPrefix)
{
    std::vector<std::string> out;
    bool on = false;
    for (const std::string &l : lines) {
        if (!on && l.rfind(fromPrefix, 0) == 0)
            on = true;
        if (on)
            out.push_back(l);
        if (on && l.rfind(toPrefix, 0) == 0)
            break;
    }
    return out;
}

} // namespace

TEST_F(LaDemoCapture, MemoryCaptureProgramsTheInstrumentAndHoldsTheScenario)
{
    LaCapture cap(&host, &session);
    cap.setVMIndex(slot);
    cap.setMemorySize(32 << 20);   // an 8 MiB capture buffer: about two million frames, 160 ms
    ASSERT_EQ(cap.bufferSize(), 8 << 20);
    ctl.clearJournal();

    QSignalSpy progress(&cap, &LaCapture::UpdateCaptureProgress);
    QSignalSpy trig(&cap, &LaCapture::UpdateTrigCursorPos);
    QSignalSpy finished(&cap, &LaCapture::ClearRunning);
    cap.startCapture();
    ASSERT_TRUE(finished.wait(30000));

    // The driver calls: the trigger build, then the start sequence of a capture into PC memory.
    const std::vector<std::string> journal = ctl.journal();
    const std::string s = std::to_string(slot);
    const std::vector<std::string> build = between(journal, "paSetTrigIn(", "paSetI2CThreshold(" + s + ",1600)");
    const std::vector<std::string> wantBuild = {
        "paSetTrigIn(" + s + ",0)", "paEnablePureLAMode(" + s + ",0)", "paEnableLAMode(" + s + ",0)",
        "paEnableExtPin(" + s + ",0)", "paSetWatchDog(" + s + ",0)",
        "paSelectProtocolOC(" + s + ",17826842,200000000,0,0)", "paSetLAThreshold(" + s + ",1600)",
        "paEnableExtPin(" + s + ",0)", "paSetI2CThreshold(" + s + ",1600)",
    };
    EXPECT_EQ(build, wantBuild);
    const std::vector<std::string> start = between(journal, "paSetStateMode(", "paReadThread(");
    const std::vector<std::string> wantStart = {
        "paSetStateMode(" + s + ",0,2)",
        "paSetWatchDog(" + s + ",0)",   // the binding switches the watchdog off before every protocol selection
        "paSelectProtocolOC(" + s + ",17826842,200000000,0,0)",
        "paSetWatchDog(" + s + ",0)",
        "paSetDDRParam(" + s + ",6,0)",
        "paSetLAThreshold(" + s + ",1600)",
        "paEnableExtPin(" + s + ",0)",
        "paSetI2CThreshold(" + s + ",1600)",
        "paEnableExtPin(" + s + ",0)",
        "paEnableExtPin(" + s + ",0)",
        "paSelectExtPin(" + s + ",0)",
        "paSetChMask(" + s + ",65535)",
        "paSetSampleRate(" + s + ",200000000)",
        "paSetTimeOutValue(" + s + ",20000)",
        "paSetPassCnt(" + s + ",0)",
        "paSetGlitchFilter(" + s + ",1,16,0)",
        "paSendCmd(" + s + ",1,256)",
        "paReadThread(" + s + ",1,8388608,1,0)",
    };
    EXPECT_EQ(start, wantStart);
    const std::vector<std::string> tail = between(journal, "paReadThreadInfo(", "paStop(");
    EXPECT_EQ(tail, (std::vector<std::string>{"paReadThreadInfo(" + s + ")", "paStop(" + s + ")"}));
    // The free-running form went out as the trigger.
    const std::vector<sim::SentCommand> sent = ctl.sentCommands();
    ASSERT_FALSE(sent.empty());
    ASSERT_EQ(sent.back().bytes.size(), 256u);
    quint8 freeRun[256];
    laInitFreeRunTrigBuffer(freeRun);
    EXPECT_TRUE(std::equal(sent.back().bytes.begin(), sent.back().bytes.end(), freeRun));

    // Progress went through the capture phases in order and ended with "finished"
    // (how many polls see each phase depends on the machine's speed).
    std::vector<int> phases;
    for (const QList<QVariant> &a : progress) {
        const int code = a.at(1).toInt() & 0xFFFF;
        if (phases.empty() || phases.back() != code)
            phases.push_back(code);
    }
    const std::vector<int> order = {LaProgressPreTrigger, LaProgressWaitTrigger, LaProgressPostTrigger,
                                    LaProgressRunning, LaProgressDataComplete, LaProgressFinished};
    std::vector<int> ranks;
    for (int c : phases)
        ranks.push_back(int(std::find(order.begin(), order.end(), c) - order.begin()));
    EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end()));
    EXPECT_EQ(std::count(ranks.begin(), ranks.end(), int(order.size())), 0);
    ASSERT_GE(phases.size(), 2u);
    EXPECT_EQ(phases[phases.size() - 2], LaProgressDataComplete);
    EXPECT_EQ(phases.back(), LaProgressFinished);
    ASSERT_EQ(trig.count(), 1);
    EXPECT_TRUE(trig.at(0).at(1).toBool());
    EXPECT_FALSE(cap.hasCaptureBuffer());   // released once the conversion ended

    // The store holds the scenario.
    ASSERT_GT(store.count(), 100000);
    const Entries e(store);
    const sim::TrafficScenario scenario(ctl.seed());
    const sim::ScenarioTransactions tx = scenario.transactions(0, e.end());
    const std::vector<int> i2c = decodeI2c(e);
    const std::vector<int> wantI2c = expectedI2c(tx, e.end());
    ASSERT_GT(wantI2c.size(), 100u);
    ASSERT_GE(i2c.size(), wantI2c.size());
    EXPECT_TRUE(std::equal(wantI2c.begin(), wantI2c.end(), i2c.begin()));

    std::string wantText;
    for (const sim::UartChar &c : tx.uart) {
        if (c.startPs + quint64(10 * 1e12 / sim::kUartBaud) < e.end())
            wantText.push_back(char(c.value));
    }
    ASSERT_GT(wantText.size(), 100u);
    EXPECT_EQ(decodeUart(e), wantText);

    SpiBytes wantSpi;
    for (const sim::SpiTransfer &t : tx.spi) {
        if (t.csHighPs >= e.end())
            break;
        wantSpi.mosi.insert(wantSpi.mosi.end(), t.mosi.begin(), t.mosi.end());
        wantSpi.miso.insert(wantSpi.miso.end(), t.miso.begin(), t.miso.end());
    }
    const SpiBytes spi = decodeSpi(e);
    ASSERT_GT(wantSpi.mosi.size(), 100u);
    EXPECT_EQ(spi.mosi, wantSpi.mosi);
    EXPECT_EQ(spi.miso, wantSpi.miso);

    // The block summary equals one recomputed sample by sample.
    ASSERT_EQ(summary.blockCount(), (qint64(e.s.size()) + 9999) / 10000);
    for (qint64 k = 0; k < summary.blockCount(); ++k) {
        quint16 orM = 0, andM = 0xFFFF;
        const size_t first = size_t(k) * 10000;
        for (size_t i = first; i < std::min(e.s.size(), first + 10000); ++i) {
            orM |= e.s[i];
            andM &= e.s[i];
        }
        ASSERT_EQ(summary.blockKey(k), e.t[first]);
        quint16 gotOr, gotAnd;
        std::memcpy(&gotOr, summary.orMask(k), 2);
        std::memcpy(&gotAnd, summary.andMask(k), 2);
        ASSERT_EQ(gotOr, orM) << "block " << k;
        ASSERT_EQ(gotAnd, andM) << "block " << k;
    }

    // The outside check: sigrok's decoders read the same bytes from a VCD export.
    if (QStandardPaths::findExecutable(QStringLiteral("sigrok-cli")).isEmpty())
        GTEST_SKIP() << "sigrok-cli is not installed";
    const quint64 vcdEnd = std::min<quint64>(e.end(), 300 * 1000000000ull);   // the first 300 ms
    const QString vcd = QDir::current().absoluteFilePath(QStringLiteral("capture.vcd"));
    writeVcd(vcd, e, vcdEnd);
    const sim::ScenarioTransactions vtx = scenario.transactions(0, vcdEnd);

    QString sigText;
    for (const QString &line : runSigrok({"-I", "vcd", "-i", vcd, "-P", "uart:rx=UART_TX:baudrate=115200", "-A",
                                          "uart=rx-data"})) {
        // "uart-1: 48" (hexadecimal by default)
        bool ok = false;
        const int v = line.section(':', 1).trimmed().toInt(&ok, 16);
        if (ok)
            sigText.append(QChar(v));
    }
    std::string wantVcdText;
    for (const sim::UartChar &c : vtx.uart) {
        if (c.startPs + quint64(10 * 1e12 / sim::kUartBaud) < vcdEnd)
            wantVcdText.push_back(char(c.value));
    }
    ASSERT_GT(wantVcdText.size(), 50u);
    EXPECT_EQ(sigText.toStdString(), wantVcdText);

    std::vector<int> sigI2c;
    for (const QString &line : runSigrok({"-I", "vcd", "-i", vcd, "-P", "i2c:scl=SCL:sda=SDA", "-A",
                                          "i2c=address-read:address-write:data-read:data-write"})) {
        bool ok = false;
        const int v = line.section(':', -1).trimmed().toInt(&ok, 16);
        if (ok)
            sigI2c.push_back(v);
    }
    std::vector<int> wantVcdI2c;
    for (const sim::I2cTransaction &t : vtx.i2c) {
        if (t.stopPs + 20 * sim::kPsPerUs >= vcdEnd)
            break;
        for (const sim::I2cSegment &seg : t.segments) {
            wantVcdI2c.push_back(seg.address);
            for (const sim::I2cByte &b : seg.data)
                wantVcdI2c.push_back(b.value);
        }
    }
    ASSERT_GT(wantVcdI2c.size(), 20u);
    EXPECT_EQ(sigI2c, wantVcdI2c);
}

TEST_F(LaDemoCapture, TriggerPositionIsPassedAndTheTriggerFrameFound)
{
    LaCapture cap(&host, &session);
    cap.setVMIndex(slot);
    cap.setMemorySize(8 << 20);   // 2 MiB buffer
    ASSERT_TRUE(cap.on_TriggerSetting(1));   // manual form, position stays 50 (no one to ask)
    ctl.clearJournal();
    QSignalSpy trig(&cap, &LaCapture::UpdateTrigCursorPos);
    QSignalSpy finished(&cap, &LaCapture::ClearRunning);
    cap.startCapture();
    ASSERT_TRUE(finished.wait(30000));
    const std::string s = std::to_string(slot);
    const std::vector<std::string> j = ctl.journal();
    EXPECT_NE(std::find(j.begin(), j.end(), "paReadThread(" + s + ",1,2097152,0,50)"), j.end());
    ASSERT_EQ(trig.count(), 1);
    ASSERT_TRUE(trig.at(0).at(1).toBool());
    const quint64 t = trig.at(0).at(0).toULongLong();
    const Entries e(store);
    // The trigger frame lies half way through the frames, so well inside the capture.
    EXPECT_GT(t, e.end() / 4);
    EXPECT_LT(t, e.end() / 4 * 3);
}
