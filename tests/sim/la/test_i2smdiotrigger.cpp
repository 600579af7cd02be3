// I2S and MDIO triggers on the demonstration instrument: the buffers the
// trigger layer packs are evaluated on the capture's frames of the board's
// I2S bus (work mode 113: its SCK period violation, its mute stretch) and
// MDIO bus (work mode 103: a clause-22 read of an identifier register, the
// undriven turnaround, the 3-bit preamble), and the trigger lands where the
// board's own record puts the condition.

#include "la/capture/LaFrameLayout.h"
#include "la/trigger/protocols/i2s/I2STrig.h"
#include "la/trigger/protocols/mdio/MdioClause.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/pa/I2SBus.h"
#include "sim/pa/MdioBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint64_t kRate = 100000000;
constexpr uint64_t kPeriodPs = 1000000000000ull / kRate;

struct Capture {
    uint64_t at = 0;     // scenario time of the trigger frame (0: none)
    uint64_t from = 0;   // where the pre-trigger part ends (the trigger is armed)
};

Capture capture(int32_t workMode, const std::vector<uint8_t> &trigger, uint16_t channels)
{
    sim::TrafficScenario scenario(1);
    sim::LaCaptureConfig cfg;
    cfg.workMode = workMode;
    cfg.sampleRate = kRate;
    cfg.scenario = &scenario;
    cfg.freeRun = false;
    cfg.triggerPercent = 10;
    cfg.trigger = trigger;
    cfg.channelMask = channels;
    sim::AddWorkModeLayer(scenario, cfg);
    auto src = simla::makeDemoFrames(cfg);
    std::vector<uint8_t> buf(1 << 19);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> done{0};
    const sim::LaCaptureResult r = src->capture(buf.data(), buf.size(), stop, done);
    const LaFrameLayout &layout = *laFrameLayoutForMode(workMode);
    const int fb = layout.frameBytes();
    const uint64_t pre = (buf.size() / fb) * 10 / 100 * fb;
    uint64_t ticks = 0;
    Capture c;
    bool fromSeen = false;
    for (uint64_t off = 0; off + fb <= r.endOffset; off += fb) {
        const LaFrame f = laDecodeFrame(laReadFrameWord(buf.data() + off, fb), layout);
        if (f.type == LaFrameTransitionA || f.type == LaFrameTransitionB || f.type == LaFrameTimeExtension
            || f.type == LaFrameMemoryFull)
            ticks += f.ticks;
        if (f.type != LaFrameTransitionA && f.type != LaFrameTransitionB)
            continue;
        if (!fromSeen && off >= pre) {
            fromSeen = true;
            c.from = ticks * kPeriodPs;
        }
        if (off == r.triggerOffset && off != pre)
            c.at = ticks * kPeriodPs;
    }
    return c;
}

std::vector<uint8_t> bytesOf(const FwTrigBuffer &b) { return std::vector<uint8_t>(b.data(), b.data() + b.size()); }

std::unique_ptr<TRIG_RECORD> blank(qint32 type)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void *>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = type;
    r->u64SampleRate = kRate;
    return r;
}

} // namespace

TEST(I2SLaTrigger, TimingViolationFiresOnTheShortSckPeriod)
{
    using namespace I2STrig;
    Settings s;
    s.sck = 4;
    s.ws = 5;
    s.sd = 6;
    s.bits = 16;
    s.method = TimingViolation;
    s.preset = Custom;
    // The board's bit cell is 651 ns; limits around it (above what one byte holds).
    s.custom.ns[PeriodMin] = 600;
    s.custom.ns[PeriodMax] = 700;
    s.custom.ns[LowDutyMin] = 0;
    s.custom.ns[HighDutyMin] = 0;
    s.custom.ns[SetupTime] = 0;
    s.custom.ns[HoldTime] = 0;
    auto rec = blank(LaTrigI2S);
    SaveRecord(*rec, s);
    FwTrigBuffer b;
    ASSERT_TRUE(BuildFwBuffer(*rec, &b, nullptr));
    const Capture cap = capture(113, bytesOf(b), 0x70);
    const uint64_t at = cap.at;
    ASSERT_NE(at, 0u) << "the trigger fired";
    // The violation: frame 300's sixth cell lasts half a bit; the period from
    // the fifth cell's rising edge to the sixth's is three quarters of a bit.
    simpa::I2SBusSetup setup;
    setup.bits = 16;
    const uint64_t bit = simpa::I2SBitPs(setup);
    const uint64_t frameBits = 32;
    uint64_t shortEnds = 0;
    for (uint64_t episode = 0; shortEnds < cap.from; ++episode) {
        const uint64_t f0 = episode * sim::kEpisodePs + uint64_t(simpa::kI2SViolationFrame) * frameBits * bit;
        shortEnds = f0 + 5 * bit + (bit / 2) / 2;   // the sixth cell's rising edge
    }
    EXPECT_NEAR(double(at), double(shortEnds), 2.0 * kPeriodPs);

    // Limits the bus keeps: no trigger.
    s.custom.ns[PeriodMin] = 300;
    s.custom.ns[PeriodMax] = 1275;
    SaveRecord(*rec, s);
    ASSERT_TRUE(BuildFwBuffer(*rec, &b, nullptr));
    EXPECT_EQ(capture(113, bytesOf(b), 0x70).at, 0u);
}

TEST(I2SLaTrigger, MuteOfTheLeftChannelFiresInsideTheMutedFrames)
{
    using namespace I2STrig;
    Settings s;
    s.bits = 16;
    s.method = Mute;
    s.unit = Voltage;
    s.numberA = 1;   // within 1 mV of zero
    s.duration = 20;
    s.channelSelect = Left;
    auto rec = blank(LaTrigI2S);
    SaveRecord(*rec, s);
    FwTrigBuffer b;
    ASSERT_TRUE(BuildFwBuffer(*rec, &b, nullptr));
    const Capture cap = capture(113, bytesOf(b), 0x07);
    const uint64_t at = cap.at;
    ASSERT_NE(at, 0u);
    simpa::I2SBusSetup setup;
    const uint64_t framePs = 32 * simpa::I2SBitPs(setup);
    const uint64_t inEpisode = at % sim::kEpisodePs;
    // Twenty muted left words after the arming: inside the stretch (frames
    // 120..159), from its twentieth word on.
    EXPECT_GT(at, cap.from);
    EXPECT_GE(inEpisode, 139 * framePs);
    EXPECT_LT(inEpisode, 160 * framePs);
}

TEST(MdioLaTrigger, ProgramAndSimpleConditions)
{
    using namespace MdioTrig;
    using F = simpa::MdioFrame;
    struct Case {
        const char *name;
        quint8 flags;       // byte 336
        int preamble;       // bits
        quint8 slot[9];
        bool (*wanted)(const F &);   // the board's frames the trigger may land on
        int at;             // 0 the first start bit, 1 the second TA bit, 2 the last data bit
    } cases[] = {
        // Clause 22 read (OP 10) of PHY 1, register 2..3 (a range): its identifier reads.
        {"read PHY 1 reg 2..3", 0, 32, {0x34, 0x01, 0x1F, 0x42, 0x03, 0, 0, 0, 0},
         [](const F &f) { return f.st == 1 && f.op == 2 && f.phy == 1 && f.reg >= 2 && f.reg <= 3; }, 2},
        // Clause 45 address frame to MMD 1 of PHY 2 with the vendor register.
        {"vendor address", 0, 32, {0x21, 0x02, 0x1F, 0x01, 0x1F, 0x80, 0x05, 0xFF, 0xFF},
         [](const F &f) { return f.st == 0 && f.op == 0 && f.phy == 2 && f.reg == 1 && f.data == 0x8005; }, 2},
        // Data 0022h in a frame of a PHY other than 1, any register: PHY 2's identifier 1.
        {"data 0022h", 0, 32, {0x00, 0x81, 0x1F, 0x00, 0x00, 0x00, 0x22, 0xFF, 0xFF},
         [](const F &f) { return f.phy != 1 && f.data == 0x0022; }, 2},
        // Register X0001b, a don't-care bit above the compared ones: registers
        // 1 and 17 of PHY 2 in clause-22 frames, not the registers between.
        {"register X0001b", 0, 32, {0x30, 0x02, 0x1F, 0x01, 0x0F, 0, 0, 0, 0},
         [](const F &f) { return f.st == 1 && f.phy == 2 && (f.reg == 1 || f.reg == 17); }, 2},
        // PHY In Range 2 .. 2 and register Not In Range 0 .. 16: PHY 2's register 17.
        {"PHY in range 2 .. 2, register not in range 0 .. 16", 0, 32, {0x00, 0x42, 0x02, 0xC0, 0x10, 0, 0, 0, 0},
         [](const F &f) { return f.phy == 2 && f.reg > 16; }, 2},
        {"TA error", 0x01, 32, {}, [](const F &f) { return f.taError(); }, 1},
        {"start of frame", 0x40, 32, {}, [](const F &f) { return f.preamble >= 32; }, 0},
        // With a 3-bit preamble setting the short-preamble read counts too.
        {"3-bit preamble", 0, 3, {0x34, 0x01, 0x1F, 0x01, 0x1F, 0, 0, 0, 0},
         [](const F &f) { return f.st == 1 && f.op == 2 && f.phy == 1 && f.reg == 1; }, 2},
    };
    for (const Case &c : cases) {
        auto rec = blank(LaTrigMDIO);
        SetDefaultRecord(*rec, 8, 9);
        quint8 *r = rec->bytes();
        r[Rec::Flags] = c.flags;
        r[Rec::Preamble] = quint8(c.preamble - 1);
        std::memcpy(r + Rec::Slots, c.slot, 9);
        if (c.slot[1] || c.slot[2]) {
            // Event 0 fires the trigger from the start state.
            quint8 *P = rec->programBytes();
            P[TrigProg::StartByte] = 1;
            P[TrigProg::maskA(0)] = 1;
            const quint16 w = TrigCtl::Written | TrigCtl::FireTrigger;
            P[TrigProg::wordA(0)] = quint8(w);
            P[TrigProg::wordA(0) + 1] = quint8(w >> 8);
        }
        FwTrigBuffer b;
        ASSERT_TRUE(BuildFwBuffer(*rec, &b, nullptr));
        const Capture cap = capture(103, bytesOf(b), 0x300);
        ASSERT_NE(cap.at, 0u) << c.name;
        // The first wanted frame whose start bit comes after the pre-trigger part.
        const uint64_t bitPs = simpa::kMdioBitPs;
        uint64_t want = 0;
        for (uint64_t episode = cap.from / sim::kEpisodePs; !want; ++episode)
            for (const F &f : simpa::MdioEpisodeFrames(1, episode)) {
                if (f.stPs() + bitPs / 2 < cap.from || f.preamble < c.preamble || !c.wanted(f))
                    continue;
                want = f.stPs() + bitPs / 2 + (c.at == 2 ? 31 : c.at == 1 ? 15 : 0) * bitPs;
                break;
            }
        EXPECT_NEAR(double(cap.at), double(want), 2.0 * kPeriodPs) << c.name;
    }
}
