// I2C-family triggers on the demonstration instrument: the 279-byte buffer the
// trigger layer packs from a record is evaluated on the capture's frames, and
// the trigger frame lands where the generated traffic's own record (its
// transactions, rendered to SCL/SDA edges here) says the described event
// happens first after the pre-trigger part; where the record has no such
// event in the capture, nothing fires. For byte events sigrok-cli's i2c
// decoder, reading the captured levels written as VCD, shows the byte at the
// trigger and none like it between the pre-trigger part and the trigger.

#include "DemoTriggerRun.h"
#include "la/capture/LaFrameLayout.h"
#include "la/trigger/protocols/i2c/I2CFamilyTrig.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/ClauseProgramEval.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/pa/HidI2CDevice.h"
#include "sim/pa/I2CFamilyLayers.h"
#include "sim/pa/LaRender.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace I2CFamily;

namespace {

constexpr uint64_t kRate = 200000000;
// The sample rate of the case being run (records, captures and their times follow it).
uint64_t g_rate = kRate;
uint64_t periodPs() { return 1000000000000ull / g_rate; }
constexpr uint64_t kNone = ~0ull;

// One addressed part of a transaction as the record and its rendering give it.
struct Byte {
    uint8_t value;
    bool ack;
    uint64_t ackRisePs;   // the rising SCL edge of its ACK bit
    uint64_t nextRisePs;  // the rising edge after it (kNone at the end)
};
struct Seg {
    const sim::I2cTransaction *tx;
    bool repeatedStart;
    uint64_t startPs;
    uint8_t addressByte;
    Byte address;
    std::vector<Byte> data;
};
struct Edges {
    std::vector<uint64_t> sclFalls, sclRises;   // inside transactions
    std::vector<uint64_t> highPs;               // per fall: time since the rise before it (kNone: none in the transfer)
};

struct Traffic {
    std::vector<sim::I2cTransaction> txs;
    std::vector<Seg> segs;
    Edges edges;
};

Traffic trafficOf(std::vector<sim::I2cTransaction> txs, const sim::ScenarioParams &params)
{
    Traffic t;
    t.txs = std::move(txs);
    const uint16_t scl = 1u << sim::channels::I2cScl;
    for (sim::I2cTransaction &tx : t.txs) {
        std::vector<sim::LayerEvent> ev;
        sim::RenderI2cTransaction(params, tx, &ev);
        std::vector<uint64_t> rises;
        uint64_t lastRise = kNone;
        bool first = true;
        for (const sim::LayerEvent &e : ev) {
            if (!(e.mask & scl))
                continue;
            if (e.value & scl) {
                rises.push_back(e.timePs);
                lastRise = e.timePs;
            } else {
                t.edges.sclFalls.push_back(e.timePs);
                t.edges.highPs.push_back(first || lastRise == kNone ? kNone : e.timePs - lastRise);
                first = false;
            }
        }
        size_t r = 0;
        auto byte = [&](uint8_t v, bool ack) {
            r += 9;
            return Byte{v, ack, rises[r - 1], r < rises.size() ? rises[r] : kNone};
        };
        for (const sim::I2cSegment &s : tx.segments) {
            Seg g;
            g.tx = &tx;
            g.repeatedStart = s.repeatedStart;
            g.startPs = s.startPs;
            if (s.repeatedStart)
                ++r;
            g.addressByte = uint8_t(s.address << 1 | (s.read ? 1 : 0));
            g.address = byte(g.addressByte, s.addressAck);
            if (s.addressAck)
                for (const sim::I2cByte &b : s.data)
                    g.data.push_back(byte(b.value, b.ack));
            t.segs.push_back(g);
            if (!s.addressAck)
                break;
        }
    }
    return t;
}

// The first time at or after fromPs that `at` names over the segments.
uint64_t firstOf(const Traffic &t, uint64_t fromPs, const std::function<uint64_t(const Seg &, uint64_t fromPs)> &at)
{
    uint64_t best = kNone;
    for (const Seg &s : t.segs) {
        const uint64_t p = at(s, fromPs);
        if (p != kNone && p >= fromPs && p < best)
            best = p;
    }
    return best;
}

// ---- building triggers through the trigger layer --------------------------

struct Slot {
    int mode = Addr7Bit;
    const char *address = "XXXXXXX";   // bit string, most significant first
    int rw = RwAny;
    int addrAck = 0;                    // 0 "---", 1 ACK, 2 NACK
    std::vector<std::pair<int, int>> data;   // value, mask of data bytes 1..n
    bool fixedOffset = false;
    int offset = 0;
    bool addressDiffers = false, dataDiffers = false;
};

void putSlot(TRIG_RECORD &rec, int i, const Slot &s)
{
    quint8 *p = rec.bytes() + Rec::Slots + Rec::SlotSize * i;
    std::memset(p, 0, Rec::SlotSize);
    const SlotAddress a = EncodeAddress(s.mode, s.address, s.rw);
    p[0] = quint8(AddressKind(s.mode) | (s.addressDiffers ? 0x04 : 0) | (s.dataDiffers ? 0x08 : 0)
                  | (s.fixedOffset ? 0x80 : 0));
    std::memcpy(p + 1, a.value, 3);
    std::memcpy(p + 4, a.mask, 3);
    p[7] = s.addrAck == 0 ? 0 : s.addrAck == 1 ? 0x10 : 0x11;
    quint8 value[4] = {}, mask[4] = {};
    const int n = int(s.data.size());
    for (int k = 0; k < n; ++k) {
        value[k] = quint8(s.data[size_t(k)].first);
        mask[k] = quint8(s.data[size_t(k)].second);
    }
    quint8 ack = 0;
    AlignData(value, mask, n, &ack);
    std::memcpy(p + 9, value, 4);
    std::memcpy(p + 13, mask, 4);
    p[8] = quint8(n + s.offset);
    rec.u8Family231 |= quint8(1u << i);
}

using trigsim::putState;

TRIG_RECORD baseRecord(int scl = 0, int sda = 1)
{
    TRIG_RECORD rec;
    std::memset(static_cast<void *>(&rec), 0, sizeof rec);
    DefaultRecord(rec, false);
    rec.u64SampleRate = g_rate;
    rec.bytes()[Rec::Simple] = 0;
    trigWriteU32(rec, Rec::SclChannel, quint32(scl));
    trigWriteU32(rec, Rec::SdaChannel, quint32(sda));
    return rec;
}

// One event in state 0 that fires.
TRIG_RECORD oneEvent(const Slot &s)
{
    TRIG_RECORD rec = baseRecord();
    putSlot(rec, 0, s);
    rec.programBytes()[TrigProg::StartByte] = 1;
    putState(rec, 0, 0x01, -1);
    return rec;
}

std::vector<uint8_t> bufferOf(const TRIG_RECORD &rec)
{
    QList<int> used;
    quint8 *b = BuildFwBuffer(rec, UsesProtocolPort(rec), &used);
    std::vector<uint8_t> v(b, b + kBufferLength);
    delete[] b;
    return v;
}

// ---- a capture ----------------------------------------------------------------

struct Run {
    bool fired = false;
    uint64_t fromPs = 0, trigPs = 0, endPs = 0;
    std::vector<std::pair<uint64_t, uint16_t>> levels;   // SCL (bit 0) and SDA (bit 1) where they change
};

Run capture(sim::TrafficScenario &scenario, int32_t mode, const std::vector<uint8_t> &trigger, int percent,
            size_t bytes = 4 << 20)
{
    sim::LaCaptureConfig cfg;
    cfg.workMode = mode;
    cfg.sampleRate = g_rate;
    cfg.scenario = &scenario;
    cfg.freeRun = false;
    cfg.triggerPercent = percent;
    cfg.trigger = trigger;
    int scl = -1, sda = -1;
    EXPECT_TRUE(simpa::I2CFamilyTriggerChannels(trigger, &scl, &sda));
    sim::AddWorkModeLayer(scenario, cfg);
    auto src = simla::makeDemoFrames(cfg);
    std::vector<uint8_t> buf(bytes);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> done{0};
    const sim::LaCaptureResult r = src->capture(buf.data(), buf.size(), stop, done);
    const LaFrameLayout &layout = *laFrameLayoutForMode(kLaModePlain);
    const int fb = layout.frameBytes();
    const uint64_t pre = (buf.size() / fb) * uint64_t(percent) / 100 * fb;
    Run run;
    uint64_t ticks = 0;
    bool fromSeen = false;
    for (uint64_t off = 0; off + fb <= r.endOffset; off += fb) {
        const LaFrame f = laDecodeFrame(laReadFrameWord(buf.data() + off, fb), layout);
        if (f.type == LaFrameTransitionA || f.type == LaFrameTransitionB || f.type == LaFrameTimeExtension
            || f.type == LaFrameMemoryFull)
            ticks += f.ticks;
        if ((f.type == LaFrameTransitionA || f.type == LaFrameTransitionB)
            && (run.levels.empty() || run.levels.back().second != (f.state & 3)))
            run.levels.emplace_back(ticks * periodPs(), uint16_t(f.state & 3));
        if (!fromSeen && off >= pre && (f.type == LaFrameTransitionA || f.type == LaFrameTransitionB)) {
            fromSeen = true;
            run.fromPs = ticks * periodPs();
        }
        if (off == r.triggerOffset && off != pre)
            run.trigPs = ticks * periodPs();
    }
    run.endPs = ticks * periodPs();
    // The trigger frame is the pre-trigger boundary only when nothing fired.
    run.fired = run.trigPs != 0;
    return run;
}

struct Case {
    const char *name;
    int32_t mode;
    std::function<TRIG_RECORD()> record;
    std::function<uint64_t(const Traffic &, uint64_t fromPs)> expected;
    bool mayNeverMatch = false;
    sim::ScenarioParams params = {};
    int percent = 25;
    // The byte sigrok-cli's i2c decoder must show ACKed or NACKed at the trigger
    // (and not before it after the pre-trigger part), e.g. "Data write: 10".
    const char *outside = nullptr;
    uint64_t rate = kRate;
};

// sigrok-cli's i2c annotations of the captured levels from shortly before
// fromPs to shortly after untilPs, each with its time.
std::vector<std::pair<uint64_t, QString>> sigrokI2c(const Run &run, uint64_t untilPs)
{
    constexpr uint64_t unitPs = 100000;
    testenv::ScopedTestFolder folder;
    const uint64_t first = run.fromPs > 200000000 ? run.fromPs - 200000000 : 0;
    simpa::LaTrace trace(2, 3);
    for (const auto &l : run.levels) {
        if (l.first > untilPs + 3000000)
            break;
        if (l.first < first)
            continue;
        trace.set(l.first - first, 0, l.second & 1);
        trace.set(l.first - first, 1, (l.second >> 1) & 1);
    }
    const QString vcd = QDir(folder.path()).filePath(QStringLiteral("capture.vcd"));
    std::vector<std::pair<uint64_t, QString>> out;
    if (!trace.writeVcd(vcd.toStdString(), unitPs)) {
        ADD_FAILURE() << "no VCD";
        return out;
    }
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sigrok-cli"),
            {QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), vcd, QStringLiteral("-P"),
             QStringLiteral("i2c:scl=ch0:sda=ch1"), QStringLiteral("--protocol-decoder-samplenum"), QStringLiteral("-A"),
             QStringLiteral("i2c=start:repeat-start:stop:ack:nack:address-write:address-read:data-write:data-read")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli: " << p.readAllStandardError().toStdString();
        return out;
    }
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.emplace_back(first + line.section(QLatin1Char('-'), 0, 0).toULongLong() * unitPs,
                         line.section(QStringLiteral(": "), 1));
    return out;
}

void checkOutside(const Run &run, const char *byte)
{
    const auto rows = sigrokI2c(run, run.trigPs);
    int seen = 0;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].second != QLatin1String(byte) || rows[i].first < run.fromPs)
            continue;
        ++seen;
        EXPECT_TRUE(rows[i + 1].second == QLatin1String("ACK") || rows[i + 1].second == QLatin1String("NACK"));
        EXPECT_NEAR(double(rows[i + 1].first), double(run.trigPs), 200000.0) << "the decoder's byte is the trigger's";
    }
    EXPECT_EQ(seen, 1) << byte << ": at the trigger and not before it";
}

uint64_t dataMatch(const Seg &s, uint64_t from, uint8_t address, const std::function<bool(const Byte &, size_t)> &ok)
{
    if (s.addressByte != address || !s.address.ack)
        return kNone;
    for (size_t j = 0; j < s.data.size(); ++j)
        if (ok(s.data[j], j) && s.data[j].ackRisePs >= from)
            return s.data[j].ackRisePs;
    return kNone;
}

std::vector<sim::I2cTransaction> scenarioTransactions(const sim::TrafficScenario &sc, int32_t mode, uint64_t endPs)
{
    if (mode == 121) {
        std::vector<sim::I2cTransaction> out;
        for (simpa::HidTransaction &h : simpa::HidTouchTransactions(sc.seed(), sc.params(), 0, endPs))
            out.push_back(h.tx);
        return out;
    }
    return sc.transactions(0, endPs).i2c;
}

void runCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_rate = c.rate;
        int matched = 0;
        for (uint64_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            sim::TrafficScenario scenario(seed, c.params);
            const Run run = capture(scenario, c.mode, bufferOf(c.record()), c.percent);
            ASSERT_GT(run.endPs, run.fromPs);
            const Traffic t = trafficOf(scenarioTransactions(scenario, c.mode, run.endPs), scenario.params());
            uint64_t want = c.expected(t, run.fromPs);
            if (want != kNone && want >= run.endPs)
                want = kNone;
            if (want == kNone) {
                EXPECT_FALSE(run.fired) << "fired at " << run.trigPs << " ps with nothing to match";
                continue;
            }
            ++matched;
            ASSERT_TRUE(run.fired) << "expected at " << want << " ps";
            EXPECT_NEAR(double(run.trigPs), double(want), 2.0 * double(periodPs()));
            if (c.outside)
                checkOutside(run, c.outside);
        }
        if (!c.mayNeverMatch) {
            EXPECT_GT(matched, 0) << "no seed has the event: the case tests nothing";
        }
    }
    g_rate = kRate;
}

} // namespace

TEST(I2cTriggerOnTheDemoBus, EventSlotsFireOnTheDescribedTransfer)
{
    const std::vector<Case> cases = {
        {"50h Write, data 10h at any offset", 100,
         [] { return oneEvent({Addr7Bit, "1010000", RwWrite, 0, {{0x10, 0xFF}}}); },
         [](const Traffic &t, uint64_t from) {
             return firstOf(t, from, [](const Seg &s, uint64_t f) {
                 return dataMatch(s, f, 0xA0, [](const Byte &b, size_t) { return b.value == 0x10; });
             });
         },
         false, {}, 25, "Data write: 10"},
        {"50h Write, data 1XXXXXXXb then 0XXXXXXXb", 100,
         [] { return oneEvent({Addr7Bit, "1010000", RwWrite, 0, {{0x80, 0x80}, {0x00, 0x80}}}); },
         [](const Traffic &t, uint64_t from) {
             return firstOf(t, from, [](const Seg &s, uint64_t f) {
                 return dataMatch(s, f, 0xA0, [&s](const Byte &b, size_t j) {
                     return j > 0 && (s.data[j - 1].value & 0x80) && !(b.value & 0x80);
                 });
             });
         }},
        {"50h Read with ACK: the address byte", 100,
         [] { return oneEvent({Addr7Bit, "1010000", RwRead, 1, {}}); },
         [](const Traffic &t, uint64_t from) {
             return firstOf(t, from, [](const Seg &s, uint64_t) {
                 return s.addressByte == 0xA1 && s.address.ack ? s.address.ackRisePs : kNone;
             });
         }},
        {"HID on the protocol port (SCL 14, SDA 15): a read of 2Ch with ACK", 121,
         [] {
             TRIG_RECORD rec = oneEvent({Addr7Bit, "0101100", RwRead, 1, {}});
             rec.bytes()[Rec::PortFlag] = 1;
             return rec;
         },
         [](const Traffic &t, uint64_t from) {
             return firstOf(t, from, [](const Seg &s, uint64_t) {
                 return s.addressByte == 0x59 && s.address.ack ? s.address.ackRisePs : kNone;
             });
         }},
        {"HID on SCL 3, SDA 9: REPORT_ID (85h)", 121,
         [] {
             TRIG_RECORD rec = oneEvent({Addr7Bit, "XXXXXXX", RwRead, 0, {{0x85, 0xFF}}});
             trigWriteU32(rec, Rec::SclChannel, 3);
             trigWriteU32(rec, Rec::SdaChannel, 9);
             return rec;
         },
         [](const Traffic &t, uint64_t from) {
             return firstOf(t, from, [](const Seg &s, uint64_t f) {
                 if (!(s.addressByte & 1))
                     return kNone;
                 for (const Byte &b : s.data)
                     if (b.value == 0x85 && b.ackRisePs >= f)
                         return b.ackRisePs;
                 return kNone;
             });
         },
         false, {}, 1},
        {"3Ch NACKed, R/W either", 100,
         [] { return oneEvent({Addr7Bit, "0111100", RwAny, 2, {}}); },
         [](const Traffic &t, uint64_t from) {
             return firstOf(t, from, [](const Seg &s, uint64_t) {
                 return (s.addressByte >> 1) == 0x3C && !s.address.ack ? s.address.ackRisePs : kNone;
             });
         }},
        {"address not 50h Write", 100,
         [] {
             Slot s{Addr7Bit, "1010000", RwWrite, 0, {}};
             s.addressDiffers = true;
             return oneEvent(s);
         },
         [](const Traffic &t, uint64_t from) {
             return firstOf(t, from, [](const Seg &s, uint64_t) {
                 return s.addressByte != 0xA0 ? s.address.ackRisePs : kNone;
             });
         }},
        {"68h Write, second data byte below 80h (fixed offset 1)", 100,
         [] {
             Slot s{Addr7Bit, "1101000", RwWrite, 0, {{0x00, 0x80}}};
             s.fixedOffset = true;
             s.offset = 1;
             return oneEvent(s);
         },
         [](const Traffic &t, uint64_t from) {
             return firstOf(t, from, [](const Seg &s, uint64_t f) {
                 return dataMatch(s, f, 0xD0, [](const Byte &b, size_t j) { return j == 1 && b.value < 0x80; });
             });
         }},
        {"68h Write, first data byte not 00h (never: the clock chip's register is 00h)", 100,
         [] {
             Slot s{Addr7Bit, "1101000", RwWrite, 0, {{0x00, 0xFF}}};
             s.fixedOffset = true;
             s.dataDiffers = true;
             return oneEvent(s);
         },
         [](const Traffic &, uint64_t) { return kNone; }, true},
        {"50h Read, a data byte NACKed (the last one read)", 100,
         [] {
             TRIG_RECORD rec = oneEvent({Addr7Bit, "1010000", RwRead, 0, {{0, 0}}});
             rec.bytes()[Rec::Slots + 17] = 0x11;   // position 3: ACK compared, NACK expected
             return rec;
         },
         [](const Traffic &t, uint64_t from) {
             return firstOf(t, from, [](const Seg &s, uint64_t f) {
                 return dataMatch(s, f, 0xA1, [](const Byte &b, size_t) { return !b.ack; });
             });
         }},
        {"HID: REPORT_ID (85h) in a read from any address", 121,
         [] { return oneEvent({Addr7Bit, "XXXXXXX", RwRead, 0, {{0x85, 0xFF}}}); },
         [](const Traffic &t, uint64_t from) {
             return firstOf(t, from, [](const Seg &s, uint64_t f) {
                 if (!(s.addressByte & 1))
                     return kNone;
                 for (const Byte &b : s.data)
                     if (b.value == 0x85 && b.ackRisePs >= f)
                         return b.ackRisePs;
                 return kNone;
             });
         },
         false, {}, 1, "Data read: 85"},
        {"HID: wHIDDescLength 001Eh at offset 0", 121,
         [] {
             Slot s{Addr7Bit, "XXXXXXX", RwRead, 0, {{0x1E, 0xFF}, {0x00, 0xFF}}};
             s.fixedOffset = true;
             return oneEvent(s);
         },
         [](const Traffic &t, uint64_t from) {
             return firstOf(t, from, [](const Seg &s, uint64_t f) {
                 if (!(s.addressByte & 1) || s.data.size() < 2 || s.data[0].value != 0x1E || s.data[1].value != 0)
                     return kNone;
                 return s.data[1].ackRisePs >= f ? s.data[1].ackRisePs : kNone;
             });
         },
         false, {}, 1},
    };
    runCases(cases);
}

TEST(I2cTriggerOnTheDemoBus, SimpleConditionsStretchingAndTimingLimits)
{
    auto simple = [](quint8 bits) {
        TRIG_RECORD rec = baseRecord();
        rec.bytes()[Rec::Simple] = bits;
        return rec;
    };
    auto stretchWord = [](quint32 flags, quint64 timeoutNs) {
        TRIG_RECORD rec = baseRecord();
        trigWriteU32(rec, Rec::StretchWord, flags | quint32(timeoutNs / SamplePeriodNs(qint64(g_rate))) << 8);
        return rec;
    };
    auto limit = [](int k, unsigned ns) {
        TRIG_RECORD rec = baseRecord();
        rec.bytes()[Rec::ViolationFlags] = 0x20;
        trigWriteU16(rec, Rec::TimingLimits + 2 * k, quint16(ns / 5 / TimingDivisor(qint64(g_rate))));
        return rec;
    };
    // The rising edge that ends the first SCL low phase longer than `lowPs`.
    auto lowLongerThan = [](uint64_t lowPs) {
        return [lowPs](const Traffic &t, uint64_t from) {
            return firstOf(t, from, [lowPs](const Seg &s, uint64_t f) {
                for (const Byte &b : s.data) {
                    // SCL falls half a bit after the ACK clock rose; the slave holds it low from there.
                    if (b.nextRisePs != kNone && b.nextRisePs >= f) {
                        const uint64_t halfBit = sim::ScenarioParams().i2cBitPs() / 2;
                        const uint64_t low = b.nextRisePs - b.ackRisePs - halfBit;
                        if (low > lowPs)
                            return b.nextRisePs;
                    }
                }
                return kNone;
            });
        };
    };
    sim::ScenarioParams violating;
    violating.i2cViolationEvery = 4;
    violating.i2cViolationHighNs = 3000;
    const std::vector<Case> cases = {
        {"STOP", 100, [&] { return simple(Simple::Stop); },
         [](const Traffic &t, uint64_t from) {
             uint64_t best = kNone;
             for (const sim::I2cTransaction &tx : t.txs)
                 if (tx.stopPs >= from && tx.stopPs < best)
                     best = tx.stopPs;
             return best;
         }},
        {"repeated START", 100, [&] { return simple(Simple::RepeatStart); },
         [](const Traffic &t, uint64_t from) {
             return firstOf(t, from, [](const Seg &s, uint64_t) { return s.repeatedStart ? s.startPs : kNone; });
         }},
        {"START or NACK", 100, [&] { return simple(Simple::Start | Simple::Nack); },
         [](const Traffic &t, uint64_t from) {
             uint64_t best = firstOf(t, from, [](const Seg &s, uint64_t f) {
                 if (!s.address.ack && s.address.ackRisePs >= f)
                     return s.address.ackRisePs;
                 for (const Byte &b : s.data)
                     if (!b.ack && b.ackRisePs >= f)
                         return b.ackRisePs;
                 return kNone;
             });
             for (const sim::I2cTransaction &tx : t.txs)
                 if (tx.startPs >= from && tx.startPs < best)
                     best = tx.startPs;
             return best;
         }},
        {"clock stretching timeout 35 us", 100, [&] { return stretchWord(Stretch::Timeout | Stretch::TimeoutCopy, 35000); },
         lowLongerThan(35000000)},
        {"clock stretching timeout 35 us at 50 MHz", 100,
         [&] { return stretchWord(Stretch::Timeout | Stretch::TimeoutCopy, 35000); }, lowLongerThan(35000000), false,
         {}, 25, nullptr, 50000000},
        {"any clock stretching", 100, [&] { return stretchWord(Stretch::Stretching | Stretch::Any, 0); },
         lowLongerThan(10000000)},
        {"stretching inside a byte (the demo's slaves stretch after the ACK only)", 100,
         [&] { return stretchWord(Stretch::Violation | Stretch::Any, 0); },
         [](const Traffic &, uint64_t) { return kNone; }, true},
        {"tHIGH 6000 ns, stricter than the bus", 100, [&] { return limit(7, 6000); },
         [](const Traffic &t, uint64_t from) {
             for (size_t i = 0; i < t.edges.sclFalls.size(); ++i)
                 if (t.edges.sclFalls[i] >= from && t.edges.highPs[i] != kNone && t.edges.highPs[i] < 6000000)
                     return t.edges.sclFalls[i];
             return kNone;
         }},
        {"tHIGH 6000 ns at 100 MHz", 100, [&] { return limit(7, 6000); },
         [](const Traffic &t, uint64_t from) {
             for (size_t i = 0; i < t.edges.sclFalls.size(); ++i)
                 if (t.edges.sclFalls[i] >= from && t.edges.highPs[i] != kNone && t.edges.highPs[i] < 6000000)
                     return t.edges.sclFalls[i];
             return kNone;
         },
         false, {}, 25, nullptr, 100000000},
        {"tHIGH 4000 ns on a bus that violates it now and then", 100, [&] { return limit(7, 4000); },
         [](const Traffic &t, uint64_t from) {
             for (size_t i = 0; i < t.edges.sclFalls.size(); ++i)
                 if (t.edges.sclFalls[i] >= from && t.edges.highPs[i] != kNone && t.edges.highPs[i] < 4000000)
                     return t.edges.sclFalls[i];
             return kNone;
         },
         false, violating},
        {"tHIGH 4000 ns on the default bus (never)", 100, [&] { return limit(7, 4000); },
         [](const Traffic &, uint64_t) { return kNone; }, true},
        {"tSU;STA 3000 ns: the repeated START's set-up time", 100, [&] { return limit(0, 3000); },
         [](const Traffic &t, uint64_t from) {
             return firstOf(t, from, [](const Seg &s, uint64_t) { return s.repeatedStart ? s.startPs : kNone; });
         }},
    };
    runCases(cases);
}

TEST(I2cTriggerOnTheDemoBus, ProgramSequencesAndCounts)
{
    const std::vector<Case> cases = {
        {"50h Write, then 68h Write", 100,
         [] {
             TRIG_RECORD rec = baseRecord();
             putSlot(rec, 0, {Addr7Bit, "1010000", RwWrite, 0, {}});
             putSlot(rec, 1, {Addr7Bit, "1101000", RwWrite, 0, {}});
             rec.programBytes()[TrigProg::StartByte] = 1;
             putState(rec, 0, 0x01, 1);
             putState(rec, 1, 0x02, -1);
             return rec;
         },
         [](const Traffic &t, uint64_t from) {
             uint64_t first50 = firstOf(t, from, [](const Seg &s, uint64_t) {
                 return s.addressByte == 0xA0 ? s.address.ackRisePs : kNone;
             });
             if (first50 == kNone)
                 return kNone;
             return firstOf(t, first50 + 1, [](const Seg &s, uint64_t) {
                 return s.addressByte == 0xD0 ? s.address.ackRisePs : kNone;
             });
         }},
        {"the third 3Ch NACK (a counter of 3)", 100,
         [] {
             TRIG_RECORD rec = baseRecord();
             putSlot(rec, 0, {Addr7Bit, "0111100", RwAny, 2, {}});
             quint8 *P = rec.programBytes();
             P[TrigProg::StartByte] = 1;
             putState(rec, 0, 0x01, 8);
             P[TrigProg::cntNextElse(0)] = quint8(0 | (0 + 1) << 4);   // no next; else back to state 0
             P[TrigProg::cntFlags(0)] = TrigCntFlag::FireTrigger | TrigCntFlag::Written;
             P[TrigProg::counter(0)] = 2;   // three passes
             return rec;
         },
         [](const Traffic &t, uint64_t from) {
             int seen = 0;
             for (const Seg &s : t.segs)
                 if ((s.addressByte >> 1) == 0x3C && !s.address.ack && s.address.ackRisePs >= from && ++seen == 3)
                     return s.address.ackRisePs;
             return kNone;
         }},
    };
    runCases(cases);
}

// The interpreter on its own: branch B, the else state and a timer condition.
TEST(ClauseProgramEval, BranchesElseAndTimers)
{
    TRIG_RECORD rec = baseRecord();
    quint8 *P = rec.programBytes();
    P[TrigProg::StartByte] = 1;
    putState(rec, 0, 0x01, 1);   // event 0 -> state 1, starts timer 1
    quint16 w = quint16(P[TrigProg::wordA(0)] | P[TrigProg::wordA(0) + 1] << 8) | TrigCtl::StartTimer1;
    P[TrigProg::wordA(0)] = quint8(w);
    P[TrigProg::wordA(0) + 1] = quint8(w >> 8);
    // State 1: event 1 within the timer fires (A); event 2 fires (B); else back to state 0.
    putState(rec, 1, 0x02, -1);
    w = quint16(P[TrigProg::wordA(1)] | P[TrigProg::wordA(1) + 1] << 8) | 0x0003;   // timer 1 below
    P[TrigProg::wordA(1)] = quint8(w);
    P[TrigProg::wordA(1) + 1] = quint8(w >> 8);
    P[TrigProg::maskB(1)] = 0x04;
    const quint16 wb = TrigCtl::Written | TrigCtl::FireTrigger;
    P[TrigProg::wordB(1)] = quint8(wb);
    P[TrigProg::wordB(1) + 1] = quint8(wb >> 8);
    P[TrigProg::elseByte(1)] = 1;   // state 0
    P[TrigProg::timer(0)] = 100;    // 100 ticks of the 200 MHz timing clock: 500 ns
    const std::vector<uint8_t> buf = bufferOf(rec);
    auto program = [&] { return simla::ClauseProgram(buf.data() + 20, kRate); };

    simla::ClauseProgram p = program();
    ASSERT_TRUE(p.canFire());
    EXPECT_FALSE(p.onEvents(0x02, 0)) << "event 1 before event 0";
    EXPECT_FALSE(p.onEvents(0x01, 1000000));
    EXPECT_TRUE(p.onEvents(0x02, 1000000 + 400000)) << "within the timer";

    p = program();
    EXPECT_FALSE(p.onEvents(0x01, 0));
    EXPECT_FALSE(p.onEvents(0x02, 600000)) << "the timer ran out: else, back to state 0";
    EXPECT_FALSE(p.onEvents(0x04, 650000)) << "state 0 has no branch B";
    EXPECT_FALSE(p.onEvents(0x01, 700000));
    EXPECT_TRUE(p.onEvents(0x04, 5000000)) << "branch B has no timer condition";

    p = program();
    EXPECT_FALSE(p.onEvents(0x01, 0));
    EXPECT_FALSE(p.onEvents(0x08, 100000)) << "an event the program does not name";
    EXPECT_TRUE(p.onEvents(0x04, 200000)) << "... leaves the state as it was";
    EXPECT_FALSE(p.onEvents(0x04, 300000)) << "after firing the program starts again";

    TRIG_RECORD none = baseRecord();
    const std::vector<uint8_t> empty = bufferOf(none);
    EXPECT_FALSE(simla::ClauseProgram(empty.data() + 20, kRate).canFire()) << "a program without a start state";
}
