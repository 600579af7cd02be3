// CAN triggers on the demonstration instrument: the 336-byte buffer the
// trigger layer packs is evaluated on the capture's frames of the board's
// CAN bus (classical and CAN FD frames with bit-rate switch, remote, error
// and overload frames, a damaged CRC), and the trigger lands where the bus's
// own record (its frames and their wire bits) says the condition first holds
// after the pre-trigger part. sigrok-cli's can decoder, reading the captured
// line written as VCD, shows the identifier of the classical frame at the
// trigger.

#include "la/capture/LaFrameLayout.h"
#include "la/trigger/protocols/can/CanClause.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/CanTraffic.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/pa/LaRender.h"
#include "support/TestEnv.h"
#include "DemoTriggerRun.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace CanTrig;

namespace {

constexpr uint64_t kRate = 100000000;
constexpr uint64_t kPeriodPs = 1000000000000ull / kRate;
constexpr uint64_t kNone = ~0ull;
constexpr int kChannel = 6;

using Capture = trigsim::DemoCapture;

Capture capture(sim::TrafficScenario &scenario, const std::vector<uint8_t> &trigger)
{
    trigsim::DemoCaptureSpec spec;
    spec.workMode = 104;
    spec.layoutMode = kLaModePlain;
    spec.rate = kRate;
    spec.channelMask = 1u << kChannel;
    spec.levelChannel = kChannel;
    return trigsim::runDemoCapture(scenario, spec, trigger);
}

using trigsim::programOf;
using trigsim::putState;

struct Case {
    const char *name;
    std::function<void(CAN_ClauseStruct &)> setup;
    int passes;   // 0: a simple condition
    // Of the bus's frames from the pre-trigger part on, the passes-th that
    // satisfies this; the trigger lies inside it (from its start of frame to
    // its last wire bit).
    std::function<bool(const simpa::CANFrame &)> wanted;
    bool onStart = false;   // exactly on its start of frame
    bool sigrokId = false;  // check the identifier with sigrok-cli
};

std::vector<uint8_t> bufferOf(const Case &c)
{
    alignas(8) TRIG_RECORD rec;
    rec.u64SampleRate = kRate;
    SetDefaultRecord(rec, false, kChannel);
    CAN_ClauseStruct clause(&rec);
    clause.transferProtocol(false);
    clause.bitRate = simla::kCanBitRate;
    clause.dataRate = simla::kCanDataRate;
    clause.samplePoint = 75;
    clause.canFd = true;
    clause.isoCrc = true;
    clause.simpleFlags = 0;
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

void setEvent(CAN_ClauseStruct &c, int mode, quint32 id, quint32 mask, int offset = 0, int value = 0, int dmask = 0)
{
    CAN_TrigObj *e = c.event(0);
    e->mode = quint8(mode);
    const bool ext = mode == Id29 || mode == Id29Data;
    e->idValue = ext ? ExtendedToSlotOrder(id) : id;
    e->idMask = ext ? ExtendedToSlotOrder(mask) : mask;
    e->dataOffset = quint8(offset);
    e->dataValue[0] = quint8(value);
    e->dataMask[0] = quint8(dmask);
    e->setConfigured(true);
}

QString sigrokIdAt(const Capture &run, uint64_t atPs)
{
    testenv::ScopedTestFolder folder;
    constexpr uint64_t unitPs = 100000;   // 100 ns: 20 samples per bit
    const uint64_t first = atPs > 500000000 ? atPs - 500000000 : 0;
    simpa::LaTrace trace(1, 1);
    for (const auto &l : run.levels) {
        if (l.first < first)
            continue;
        if (l.first > atPs + 400000000)
            break;
        trace.set(l.first - first, 0, l.second);
    }
    const QString vcd = QDir(folder.path()).filePath(QStringLiteral("can.vcd"));
    if (!trace.writeVcd(vcd.toStdString(), unitPs))
        return QString();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sigrok-cli"),
            {QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), vcd, QStringLiteral("-P"),
             QStringLiteral("can:can_rx=ch0:nominal_bitrate=500000:sample_point=75"),
             QStringLiteral("--protocol-decoder-samplenum"), QStringLiteral("-A"), QStringLiteral("can=id:ext-id")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    // The last identifier that starts before the trigger.
    QString id;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const uint64_t at = first + line.section(QLatin1Char('-'), 0, 0).toULongLong() * unitPs;
        if (at <= atPs && line.contains(QStringLiteral("Identifier: ")) && !line.contains(QStringLiteral("Extended")))
            id = line.section(QStringLiteral("Identifier: "), 1);
    }
    return id;
}

} // namespace

TEST(CanTriggerOnTheDemoBus, ConditionsAndEventsLandOnTheirFrame)
{
    using simpa::CANFrame;
    using simpa::CANFrameKind;
    const std::vector<Case> cases = {
        // Every change to dominant after the bus rested starts a frame (an
        // error or overload flag too).
        {"start of frame", [](CAN_ClauseStruct &c) { c.simpleFlags = Simple::StartOfFrame; }, 0,
         [](const CANFrame &) { return true; }, true},
        {"remote frame", [](CAN_ClauseStruct &c) { c.simpleFlags = Simple::RemoteFrame; }, 0,
         [](const CANFrame &f) { return f.kind == CANFrameKind::Remote; }},
        {"error frame", [](CAN_ClauseStruct &c) { c.simpleFlags = Simple::ErrorFrame; }, 0,
         [](const CANFrame &f) { return f.kind == CANFrameKind::ErrorFrame; }},
        {"overload frame", [](CAN_ClauseStruct &c) { c.simpleFlags = Simple::Overload; }, 0,
         [](const CANFrame &f) { return f.kind == CANFrameKind::Overload; }},
        {"CRC error", [](CAN_ClauseStruct &c) { c.simpleFlags = Simple::CrcError; }, 0,
         [](const CANFrame &f) { return f.badCrc; }},
        {"the second base-format frame (11-bit identifier, any)",
         [](CAN_ClauseStruct &c) { setEvent(c, Id11, 0, 0); }, 2,
         [](const CANFrame &f) {
             return (f.kind == CANFrameKind::Data || f.kind == CANFrameKind::Remote) && !f.extended;
         },
         false, true},
        {"an extended frame (29-bit identifier, any)", [](CAN_ClauseStruct &c) { setEvent(c, Id29, 0, 0); }, 1,
         [](const CANFrame &f) {
             return (f.kind == CANFrameKind::Data || f.kind == CANFrameKind::Remote) && f.extended;
         }},
        // Only CAN FD frames carry a tenth byte: their data phase at 2 Mbit/s.
        {"the second frame whose data byte 10 is even (data only, offset 9)",
         [](CAN_ClauseStruct &c) { setEvent(c, DataOnly, 0, 0, 9, 0x00, 0x01); }, 2,
         [](const CANFrame &f) { return f.kind == CANFrameKind::Data && f.data.size() >= 10 && !(f.data[9] & 1); }},
        {"the third frame whose data byte 2 is odd (data only, offset 1)",
         [](CAN_ClauseStruct &c) { setEvent(c, DataOnly, 0, 0, 1, 0x01, 0x01); }, 3,
         [](const CANFrame &f) { return f.kind == CANFrameKind::Data && f.data.size() >= 2 && (f.data[1] & 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int matched = 0;
        for (uint64_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            sim::TrafficScenario scenario(seed);
            const Capture run = capture(scenario, bufferOf(c));
            ASSERT_GT(run.fromPs, 0u);
            // The record: the frames that start after the pre-trigger part.
            uint64_t want = kNone, wantEnd = kNone;
            int seen = 0;
            const uint64_t endPs = run.levels.empty() ? 0 : run.levels.back().first;
            for (const CANFrame &f : simla::canBusFrames(seed, 0, endPs)) {
                if (f.startPs < run.fromPs || !c.wanted(f))
                    continue;
                if (++seen == std::max(1, c.passes)) {
                    const auto wire = simla::canWire(f);
                    want = f.startPs;
                    wantEnd = wire.back().startPs + wire.back().lengthPs;
                    break;
                }
            }
            if (want == kNone || wantEnd > endPs) {
                EXPECT_FALSE(run.fired) << "fired where the record has no such frame";
                continue;
            }
            ASSERT_TRUE(run.fired) << "nothing fired";
            ++matched;
            if (c.onStart) {
                EXPECT_NEAR(double(run.trigPs), double(want), 2.0 * kPeriodPs);
            } else {
                EXPECT_GE(run.trigPs + 2 * kPeriodPs, want);
                EXPECT_LE(run.trigPs, wantEnd);
            }
            if (c.sigrokId) {
                for (const CANFrame &f : simla::canBusFrames(seed, want, want + 1)) {
                    if (f.fd)
                        break;
                    const QString id = sigrokIdAt(run, run.trigPs);
                    EXPECT_TRUE(id.contains(QStringLiteral("(0x%1)").arg(f.id, 0, 16))) << id.toStdString();
                }
            }
        }
        EXPECT_GT(matched, 0) << "no seed has such a frame in its capture";
    }
}


// Paced like an instrument, the capture says it waits for the trigger from
// the end of the pre-trigger part until the event has come, and the trigger
// lands where the capture filled at once puts it.
TEST(CanTriggerOnTheDemoBus, PacedCaptureWaitsUntilTheEventComes)
{
    const Case c{"error frame", [](CAN_ClauseStruct &cl) { cl.simpleFlags = Simple::ErrorFrame; }, 0, nullptr};
    const std::vector<uint8_t> trigger = bufferOf(c);
    // Each phase with the bytes the buffer held when it began.
    using Phases = std::vector<std::pair<int32_t, uint64_t>>;
    auto run = [&](bool paced, Phases *phases) {
        sim::TrafficScenario scenario(2);
        sim::LaCaptureConfig cfg;
        cfg.workMode = 104;
        cfg.sampleRate = kRate;
        cfg.scenario = &scenario;
        cfg.freeRun = false;
        cfg.triggerPercent = 20;
        cfg.trigger = trigger;
        cfg.channelMask = 1u << kChannel;
        cfg.paced = paced;
        std::atomic<int32_t> status{0};
        cfg.status = &status;
        sim::AddWorkModeLayer(scenario, cfg);
        auto src = simla::makeDemoFrames(cfg);
        std::vector<uint8_t> buf(256 << 10);
        std::atomic<bool> stop{false}, over{false};
        std::atomic<uint64_t> done{0};
        std::thread watch([&] {
            while (!over.load()) {
                const int32_t s = status.load();
                if (phases && (phases->empty() || phases->back().first != s))
                    phases->emplace_back(s, done.load());
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        const sim::LaCaptureResult r = src->capture(buf.data(), buf.size(), stop, done);
        over = true;
        watch.join();
        return r;
    };
    Phases phases;
    const sim::LaCaptureResult atOnce = run(false, nullptr);
    const sim::LaCaptureResult paced = run(true, &phases);
    ASSERT_LT(atOnce.triggerOffset, atOnce.endOffset) << "the bus has an error frame in the buffer";
    EXPECT_EQ(paced.triggerOffset, atOnce.triggerOffset);
    auto phase = [&](int32_t s) {
        return std::find_if(phases.begin(), phases.end(), [s](const auto &p) { return p.first == s; });
    };
    ASSERT_NE(phase(2), phases.end()) << "the capture said it waits";
    ASSERT_NE(phase(3), phases.end()) << "then that the event came";
    EXPECT_LT(phase(2) - phases.begin(), phase(3) - phases.begin());
    EXPECT_GT(phase(3)->second, paced.triggerOffset) << "not before the buffer held the event";
}
