// SENT triggers on the demonstration instrument: the 260-byte buffer the
// trigger layer packs is evaluated on the capture's frames of the board's
// SENT sensor (fast-channel messages at 3 us ticks with pause pulses, Short
// and Enhanced serial messages over the status nibbles, a wrong CRC
// nibble now and then), and the trigger lands on the first message after
// the pre-trigger part where the condition or the program holds, by the
// sensor's own record. An independent decoder (sent_decoder.py, written
// from the SAE J2716 description, its CRCs computed by polynomial division)
// reads the captured line: it sees the record's messages, the CRC nibbles
// it computes agree with those the record calls right, and the message at
// the trigger carries what the event names. Pulse period and sync pulse
// errors on a line of hand-made pulses land on the faulty pulse.

#include "DemoTriggerRun.h"
#include "la/capture/LaFrameLayout.h"
#include "la/trigger/protocols/sent/SentClause.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/SimJournal.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/la/SentTraffic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

using namespace SentTrig;

namespace {

constexpr uint64_t kRate = 100000000;
constexpr uint64_t kPeriodPs = 1000000000000ull / kRate;
constexpr int kChannel = 5;

using Capture = trigsim::DemoCapture;

Capture capture(const std::vector<uint8_t> &trigger)
{
    sim::TrafficScenario scenario(1);
    trigsim::DemoCaptureSpec spec;
    spec.workMode = 0x11003E8;
    spec.rate = kRate;
    spec.channelMask = 1u << kChannel;
    spec.levelChannel = kChannel;
    return trigsim::runDemoCapture(scenario, spec, trigger);
}

using trigsim::programOf;
using trigsim::putState;

struct Wanted {
    bool serial = false;   // a serial message (else a fast-channel message)
    std::function<bool(const simla::SentMessage &)> fast;
    std::function<bool(const simla::SentSerialMessage &)> slow;
};

struct Case {
    const char *name;
    std::function<void(SENT_ClauseStruct &)> setup;
    int passes;   // 0: a simple condition
    Wanted wanted;
    long long kind;   // the journal's cause: 101 simple, 104 program
};

std::vector<uint8_t> bufferOf(const Case &c)
{
    alignas(8) TRIG_RECORD rec;
    rec.u64SampleRate = kRate;
    SetDefaultRecord(rec, kChannel);
    SENT_ClauseStruct clause(&rec);
    clause.transferProtocol(false);
    clause.pause = true;
    c.setup(clause);
    clause.setFormatWord(100);
    clause.transferProtocol(true);
    TRIG_RECORD saved = clause.record();
    if (c.passes > 0)
        programOf(saved, c.passes);
    FwTrigBuffer buf;
    QString error;
    EXPECT_TRUE(BuildFwBuffer(saved, &buf, nullptr, &error)) << error.toStdString();
    return std::vector<uint8_t>(buf.data(), buf.data() + buf.size());
}

QJsonObject decodeOutside(const Capture &run)
{
    QJsonArray levels;
    for (const auto &l : run.levels)
        levels.append(QJsonArray{double(l.first), l.second ? 1 : 0});
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(PC_TEST_SOURCE_DIR "/tests/sim/la/sent_decoder.py")});
    p.write(QJsonDocument(QJsonObject{{"tickUs", 3.0}, {"nibbles", simla::kSentDataNibbles}, {"levels", levels}})
                .toJson(QJsonDocument::Compact));
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "decoder: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

SENT_TrigObj *fastEvent(SENT_ClauseStruct &c, std::vector<std::pair<int, int>> nibbles, bool notEqual = false)
{
    SENT_TrigObj *e = c.event(0);
    const int n = int(nibbles.size());
    e->group[0].count = quint8(std::min(n, 4));
    e->group[1].count = quint8(std::max(n - 4, 0));
    for (int k = 0; k < n; ++k) {
        auto &g = e->group[k / 4];
        g.value = quint16(g.value << 4 | nibbles[size_t(k)].first);
        g.mask = quint16(g.mask << 4 | nibbles[size_t(k)].second);
    }
    for (auto &g : e->group)
        g.notEqual = notEqual;
    e->setConfigured(true);
    return e;
}

void serialEvent(SENT_ClauseStruct &c, int format, int id, int idMask, int data, int dataMask)
{
    c.format = quint8(format);
    SENT_TrigObj *e = c.event(0);
    e->idValue = quint8(id);
    e->idMask = quint8(idMask);
    e->dataValue = quint16(data);
    e->dataMask = quint16(dataMask);
    e->setConfigured(true);
}

} // namespace

TEST(SentTriggerOnTheDemoLine, ConditionsAndProgramsLandOnTheirMessage)
{
    using simla::SentMessage;
    using simla::SentSerialMessage;
    auto nib1 = [](const SentMessage &m) { return m.data[0]; };
    const std::vector<Case> cases = {
        {"start of a fast-channel message", [](SENT_ClauseStruct &c) { c.startFast = true; }, 0,
         {false, [](const SentMessage &) { return true; }, nullptr}, 101},
        {"fast CRC error", [](SENT_ClauseStruct &c) { c.fastCrcError = true; }, 0,
         {false, [](const SentMessage &m) { return m.badCrc; }, nullptr}, 101},
        {"start of a Short serial message", [](SENT_ClauseStruct &c) { c.startShort = true; }, 0,
         {true, nullptr, [](const SentSerialMessage &s) { return !s.enhanced; }}, 101},
        {"start of an Enhanced serial message", [](SENT_ClauseStruct &c) { c.startEnhanced = true; }, 0,
         {true, nullptr, [](const SentSerialMessage &s) { return s.enhanced; }}, 101},
        {"the second message whose first nibble is 3", [](SENT_ClauseStruct &c) { fastEvent(c, {{3, 15}}); }, 2,
         {false, [nib1](const SentMessage &m) { return !m.badCrc && nib1(m) == 3; }, nullptr}, 104},
        {"the third message whose nibbles 1, 2, 5 and 6 are not 1, X, 0 and 0",
         [](SENT_ClauseStruct &c) { fastEvent(c, {{1, 15}, {0, 0}, {0, 0}, {0, 0}, {0, 15}, {0, 15}}, true); }, 3,
         {false, [](const SentMessage &m) { return !m.badCrc && (m.data[0] != 1 || (m.data[4] | m.data[5]) != 0); },
          nullptr},
         104},
        {"a Short serial message with identifier 5", [](SENT_ClauseStruct &c) { serialEvent(c, Short, 5, 0xF, 0, 0); },
         1, {true, nullptr, [](const SentSerialMessage &s) { return !s.enhanced && s.id == 5; }}, 104},
        {"the second Enhanced message with identifier 4Xh and data 1XXh",
         [](SENT_ClauseStruct &c) { serialEvent(c, Enhanced, 0x40, 0xF0, 0x100, 0xFF00); }, 2,
         {true, nullptr,
          [](const SentSerialMessage &s) { return s.enhanced && (s.id & 0xF0) == 0x40 && (s.data & 0xFF00) == 0x100; }},
         104},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Capture run = capture(bufferOf(c));
        ASSERT_GT(run.fromPs, 0u);
        ASSERT_FALSE(run.levels.empty());
        const uint64_t endPs = run.levels.back().first;
        // The record: the first (or passes-th) wanted message from the pre-trigger part on.
        uint64_t want = 0;
        int seen = 0;
        const int needed = std::max(1, c.passes);
        for (const SentMessage &m : simla::sentMessages(run.fromPs, endPs)) {
            if (c.wanted.serial) {
                const SentSerialMessage s = simla::sentSerialOf(m.number);
                if (s.first != m.number || !c.wanted.slow(s))
                    continue;
                const uint64_t last = s.first + (s.enhanced ? 17 : 15);
                if (simla::sentMessages(0, endPs).back().number < last)
                    break;
            } else if (!c.wanted.fast(m) || m.endPs > endPs) {
                continue;
            }
            if (++seen == needed) {
                want = m.startPs;
                break;
            }
        }
        ASSERT_GT(want, 0u) << "the capture holds no such message";
        ASSERT_TRUE(run.fired) << "nothing fired";
        EXPECT_NEAR(double(run.trigPs), double(want), 2.0 * kPeriodPs);
        EXPECT_EQ(run.kind, c.kind);

        // The outside decoder: the record's messages, CRCs as it computes them.
        const QJsonObject outside = decodeOutside(run);
        const QJsonArray msgs = outside.value("messages").toArray();
        ASSERT_GT(msgs.size(), 100);
        int compared = 0, badSeen = 0;
        bool atTrigger = false;
        for (const QJsonValue &v : msgs) {
            const QJsonObject o = v.toObject();
            const uint64_t start = uint64_t(o.value("start").toDouble());
            const auto rec = simla::sentMessages(start - 3 * kPeriodPs, start + 3 * kPeriodPs);
            ASSERT_EQ(rec.size(), 1u) << "a message the record does not have at " << start;
            const QJsonArray data = o.value("data").toArray();
            for (int k = 0; k < simla::kSentDataNibbles; ++k)
                EXPECT_EQ(data.at(k).toInt(), rec[0].data[k]);
            EXPECT_EQ(o.value("status").toInt(), rec[0].status);
            EXPECT_EQ(o.value("crcOk").toBool(), !rec[0].badCrc) << "message " << rec[0].number;
            badSeen += rec[0].badCrc ? 1 : 0;
            ++compared;
            if (!c.wanted.serial && std::llabs((long long)start - (long long)run.trigPs) <= 2 * (long long)kPeriodPs) {
                atTrigger = true;
                EXPECT_TRUE(c.wanted.fast(rec[0]));
            }
        }
        EXPECT_GT(badSeen, 0) << "the capture holds a wrong CRC nibble";
        const QJsonArray serial = outside.value("serial").toArray();
        ASSERT_GT(serial.size(), 4);
        for (const QJsonValue &v : serial) {
            const QJsonObject o = v.toObject();
            const uint64_t start = uint64_t(o.value("start").toDouble());
            const auto first = simla::sentMessages(start - 3 * kPeriodPs, start + 3 * kPeriodPs);
            ASSERT_EQ(first.size(), 1u);
            const SentSerialMessage s = simla::sentSerialOf(first[0].number);
            EXPECT_EQ(s.first, first[0].number);
            EXPECT_EQ(o.value("kind").toString() == QLatin1String("enhanced"), s.enhanced);
            EXPECT_EQ(o.value("id").toInt(), s.id);
            EXPECT_EQ(o.value("data").toInt(), s.data);
            EXPECT_TRUE(o.value("crcOk").toBool()) << "serial message at " << first[0].number;
            if (c.wanted.serial && std::llabs((long long)start - (long long)run.trigPs) <= 2 * (long long)kPeriodPs) {
                atTrigger = true;
                EXPECT_TRUE(c.wanted.slow(s));
            }
        }
        EXPECT_TRUE(atTrigger) << "the outside decoder has a message at the trigger";
        (void)compared;
    }
}

TEST(SentTriggerOnTheDemoLine, WrongTickOrChannelFindsNothing)
{
    Case c{"start of fast at 4.5 us", [](SENT_ClauseStruct &s) {
               s.startFast = true;
               s.tickIndex = 2;
           },
           0, {}, 101};
    EXPECT_FALSE(capture(bufferOf(c)).fired) << "no sync pulse of 56 ticks of 4.5 us";
    // The CRC of the board's messages is the recommended one: read with the
    // legacy CRC, the first message whose nibble is not also the legacy CRC
    // of its data has a CRC error.
    Case legacy{"legacy CRC", [](SENT_ClauseStruct &s) {
                    s.fastCrcError = true;
                    s.crcRecommended = false;
                },
                0, {}, 101};
    const Capture run = capture(bufferOf(legacy));
    ASSERT_TRUE(run.fired);
    uint64_t want = 0;
    for (const simla::SentMessage &m : simla::sentMessages(run.fromPs, run.fromPs + sim::kEpisodePs)) {
        if (simla::sentCrc4(m.data, simla::kSentDataNibbles, false) != m.crc) {
            want = m.startPs;
            break;
        }
    }
    ASSERT_GT(want, 0u);
    EXPECT_NEAR(double(run.trigPs), double(want), 2.0 * kPeriodPs);
}

namespace {

// The transition frames of a line that sends pulses of the given lengths
// (clock ticks at tickPeriods sample periods), each low for 5 ticks.
std::vector<simla::FrameEdge> pulseFrames(const std::vector<int> &ticks, uint64_t tickPeriods)
{
    std::vector<simla::FrameEdge> frames;
    const uint16_t high = uint16_t(1u << kChannel);
    frames.push_back({0, 0, high});
    uint64_t t = 1000;
    for (int n : ticks) {
        frames.push_back({uint64_t(frames.size()) * 4, t, 0});
        frames.push_back({uint64_t(frames.size()) * 4, t + 5 * tickPeriods, high});
        t += uint64_t(n) * tickPeriods;
    }
    frames.push_back({uint64_t(frames.size()) * 4, t, 0});   // the edge that ends the last pulse
    return frames;
}

} // namespace

TEST(SentTriggerOnTheDemoLine, PulseErrorsLandOnTheFaultyPulse)
{
    const uint64_t tick = TickSamplePeriods(0, kRate);   // "3 us"
    // A good message: sync, status, six data nibbles, CRC, pause.
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    std::vector<int> good = {56, 12 + 0};
    for (uint8_t d : data)
        good.push_back(12 + d);
    good.push_back(12 + simla::sentCrc4(data, 6, true));
    good.push_back(40);
    struct Row {
        const char *name;
        std::function<void(SENT_ClauseStruct &)> setup;
        std::vector<int> tail;   // pulses after the good message
        int faulty;              // index of the faulty pulse in good + tail (-1: nothing fires)
        int detail;
    } rows[] = {
        {"a nibble of 30 ticks", [](SENT_ClauseStruct &c) { c.periodError = true; },
         {56, 12, 13, 30, 14, 15, 16, 17, 18, 40}, 13, 1 << 12},
        {"a nibble of 11 ticks", [](SENT_ClauseStruct &c) { c.periodError = true; }, {56, 11, 13, 14, 15, 16, 17, 18, 19, 40},
         11, 1 << 12},
        {"a pause pulse of 800 ticks", [](SENT_ClauseStruct &c) { c.periodError = true; },
         {56, 12, 12, 12, 12, 12, 12, 12, 12, 800, 56}, 19, 1 << 12},
        {"90 ticks where the sync pulse belongs", [](SENT_ClauseStruct &c) { c.syncError = true; }, {90, 56, 12},
         10, 1 << 11},
        {"no error, no trigger", [](SENT_ClauseStruct &c) { c.syncError = c.periodError = true; },
         {56, 12, 12, 12, 12, 12, 12, 12, 12, 40}, -1, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Case c{r.name, r.setup, 0, {}, 101};
        const std::vector<uint8_t> buffer = bufferOf(c);
        std::vector<int> pulses = good;
        pulses.insert(pulses.end(), r.tail.begin(), r.tail.end());
        if (r.faulty < 0) {
            // The tail is a good message too when its CRC nibble is right.
            const uint8_t zeros[6] = {};
            pulses[pulses.size() - 2] = 12 + simla::sentCrc4(zeros, 6, true);
        }
        const std::vector<simla::FrameEdge> frames = pulseFrames(pulses, tick);
        simla::ProtoTrigHit hit;
        const bool fired = simla::findSentTrigger(frames, 0, buffer, kRate, &hit);
        ASSERT_EQ(fired, r.faulty >= 0);
        if (!fired)
            continue;
        EXPECT_EQ(hit.tick, frames[1 + 2 * size_t(r.faulty)].tick) << "the falling edge that begins the pulse";
        EXPECT_EQ(hit.detail, r.detail);
        EXPECT_EQ(hit.cause, simla::ProtoTrigCause::Simple);
    }
}
