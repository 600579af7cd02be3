// The demonstration instrument's USB PD trigger on the board's CC line:
// the buffer a trigger record packs is evaluated on the line's BMC edges
// (the layer's own rendering): start of frame, a CRC32 error, the program's
// Request event and a data-object event, each at the ordered set of the
// packet it names.

#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/protocols/usbpd/UsbPdClause.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/la/UsbPdLaTraffic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr quint64 kRate = 200000000;
constexpr quint64 kPeriodPs = 1000000000000ull / kRate;

// The line's edges on channel 3 over the first episodes, as capture frames.
std::vector<simla::FrameEdge> lineFrames(int episodes)
{
    // Turns the layer's changes into the frame list the evaluator reads. The list opens with an
    // all-low frame at tick 0, and the state is kept across episodes because an event tells just
    // the bits it changes.
    const auto layer = simla::makeUsbPdLayer(3);
    std::vector<simla::FrameEdge> frames;
    frames.push_back({0, 0, 0});
    uint16_t state = 0;
    for (int e = 0; e < episodes; ++e) {
        std::vector<sim::LayerEvent> ev;
        layer->render(uint64_t(e), ev);
        for (const sim::LayerEvent &x : ev) {
            // Bits outside the event's mask keep their level: with state 0x0008, mask 0x0008 and
            // value 0, bit 3 is cleared and the others stay.
            state = uint16_t((state & ~x.mask) | (x.value & x.mask));
            // The first member grows by 4 a frame, from 0 for the opening one. The time is cut
            // down to a whole sample: 12004999 ps becomes tick 2400.
            frames.push_back({frames.size() * 4, x.timePs / kPeriodPs, state});
        }
    }
    return frames;
}

// Event 0 in state 0, firing the trigger.
void programOf(TRIG_RECORD &rec)
{
    quint8 *P = rec.programBytes();
    P[TrigProg::StartByte] = 1;
    P[TrigProg::maskA(0)] = 0x01;
    const quint16 w = TrigCtl::Written | TrigCtl::FireTrigger;
    P[TrigProg::wordA(0)] = quint8(w);
    P[TrigProg::wordA(0) + 1] = quint8(w >> 8);
}

std::vector<uint8_t> bufferOf(const std::function<void(USBPD_ClauseStruct &)> &setup, bool program)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    // The record comes uninitialised in part or whole depending on its type, so it is zeroed
    // before the type, rate and channel are set. Doing it later would wipe them.
    std::memset(static_cast<void *>(rec.get()), 0, sizeof(TRIG_RECORD));
    rec->i32TrigType = LaTrigUSBPD;
    rec->u64SampleRate = kRate;
    UsbPdTrig::SetDefaultRecordForChannel(*rec, 3);
    USBPD_ClauseStruct clause(rec.get());
    clause.transferProtocol(false);
    clause.uiDataRate = 300;
    // The case's setup runs between the two transferProtocol calls, so its changes are in the
    // record that copyRecord hands back. It also runs after the data rate is set and may replace
    // it.
    setup(clause);
    clause.transferProtocol(true);
    clause.copyRecord(rec.get());
    // The program is written last, onto the record that came back from the clause; written
    // earlier, copyRecord could replace it.
    if (program)
        programOf(*rec);
    FwTrigBuffer b;
    EXPECT_TRUE(UsbPdTrig::BuildFwBuffer(*rec, &b, nullptr));
    return std::vector<uint8_t>(b.data(), b.data() + b.size());
}

TEST(UsbPdTriggerEval, ConditionsAndEventsFireAtTheirPacket)
{
    const std::vector<simla::FrameEdge> frames = lineFrames(12);
    // The packet list covers the same 12 episodes as the frames, so both describe one stretch of
    // the line.
    const auto packets = simla::usbPdLaPackets(0, 12 * sim::kEpisodePs);
    ASSERT_GE(packets.size(), 40u);
    const struct {
        const char *what;
        std::function<void(USBPD_ClauseStruct &)> setup;
        std::function<bool(const simpa::UsbPdPacket &)> wanted;
        simla::ProtoTrigCause cause;
    } cases[] = {
        {"start of frame", [](USBPD_ClauseStruct &c) { c.usTrigOption = UsbPdTrig::OptStart; },
         [](const simpa::UsbPdPacket &) { return true; }, simla::ProtoTrigCause::Simple},
        {"CRC32 error", [](USBPD_ClauseStruct &c) { c.usTrigOption = UsbPdTrig::OptCrc; },
         [](const simpa::UsbPdPacket &p) { return p.crcError; }, simla::ProtoTrigCause::Simple},
        {"EOP error", [](USBPD_ClauseStruct &c) { c.usTrigOption = UsbPdTrig::OptEopError; },
         [](const simpa::UsbPdPacket &p) { return p.cutShort; }, simla::ProtoTrigCause::Simple},
        {"a Request",
         [](USBPD_ClauseStruct &c) {
             c.usTrigOption = 0;
             USBPD_TrigObj *e = c.event(0);
             // The mask F01Fh compares the extended bit, the object count and the message type,
             // and ignores the roles, revision and message ID. 1002h therefore means one data
             // object and type 2, a Request, whatever its message ID.
             e->headerValue = 0x1002;
             e->headerMask = 0xF01F;
             e->matchWord = 4 << 9;
             e->setConfigured(true);
         },
         [](const simpa::UsbPdPacket &p) { return (p.header & 0xF01F) == 0x1002; }, simla::ProtoTrigCause::Program},
        {"the 15 V PDO as data object 2 of a SOP packet",
         [](USBPD_ClauseStruct &c) {
             c.usTrigOption = 0;
             USBPD_TrigObj *e = c.event(0);
             e->sopKind = 1;
             e->headerValue = 0x0001;
             e->headerMask = 0x001F;
             // In a fixed supply PDO the voltage sits in bits 19..10 in 50 mV steps and the
             // current in bits 9..0 in 10 mA steps. 4B12Ch gives 300 and 300, which is 15 V and 3
             // A. Objects count from 0, so object 2 is the third one.
             e->dataValue = 0x0004B12C;
             e->dataMask = 0xFFFFFFFF;
             e->matchWord = quint16((4 << 9) | 8);
             e->setConfigured(true);
         },
         [](const simpa::UsbPdPacket &p) { return p.objects.size() > 2 && p.objects[2] == 0x0004B12Cu && !p.hasExtHeader; },
         simla::ProtoTrigCause::Program},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The expected cause also decides whether a program is written, so a case cannot expect a
        // program hit without having one.
        const std::vector<uint8_t> buffer = bufferOf(c.setup, c.cause == simla::ProtoTrigCause::Program);
        simla::ProtoTrigHit hit;
        ASSERT_TRUE(simla::findUsbPdTrigger(frames, 0, buffer, kRate, &hit));
        EXPECT_EQ(hit.cause, c.cause);
        quint64 want = 0;
        // Packets are in time order and the evaluation starts at frame 0, so the first match in
        // the list is where the trigger belongs.
        for (const auto &p : packets)
            if (c.wanted(p.packet)) {
                want = p.sopPs;
                break;
            }
        ASSERT_GT(want, 0u);
        // Converting the tick back to picoseconds loses up to one sample from the earlier cut,
        // which the two-sample tolerance (10 ns) covers.
        EXPECT_NEAR(double(hit.tick * kPeriodPs), double(want), 2.0 * kPeriodPs);
    }
}

} // namespace
