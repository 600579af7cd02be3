// SMBus and PMBus triggers on the demonstration instrument: the 279-byte
// buffer the SMBus and PMBus trigger layers save is evaluated on a capture of
// the devices' traffic (work modes 118 and 119), and the trigger frame lands
// where the traffic's own record says: the command byte of the first battery
// read of Voltage (09h), the extended command of the first PMBUS_COMMAND_EXT
// 12h, the STOP of the first transaction whose PEC is wrong (and, with Group
// Command, the part of a group command that ends there), each after the
// pre-trigger part. The PEC verdicts of the record are computed here with a
// table-driven CRC-8 apart from the evaluator's bitwise one.

#include "la/capture/LaFrameLayout.h"
#include "la/trigger/ClauseEditorModel.h"
#include "la/trigger/protocols/pmbus/PMBusClause.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/pa/I2CFamilyLayers.h"
#include "sim/pa/SMBusDevices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace I2CFamily;

namespace {

constexpr uint64_t kRate = 100000000;
// One sample at kRate lasts 10,000 ps (10 ns), and the capture times below are whole multiples of
// it.
constexpr uint64_t kPeriodPs = 1000000000000ull / kRate;
// Stands for "no expected time". Being the largest uint64_t it also passes every test of the form
// t >= fromPs, so an expected() function that meets it returns it, and the test loop still reads
// that as no match.
constexpr uint64_t kNone = ~0ull;

// CRC-8, polynomial 07h, by a table made from the polynomial's powers.
uint8_t crc8(const std::vector<uint8_t> &bytes)
{
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(256);
        uint8_t pow[8];   // x^(8+k) mod P for the bits of a byte
        // x^8 leaves 07h when divided by x^8 + x^2 + x + 1. Each further power is the one before
        // shifted left, with 07h folded in when a bit falls out of the byte. The eight values are
        // 07, 0E, 1C, 38, 70, E0, C7 and 89; for instance E0 shifted is 1C0, cut to C0, and C0 ^
        // 07 = C7.
        uint8_t r = 0x07;
        for (int k = 0; k < 8; ++k) {
            pow[k] = r;
            r = uint8_t((r & 0x80) ? (r << 1) ^ 0x07 : r << 1);
        }
        // The CRC is linear over XOR, so the entry of a byte is the XOR of the powers of its set
        // bits: entry 03h is 07 ^ 0E = 09.
        for (int v = 0; v < 256; ++v) {
            uint8_t c = 0;
            for (int k = 0; k < 8; ++k)
                if (v & (1 << k))
                    c ^= pow[k];
            t[size_t(v)] = c;
        }
        return t;
    }();
    // Starts at zero and has no final XOR, so an empty input gives 0 and the single byte 01h gives
    // 07h.
    uint8_t crc = 0;
    for (uint8_t b : bytes)
        crc = table[crc ^ b];
    return crc;
}

// The record of a trigger as its dialog's OK saves it; set() fills the clause first.
template <class Clause>
std::vector<uint8_t> bufferOf(const std::function<void(Clause &)> &set)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void *>(rec.get()), 0, sizeof(TRIG_RECORD));
    rec->u64SampleRate = kRate;
    Clause clause(rec.get());
    clause.transferProtocol(false);
    ClauseEditorModel model(&clause, rec.get(), kEvents);
    // The callback holds the locals by reference, so it may run only while this function does. The
    // clause is filled before transferProtocol(true) and copyRecord, because the firmware buffer
    // further down is built from rec and not from clause.
    model.setTransferUi([&](bool) {
        model.transferStates(true);
        clause.setSignalChannel(0, 0);
        clause.setSignalChannel(1, 1);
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
    // Both builders take the same record type, so a plain conditional compiles for either Clause;
    // a type other than SMBus_ClauseStruct gets the PMBus builder.
    const bool ok = std::is_same<Clause, SMBus_ClauseStruct>::value ? buildSMBusTrigFwBuffer(*rec, &buf, &used)
                                                                    : buildPMBusTrigFwBuffer(*rec, &buf, &used);
    // An ASSERT_ macro cannot stand in a function that returns a value, so a failed build is
    // recorded here and the bytes are still returned.
    EXPECT_TRUE(ok);
    return std::vector<uint8_t>(buf.data(), buf.data() + buf.size());
}

// Times count from the start of the capture. fromPs is the first transition at or after the
// pre-trigger boundary, trigPs the time of the trigger frame, endPs the time after the last
// decoded frame.
struct CaptureRun {
    bool fired = false;
    uint64_t fromPs = 0, trigPs = 0, endPs = 0;
};

CaptureRun capture(sim::TrafficScenario &scenario, int32_t mode, const std::vector<uint8_t> &trigger)
{
    sim::LaCaptureConfig cfg;
    cfg.workMode = mode;
    cfg.sampleRate = kRate;
    cfg.scenario = &scenario;
    cfg.freeRun = false;
    // Must agree with the 25 in the computation of pre below, or fromPs is looked for from the
    // wrong frame.
    cfg.triggerPercent = 25;
    cfg.trigger = trigger;
    sim::AddWorkModeLayer(scenario, cfg);
    auto src = simla::makeDemoFrames(cfg);
    std::vector<uint8_t> buf(4 << 20);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> done{0};
    const sim::LaCaptureResult r = src->capture(buf.data(), buf.size(), stop, done);
    const LaFrameLayout &layout = *laFrameLayoutForMode(kLaModePlain);
    const int fb = layout.frameBytes();
    // Divided into whole frames before the percentage is taken, so that pre falls on a frame
    // boundary and can equal an offset of the loop. With frames of 6 bytes, 4194304 bytes would
    // hold 699050 frames, a quarter is 174762, and pre is 1048572; a plain quarter of the bytes,
    // 1048576, would fall inside a frame.
    const uint64_t pre = (buf.size() / fb) * 25 / 100 * fb;
    CaptureRun run;
    uint64_t ticks = 0;
    bool fromSeen = false;
    for (uint64_t off = 0; off + fb <= r.endOffset; off += fb) {
        const LaFrame f = laDecodeFrame(laReadFrameWord(buf.data() + off, fb), layout);
        const bool transition = f.type == LaFrameTransitionA || f.type == LaFrameTransitionB;
        // Ticks are added before the two tests below, so the time given to a frame includes its
        // own ticks. Frames of other types leave the clock as it is.
        if (transition || f.type == LaFrameTimeExtension || f.type == LaFrameMemoryFull)
            ticks += f.ticks;
        if (!fromSeen && off >= pre && transition) {
            fromSeen = true;
            run.fromPs = ticks * kPeriodPs;
        }
        // A trigger offset equal to pre is read as no trigger: trigPs stays 0, and fired, which is
        // derived from it, stays false.
        if (off == r.triggerOffset && off != pre)
            run.trigPs = ticks * kPeriodPs;
    }
    run.endPs = ticks * kPeriodPs;
    run.fired = run.trigPs != 0;
    return run;
}

// The rising SCL edges of a transaction's ACK clocks, per segment and byte
// (address first), from its rendering.
std::vector<std::vector<uint64_t>> ackRises(const sim::ScenarioParams &params, sim::I2cTransaction tx)
{
    std::vector<sim::LayerEvent> ev;
    sim::RenderI2cTransaction(params, tx, &ev);
    const uint16_t scl = 1u << sim::channels::I2cScl;
    std::vector<uint64_t> rises;
    // An event counts as a rise when it touches SCL and sets it high, so the index in rises
    // numbers the clocks of the whole transaction.
    for (const sim::LayerEvent &e : ev)
        if ((e.mask & scl) && (e.value & scl))
            rises.push_back(e.timePs);
    std::vector<std::vector<uint64_t>> out;
    size_t r = 0;
    for (const sim::I2cSegment &s : tx.segments) {
        // r is the number of rises used up so far. Before a repeated start SCL goes high once
        // more, a rise that clocks no bit and has to be skipped.
        r += s.repeatedStart ? 1 : 0;
        std::vector<uint64_t> seg;
        // Eight bits and the ACK take nine clocks, which puts the ACK at index r - 1. With one
        // data byte in the first segment the ACKs are at 8 and 17; a repeated start then moves r
        // from 18 to 19, and the next address has its ACK at 27.
        r += 9;
        seg.push_back(r - 1 < rises.size() ? rises[r - 1] : kNone);
        if (s.addressAck)
            for (size_t j = 0; j < s.data.size(); ++j) {
                r += 9;
                seg.push_back(r - 1 < rises.size() ? rises[r - 1] : kNone);
            }
        out.push_back(seg);
        // An address without ACK ends the walk, so the result can be shorter than tx.segments;
        // callers check k against both sizes.
        if (!s.addressAck)
            break;
    }
    return out;
}

// Whether bytes (with their ACKs) end with a wrong PEC, judged as the trigger judges.
bool wrongPec(const std::vector<uint8_t> &bytes, const std::vector<bool> &acks)
{
    if (bytes.size() < 2)
        return false;
    // Each byte but the last must be acknowledged. The last is exempt because a master ends a read
    // with a NACK on the final byte.
    for (size_t k = 0; k + 1 < bytes.size(); ++k)
        if (!acks[k])
            return false;
    // The last byte is taken as the PEC of all bytes before it: {01h, 07h} is right, since crc8 of
    // 01h is 07h, and {01h, 08h} is wrong.
    return crc8(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)) != bytes.back();
}

struct Case {
    const char *name;
    int32_t mode;
    std::vector<uint8_t> buffer;
    // The expected trigger time from the record's transactions after fromPs.
    std::function<uint64_t(const std::vector<sim::I2cTransaction> &, const sim::ScenarioParams &, uint64_t)> expected;
};

// Returns at the first hit, so txs must be in time order. Without group the bytes pile up across
// repeated starts and are judged once, after the last segment; with group each segment is a
// message of its own with its own PEC.
uint64_t pecExpected(const std::vector<sim::I2cTransaction> &txs, uint64_t fromPs, bool group)
{
    for (const sim::I2cTransaction &tx : txs) {
        std::vector<uint8_t> bytes;
        std::vector<bool> acks;
        for (size_t k = 0; k < tx.segments.size(); ++k) {
            const sim::I2cSegment &s = tx.segments[k];
            if (group) {
                bytes.clear();
                acks.clear();
            }
            // The address byte as it goes over the wire, which the PEC covers too: 0Bh gives 16h
            // for a write and 17h for a read.
            bytes.push_back(uint8_t(s.address << 1 | (s.read ? 1 : 0)));
            acks.push_back(s.addressAck);
            if (s.addressAck)
                for (const sim::I2cByte &b : s.data) {
                    bytes.push_back(b.value);
                    acks.push_back(b.ack);
                }
            if (group || k + 1 == tx.segments.size()) {
                const uint64_t endPs = k + 1 < tx.segments.size() ? tx.segments[k + 1].startPs : tx.stopPs;
                // The end is compared with fromPs, not the start, so a transaction already under
                // way at fromPs can still be the expected one.
                if (endPs >= fromPs && wrongPec(bytes, acks))
                    return endPs;
            }
            if (!s.addressAck)
                break;
        }
    }
    return kNone;
}

} // namespace

TEST(SMBusTriggerOnTheDemoBus, EventsAndCheckPecFireOnTheDescribedTransaction)
{
    const std::vector<Case> cases = {
        {"SBS Voltage (09h) written to the battery", 118,
         bufferOf<SMBus_ClauseStruct>([](SMBus_ClauseStruct &c) {
             SMBusEventChoice e;
             e.addrBits = "0001011";
             e.rw = 2;
             e.cmdAsValue = false;
             // The list position is the command code plus one, 10 for 09h.
             e.cmdListPos = 0x09 + 1;
             applySMBusChoice(c.event(0), e);
         }),
         [](const std::vector<sim::I2cTransaction> &txs, const sim::ScenarioParams &params, uint64_t fromPs) {
             for (const sim::I2cTransaction &tx : txs) {
                 const auto rises = ackRises(params, tx);
                 for (size_t k = 0; k < tx.segments.size() && k < rises.size(); ++k) {
                     const sim::I2cSegment &s = tx.segments[k];
                     // Entry 0 of rises[k] belongs to the address and entry 1 to the command byte.
                     // Entry 1 exists only after an acknowledged address with data, so those tests
                     // have to come before the index.
                     if (s.address == 0x0B && !s.read && s.addressAck && !s.data.empty() && s.data[0].value == 0x09
                         && rises[k][1] >= fromPs)
                         return rises[k][1];
                 }
             }
             return kNone;
         }},
        {"SMBus Check PEC", 118, bufferOf<SMBus_ClauseStruct>([](SMBus_ClauseStruct &c) { c.fCheckPec = 1; }),
         [](const std::vector<sim::I2cTransaction> &txs, const sim::ScenarioParams &, uint64_t fromPs) {
             return pecExpected(txs, fromPs, false);
         }},
        {"PMBUS_COMMAND_EXT with extended 12h", 119,
         bufferOf<PMBus_ClauseStruct>([](PMBus_ClauseStruct &c) {
             PMBusEventChoice e;
             e.addrBits = "1011000";
             // FFh + 1, by the same rule as in the SMBus case; the expectation below looks for FFh
             // as the first data byte.
             e.cmdListPos = 256;
             e.extended = true;
             e.extBits = "00010010";
             applyPMBusChoice(c.event(0), e);
         }),
         [](const std::vector<sim::I2cTransaction> &txs, const sim::ScenarioParams &params, uint64_t fromPs) {
             for (const sim::I2cTransaction &tx : txs) {
                 const auto rises = ackRises(params, tx);
                 for (size_t k = 0; k < tx.segments.size() && k < rises.size(); ++k) {
                     const sim::I2cSegment &s = tx.segments[k];
                     // Two data bytes are required because entry 2, the ACK of the extended
                     // command, is read at the end of the condition.
                     if (s.address == 0x58 && s.addressAck && s.data.size() >= 2 && s.data[0].value == 0xFF
                         && s.data[0].ack && s.data[1].value == 0x12 && rises[k][2] >= fromPs)
                         return rises[k][2];
                 }
             }
             return kNone;
         }},
        {"PMBus Check PEC with Group Command", 119,
         bufferOf<PMBus_ClauseStruct>([](PMBus_ClauseStruct &c) { c.fCheckPec = c.fGroupCommand = 1; }),
         [](const std::vector<sim::I2cTransaction> &txs, const sim::ScenarioParams &, uint64_t fromPs) {
             return pecExpected(txs, fromPs, true);
         }},
        {"PMBus Check PEC, a group command judged whole", 119,
         bufferOf<PMBus_ClauseStruct>([](PMBus_ClauseStruct &c) { c.fCheckPec = 1; }),
         [](const std::vector<sim::I2cTransaction> &txs, const sim::ScenarioParams &, uint64_t fromPs) {
             return pecExpected(txs, fromPs, false);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.buffer.size(), 279u);
        int matched = 0;
        for (uint64_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            // A new scenario for each seed, since capture() adds the work mode's layer to the one
            // it is given.
            sim::TrafficScenario scenario(seed, {});
            const CaptureRun run = capture(scenario, c.mode, c.buffer);
            ASSERT_GT(run.endPs, run.fromPs);
            // The record is generated again from the same seed and parameters up to the captured
            // end, not read out of the capture.
            const auto txs = c.mode == 118 ? simpa::SmbusMixTransactions(seed, scenario.params(), true, 0, run.endPs)
                                           : simpa::PmbusMixTransactions(seed, scenario.params(), false, 0, run.endPs);
            uint64_t want = c.expected(txs, scenario.params(), run.fromPs);
            // An event due after the capture's end cannot have fired in it and counts as absent.
            if (want != kNone && want >= run.endPs)
                want = kNone;
            if (want == kNone) {
                EXPECT_FALSE(run.fired) << "fired at " << run.trigPs << " ps with nothing to match";
                continue;
            }
            ++matched;
            ASSERT_TRUE(run.fired) << "expected at " << want << " ps";
            // The tolerance is two samples, 20,000 ps, to either side.
            EXPECT_NEAR(double(run.trigPs), double(want), 2.0 * double(kPeriodPs));
        }
        EXPECT_GT(matched, 0) << "no seed has the event: the case tests nothing";
    }
}
