// UART, Modbus and SPI triggers on the demonstration instrument: the buffer
// the trigger layer packs from a record is evaluated on the capture's frames
// of the board's serial lines and SPI bus, and the trigger frame lands on
// the character or SPI word where the condition first holds after the
// pre-trigger part. The captured levels, written as VCD, are decoded by
// sigrok-cli's uart and spi decoders with the trigger's framing: the decoded
// character (start bit, parity or frame error, data) or SPI word at the
// trigger is the one the condition names, and none like it lies between the
// pre-trigger part and the trigger.

#include "DemoTriggerRun.h"
#include "la/capture/LaFrameLayout.h"
#include "la/trigger/protocols/spi/SpiClause.h"
#include "la/trigger/protocols/uart/UartClause.h"
#include "sim/core/LaTriggerLengths.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/la/SpiTraffic.h"
#include "sim/la/UartTraffic.h"
#include "sim/pa/LaRender.h"
#include "support/SigrokCli.h"
#include "support/TestEnv.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kRate = 200000000;
constexpr uint64_t kPeriodPs = 1000000000000ull / kRate;
constexpr uint64_t kUnitPs = 100000;   // VCD unit: 100 ns
constexpr uint64_t kNone = ~0ull;

struct Run {
    bool fired = false;
    uint64_t fromPs = 0, trigPs = 0, endPs = 0;
    std::vector<std::pair<uint64_t, uint16_t>> levels;   // where the watched channels change
};

Run capture(sim::TrafficScenario &scenario, int32_t mode, const std::vector<uint8_t> &trigger, uint16_t channels,
            int percent = 25, size_t bytes = 2 << 20)
{
    sim::LaCaptureConfig cfg;
    cfg.workMode = mode;
    cfg.sampleRate = kRate;
    cfg.scenario = &scenario;
    cfg.freeRun = false;
    cfg.triggerPercent = percent;
    cfg.trigger = trigger;
    cfg.channelMask = channels;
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
        if (f.type != LaFrameTransitionA && f.type != LaFrameTransitionB)
            continue;
        if (run.levels.empty() || run.levels.back().second != (f.state & channels))
            run.levels.emplace_back(ticks * kPeriodPs, uint16_t(f.state & channels));
        if (!fromSeen && off >= pre) {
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

using trigsim::programOf;
using trigsim::putState;

// One row of a decoder's output: where it starts and ends (ps) and its text.
using Ann = sigrokcli::Annotation;

std::vector<Ann> sigrok(const Run &run, uint64_t untilPs, int channels, const QStringList &decoders,
                        const QString &annotations)
{
    const uint64_t first = run.fromPs > 20000000000ull ? run.fromPs - 20000000000ull : 0;
    simpa::LaTrace trace(channels, (1u << channels) - 1);
    bool any = false;
    for (const auto &l : run.levels) {
        if (l.first > untilPs + 3000000000ull)
            break;
        if (l.first < first)
            continue;
        for (int c = 0; c < channels; ++c)
            trace.set(l.first - first, c, (l.second >> c) & 1);
        any = true;
    }
    if (!any)
        return {};
    return sigrokcli::decode(trace, kUnitPs, first, decoders, annotations);
}

// ---- UART and Modbus ----------------------------------------------------------

struct UartCase {
    const char *name;
    int32_t mode;
    bool port;
    int dataBits, parity;   // the trigger's framing (data bits, 0 none 1 odd 2 even)
    std::function<void(UART_ClauseStruct &)> setup;
    int passes;             // program: event 0 this many times (0: a simple condition)
    // The decoder row (of Tx "uart-1" or Rx "uart-2") that marks the awaited
    // character, and whether the trigger lies on its start bit (else inside
    // the character).
    std::function<bool(const Ann &)> marks;
    bool onStart = false;
    const char *before = nullptr;   // the data row the decoder shows just before it (hex), if any
};

std::vector<uint8_t> uartBuffer(const UartCase &c)
{
    const UartTrig::Kind kind = c.mode == 102 ? UartTrig::Kind::Uart : UartTrig::Kind::Modbus;
    alignas(8) TRIG_RECORD rec;
    rec.u64SampleRate = kRate;
    UartTrig::SetDefaultRecord(kind, rec, c.port);
    rec.u64SampleRate = kRate;
    UART_ClauseStruct clause(&rec, kind);
    clause.transferProtocol(false);
    clause.portFlag = c.port;
    clause.baudRate = sim::kUartBaud;
    clause.startOfFrame = false;
    clause.dataBitsCode = c.dataBits - 4;
    clause.parityCode = c.parity;
    clause.stopBitsCode = kind == UartTrig::Kind::Uart ? 0 : 1;
    c.setup(clause);
    clause.setFormatWord(100);
    clause.transferProtocol(true);
    TRIG_RECORD saved = clause.record();
    if (c.passes > 0)
        programOf(saved, c.passes);
    FwTrigBuffer buf;
    QString error;
    EXPECT_TRUE(UartTrig::BuildFwBuffer(kind, saved, &buf, nullptr, &error)) << error.toStdString();
    return std::vector<uint8_t>(buf.data(), buf.data() + buf.size());
}

void setEvent(UART_ClauseStruct &c, bool rx, const std::vector<quint16> &items, quint16 mask = 0xFF)
{
    UART_TrigObj *e = c.event(0);
    e->rxDirection = rx;
    e->dataCount = int(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
        e->valueWords[k] = items[k];
        e->maskWords[k] = mask;
    }
    e->setConfigured(true);
}

QString hexByte(int v) { return QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

void runUart(const UartCase &c)
{
    SCOPED_TRACE(c.name);
    sim::TrafficScenario scenario(3);
    const std::vector<uint8_t> buf = uartBuffer(c);
    ASSERT_EQ(buf.size(), sim::laTriggerBufferLength(c.mode));
    const int tx = c.port ? 14 : 0, rx = c.port ? 15 : 1;
    const Run run = capture(scenario, c.mode, buf, uint16_t((1u << tx) | (1u << rx)), 25, 256 << 10);
    ASSERT_GT(run.fromPs, 0u);
    ASSERT_TRUE(run.fired) << "nothing fired";
    // sigrok's channels: ch0 Tx, ch1 Rx (the trace holds the two channels in order).
    Run two = run;
    for (auto &l : two.levels)
        l.second = uint16_t(((l.second >> tx) & 1) | ((l.second >> rx) & 1) << 1);
    const QString opts = QStringLiteral(":baudrate=%1:data_bits=%2:parity=%3:format=hex")
                             .arg(sim::kUartBaud)
                             .arg(c.dataBits)
                             .arg(c.parity == 0 ? "none" : c.parity == 1 ? "odd" : "even");
    const auto rows = sigrok(two, run.trigPs, 2, {QStringLiteral("uart:rx=ch0") + opts, QStringLiteral("uart:rx=ch1") + opts},
                             QString());
    ASSERT_GT(rows.size(), 20u);
    std::vector<Ann> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Ann &a, const Ann &b) { return a.fromPs < b.fromPs; });
    const auto isData = [](const Ann &a) { return a.text.size() == 2; };
    // The start bits of each decoder, to find the character a row belongs to.
    auto startOf = [&](const Ann &a) {
        uint64_t s = kNone;
        for (const Ann &r : rows)
            if (r.decoder == a.decoder && r.text == QLatin1String("Start bit") && r.fromPs <= a.fromPs)
                s = r.fromPs;
        return s;
    };
    uint64_t want = kNone, wantEnd = kNone;
    int seen = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const Ann &a = sorted[i];
        if (!c.marks(a))
            continue;
        if (c.before) {
            size_t j = i;
            while (j > 0 && !(isData(sorted[j - 1]) && sorted[j - 1].decoder == a.decoder))
                --j;
            if (j == 0 || sorted[j - 1].text != QLatin1String(c.before) || sorted[j - 1].fromPs + kUnitPs < run.fromPs)
                continue;
        }
        const uint64_t s = startOf(a);
        if (s == kNone || s + kUnitPs < run.fromPs)
            continue;
        if (++seen == std::max(1, c.passes)) {
            want = s;
            wantEnd = a.toPs;
            break;
        }
    }
    ASSERT_NE(want, kNone) << "the decoder shows no such character after the pre-trigger part";
    const double bitPs = 1e12 / sim::kUartBaud;
    if (c.onStart) {
        EXPECT_NEAR(double(run.trigPs), double(want), 2.0 * kUnitPs);
    } else {
        EXPECT_GE(double(run.trigPs) + 2.0 * kUnitPs, double(want)) << "the trigger lies in the character";
        // The row ends with the data bits; the character goes on with parity and stop bit.
        EXPECT_LE(double(run.trigPs), double(wantEnd) + 2 * bitPs) << "the trigger lies in the character";
    }
}

TEST(SerialTrigger, UartConditionsAndProgramsLandOnTheirCharacter)
{
    const auto text = [](const char *decoder, int value) {
        return [decoder, value](const Ann &a) { return a.decoder == QLatin1String(decoder) && a.text == hexByte(value); };
    };
    const std::vector<UartCase> cases = {
        {"start of frame", 102, false, 8, 0, [](UART_ClauseStruct &c) { c.startOfFrame = true; }, 0,
         [](const Ann &a) { return a.text == QLatin1String("Start bit"); }, true},
        {"stop-bit error (8N1)", 102, false, 8, 0, [](UART_ClauseStruct &c) { c.stopBitError = true; }, 0,
         [](const Ann &a) { return a.text.contains("Frame error"); }},
        {"parity error (7E1)", 102, false, 7, 2, [](UART_ClauseStruct &c) { c.parityError = true; }, 0,
         [](const Ann &a) { return a.text.contains("Parity error"); }},
        {"\"OK\" on Rx, on the port", 102, true, 7, 2,
         [](UART_ClauseStruct &c) { setEvent(c, true, {'O', 'K'}, 0x7F); }, 1, text("uart-2", 'K'), false, "4F"},
        {"the third \"t=\" on Tx (event, then a counter)", 102, false, 8, 0,
         [](UART_ClauseStruct &c) { setEvent(c, false, {'t', '='}); }, 3, text("uart-1", '='), false, "74"},
        {"Modbus RTU: the second response with function 3 and 4 bytes", 117, false, 8, 2,
         [](UART_ClauseStruct &c) { setEvent(c, true, {0x03, 0x04}); }, 2, text("uart-2", 0x04), false, "03"},
    };
    for (const UartCase &c : cases)
        runUart(c);
}

// The board's Modbus frames carry correct checks (an outside CRC written
// from the standard's bit loop: the published check value of "123456789").
TEST(SerialTrigger, ModbusChecksOfTheBoard)
{
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(simla::modbusCrc16(digits, 9), 0x4B37);
    const uint8_t req[] = {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03};   // the standard's example frame
    EXPECT_EQ(simla::modbusCrc16(req, 6), 0x8776);
    const uint8_t lrcFrame[] = {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03};
    EXPECT_EQ(simla::modbusLrc(lrcFrame, 6), 0x7E);
}

// ---- SPI ------------------------------------------------------------------------

struct SpiCase {
    const char *name;
    int clock, cs, mosi, miso;
    bool falling;
    int direction;   // 0 MOSI, 1 MISO
    bool fixed;
    int offset;
    std::vector<std::pair<quint32, quint32>> words;
    int passes;
    const char *decoded;   // the last word as sigrok shows it
    int cpol, cpha;        // the decoder's mode
};

void runSpi(const SpiCase &c)
{
    SCOPED_TRACE(c.name);
    sim::TrafficScenario scenario(5);
    alignas(8) TRIG_RECORD rec;
    SpiTrig::SetDefaultRecord(rec);
    rec.bytes()[SpiTrig::Rec::Param6] = 0;
    rec.u64SampleRate = kRate;
    SPI_ClauseStruct clause(&rec);
    clause.transferProtocol(false);
    clause.setSignalChannel(0, c.clock);
    clause.setSignalChannel(1, c.cs);
    clause.setSignalChannel(2, c.mosi);
    clause.setSignalChannel(3, c.miso);
    clause.optionBits = c.falling ? SpiTrig::Option::FallingEdge : 0;
    clause.wordSize = 8;
    SPI_TrigObj *e = clause.event(0);
    e->eventFlags = quint8(c.direction | (c.direction == 1 ? SpiTrig::Flag::MisoDelay : 0)
                           | (c.fixed ? SpiTrig::Flag::FixedOffset : 0));
    e->fixedOffset = c.offset;
    for (size_t k = 0; k < c.words.size(); ++k) {
        e->valueWords[k] = c.words[k].first;
        e->maskWords[k] = c.words[k].second;
    }
    e->setConfigured(true);
    clause.setFormatWord(100);
    clause.transferProtocol(true);
    TRIG_RECORD saved = clause.record();
    programOf(saved, c.passes);
    FwTrigBuffer fw;
    ASSERT_TRUE(SpiTrig::BuildFwBuffer(saved, &fw, nullptr));
    const std::vector<uint8_t> buf(fw.data(), fw.data() + fw.size());
    const uint16_t mask = uint16_t((1u << c.clock) | (1u << c.cs) | (1u << c.mosi) | (1u << c.miso));
    const Run run = capture(scenario, 101, buf, mask);
    ASSERT_TRUE(run.fired) << "nothing fired";
    Run four = run;
    for (auto &l : four.levels)
        l.second = uint16_t(((l.second >> c.clock) & 1) | ((l.second >> c.cs) & 1) << 1 | ((l.second >> c.mosi) & 1) << 2
                            | ((l.second >> c.miso) & 1) << 3);
    const QString dec = QStringLiteral("spi:clk=ch0:cs=ch1:mosi=ch2:miso=ch3:cpol=%1:cpha=%2:wordsize=8")
                            .arg(c.cpol)
                            .arg(c.cpha);
    const auto rows = sigrok(four, run.trigPs, 4, {dec},
                             QLatin1String(c.direction == 1 ? "spi=miso-data" : "spi=mosi-data"));
    ASSERT_GT(rows.size(), 10u);
    // The decoded words from the pre-trigger part on; the pattern ends at the
    // word shown at the trigger (its last bit's latch edge lies inside it).
    int seen = 0;
    uint64_t wantFrom = kNone, wantTo = kNone;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].fromPs + kUnitPs < run.fromPs || rows[i].text != QLatin1String(c.decoded))
            continue;
        // The words before it complete the pattern.
        bool ok = i + 1 >= c.words.size();
        for (size_t k = 0; ok && k + 1 < c.words.size(); ++k) {
            const Ann &prev = rows[i - (c.words.size() - 1 - k)];
            const quint32 v = prev.text.toUInt(nullptr, 16);
            ok = (v & c.words[k].second) == (c.words[k].first & c.words[k].second);
        }
        if (!ok)
            continue;
        if (++seen == c.passes) {
            wantFrom = rows[i].fromPs;
            wantTo = rows[i].toPs;
            break;
        }
    }
    ASSERT_NE(wantFrom, kNone) << "the decoder shows no such word after the pre-trigger part";
    EXPECT_GE(double(run.trigPs) + 2.0 * kUnitPs, double(wantFrom));
    EXPECT_LE(double(run.trigPs), double(wantTo) + 2.0 * kUnitPs);
}

TEST(SerialTrigger, SpiPatternsLandOnTheirWord)
{
    // The four-mode bus: one transfer per mode in each episode.
    const auto transfers = simla::spiModeTransfers(sim::kSpiClockHz, 0, 2 * sim::kEpisodePs);
    ASSERT_EQ(transfers.size(), 8u);
    EXPECT_EQ(transfers[3].mode, 3);
    EXPECT_EQ(transfers[3].mosi[0], 0xA3);
    const std::vector<SpiCase> cases = {
        // The scenario's own bus (mode 0, 1 MHz, with the 10 MHz bursts of the second slave on CS2#).
        {"00h as the fourth MOSI byte of the board's bus, twice", sim::channels::SpiClk, sim::channels::SpiCs,
         sim::channels::SpiMosi, sim::channels::SpiMiso, false, 0, true, 3, {{0x00, 0xFF}}, 2, "00", 0, 0},
        // The four-mode bus on channels 1, 0, 2, 3: mode 1 latches on the falling edge.
        {"5Ah on MISO of the mode 1 transfer, third time", 1, 0, 2, 3, true, 1, false, 0, {{0xFF, 0xFF}, {0x5A, 0xFF}},
         3, "5A", 0, 1},
        {"A0h + 3 at word 0, mode 3", 1, 0, 2, 3, false, 0, true, 0, {{0xA3, 0xFF}}, 1, "A3", 1, 1},
        {"3Ch then A5h at words 2 and 3, twice", 1, 0, 2, 3, false, 0, true, 2, {{0x3C, 0xFF}, {0xA5, 0xFF}}, 2, "A5",
         0, 0},
    };
    for (const SpiCase &c : cases)
        runSpi(c);
}

// A buffer of another length in a protocol-trigger work mode is refused by
// the driver (the lengths the instrument takes).
TEST(SerialTrigger, WorkModesTakeTheirBufferLengths)
{
    EXPECT_EQ(sim::laTriggerBufferLength(102), 388u);
    EXPECT_EQ(sim::laTriggerBufferLength(117), 388u);
    EXPECT_EQ(sim::laTriggerBufferLength(101), 396u);
    EXPECT_EQ(sim::laTriggerBufferLength(104), 336u);
    EXPECT_EQ(sim::laTriggerBufferLength(0x11003E8), 260u);
    EXPECT_EQ(sim::laTriggerBufferLength(0x1100514), 536u);
    EXPECT_EQ(sim::laTriggerBufferLength(0x110041A), 0u);
    ASSERT_NE(simla::protoTrigMonitor(102), nullptr);
    EXPECT_EQ(simla::protoTrigMonitor(102)->bufferLength, 388u);
    EXPECT_EQ(simla::protoTrigMonitor(101)->bufferLength, 396u);
}

} // namespace

namespace {

// A Modbus trigger buffer at the dialog's defaults: ASCII, 9600 bit/s, 7
// data bits, no parity, 2 stop bits.
std::vector<uint8_t> modbusDefaultsBuffer()
{
    alignas(8) TRIG_RECORD rec;
    rec.u64SampleRate = kRate;
    UartTrig::SetDefaultRecord(UartTrig::Kind::Modbus, rec, false);
    rec.u64SampleRate = kRate;
    UART_ClauseStruct clause(&rec, UartTrig::Kind::Modbus);
    clause.transferProtocol(false);
    clause.baudRate = 9600;
    clause.dataBitsCode = 7 - 4;
    clause.parityCode = 0;
    clause.stopBitsCode = 2;
    clause.frameMode = 0;
    clause.startOfFrame = true;
    clause.setFormatWord(100);
    clause.transferProtocol(true);
    FwTrigBuffer buf;
    QString error;
    EXPECT_TRUE(UartTrig::BuildFwBuffer(UartTrig::Kind::Modbus, clause.record(), &buf, nullptr, &error))
        << error.toStdString();
    return std::vector<uint8_t>(buf.data(), buf.data() + buf.size());
}

} // namespace

// The board's Modbus lines take the trigger's bit rate, parity and stop
// bits: at the dialog's defaults sigrok-cli reads, at 9600 bit/s and 7N2,
// ASCII requests whose LRC is right.
TEST(SerialTrigger, ModbusLinesFollowTheTriggersFraming)
{
    const std::vector<uint8_t> buf = modbusDefaultsBuffer();
    const simla::SerialFraming framing = simla::serialFramingOf(117, buf, kRate, sim::kUartBaud);
    EXPECT_EQ(framing.baud, 9600u);
    EXPECT_EQ(framing.parity, 0);
    EXPECT_EQ(framing.stopBits, 2);
    sim::TrafficScenario scenario(4);
    const ::Run run = capture(scenario, 117, buf, 0x3, 10, 2 << 20);
    // A group of frames lasts 120 ms at 9600 bit/s: two of them, Tx sampled every 5 us.
    const uint64_t untilPs = run.fromPs + 250000000000ull, unitPs = 5000000;
    ASSERT_GT(run.endPs, untilPs) << "the memory holds a frame group after the pre-trigger part";
    simpa::LaTrace trace(1, 1);
    for (const auto &l : run.levels)
        if (l.first >= run.fromPs && l.first <= untilPs)
            trace.set(l.first - run.fromPs, 0, l.second & 1);
    QString text;
    for (const Ann &a : sigrokcli::decode(
             trace, unitPs, run.fromPs,
             {QStringLiteral("uart:rx=ch0:baudrate=9600:data_bits=7:parity=none:stop_bits=2:format=ascii")},
             QStringLiteral("uart=rx-data")))
        text += a.text;
    // ":AAFFRRRRCCCCLL" frames: address, function 3, register, count 1, LRC.
    int checked = 0;
    for (int at = text.indexOf(QLatin1Char(':')); at >= 0 && at + 15 <= text.size();
         at = text.indexOf(QLatin1Char(':'), at + 1)) {
        const QString frame = text.mid(at + 1, 14);
        bool ok = true;
        std::vector<uint8_t> bytes;
        for (int k = 0; k < 14 && ok; k += 2)
            bytes.push_back(uint8_t(frame.mid(k, 2).toUInt(&ok, 16)));
        if (!ok)
            continue;
        EXPECT_EQ(simla::modbusLrc(bytes.data(), 6), bytes[6]) << frame.toStdString() << " in " << text.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no ASCII request read: " << text.left(80).toStdString();
}

// An "laProtocols" entry for the protocol a trigger watches stands in place
// of the trigger's own traffic; every layer says where it went.
TEST(SerialTrigger, AnEntryForTheTriggersProtocolStandsInstead)
{
    UartCase c{"defaults", 102, false, 8, 0, [](UART_ClauseStruct &) {}, 0, nullptr};
    sim::LaCaptureConfig cfg;
    cfg.workMode = 102;
    cfg.sampleRate = kRate;
    cfg.trigger = uartBuffer(c);
    {
        sim::TrafficScenario scenario(1);
        EXPECT_EQ(sim::AddWorkModeLayer(scenario, cfg), std::vector<std::string>{"work mode 102 traffic on CH-00, CH-01"});
        EXPECT_EQ(scenario.layerChannels(), 0x0003);
    }
    sim::SimLaProtocol entry;
    entry.protocol = "uart";
    entry.channels = {9, 10};
    cfg.laProtocols = {entry};
    sim::TrafficScenario scenario(1);
    EXPECT_EQ(sim::AddWorkModeLayer(scenario, cfg), std::vector<std::string>{"uart on CH-09, CH-10"});
    EXPECT_EQ(scenario.layerChannels(), 0x0600);
    // An entry of another protocol adds to the trigger's own.
    entry.protocol = "spi";
    entry.channels = {11, 12, 13, 14};
    cfg.laProtocols = {entry};
    sim::TrafficScenario both(1);
    EXPECT_EQ(sim::AddWorkModeLayer(both, cfg),
              (std::vector<std::string>{"spi on CH-11, CH-12, CH-13, CH-14", "work mode 102 traffic on CH-00, CH-01"}));
}
