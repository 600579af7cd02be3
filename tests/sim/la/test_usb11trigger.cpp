// USB 1.1 triggers on the demonstration instrument: the 269-byte buffer the
// trigger layer packs is evaluated on the capture's frames of the board's
// USB bus (enumeration, polling, a corrupt PID, a CRC16 error and a broken
// bit stuffing, repeating every 100 ms), and the trigger lands on the SYNC
// of the first packet after the pre-trigger part where the condition or
// the program holds, by the board's own packet list.

#include "DemoTriggerRun.h"
#include "la/capture/LaFrameLayout.h"
#include "la/trigger/protocols/usb11/Usb11Clause.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/SimJournal.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/la/Usb11LaTraffic.h"
#include "sim/pa/Usb11Traffic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Usb11Trig;

namespace {

constexpr uint64_t kRate = 200000000;
// At 200 MHz one sample lasts 1000000000000 / 200000000 = 5000 ps. The position check at the end
// allows two of these, 10 ns.
constexpr uint64_t kPeriodPs = 1000000000000ull / kRate;
constexpr int kDp = 2, kDn = 3;
// The scenario, the bus layer and the packet list all take this seed. A different seed in one
// place would compare the trigger with packets that were not on the captured line.
constexpr uint64_t kSeed = 1;

using Capture = trigsim::DemoCapture;

Capture capture(const std::vector<uint8_t> &trigger)
{
    sim::TrafficScenario scenario(kSeed);
    trigsim::DemoCaptureSpec spec;
    spec.workMode = 111;
    spec.rate = kRate;
    spec.channelMask = (1u << kDp) | (1u << kDn);
    return trigsim::runDemoCapture(scenario, spec, trigger);
}

// Event 0 in state 0, firing.
void programOf(TRIG_RECORD &rec)
{
    // The control word is stored low byte first, right after the mask byte has named event 0. The
    // sum of flags must go through a 16-bit value, since its high half lands in the second byte.
    quint8 *P = rec.programBytes();
    P[TrigProg::StartByte] = 1;
    P[TrigProg::maskA(0)] = 0x01;
    const quint16 w = TrigCtl::Written | TrigCtl::FireTrigger;
    P[TrigProg::wordA(0)] = quint8(w);
    P[TrigProg::wordA(0) + 1] = quint8(w >> 8);
}

// One trigger setup and the packet it should find. With `event` null, the trigger relies on
// `options` alone and no program is written; otherwise event 0 is filled in and a one-state
// program fires on it.
struct Case {
    const char *name;
    bool full;
    quint16 options;
    std::function<void(USB11_TrigObj &)> event;   // null: no program
    std::function<bool(const simpa::Usb11Packet &)> wanted;
    bool atEnd = false;   // the trigger frame ends the packet's EOP
};

std::vector<uint8_t> bufferOf(const Case &c)
{
    alignas(8) TRIG_RECORD rec;
    rec.u64SampleRate = kRate;
    SetDefaultRecord(rec, kDp, kDn, c.full);
    USB11_ClauseStruct clause(&rec);
    clause.transferProtocol(false);
    // The speed travels as one more option bit, so a case lists just its conditions and sets
    // `full` for the speed.
    clause.usTrigOption = quint16(c.options | (c.full ? OptFullSpeed : 0));
    if (c.event) {
        c.event(*clause.event(0));
        // An event counts as part of the setup once it is marked configured, after its fields are
        // filled.
        clause.event(0)->setConfigured(true);
    }
    clause.setFormatWord(100);
    clause.transferProtocol(true);
    // The record is taken after the second transferProtocol call, so it holds the edits made
    // between the two. The program bytes then go into this copy, where the clause can no longer
    // write over them.
    TRIG_RECORD saved = clause.record();
    if (c.event)
        programOf(saved);
    FwTrigBuffer buf;
    QString error;
    // EXPECT is needed here because the ASSERT macros return without a value, which does not
    // compile in a function that returns a vector.
    EXPECT_TRUE(BuildFwBuffer(saved, &buf, nullptr, &error)) << error.toStdString();
    return std::vector<uint8_t>(buf.data(), buf.data() + buf.size());
}

uint64_t endOfEop(const simpa::Usb11Packet &p, bool full)
{
    // The packet's line is a list of changes in time order, so the time of the last one is where
    // the EOP ends. The list must not be empty, as back() has no check.
    return simpa::Usb11PacketLine(p, full).back().first;
}

} // namespace

TEST(Usb11Trigger, TheBoardsLayer)
{
    // D+ and D- of the trigger's masks; the idle line is J.
    EXPECT_FALSE(simla::makeUsb11Layer(3, 3, true, kSeed));
    // No layer is made when D+ and D- share a channel, or when D+ is put on channel 16.
    EXPECT_FALSE(simla::makeUsb11Layer(16, 1, true, kSeed));
    const auto full = simla::makeUsb11Layer(kDp, kDn, true, kSeed);
    const auto low = simla::makeUsb11Layer(kDp, kDn, false, kSeed);
    ASSERT_TRUE(full && low);
    EXPECT_EQ(full->channelMask(), (1u << kDp) | (1u << kDn));
    // J is the opposite level pair at the two speeds: full speed idles with D+ high (bit 2, value
    // 4), low speed with D- high (bit 3, value 8).
    EXPECT_EQ(full->idleState(), 1u << kDp);
    EXPECT_EQ(low->idleState(), 1u << kDn);
    std::vector<sim::LayerEvent> events;
    full->render(1, events);
    ASSERT_FALSE(events.empty());
    // Event times are absolute, not relative to the episode: episode 1 must stay within one and
    // two episode lengths.
    EXPECT_GE(events.front().timePs, sim::kEpisodePs);
    EXPECT_LT(events.back().timePs, 2 * sim::kEpisodePs);
    EXPECT_EQ(events.back().value, 1u << kDp) << "back to idle at the episode's end";
}

TEST(Usb11Trigger, FiresOnTheFirstPacketThatHolds)
{
    const Case cases[] = {
        {"Start of frame", true, OptStartOfFrame, nullptr,
         [](const simpa::Usb11Packet &p) { return p.bytes[0] == 0xA5; }},
        {"Start of frame, low speed", false, OptStartOfFrame, nullptr,
         [](const simpa::Usb11Packet &p) { return p.bytes[0] == 0xA5; }},
        {"PID Error", true, OptPidError, nullptr, [](const simpa::Usb11Packet &p) { return p.error == 1; }},
        {"CRC16 Error", true, OptCrc16Error, nullptr, [](const simpa::Usb11Packet &p) { return p.error == 3; }},
        {"Bit Stuff Error", false, OptBitStuffError, nullptr, [](const simpa::Usb11Packet &p) { return p.error == 5; }},
        {"End of frame", true, OptEndOfFrame, nullptr, [](const simpa::Usb11Packet &) { return true; }, true},
        {"SETUP to address 5", true, 0,
         [](USB11_TrigObj &e) {
             e.pidKind = 2;
             e.addrFirst = 0x05;
             e.addrSecond = 0x7F;
         },
         [](const simpa::Usb11Packet &p) { return p.bytes[0] == 0x2D && (p.bytes[1] & 0x7F) == 5; }},
        {"IN outside addresses 1..9", true, 0,
         [](USB11_TrigObj &e) {
             // The wanted packet is an IN to address 0, which lies outside 1..9. The expectation
             // rests on that being the first such address the bus polls after the pre-trigger
             // part.
             e.pidKind = 3;
             e.addrOp = OpNotInRange;
             e.addrFirst = 0x80 | 0x01;
             e.addrSecond = 0x09;
         },
         [](const simpa::Usb11Packet &p) { return p.bytes[0] == 0x69 && (p.bytes[1] & 0x7F) == 0; }},
        {"the device descriptor's first part", true, 0,
         [](USB11_TrigObj &e) {
             e.pidKind = 6;
             e.dataCtrl = 2 | 0x08;
             // Offset 0 is the first payload byte, which is p.bytes[1] in the packet list because
             // p.bytes[0] is the PID. The two compared bytes are 12h and 01h.
             e.dataOffset = 0;
             e.dataValue[0] = 0x12;
             e.dataValue[1] = 0x01;
             e.dataMask[0] = e.dataMask[1] = 0xFF;
         },
         [](const simpa::Usb11Packet &p) {
             return p.bytes[0] == 0x4B && p.bytes.size() > 3 && p.bytes[1] == 0x12 && p.bytes[2] == 0x01;
         }},
        {"a report with FFh anywhere", true, 0,
         [](USB11_TrigObj &e) {
             e.dataCtrl = 1;
             e.dataValue[0] = 0xFF;
             e.dataMask[0] = 0xFF;
         },
         [](const simpa::Usb11Packet &p) {
             if ((p.bytes[0] != 0xC3 && p.bytes[0] != 0x4B) || p.error)
                 return false;
             // The search leaves out the PID at index 0 and the two CRC16 bytes at the end: with
             // 11 bytes, k runs from 1 to 8. Writing k + 2 on the left keeps a packet shorter than
             // two bytes from wrapping the unsigned size.
             for (size_t k = 1; k + 2 < p.bytes.size(); ++k)
                 if (p.bytes[k] == 0xFF)
                     return true;
             return false;
         }},
        {"SOF of frame number 1xxh", true, 0,
         [](USB11_TrigObj &e) {
             e.pidKind = 1;
             // The mask keeps the top three of the 11 frame number bits, so 100h to 1FFh match and
             // 200h does not.
             e.frameValue = 0x100;
             e.frameMask = 0x700;
         },
         [](const simpa::Usb11Packet &p) { return p.bytes[0] == 0xA5 && ((p.bytes[1] | p.bytes[2] << 8) & 0x700) == 0x100; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Capture run = capture(bufferOf(c));
        ASSERT_TRUE(run.fired) << run.kind << " from " << run.fromPs;
        EXPECT_EQ(run.kind, c.event ? 104 : 101);
        uint64_t want = 0;
        // The list reaches two frames past the trigger, so a trigger that came slightly early
        // still finds its packet. Packets that began before the end of the pre-trigger part are
        // skipped, and the first remaining match is the expected one.
        for (const simpa::Usb11Packet &p : simpa::Usb11Packets(0, run.trigPs + 2 * simpa::kUsb11FramePs, c.full, kSeed)) {
            if (p.startPs < run.fromPs || !c.wanted(p))
                continue;
            want = c.atEnd ? endOfEop(p, c.full) : p.startPs;
            break;
        }
        // Zero stands for no match, so a case whose packet is absent fails here instead of being
        // compared with time 0.
        ASSERT_GT(want, 0u) << "the bus has no such packet after " << run.fromPs;
        EXPECT_NEAR(double(run.trigPs), double(want), 2.0 * kPeriodPs) << run.fromPs;
    }
}
