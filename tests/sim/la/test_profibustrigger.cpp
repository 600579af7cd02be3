// The PROFIBUS trigger on the demonstration instrument: the buffer the
// trigger layer packs from a record is evaluated on the capture's frames of
// the board's PROFIBUS line (work mode 112), and the trigger lands on the
// telegram the condition names, the first such after the pre-trigger part.
// The captured levels, written as VCD, are decoded by sigrok-cli's uart
// decoder (8E1): the characters there are grouped into telegrams, and the
// trigger's character and telegram are judged on what the decoder saw.

#include "la/capture/LaFrameLayout.h"
#include "la/trigger/protocols/profibus/ProfibusClause.h"
#include "sim/core/LaTriggerLengths.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/la/ProfibusTraffic.h"
#include "sim/pa/LaRender.h"
#include "support/TestEnv.h"
#include "DemoTriggerRun.h"

#include <QDir>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

using namespace ProfibusTrig;

namespace {

constexpr uint64_t kRate = 200000000;
constexpr uint64_t kPeriodPs = 1000000000000ull / kRate;
constexpr uint64_t kUnitPs = 100000;    // VCD unit: 100 ns
constexpr uint32_t kBaud = 500000;
constexpr uint64_t kBitPs = 2000000;

using Capture = trigsim::DemoCapture;

Capture capture(const std::vector<uint8_t> &trigger, int channel)
{
    sim::TrafficScenario scenario(4);
    trigsim::DemoCaptureSpec spec;
    spec.workMode = 112;
    spec.layoutMode = kLaModePlain;
    spec.rate = kRate;
    spec.triggerPercent = 25;
    spec.channelMask = 1u << channel;
    spec.levelChannel = channel;
    return trigsim::runDemoCapture(scenario, spec, trigger);
}

struct Char {
    uint64_t startPs;   // the start bit's edge
    int value;
};

// The characters sigrok's uart decoder finds on the captured line up to a
// little past untilPs.
std::vector<Char> outsideChars(const Capture &run, uint64_t untilPs)
{
    testenv::ScopedTestFolder folder;
    // From 20 ms before the pre-trigger part's end on, in times from there.
    const uint64_t first = run.fromPs > 20000000000ull ? run.fromPs - 20000000000ull : 0;
    simpa::LaTrace trace(1, 1);
    for (const auto &l : run.levels) {
        if (l.first > untilPs + 1000000000ull)
            break;
        if (l.first >= first)
            trace.set(l.first - first, 0, l.second);
    }
    const QString vcd = QDir(folder.path()).filePath(QStringLiteral("capture.vcd"));
    EXPECT_TRUE(trace.writeVcd(vcd.toStdString(), kUnitPs));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sigrok-cli"),
            {QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), vcd, QStringLiteral("-P"),
             QStringLiteral("uart:rx=ch0:baudrate=%1:parity=even:format=hex").arg(kBaud),
             QStringLiteral("--protocol-decoder-samplenum"), QStringLiteral("-A"), QStringLiteral("uart=rx-data")});
    std::vector<Char> out;
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli: " << p.readAllStandardError().toStdString();
        return out;
    }
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString text = line.section(QStringLiteral(": "), 1);
        if (text.size() != 2)
            continue;
        const uint64_t dataFrom = first + line.section(QLatin1Char('-'), 0, 0).toULongLong() * kUnitPs;
        out.push_back({dataFrom - kBitPs, text.toInt(nullptr, 16)});
    }
    return out;
}

// The telegrams of the characters: a gap of more than two character times
// ends one.
std::vector<std::vector<Char>> telegramsOf(const std::vector<Char> &chars)
{
    std::vector<std::vector<Char>> out;
    for (const Char &c : chars) {
        if (out.empty() || c.startPs > out.back().back().startPs + 3 * 11 * kBitPs)
            out.emplace_back();
        out.back().push_back(c);
    }
    return out;
}

std::vector<uint8_t> bufferOf(const std::function<void(ProfiBus_ClauseStruct &)> &setup, bool program)
{
    alignas(8) TRIG_RECORD rec;
    std::memset(static_cast<void *>(&rec), 0, sizeof rec);
    rec.u64SampleRate = kRate;
    SetDefaultRecord(rec, false);
    rec.i32TrigType = LaTrigPROFIBUS;
    ProfiBus_ClauseStruct clause(&rec);
    clause.transferProtocol(false);
    clause.dataRate = kBaud;
    clause.simpleTrigBits = 0;
    setup(clause);
    clause.setFormatWord(100);
    clause.transferProtocol(true);
    TRIG_RECORD saved = clause.record();
    if (program) {
        // One state: event 0 fires the trigger.
        quint8 *P = saved.programBytes();
        P[TrigProg::StartByte] = 1;
        P[TrigProg::maskA(0)] = 0x01;
        const quint16 w = TrigCtl::Written | TrigCtl::FireTrigger;
        P[TrigProg::wordA(0)] = quint8(w);
        P[TrigProg::wordA(0) + 1] = quint8(w >> 8);
    }
    FwTrigBuffer buf;
    QString error;
    EXPECT_TRUE(BuildFwBuffer(saved, &buf, nullptr, &error)) << error.toStdString();
    return std::vector<uint8_t>(buf.data(), buf.data() + buf.size());
}

struct Case {
    const char *name;
    std::function<void(ProfiBus_ClauseStruct &)> setup;
    bool program;
    // Whether a telegram is the awaited one, and the character of it the
    // trigger lies in (-1: on its first start bit).
    std::function<bool(const std::vector<Char> &)> awaited;
    std::function<int(const std::vector<Char> &)> at;
};

int sum(const std::vector<Char> &t, size_t from, size_t to)
{
    int s = 0;
    for (size_t i = from; i < to; ++i)
        s += t[i].value;
    return s & 0xFF;
}

} // namespace

TEST(ProfiBusTrigger, FiresOnTheIntendedTelegram)
{
    const std::vector<Case> cases = {
        {"start of frame", [](ProfiBus_ClauseStruct &c) { c.simpleTrigBits = Simple::StartOfFrame; }, false,
         [](const std::vector<Char> &) { return true; }, [](const std::vector<Char> &) { return -1; }},
        {"check-sum error", [](ProfiBus_ClauseStruct &c) { c.simpleTrigBits = Simple::ChksumError; }, false,
         [](const std::vector<Char> &t) { return t.size() == 6 && t[0].value == 0x10 && sum(t, 1, 4) != t[4].value; },
         [](const std::vector<Char> &) { return 4; }},
        {"LE error", [](ProfiBus_ClauseStruct &c) { c.simpleTrigBits = Simple::LeError; }, false,
         [](const std::vector<Char> &t) { return t.size() > 3 && t[0].value == 0x68 && t[1].value != t[2].value; },
         [](const std::vector<Char> &) { return 2; }},
        {"SD2 from slave 3, by its event",
         [](ProfiBus_ClauseStruct &c) {
             ProfiBus_TrigObj *e = c.event(0);
             e->frameKind = 1;
             e->sdCode = 0x68;
             e->sdMask = 0xFF;
             e->headerCount = 5;
             e->headerValues = 0x8382;   // DA 82h, SA 83h
             e->headerMasks = 0xFFFF;
             e->setConfigured(true);
         },
         true,
         [](const std::vector<Char> &t) { return t.size() > 9 && t[0].value == 0x68 && t[4].value == 0x82 && t[5].value == 0x83; },
         [](const std::vector<Char> &t) { return int(t.size()) - 1; }},
        {"token, by its event",
         [](ProfiBus_ClauseStruct &c) {
             ProfiBus_TrigObj *e = c.event(0);
             e->frameKind = 3;
             e->sdCode = 0xDC;
             e->sdMask = 0xFF;
             e->headerCount = 2;
             e->headerValues = 0x05;
             e->headerMasks = 0xFF;
             e->setConfigured(true);
         },
         true, [](const std::vector<Char> &t) { return t.size() == 3 && t[0].value == 0xDC && t[1].value == 0x05; },
         [](const std::vector<Char> &) { return 2; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> buf = bufferOf(c.setup, c.program);
        ASSERT_EQ(buf.size(), sim::laTriggerBufferLength(112));
        const Capture run = capture(buf, 0);
        ASSERT_GT(run.fromPs, 0u);
        ASSERT_TRUE(run.fired);
        const auto telegrams = telegramsOf(outsideChars(run, run.trigPs));
        // The first awaited telegram that starts after the pre-trigger part.
        const std::vector<Char> *want = nullptr;
        for (const auto &t : telegrams) {
            if (t.front().startPs >= run.fromPs && c.awaited(t)) {
                want = &t;
                break;
            }
        }
        ASSERT_NE(want, nullptr) << "the decoder saw no such telegram";
        const int k = c.at(*want);
        if (k < 0) {
            EXPECT_LE(want->front().startPs, run.trigPs + kUnitPs);
            EXPECT_GE(want->front().startPs + kUnitPs, run.trigPs);
        } else {
            ASSERT_LT(size_t(k), want->size());
            const Char &ch = (*want)[size_t(k)];
            EXPECT_GE(run.trigPs + kUnitPs, ch.startPs) << run.trigPs << " " << ch.startPs;
            EXPECT_LE(run.trigPs, ch.startPs + 11 * kBitPs) << run.trigPs << " " << ch.startPs;
        }
    }
}

TEST(ProfiBusTrigger, LineOnTheProtocolPortChannel)
{
    // On the RS-485 port the line arrives on channel 14.
    const std::vector<uint8_t> buf = bufferOf([](ProfiBus_ClauseStruct &c) {
        c.usePort = true;
        c.simpleTrigBits = Simple::EndOfFrame;
    }, false);
    EXPECT_EQ(buf[0] | buf[1] << 8, 0x4000);
    const Capture run = capture(buf, 14);
    ASSERT_TRUE(run.fired);
    const std::vector<Char> chars = outsideChars(run, run.trigPs);
    ASSERT_GT(chars.size(), 100u);
    // What the decoder saw is what the board sent, from the first telegram
    // after an idle gap (a capture that starts inside a character leaves the
    // decoder out of step until the line idles).
    uint64_t fromPs = chars.back().startPs;
    for (size_t i = 1; i < chars.size(); ++i)
        if (chars[i].startPs > chars[i - 1].startPs + 2 * 11 * kBitPs) {
            fromPs = chars[i].startPs;
            break;
        }
    std::vector<std::pair<uint64_t, int>> sent, seen;
    for (const simla::ProfibusLaTelegram &t :
         simla::profibusLaTelegrams(4, kBitPs, chars.front().startPs - 10000000000ull, chars.back().startPs + 1))
        for (size_t k = 0; k < t.telegram.chars.size(); ++k) {
            const uint64_t at = t.startPs + k * 11 * kBitPs;
            if (at >= fromPs && at <= chars.back().startPs)
                sent.push_back({at, t.telegram.chars[k]});
        }
    for (const Char &c : chars)
        if (c.startPs >= fromPs)
            seen.push_back({c.startPs, c.value});
    EXPECT_GT(seen.size(), 90u);
    EXPECT_EQ(seen, sent);
    const auto telegrams = telegramsOf(chars);
    for (const auto &t : telegrams) {
        if (t.front().startPs < run.fromPs)
            continue;
        // The end of the first telegram after the pre-trigger part.
        EXPECT_GE(run.trigPs + kUnitPs, t.back().startPs);
        EXPECT_LE(run.trigPs, t.back().startPs + 11 * kBitPs);
        return;
    }
    ADD_FAILURE() << "no telegram after the pre-trigger part";
}

// At the trigger's default data rate (9600 bit/s, a bus cycle longer than an
// episode) the line still carries its telegrams without long silences: no
// 40 ms in the first 600 ms without an edge, and whole cycles.
TEST(ProfiBusTrigger, DefaultRateLineCarriesWholeCycles)
{
    alignas(8) TRIG_RECORD rec;
    std::memset(static_cast<void *>(&rec), 0, sizeof rec);
    rec.u64SampleRate = kRate;
    SetDefaultRecord(rec, false);
    rec.u64SampleRate = kRate;
    FwTrigBuffer buf;
    QString error;
    ASSERT_TRUE(BuildFwBuffer(rec, &buf, nullptr, &error)) << error.toStdString();
    sim::TrafficScenario scenario(4);
    sim::LaCaptureConfig cfg;
    cfg.workMode = 112;
    cfg.sampleRate = kRate;
    cfg.trigger.assign(buf.data(), buf.data() + buf.size());
    sim::AddWorkModeLayer(scenario, cfg);
    const int ch = simla::maskChannel(cfg.trigger.data());
    ASSERT_GE(ch, 0);
    sim::TransitionCursor cursor(scenario, 0, uint16_t(1u << ch));
    uint64_t last = 0, longest = 0;
    int edges = 0;
    for (;;) {
        const sim::LevelChange c = cursor.next();
        if (c.timePs > 600000000000ull)
            break;
        longest = std::max(longest, c.timePs - last);
        last = c.timePs;
        ++edges;
    }
    EXPECT_GT(edges, 1000);
    EXPECT_LT(longest, 40000000000ull) << "a silence of " << longest / 1000000000 << " ms";
    // Every telegram of a cycle is sent, none cut off.
    const uint64_t bitPs = 1000000000000ull / 9600;
    EXPECT_GE(simla::profibusLaTelegrams(4, bitPs, 0, 600000000000ull).size(), size_t(simpa::kProfibusCycleTelegrams));
}
