// The DP AUX trigger on the demonstration instrument: the sink's AUX traffic
// is driven onto two probe channels as Manchester-II frames with their SYNC
// pattern and an HPD line, the 456-byte buffer the trigger layer builds is
// evaluated on the capture's frames, and the trigger frame lands inside the
// script's transaction (or at the event) the trigger describes, the first
// one after the pre-trigger part; where the script has none, nothing fires.

#include "la/capture/LaFrameLayout.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/protocols/dpaux/DpAuxClause.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/pa/DpAuxLaLayer.h"
#include "sim/pa/DpAuxWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace DpAuxTrig;
using simpa::DpAuxItem;

namespace {

constexpr uint64_t kUs = 1000000;
constexpr uint64_t kNone = ~0ull;

// The script of the first cycles, in time order.
std::vector<DpAuxItem> scriptUntil(uint64_t seed, uint64_t endPs)
{
    std::vector<DpAuxItem> all;
    for (uint64_t c = 0; c * simpa::kDpAuxCyclePs < endPs; ++c) {
        auto items = simpa::DpAuxScript(c * simpa::kDpAuxCyclePs, seed);
        all.insert(all.end(), items.begin(), items.end());
    }
    return all;
}

bool isFrame(const DpAuxItem &it) { return it.kind == DpAuxItem::Request || it.kind == DpAuxItem::Reply; }

// The levels of a capture's channel set where they change (time, state).
struct Levels {
    std::vector<std::pair<uint64_t, uint16_t>> v;
    // The state at a time.
    uint16_t at(uint64_t ps) const
    {
        auto it = std::upper_bound(v.begin(), v.end(), ps,
                                   [](uint64_t t, const std::pair<uint64_t, uint16_t> &c) { return t < c.first; });
        return it == v.begin() ? (v.empty() ? 0 : v.front().second) : std::prev(it)->second;
    }
};

Levels walk(const sim::TrafficScenario &sc, uint16_t mask, uint64_t untilPs)
{
    Levels l;
    sim::TransitionCursor c(sc, 0, mask);
    l.v.emplace_back(0, c.state());
    for (;;) {
        const sim::LevelChange ch = c.next();
        if (ch.timePs >= untilPs)
            break;
        l.v.emplace_back(ch.timePs, ch.state);
    }
    return l;
}

std::unique_ptr<TRIG_RECORD> record(uint64_t rate, bool port, int channel)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(r->bytes(), 0, sizeof(TRIG_RECORD));
    r->u64SampleRate = rate;
    DpAuxSetDefaultRecord(*r, port, channel);
    r->u64SampleRate = rate;   // as the capture controller does after the default
    r->bytes()[Rec::Simple] = 0;
    return r;
}

// Event 0 with the pattern, alone in state 0, fires.
void oneEvent(TRIG_RECORD &rec, const Pattern &p)
{
    DP_AUX_ClauseStruct clause(&rec);
    clause.event(0)->setPattern(p);
    ASSERT_TRUE(clause.event(0)->transfer(true, &rec));
    quint8 *P = rec.programBytes();
    P[TrigProg::StartByte] = 1;
    P[TrigProg::maskA(0)] = 0x01;
    const quint16 w = TrigCtl::Written | TrigCtl::FireTrigger;
    P[TrigProg::wordA(0)] = quint8(w);
    P[TrigProg::wordA(0) + 1] = quint8(w >> 8);
}

std::vector<uint8_t> bufferOf(const TRIG_RECORD &rec)
{
    FwTrigBuffer fw;
    QList<int> used;
    EXPECT_TRUE(buildDpAuxTrigFwBuffer(rec, &fw, &used));
    return std::vector<uint8_t>(fw.data(), fw.data() + fw.size());
}

struct CaptureRun {
    bool fired = false;
    uint64_t fromPs = 0, trigPs = 0, endPs = 0;
};

CaptureRun capture(uint64_t seed, uint64_t rate, const std::vector<uint8_t> &trigger, int percent, uint16_t mask)
{
    sim::TrafficScenario scenario(seed);
    sim::LaCaptureConfig cfg;
    cfg.workMode = 126;
    cfg.sampleRate = rate;
    cfg.scenario = &scenario;
    cfg.freeRun = false;
    cfg.triggerPercent = percent;
    cfg.trigger = trigger;
    cfg.channelMask = mask;
    sim::AddWorkModeLayer(scenario, cfg);
    auto src = simla::makeDemoFrames(cfg);
    std::vector<uint8_t> buf(1 << 18);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> done{0};
    const sim::LaCaptureResult r = src->capture(buf.data(), buf.size(), stop, done);
    const LaFrameLayout &layout = *laFrameLayoutForMode(kLaModePlain);
    const int fb = layout.frameBytes();
    const uint64_t pre = (buf.size() / fb) * uint64_t(percent) / 100 * fb;
    const uint64_t period = 1000000000000ull / rate;
    CaptureRun run;
    uint64_t ticks = 0;
    bool fromSeen = false;
    for (uint64_t off = 0; off + fb <= r.endOffset; off += fb) {
        const LaFrame f = laDecodeFrame(laReadFrameWord(buf.data() + off, fb), layout);
        if (f.type == LaFrameTransitionA || f.type == LaFrameTransitionB || f.type == LaFrameTimeExtension
            || f.type == LaFrameMemoryFull)
            ticks += f.ticks;
        const bool transition = f.type == LaFrameTransitionA || f.type == LaFrameTransitionB;
        if (!fromSeen && off >= pre && transition) {
            fromSeen = true;
            run.fromPs = ticks * period;
        }
        if (off == r.triggerOffset && off != pre) {
            run.trigPs = ticks * period;
            run.fired = true;
        }
    }
    run.endPs = ticks * period;
    return run;
}

Pattern nativeRead(int address, int length)
{
    Pattern p;
    p.command = 8;
    p.address = address;
    p.length = length;
    // The editor's data boxes of a command read "XX" (an empty box compares 00h).
    for (QString &d : p.data)
        d = QStringLiteral("XX");
    return p;
}

} // namespace

// The AUX channel carries the script's frames: 16 zeros whose mid-bit edges
// fall, SYNC-END two bits high and two low, the bytes most significant bit
// first (1 low then high), STOP; the HPD channel is low for the script's
// pulses (300 us, 3 ms, the 20 ms unplug) and high otherwise.
TEST(DpAuxOnTheDemoBus, TheSinksTrafficAsManchesterFramesAndHpd)
{
    struct Case {
        int aux, hpd;
    } cases[] = {{15, 14}, {3, 2}, {0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.aux);
        std::vector<uint8_t> trigger(simpa::kDpAuxTrigBufferBytes, 0);
        trigger[0] = uint8_t(1u << c.aux);
        trigger[1] = uint8_t((1u << c.aux) >> 8);
        int aux = -1, hpd = -1;
        ASSERT_TRUE(simpa::DpAuxTriggerChannels(trigger, &aux, &hpd));
        EXPECT_EQ(aux, c.aux);
        EXPECT_EQ(hpd, c.hpd);
        sim::TrafficScenario sc(5);
        sim::LaCaptureConfig cfg;
        cfg.workMode = 126;
        cfg.trigger = trigger;
        sim::AddWorkModeLayer(sc, cfg);
        ASSERT_EQ(sc.layerChannels(), uint16_t((1u << c.aux) | (1u << c.hpd)));
        const uint64_t end = 2 * simpa::kDpAuxCyclePs;   // two cycles
        const Levels l = walk(sc, sc.layerChannels(), end);
        auto auxAt = [&](uint64_t ps) { return (l.at(ps) >> c.aux) & 1; };
        auto hpdAt = [&](uint64_t ps) { return (l.at(ps) >> c.hpd) & 1; };
        const auto items = scriptUntil(5, end);
        int frames = 0;
        for (const DpAuxItem &it : items) {
            if (it.startPs >= end)
                break;
            if (!isFrame(it))
                continue;
            ++frames;
            const uint64_t s = it.startPs - 20 * kUs;
            EXPECT_EQ(auxAt(s - 1), 0u) << "idle before the frame at " << it.startPs;
            for (int k = 0; k < 16; ++k) {
                EXPECT_EQ(auxAt(s + k * kUs + kUs / 4), 1u);
                EXPECT_EQ(auxAt(s + k * kUs + 3 * kUs / 4), 0u);
            }
            for (uint64_t q = 1; q < 8; ++q)   // SYNC-END
                EXPECT_EQ(auxAt(s + 16 * kUs + q * kUs / 2), q < 4 ? 1u : 0u) << q;
            uint64_t t = it.startPs;
            for (uint8_t byte : it.bytes) {
                uint8_t v = 0;
                for (int b = 0; b < 8; ++b, t += kUs) {
                    const bool first = auxAt(t + kUs / 4), second = auxAt(t + 3 * kUs / 4);
                    EXPECT_NE(first, second) << "a transition in the middle of every bit";
                    v = uint8_t(v << 1 | (first ? 0 : 1));
                }
                EXPECT_EQ(v, byte) << "frame at " << it.startPs;
            }
            EXPECT_EQ(auxAt(t + kUs), 1u) << "STOP";
            EXPECT_EQ(auxAt(t + 3 * kUs), 0u);
            EXPECT_EQ(t + 4 * kUs, it.endPs);
            EXPECT_EQ(auxAt(it.endPs + kUs), 0u) << "idle after the frame";
        }
        EXPECT_GT(frames, 100);
        // HPD: its low times are those of the script.
        std::vector<uint64_t> lows;
        uint64_t fell = kNone;
        for (size_t i = 1; i < l.v.size(); ++i) {
            const bool was = (l.v[i - 1].second >> c.hpd) & 1, is = (l.v[i].second >> c.hpd) & 1;
            if (was && !is)
                fell = l.v[i].first;
            if (!was && is && fell != kNone)
                lows.push_back((l.v[i].first - fell) / kUs);
        }
        // Both cycles' pulses.
        EXPECT_EQ(lows, (std::vector<uint64_t>{300, 3000, 20000, 300, 3000, 20000}));
        EXPECT_EQ(hpdAt(0), 1u);
    }
}

// Event patterns and simple triggers, each on the demonstration traffic, on
// the DP AUX port and on an LA channel, at two sample rates.
TEST(DpAuxOnTheDemoBus, TheTriggerLandsOnTheDescribedFrame)
{
    using Pick = std::function<uint64_t(const std::vector<DpAuxItem> &, size_t, uint64_t)>;
    // The first frame at or after `from` whose kind and bytes fit; the trigger
    // must lie between its start word and its end.
    auto frameWhere = [](bool reply, std::function<bool(const std::vector<uint8_t> &)> ok) -> Pick {
        return [=](const std::vector<DpAuxItem> &items, size_t i, uint64_t from) -> uint64_t {
            const DpAuxItem &it = items[i];
            if (!isFrame(it) || (it.kind == DpAuxItem::Reply) != reply || it.endPs < from || !ok(it.bytes))
                return kNone;
            return it.startPs;
        };
    };
    Pattern i2cDefer;
    i2cDefer.reply = true;
    i2cDefer.command = 6;   // I2C DEFER
    Pattern codingWrite;
    codingWrite.raw = true;
    codingWrite.dataSize = 5;
    const char *cw[] = {"80", "01", "08", "00", "02"};
    for (int k = 0; k < 5; ++k)
        codingWrite.data[k] = QString::fromLatin1(cw[k]);
    struct Case {
        const char *what;
        Pattern pattern;
        quint8 simple;
        Pick pick;
        bool fires;
    } cases[] = {
        {"Native Read of 00000h, 16 bytes", nativeRead(0x00000, 16), 0,
         frameWhere(false, [](const std::vector<uint8_t> &b) {
             return b.size() == 4 && b[0] == 0x90 && b[1] == 0 && b[2] == 0 && b[3] == 0x0F;
         }),
         true},
        {"Native Read of 0230Ch, 1 byte", nativeRead(0x0230C, 1), 0,
         frameWhere(false, [](const std::vector<uint8_t> &b) {
             return b.size() == 4 && b[0] == 0x90 && b[1] == 0x23 && b[2] == 0x0C && b[3] == 0;
         }),
         true},
        {"the write of 2 to 00108h", codingWrite, 0,
         frameWhere(false, [](const std::vector<uint8_t> &b) {
             return b.size() == 5 && b[0] == 0x80 && b[1] == 0x01 && b[2] == 0x08 && b[4] == 0x02;
         }),
         true},
        {"an I2C DEFER reply", i2cDefer, 0,
         frameWhere(true, [](const std::vector<uint8_t> &b) { return (b[0] & 0xF0) == 0x80; }), true},
        {"a read the sink never sees", nativeRead(0x12345, 2), 0, nullptr, false},
        {"SOF(Source)", Pattern(), Simple::SourceStart,
         [](const std::vector<DpAuxItem> &items, size_t i, uint64_t from) -> uint64_t {
             return items[i].kind == DpAuxItem::Request && items[i].startPs >= from ? items[i].startPs : kNone;
         },
         true},
        {"EOF(Sink)", Pattern(), Simple::SinkEnd, frameWhere(true, [](const std::vector<uint8_t> &) { return true; }),
         true},
        {"No Reply", Pattern(), Simple::NoReply,
         [](const std::vector<DpAuxItem> &items, size_t i, uint64_t from) -> uint64_t {
             const DpAuxItem &it = items[i];
             const bool answered = i + 1 < items.size() && items[i + 1].kind == DpAuxItem::Reply;
             return it.kind == DpAuxItem::Request && !answered && it.endPs + 400 * kUs >= from ? it.endPs : kNone;
         },
         true},
    };
    struct Setup {
        bool port;
        int channel;
        uint64_t rate;
    } setups[] = {{true, 0, 200000000}, {false, 3, 200000000}, {false, 6, 100000000}};
    for (const Setup &su : setups) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (su.port ? " on the port" : " on an LA channel") + " at "
                         + std::to_string(su.rate));
            auto rec = record(su.rate, su.port, su.channel);
            if (c.simple)
                rec->bytes()[Rec::Simple] = c.simple;
            else
                oneEvent(*rec, c.pattern);
            const std::vector<uint8_t> trigger = bufferOf(*rec);
            int aux = -1, hpd = -1;
            ASSERT_TRUE(simpa::DpAuxTriggerChannels(trigger, &aux, &hpd));
            EXPECT_EQ(aux, su.port ? 15 : su.channel);
            const CaptureRun run = capture(11, su.rate, trigger, 20, uint16_t((1u << aux) | (1u << hpd)));
            ASSERT_GT(run.endPs, 2 * simpa::kDpAuxCyclePs) << "the capture holds two cycles of the script";
            EXPECT_EQ(run.fired, c.fires);
            if (!c.fires || !run.fired)
                continue;
            const auto items = scriptUntil(11, run.endPs);
            size_t best = items.size();
            uint64_t bestAt = kNone;
            for (size_t i = 0; i < items.size(); ++i) {
                const uint64_t at = c.pick(items, i, run.fromPs);
                if (at != kNone && at < bestAt) {
                    bestAt = at;
                    best = i;
                }
            }
            ASSERT_LT(best, items.size());
            const DpAuxItem &it = items[best];
            if (c.simple == Simple::SourceStart) {
                EXPECT_GE(run.trigPs, it.startPs);
                EXPECT_LE(run.trigPs, it.startPs + kUs);
            } else if (c.simple == Simple::NoReply) {
                EXPECT_GE(run.trigPs, it.endPs + 400 * kUs);
                EXPECT_LE(run.trigPs, items[best + 1].startPs) << "at the next change of the lines";
            } else {
                EXPECT_GE(run.trigPs, it.startPs) << "inside the frame at " << it.startPs;
                EXPECT_LE(run.trigPs, it.endPs);
            }
        }
    }
}
