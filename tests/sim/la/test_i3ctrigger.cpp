// I3C triggers on the demonstration instrument: the 279-byte buffer the I3C
// trigger saves is evaluated on a capture of the logic-analyzer I3C bus (work
// mode 125), and the trigger frame lands where the bus script itself says:
// the address of a private write to an assigned address, the last data unit
// of a private read ended by its T bit, a CCC and its T bit, a direct CCC by
// its class, the packed first bytes of a target's ENTDAA answer, and each SDR
// error TE0..TE5 on its injected frame (and nowhere without the injection).
// The parity verdicts of the script are judged here with a table of popcounts
// apart from the evaluator's own.

#include "la/capture/LaFrameLayout.h"
#include "la/trigger/ClauseEditorModel.h"
#include "la/trigger/protocols/i2c/I2CFamilyTrig.h"
#include "la/trigger/protocols/i3c/I3CClause.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/SimJournal.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/I3cLaTraffic.h"
#include "sim/la/LaFrameEncoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bitset>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kRate = 100000000;
constexpr uint64_t kPeriodPs = 1000000000000ull / kRate;
constexpr uint64_t kNone = ~0ull;

// The record of a trigger as its dialog's OK saves it (SCL 3, SDA 9, or the
// port); set() fills the clause first.
std::vector<uint8_t> bufferOf(const std::function<void(I3C_ClauseStruct &)> &set, bool port = false)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void *>(rec.get()), 0, sizeof(TRIG_RECORD));
    rec->u64SampleRate = kRate;
    I3C_ClauseStruct clause(rec.get());
    clause.transferProtocol(false);
    ClauseEditorModel model(&clause, rec.get(), I2CFamily::kEvents);
    model.setTransferUi([&](bool) {
        model.transferStates(true);
        clause.setSignalChannel(0, 3);
        clause.setSignalChannel(1, 9);
        clause.fProtocolPort = port;
        set(clause);
        clause.setFormatWord(kTrigFormatClause);
        clause.transferProtocol(true);
        clause.copyRecord(rec.get());
        return true;
    });
    model.resetProgram();   // state 1 waits for event 0
    model.rebuildProgramFromObjects();
    FwTrigBuffer buf;
    QList<int> used;
    EXPECT_TRUE(buildI3CFwBuffer(*rec, &buf, &used));
    return std::vector<uint8_t>(buf.data(), buf.data() + buf.size());
}

struct CaptureRun {
    bool fired = false;
    uint64_t fromPs = 0, trigPs = 0, endPs = 0;
};

CaptureRun capture(sim::TrafficScenario &scenario, const std::vector<uint8_t> &trigger)
{
    sim::LaCaptureConfig cfg;
    cfg.workMode = 125;
    cfg.sampleRate = kRate;
    cfg.scenario = &scenario;
    cfg.freeRun = false;
    cfg.triggerPercent = 25;
    cfg.trigger = trigger;
    sim::AddWorkModeLayer(scenario, cfg);
    auto src = simla::makeDemoFrames(cfg);
    std::vector<uint8_t> buf(4 << 20);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> done{0};
    const sim::LaCaptureResult r = src->capture(buf.data(), buf.size(), stop, done);
    const LaFrameLayout *l = laFrameLayoutForMode(125);
    const LaFrameLayout &layout = l ? *l : *laFrameLayoutForMode(kLaModePlain);
    const int fb = layout.frameBytes();
    const uint64_t pre = (buf.size() / fb) * 25 / 100 * fb;
    CaptureRun run;
    uint64_t ticks = 0;
    bool fromSeen = false;
    for (uint64_t off = 0; off + fb <= r.endOffset; off += fb) {
        const LaFrame f = laDecodeFrame(laReadFrameWord(buf.data() + off, fb), layout);
        const bool transition = f.type == LaFrameTransitionA || f.type == LaFrameTransitionB;
        if (transition || f.type == LaFrameTimeExtension || f.type == LaFrameMemoryFull)
            ticks += f.ticks;
        if (!fromSeen && off >= pre && transition) {
            fromSeen = true;
            run.fromPs = ticks * kPeriodPs;
        }
        if (off == r.triggerOffset && off != pre)
            run.trigPs = ticks * kPeriodPs;
    }
    run.endPs = ticks * kPeriodPs;
    run.fired = run.trigPs != 0;
    return run;
}

std::vector<simla::I3cLaFrame> framesUpTo(uint64_t seed, uint64_t endPs, uint32_t errors)
{
    std::vector<simla::I3cLaFrame> out;
    for (uint64_t ep = 0; ep * sim::kEpisodePs < endPs; ++ep)
        for (simla::I3cLaFrame &f : simla::i3cLaFrames(seed, ep, simla::i3cLaBitPs(kRate), errors))
            out.push_back(std::move(f));
    return out;
}

bool oddParityT(uint8_t v) { return std::bitset<8>(v).count() % 2 == 0; }

using Expected = std::function<uint64_t(const simla::I3cLaFrame &)>;

struct Case {
    const char *name;
    uint32_t errors;   // injected into the script
    std::vector<uint8_t> buffer;
    Expected at;       // the frame's trigger time, kNone when it does not match
};

void setPrivate(I3C_TrigObj *e, uint8_t address, bool read)
{
    e->ucFrameKind = 1;
    e->ucAddrValue = uint8_t(address << 1 | (read ? 1 : 0));
    e->ucAddrMask = 0xFF;
    e->ucAckCareBits = 1;   // ACKed
}

void setCcc(I3C_TrigObj *e, uint8_t value, uint8_t mask)
{
    e->ucFrameKind = 2;
    e->ucAddrValue = 0xFC;
    e->ucAddrMask = 0xFF;
    e->ucCccValue = value;
    e->ucCccMask = mask;
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    out.push_back({"private write to the first assigned address", 0, bufferOf([](I3C_ClauseStruct &c) {
                       setPrivate(c.event(0), simla::kI3cDynamicAddress[0], false);
                   }),
                   [](const simla::I3cLaFrame &f) {
                       return f.address == simla::kI3cDynamicAddress[0] && f.what == "write" ? f.unitEndPs(1, 0)
                                                                                              : kNone;
                   }});
    out.push_back({"private read of C3h with T(1) and 3Ch with T(0), on the port", 0,
                   bufferOf(
                       [](I3C_ClauseStruct &c) {
                           I3C_TrigObj *e = c.event(0);
                           setPrivate(e, simla::kI3cDynamicAddress[1], true);
                           e->aucDataValue[0] = 0xC3;
                           e->aucDataValue[1] = 0x3C;
                           e->aucDataMask[0] = e->aucDataMask[1] = 0xFF;
                           e->ucTCareBits = 0xC;   // both T bits compared (order of entry)
                           e->ucTBits = 0x8;       // 1: more data, 0: the end
                       },
                       true),
                   [](const simla::I3cLaFrame &f) {
                       return f.address == simla::kI3cDynamicAddress[1] && f.what == "read" ? f.unitEndPs(1, 2)
                                                                                             : kNone;
                   }});
    out.push_back({"the same read expecting T(0) on C3h never fires", 0, bufferOf([](I3C_ClauseStruct &c) {
                       I3C_TrigObj *e = c.event(0);
                       setPrivate(e, simla::kI3cDynamicAddress[1], true);
                       e->aucDataValue[0] = 0xC3;
                       e->aucDataMask[0] = 0xFF;
                       e->ucTCareBits = 0x8;
                   }),
                   [](const simla::I3cLaFrame &) { return kNone; }});
    out.push_back({"ENEC with its T bit 1", 0, bufferOf([](I3C_ClauseStruct &c) {
                       setCcc(c.event(0), 0x00, 0xFF);
                       c.event(0)->ucAckCareBits = 2;
                       c.event(0)->ucAckBits = 2;
                   }),
                   [](const simla::I3cLaFrame &f) {
                       return f.what == "ENEC" && oddParityT(0x00) ? f.unitEndPs(0, 1) : kNone;
                   }});
    out.push_back({"a direct CCC by its class", 0x20, bufferOf([](I3C_ClauseStruct &c) {
                       setCcc(c.event(0), 0x80, 0x80);
                   }),
                   [](const simla::I3cLaFrame &f) { return f.ccc >= 0x80 ? f.unitEndPs(0, 1) : kNone; }});
    out.push_back({"the packed ENTDAA answer of the third target", 0, bufferOf([](I3C_ClauseStruct &c) {
                       setCcc(c.event(0), 0x07, 0xFF);
                       // 01 1F 00 00 as four 9-bit units: 8 bits and a T position each.
                       const uint32_t v = 0x011F0000;
                       const uint8_t units[4] = {uint8_t(v >> 24), uint8_t(v >> 15), uint8_t(v >> 6),
                                                 uint8_t((v & 0x1F) << 3)};
                       I3C_TrigObj *e = c.event(0);
                       for (int j = 0; j < 4; ++j) {
                           e->aucDataValue[j] = units[j];
                           e->aucDataMask[j] = j == 3 ? 0xF8 : 0xFF;
                       }
                       e->ucTBits = uint8_t((v >> 23 & 1) << 3 | (v >> 14 & 1) << 2 | (v >> 5 & 1) << 1);
                       e->ucTCareBits = 0xE;
                   }),
                   [](const simla::I3cLaFrame &f) { return f.what == "ENTDAA" ? f.unitEndPs(3, 4) : kNone; }});
    // Each error alone, with every error injected.
    const int units[6][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 8}, {1, 0}, {-1, -1}};
    for (int k = 0; k < 6; ++k) {
        static const char *const names[6] = {"TE0", "TE1", "TE2", "TE3", "TE4", "TE5"};
        const int seg = units[k][0], unit = units[k][1];
        out.push_back({names[k], 0x3F, bufferOf([k](I3C_ClauseStruct &c) { c.afTeError[k] = 1; }),
                       [k, seg, unit](const simla::I3cLaFrame &f) {
                           if (f.error != k)
                               return kNone;
                           return seg < 0 ? f.stopPs : f.unitEndPs(size_t(seg), size_t(unit));
                       }});
    }
    out.push_back({"every SDR error without an injected one", 0, bufferOf([](I3C_ClauseStruct &c) {
                       for (quint8 &b : c.afTeError)
                           b = 1;
                   }),
                   [](const simla::I3cLaFrame &) { return kNone; }});
    return out;
}

} // namespace

TEST(I3CTriggerOnTheDemoBus, EventsAndErrorsFireOnTheScriptsFrame)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.buffer.size(), 279u);
        int matched = 0;
        for (uint64_t seed = 1; seed <= 2; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            sim::ScenarioParams params;
            params.i3cLaErrors = c.errors;
            sim::TrafficScenario scenario(seed, params);
            const CaptureRun run = capture(scenario, c.buffer);
            ASSERT_GT(run.endPs, run.fromPs);
            uint64_t want = kNone;
            for (const simla::I3cLaFrame &f : framesUpTo(seed, run.endPs, c.errors)) {
                const uint64_t t = c.at(f);
                if (t != kNone && t >= run.fromPs && t < run.endPs) {
                    want = t;
                    break;
                }
            }
            if (want == kNone) {
                EXPECT_FALSE(run.fired) << "fired at " << run.trigPs << " ps with nothing to match";
                continue;
            }
            ++matched;
            ASSERT_TRUE(run.fired) << "expected at " << want << " ps";
            EXPECT_NEAR(double(run.trigPs), double(want), 2.0 * double(kPeriodPs));
        }
        const bool never = std::string(c.name).find("never") != std::string::npos
                           || std::string(c.name).find("without") != std::string::npos;
        EXPECT_EQ(matched > 0, !never) << "a case that should fire found nothing to match";
    }
}

TEST(I3CTriggerOnTheDemoBus, ScriptCarriesTheInjectedErrorsAndCorrectParity)
{
    // Odd parity on every written byte of the clean script; the injected frames
    // break it exactly where they say. Dynamic addresses are assigned in order.
    const auto frames = simla::i3cLaFrames(3, 0, simla::i3cLaBitPs(kRate), 0x3F);
    ASSERT_EQ(frames.size(), 12u);
    EXPECT_EQ(frames[1].what, "ENTDAA");
    EXPECT_EQ(frames[1].rises.size(), 5u) << "header, three rounds, the NACKed round";
    EXPECT_EQ(frames[1].rises[1].size(), 9u + 64 + 8 + 1);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(frames[6 + k].error, k);
        EXPECT_LT(frames[5 + k].stopPs, frames[6 + k].startPs) << "frames do not overlap";
    }
    EXPECT_LT(frames.back().stopPs, sim::kEpisodePs);
    for (const uint8_t b : frames[3].data)
        EXPECT_EQ(simla::i3cOddParityBit(b), oddParityT(b));
}

TEST(I3CTriggerOnTheDemoBus, BusRunsOnTheTriggersChannelsAndSaysHdrIsLeftOut)
{
    sim::CallJournal::instance().clear();
    sim::TrafficScenario scenario(1, {});
    sim::LaCaptureConfig cfg;
    cfg.workMode = 125;
    cfg.sampleRate = kRate;
    cfg.trigger = bufferOf([](I3C_ClauseStruct &) {}, true);
    sim::AddWorkModeLayer(scenario, cfg);
    const std::string journal = sim::CallJournal::instance().text();
    EXPECT_NE(journal.find("simLaI3cBus(14,15," + std::to_string(simla::i3cLaBitPs(kRate)) + ",0,0)"),
              std::string::npos)
        << journal;
}
