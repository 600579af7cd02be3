// DALI triggers on the demonstration instrument: the 172-byte buffer the
// trigger layer packs is evaluated on the capture's frames of the board's
// DALI bus (1200 bit/s Manchester, the frames of sim/pa/DaliTraffic.h), and
// the trigger lands on the first frame after the pre-trigger part that the
// condition or the program names, by the bus's own frame list. sigrok-cli's
// dali decoder reads the captured line (written as VCD) into the same
// 16-bit forward frames and answers.

#include "DemoTriggerRun.h"
#include "la/capture/LaFrameLayout.h"
#include "la/trigger/protocols/dali/DaliClause.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/SimJournal.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/DaliLaTraffic.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/pa/DaliTraffic.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

using namespace DaliTrig;

namespace {

// Packs a DALI condition into a trigger buffer, runs it over seeded simulated bus traffic and
// checks where the trigger lands. bufferOf builds the buffer, capture runs it, and the expected
// place comes from simpa::DaliFrames, which lists the same traffic without going through the
// trigger. The second test writes the captured line levels to a file and compares the bytes
// sigrok-cli reads with that same list.
constexpr uint64_t kRate = 1000000;
// 10^12 ps divided by 1,000,000 samples per second gives 1,000,000 ps, so one sample is 1 µs.
constexpr uint64_t kPeriodPs = 1000000000000ull / kRate;
constexpr int kChannel = 6;
// The scenario and the DaliFrames calls must use the same seed, or the expected frames would
// belong to other traffic.
constexpr uint64_t kSeed = 4;

using Capture = trigsim::DemoCapture;

Capture capture(const std::vector<uint8_t> &trigger)
{
    // A new scenario for each call lets every case start from the same traffic, as runDemoCapture
    // adds a layer to the one it is given.
    sim::TrafficScenario scenario(kSeed);
    trigsim::DemoCaptureSpec spec;
    spec.workMode = simla::kDaliWorkMode;
    spec.rate = kRate;
    spec.channelMask = 1u << kChannel;
    spec.levelChannel = kChannel;
    spec.bytes = 1 << 16;
    return trigsim::runDemoCapture(scenario, spec, trigger);
}

// Event 0 alone in state 0, firing.
void programOf(TRIG_RECORD &rec)
{
    quint8 *P = rec.programBytes();
    P[TrigProg::StartByte] = 1;
    P[TrigProg::maskA(0)] = 0x01;
    // No next state is set, so the first match of event 0 fires. The word is stored low byte
    // first.
    const quint16 w = TrigCtl::Written | TrigCtl::FireTrigger;
    P[TrigProg::wordA(0)] = quint8(w);
    P[TrigProg::wordA(0) + 1] = quint8(w >> 8);
}

// setup fills the clause, and program adds the one-state program for cases that use an event. kind
// is the cause expected in the journal, 101 for a simple condition and 104 for a program. wanted
// may be null where the test does not search for a frame.
struct Case {
    const char *name;
    std::function<void(DALI_ClauseStruct &)> setup;
    bool program;
    // The frame the trigger belongs on, and whether at its last edge.
    std::function<bool(const simpa::DaliFrame &)> wanted;
    bool atEnd;
    long long kind;
};

// The fields are set between the two transferProtocol calls, and the record is taken only after
// the second. The program goes into that copy, so the clause cannot overwrite it. A failed build
// is reported but does not stop the test, because ASSERT macros cannot be used in a function that
// returns a value.
std::vector<uint8_t> bufferOf(const Case &c)
{
    alignas(8) TRIG_RECORD rec;
    rec.u64SampleRate = kRate;
    SetDefaultRecord(rec, kChannel);
    DALI_ClauseStruct clause(&rec);
    clause.transferProtocol(false);
    clause.usSimpleTrig = 0;
    c.setup(clause);
    clause.setFormatWord(kRecordMark);
    clause.transferProtocol(true);
    TRIG_RECORD saved = clause.record();
    if (c.program)
        programOf(saved);
    FwTrigBuffer buf;
    QString error;
    EXPECT_TRUE(BuildFwBuffer(saved, &buf, nullptr, &error)) << error.toStdString();
    return std::vector<uint8_t>(buf.data(), buf.data() + buf.size());
}

// A set mask bit must match and a clear one is ignored: with value and mask 0x81, address 0x85
// passes and 0x05 does not. The opcode fields are left alone, so a 24-bit case sets them itself.
void event(DALI_ClauseStruct &c, int addr, int addrMask, int data, int dataMask, bool backward = false)
{
    DALI_TrigObj *e = c.event(0);
    e->ucAddr = quint8(addr);
    e->ucAddrMask = quint8(addrMask);
    e->ucData = quint8(data);
    e->ucDataMask = quint8(dataMask);
    e->fBackFrame = backward;
    e->setConfigured(true);
}

uint64_t lastEdgePs(const simpa::DaliFrame &f) { return simpa::DaliFrameEdges(f).back().first; }

} // namespace

TEST(DaliTrigger, FiresOnTheFrameItNames)
{
    const Case cases[] = {
        {"start of frame", [](DALI_ClauseStruct &c) { c.usSimpleTrig = 0x01; }, false,
         [](const simpa::DaliFrame &) { return true; }, false, 101},
        {"end of frame", [](DALI_ClauseStruct &c) { c.usSimpleTrig = 0x02; }, false,
         [](const simpa::DaliFrame &) { return true; }, true, 101},
        {"QUERY ACTUAL LEVEL of gear 1", [](DALI_ClauseStruct &c) { event(c, 0x03, 0xFF, 0xA0, 0xFF); }, true,
         [](const simpa::DaliFrame &f) { return f.bytes == std::vector<uint8_t>{0x03, 0xA0}; }, false, 104},
        {"any special command (mask 81h) with data 05",
         [](DALI_ClauseStruct &c) { event(c, 0x81, 0x81, 0x05, 0xFF); }, true,
         [](const simpa::DaliFrame &f) {
             // The size check keeps 24-bit frames out and must come before bytes[1] is read.
             return !f.backward && f.bytes.size() == 2 && (f.bytes[0] & 0x81) == 0x81 && f.bytes[1] == 0x05;
         },
         false, 104},
        {"the answer 06 (a backward frame)", [](DALI_ClauseStruct &c) { event(c, 0x06, 0xFF, 0, 0, true); }, true,
         [](const simpa::DaliFrame &f) { return f.backward && f.bytes[0] == 0x06; }, false, 104},
        {"24-bit IDENTIFY DEVICE",
         [](DALI_ClauseStruct &c) {
             event(c, 0x01, 0xFF, 0xFE, 0xFF);
             c.event(0)->ucOpcode = 0x00;
             c.event(0)->ucOpcodeMask = 0xFF;
         },
         true, [](const simpa::DaliFrame &f) { return f.bytes == std::vector<uint8_t>{0x01, 0xFE, 0x00}; }, false, 104},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Capture run = capture(bufferOf(c));
        ASSERT_TRUE(run.fired);
        EXPECT_EQ(run.kind, c.kind);
        uint64_t want = 0;
        // The search starts where the pre-trigger part ends and takes the first match, so a
        // trigger that skipped a frame is caught. It runs one cycle past the trigger, so that one
        // fired too early is compared with the frame it should have waited for.
        for (const simpa::DaliFrame &f : simpa::DaliFrames(kSeed, run.fromPs, run.trigPs + simpa::kDaliCyclePs)) {
            if (c.wanted(f)) {
                want = c.atEnd ? lastEdgePs(f) : f.startPs;
                break;
            }
        }
        ASSERT_GT(want, 0u);
        // The tolerance is 2 µs, far below the roughly 417 µs of a half bit at 1200 bit/s, so a
        // neighbouring edge cannot pass.
        EXPECT_NEAR(double(run.trigPs), double(want), 2.0 * kPeriodPs);
    }
    // An event no frame matches never fires.
    const Case none{"nothing", [](DALI_ClauseStruct &c) { event(c, 0x7F, 0xFF, 0x00, 0xFF); }, true, nullptr, false, 0};
    EXPECT_FALSE(capture(bufferOf(none)).fired);
}

TEST(DaliTrigger, SigrokReadsTheCapturedLine)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sigrok-cli")).isEmpty())
        GTEST_SKIP() << "sigrok-cli is not installed";
    const Case start{"start", [](DALI_ClauseStruct &c) { c.usSimpleTrig = 0x01; }, false, nullptr, false, 101};
    // The trigger only serves to get a capture here; levels holds the line's changes from the
    // pre-trigger part too.
    const Capture run = capture(bufferOf(start));
    ASSERT_GT(run.levels.size(), 100u);
    const QString vcd = QDir::current().absoluteFilePath(QStringLiteral("dali.vcd"));
    {
        // The block ends before sigrok-cli starts, so the stream is flushed and the file closed by
        // then. The stream is declared last and therefore destroyed first, while the file is still
        // open.
        QFile f(vcd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream out(&f);
        out << "$timescale 1 us $end\n$scope module top $end\n$var wire 1 ! DALI $end\n$upscope $end\n"
               "$enddefinitions $end\n";
        for (const auto &l : run.levels)
            out << '#' << (l.first / 1000000) << '\n' << (l.second ? '1' : '0') << "!\n";
        // A last time stamp 100 ms after the final change leaves the line high long enough for the
        // decoder to finish the last frame.
        out << '#' << (run.levels.back().first / 1000000 + 100000) << "\n1!\n";
    }
    QProcess p;
    p.start(QStringLiteral("sigrok-cli"), {QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), vcd,
                                           QStringLiteral("-P"), QStringLiteral("dali:dali=DALI"), QStringLiteral("-A"),
                                           QStringLiteral("dali=raw")});
    ASSERT_TRUE(p.waitForFinished(120000));
    // "dali-1: Raw data: FF" per byte of a forward frame, "dali-1: Reply: 7F" per answer.
    QStringList seen;
    QString frame;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        if (line.contains(QLatin1String("Startbit"))) {
            if (!frame.isEmpty())
                seen << frame;
            frame.clear();
        } else if (line.contains(QLatin1String("Raw data:")) || line.contains(QLatin1String("Reply:"))) {
            // Field 2 onwards of "dali-1: Raw data: FF" is the byte itself. Bytes 03 and A0 join
            // to "03A0", and the next start bit closes the frame.
            frame += line.section(':', 2).trimmed();
        }
    }
    // No start bit follows the last frame, so it is added here.
    if (!frame.isEmpty())
        seen << frame;
    // The bus's frames inside the capture (24-bit frames are not the decoder's).
    QStringList sent;
    const uint64_t first = run.levels.front().first, last = run.levels.back().first;
    // Frames that end after the last kept change are left out, as the capture may have cut them
    // off.
    for (const simpa::DaliFrame &f : simpa::DaliFrames(kSeed, first + 1, last)) {
        if (f.bytes.size() == 3 || f.endPs() > last)
            continue;
        QString hex;
        for (uint8_t b : f.bytes)
            hex += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        sent << hex;
    }
    // Without this, two empty lists would compare as equal.
    ASSERT_GT(sent.size(), 20);
    EXPECT_EQ(seen, sent);
}
