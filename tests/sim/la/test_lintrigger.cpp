// LIN triggers on the demonstration instrument: the 269-byte buffer the
// trigger layer packs is evaluated on the capture's frames of the board's
// LIN cluster, and the trigger lands on the first frame after the
// pre-trigger part where the condition or the program holds, by the
// cluster's own record. sigrok-cli's uart and lin decoders read the captured
// line: the frame they find at the trigger carries the identifier the case
// names.

#include "la/capture/LaFrameLayout.h"
#include "la/trigger/protocols/lin/LinClause.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/SimJournal.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/pa/LaRender.h"
#include "sim/pa/LinTraffic.h"
#include "support/TestEnv.h"
#include "DemoTriggerRun.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

using namespace LinTrig;

namespace {

constexpr uint64_t kRate = 10000000;
constexpr uint64_t kPeriodPs = 1000000000000ull / kRate;
constexpr int kChannel = 3;

using Capture = trigsim::DemoCapture;

Capture capture(const std::vector<uint8_t> &trigger)
{
    sim::TrafficScenario scenario(1);
    trigsim::DemoCaptureSpec spec;
    spec.workMode = 110;
    spec.rate = kRate;
    spec.channelMask = 1u << kChannel;
    spec.levelChannel = kChannel;
    spec.bytes = 1 << 18;
    return trigsim::runDemoCapture(scenario, spec, trigger);
}

using trigsim::programOf;
using trigsim::putState;

struct Case {
    const char *name;
    simpa::LinCluster cluster;
    std::function<void(LIN_ClauseStruct &)> setup;
    int passes;   // 0: a simple condition
    std::function<bool(const simpa::LinFrame &)> wanted;
    long long kind;   // the journal's cause: 101 simple, 104 program
};

std::vector<uint8_t> bufferOf(const Case &c)
{
    alignas(8) TRIG_RECORD rec;
    rec.u64SampleRate = kRate;
    SetDefaultRecord(rec);
    LIN_ClauseStruct clause(&rec);
    clause.transferProtocol(false);
    clause.simple = 0;
    clause.setSignalChannel(0, kChannel);
    clause.bitRate = c.cluster.baud;
    clause.lin2x = c.cluster.lin2x;
    clause.enhanced = c.cluster.enhanced;
    c.setup(clause);
    clause.setFormatWord(100);
    clause.transferProtocol(true);
    for (int i = 0; i < kEvents; ++i)
        clause.event(i)->transfer(true, &clause.record());
    TRIG_RECORD saved = clause.record();
    if (c.passes > 0)
        programOf(saved, c.passes);
    FwTrigBuffer buf;
    QString error;
    EXPECT_TRUE(BuildFwBuffer(saved, &buf, nullptr, &error)) << error.toStdString();
    return std::vector<uint8_t>(buf.data(), buf.data() + buf.size());
}

// sigrok-cli's reading of the captured line: the identifier annotations with
// their first sample.
std::vector<std::pair<uint64_t, int>> outsideIds(const Capture &run, uint32_t baud, bool lin2x, const QString &dir)
{
    simpa::LaTrace trace(1, 1);
    for (const auto &l : run.levels)
        trace.set(l.first, 0, l.second);
    const QString vcd = QDir(dir).filePath(QStringLiteral("capture.vcd"));
    EXPECT_TRUE(trace.writeVcd(vcd.toStdString(), kPeriodPs));
    QProcess p;
    p.start(QStringLiteral("sigrok-cli"),
            {QStringLiteral("-i"), vcd, QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-P"),
             QStringLiteral("uart:rx=ch0:baudrate=%1,lin:version=%2").arg(baud).arg(lin2x ? 2 : 1),
             QStringLiteral("-A"), QStringLiteral("lin"), QStringLiteral("--protocol-decoder-samplenum")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli: " << p.readAllStandardError().toStdString();
        return {};
    }
    std::vector<std::pair<uint64_t, int>> ids;
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        unsigned long long ss = 0, es = 0;
        unsigned id = 0;
        if (std::sscanf(l.toLatin1().constData(), "%llu-%llu lin-1: ID: %x", &ss, &es, &id) == 3)
            ids.push_back({ss * kPeriodPs, int(id)});
    }
    return ids;
}

} // namespace

TEST(LinTriggerOnTheDemoLine, ConditionsAndProgramsLandOnTheirFrame)
{
    using simpa::LinFault;
    using simpa::LinFrame;
    const simpa::LinCluster fast{19200, true, true}, slow{9600, false, false};
    const std::vector<Case> cases = {
        {"start of frame", fast, [](LIN_ClauseStruct &c) { c.simple = StartOfFrame; }, 0,
         [](const LinFrame &f) { return f.fault != LinFault::WakeUp; }, 101},
        {"parity error", fast, [](LIN_ClauseStruct &c) { c.errors = ParityError; }, 0,
         [](const LinFrame &f) { return f.fault == LinFault::Parity; }, 101},
        {"checksum error", fast, [](LIN_ClauseStruct &c) { c.errors = ChecksumError; }, 0,
         [](const LinFrame &f) { return f.fault == LinFault::Checksum; }, 101},
        {"sync error", slow, [](LIN_ClauseStruct &c) { c.errors = SyncError; }, 0,
         [](const LinFrame &f) { return f.fault == LinFault::Sync; }, 101},
        {"wake-up", fast, [](LIN_ClauseStruct &c) { c.simple = WakeUpFrame; }, 0,
         [](const LinFrame &f) { return f.fault == LinFault::WakeUp; }, 101},
        {"checksum error, LIN 1.3", slow, [](LIN_ClauseStruct &c) { c.errors = ChecksumError; }, 0,
         [](const LinFrame &f) { return f.fault == LinFault::Checksum; }, 101},
        {"the frame of identifier 3Ah", fast,
         [](LIN_ClauseStruct &c) {
             c.event(0)->idByte = 0x3A;
             c.event(0)->idMask = 0x3F;
             c.event(0)->setConfigured(true);
         },
         1, [](const LinFrame &f) { return (f.pid & 0x3F) == 0x3A && f.fault != LinFault::Sync; }, 104},
        {"the second frame of identifier 21h with data byte 1 of 1XXXXXXXb", fast,
         [](LIN_ClauseStruct &c) {
             LIN_TrigObj *e = c.event(0);
             e->idByte = simpa::LinProtectedId(0x21);   // parity bits compared too
             e->idMask = 0xFF;
             e->dataLength = 4;
             e->data[0] = 0x80;
             e->dataMask[0] = 0x80;
             e->setConfigured(true);
         },
         2,
         [](const LinFrame &f) {
             return f.pid == simpa::LinProtectedId(0x21) && f.data.size() == 4 && (f.data[0] & 0x80) &&
                    f.fault != LinFault::Sync;
         },
         104},
        {"a LIN 1.3 frame of identifier 10h", slow,
         [](LIN_ClauseStruct &c) {
             c.event(0)->idByte = simpa::LinProtectedId(0x10);
             c.event(0)->idMask = 0xFF;
             c.event(0)->setConfigured(true);
         },
         1, [](const LinFrame &f) { return f.pid == simpa::LinProtectedId(0x10) && f.fault != LinFault::Sync; }, 104},
    };
    testenv::ScopedTestFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Capture run = capture(bufferOf(c));
        ASSERT_GT(run.fromPs, 0u);
        ASSERT_FALSE(run.levels.empty());
        const uint64_t endPs = run.levels.back().first;
        // The record: the first (or passes-th) wanted frame from the pre-trigger part on.
        const LinFrame *want = nullptr;
        int seen = 0;
        const std::vector<LinFrame> frames = simpa::LinFrames(1, c.cluster, run.fromPs, endPs);
        for (const LinFrame &f : frames) {
            if (!c.wanted(f) || f.endPs > endPs)
                continue;
            if (++seen == std::max(1, c.passes)) {
                want = &f;
                break;
            }
        }
        ASSERT_TRUE(want) << "the capture holds no such frame";
        ASSERT_TRUE(run.fired) << "nothing fired";
        EXPECT_EQ(run.kind, c.kind);
        EXPECT_GE(run.trigPs + 2 * kPeriodPs, want->breakPs);
        EXPECT_LE(run.trigPs, want->endPs + 2 * kPeriodPs);
        if (want->fault == LinFault::WakeUp) {
            EXPECT_NEAR(double(run.trigPs), double(want->breakEndPs), 2.0 * kPeriodPs);
            continue;
        }
        // The outside decoder's frame at the trigger: the last identifier it
        // read before the trigger's frame ended.
        const auto ids = outsideIds(run, c.cluster.baud, c.cluster.lin2x, folder.path());
        ASSERT_GT(ids.size(), 20u);
        int atTrigger = -1;
        for (const auto &id : ids)
            if (id.first >= want->breakPs && id.first <= want->endPs)
                atTrigger = id.second;
        EXPECT_EQ(atTrigger, want->pid & 0x3F) << "sigrok reads the wanted frame there";
    }
}
