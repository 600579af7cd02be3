// The UART and Modbus trigger bytes: default and conversion records, event
// slots, simple conditions, codes and bit times packed into the 388-byte
// buffer, each case checked against its expected bytes and against an
// independent packer (uart_packer.py, written from the byte tables alone);
// bit rates too slow for their field refused with the slowest rate that
// fits; a save and reload of the clause keeps every field.

#include "la/trigger/protocols/PackerRun.h"
#include "la/trigger/TimingClock.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/uart/UartClause.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using namespace UartTrig;

namespace {

using trigtest::hex;

QStringList packer(const QJsonArray& cases) { return trigtest::runPacker("uart/uart_packer.py", cases); }

struct Event {
    bool rx;
    int count;
    bool bypassOn;
    int bypass;
    std::vector<quint16> values, masks;
    bool hex = true;
};

struct Case {
    const char* name;
    Kind kind;
    quint64 rate;
    quint32 baud;
    bool port;
    int tx, rx;
    QStringList simple;
    bool idleLow;
    int dataBits, parity, stop;
    std::vector<Event> events;
    const char* params;   // expected buffer 109..119
};

// The record a dialog would save for the case.
std::unique_ptr<TRIG_RECORD> recordOf(const Case& c)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    SetDefaultRecord(c.kind, *rec, c.port);
    rec->u64SampleRate = c.rate;
    rec->i32TrigType = c.kind == Kind::Uart ? LaTrigUART : LaTrigModbus;
    UART_ClauseStruct clause(rec.get(), c.kind);
    clause.transferProtocol(false);
    clause.portFlag = c.port;
    clause.setSignalChannel(0, c.tx);
    clause.setSignalChannel(1, c.rx);
    clause.baudRate = c.baud;
    clause.startOfFrame = c.simple.contains("start");
    clause.endOfFrame = c.simple.contains("end");
    clause.breakIdleFrame = c.simple.contains("break");
    clause.parityError = c.simple.contains("parity");
    clause.stopBitError = c.simple.contains("stop");
    clause.idleLow = c.idleLow;
    clause.dataBitsCode = c.dataBits;
    clause.parityCode = c.parity;
    clause.stopBitsCode = c.stop;
    for (size_t n = 0; n < c.events.size(); ++n) {
        UART_TrigObj* e = clause.event(int(n));
        const Event& d = c.events[n];
        e->rxDirection = d.rx;
        e->dataCount = d.count;
        e->bypassEnabled = d.bypassOn;
        e->bypassCount = d.bypass;
        e->hexEntry = d.hex;
        for (size_t k = 0; k < d.values.size(); ++k) {
            e->valueWords[k] = d.values[k];
            e->maskWords[k] = d.masks[k];
        }
        e->setConfigured(true);
    }
    clause.setFormatWord(100);
    clause.transferProtocol(true);
    clause.copyRecord(rec.get());
    return rec;
}

QJsonObject jsonOf(const Case& c)
{
    QJsonArray events;
    for (const Event& e : c.events) {
        QJsonArray v, m;
        for (quint16 x : e.values)
            v.append(int(x));
        for (quint16 x : e.masks)
            m.append(int(x));
        events.append(QJsonObject{{"rx", e.rx}, {"count", e.count}, {"bypassOn", e.bypassOn},
                                  {"bypass", e.bypass}, {"values", v}, {"masks", m}});
    }
    return QJsonObject{{"kind", c.kind == Kind::Uart ? "uart" : "modbus"},
                       {"rate", double(c.rate)},
                       {"baud", double(c.baud)},
                       {"port", c.port},
                       {"tx", c.tx},
                       {"rx", c.rx},
                       {"simple", QJsonArray::fromStringList(c.simple)},
                       {"idleLow", c.idleLow},
                       {"dataBits", c.dataBits},
                       {"parity", c.parity},
                       {"stop", c.stop},
                       {"events", events}};
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> list = {
        // 200 MHz / 9600: bit 20833 (5161h), half 10417 (28B1h).
        {"modbus default", Kind::Modbus, 200000000, 9600, false, 0, 1, {"start"}, false, 0, 0, 0, {},
         "2000615100b12800000000"},
        {"uart 8N1 at 115200 with both error checks", Kind::Uart, 200000000, 115200, false, 2, 5,
         {"end", "parity", "stop"}, false, 4, 0, 0,
         {{false, 2, false, 0, {0x4F, 0x4B}, {0xFF, 0xFF}}},
         // 200 MHz / 115200 = 1736.1: 06C8h, half 868 = 0364h.
         "080cc80600640300040000"},
        {"uart 7E1 on the port, idle low, break", Kind::Uart, 500000000, 9600, true, 0, 1, {"break"}, true, 3, 2, 0,
         // 500 MHz runs the timing clock at 250 MHz: 26042 = 65BAh, half 13021 = 32DDh.
         {{true, 1, true, 5, {0x41}, {0x7F}}, {false, 3, false, 7, {0x10, 0, 0x0F}, {0xFF, 0, 0xFF}}},
         "4080ba6500dd3200030200"},
        {"modbus RTU 8E1 with four events and the slow field used", Kind::Modbus, 100000000, 110, false, 15, 16,
         {"start", "parity"}, false, 4, 2, 1,
         // 100 MHz / 110 = 909091 = 0DDF23h, half 454545 = 06EF91h.
         {{false, 1, false, 0, {0x01}, {0xFF}},
          {true, 2, true, 255, {0x01, 0x03}, {0xFF, 0xFF}},
          {false, 16, false, 0, std::vector<quint16>(16, 0x55), std::vector<quint16>(16, 0xFF)},
          {true, 1, false, 0, {0x100}, {0x1FF}}},
         "2008" "23df0d" "91ef06" "040201"},
    };
    return list;
}

} // namespace

TEST(UartTriggerBuffer, CasesMatchTheirBytesAndThePacker)
{
    QJsonArray json;
    for (const Case& c : cases())
        json.append(jsonOf(c));
    const QStringList outside = packer(json);
    ASSERT_EQ(outside.size(), int(cases().size()));
    for (size_t i = 0; i < cases().size(); ++i) {
        const Case& c = cases()[i];
        SCOPED_TRACE(c.name);
        const auto rec = recordOf(c);
        FwTrigBuffer buf;
        QList<int> used;
        QString error;
        ASSERT_TRUE(BuildFwBuffer(c.kind, *rec, &buf, &used, &error)) << error.toStdString();
        ASSERT_EQ(buf.size(), 388);
        const quint8* b = buf.data();
        EXPECT_EQ(hex(b + 109, 11), QByteArray(c.params));
        EXPECT_EQ(hex(b, 20) + hex(b + 109, 279), outside.at(int(i)).toLatin1());
        // The program block is the framework's packing of the record's program.
        quint8 block[kClauseBlockSize];
        PackClauseTrigInfo(rec->programBytes(), block);
        EXPECT_EQ(hex(b + 20, kClauseBlockSize), hex(block, kClauseBlockSize));
        if (c.port)
            EXPECT_EQ(used, (QList<int>{14, 15}));
        else
            EXPECT_EQ(used, (c.tx < 16 && c.rx < 16 ? QList<int>{c.tx, c.rx} : QList<int>{c.tx}));
    }
}

TEST(UartTriggerBuffer, DefaultRecords)
{
    alignas(8) TRIG_RECORD rec;
    rec.u64SampleRate = 200000000;
    SetDefaultRecord(Kind::Modbus, rec, false);
    EXPECT_EQ(trigReadU32(rec, 0), 0x006504F0u);
    EXPECT_EQ(rec.u64SampleRate, 200000000u);
    EXPECT_EQ(rec.u64TimingRate, 50000000u);
    EXPECT_EQ(trigReadU32(rec, Rec::BaudRate), 9600u);
    FwTrigBuffer buf;
    QList<int> used;
    ASSERT_TRUE(BuildFwBuffer(Kind::Modbus, rec, &buf, &used));
    EXPECT_EQ(hex(buf.data(), 4), QByteArray("01000200"));
    EXPECT_EQ(hex(buf.data() + 109, 11), QByteArray("2000615100b12800000000"));
    EXPECT_EQ(used, (QList<int>{0, 1}));
    EXPECT_EQ(rec.u32Flags & kTrigFlagValid, 0u);

    // UART leaves the sample rate 0 (the capture controller sets it).
    rec.u64SampleRate = 200000000;
    SetDefaultRecord(Kind::Uart, rec, true);
    EXPECT_EQ(rec.u64SampleRate, 0u);
    EXPECT_EQ(rec.bytes()[Rec::DefaultPort], 1);
    EXPECT_TRUE(UsesProtocolPort(rec));
    ASSERT_TRUE(BuildFwBuffer(Kind::Uart, rec, &buf, &used));
    EXPECT_EQ(hex(buf.data(), 4), QByteArray("00400080"));
    EXPECT_EQ(used, (QList<int>{14, 15}));

    // A converted capture: 200 MHz, the capture's channels and codes; Modbus
    // writes 7 data bits (code 3) whatever it is given.
    LineSettings line;
    line.idleLow = true;
    line.dataBitsCode = 3;
    line.parityCode = 2;
    line.stopBitsCode = 2;
    for (Kind k : {Kind::Uart, Kind::Modbus}) {
        SetConversionRecord(k, rec, 7, 9, 19200, false, line);
        EXPECT_EQ(rec.u64SampleRate, 200000000u);
        EXPECT_EQ(rec.u64TimingRate, 200000000u);
        EXPECT_EQ(trigReadU32(rec, Rec::Tx), 7u);
        EXPECT_EQ(trigReadU32(rec, Rec::Rx), 9u);
        EXPECT_EQ(rec.bytes()[Rec::Param1], Simple::IdleLow);
        EXPECT_EQ(rec.bytes()[Rec::DataBits], 3);
        EXPECT_EQ(rec.bytes()[Rec::Parity], k == Kind::Uart ? 2 : 0);
        EXPECT_EQ(rec.bytes()[Rec::StopBits], k == Kind::Uart ? 2 : 0);
        EXPECT_EQ(trigReadU16(rec, Rec::BitTime), 10417);   // 200 MHz / 19200
    }
}

TEST(UartTriggerBuffer, SlowRatesAreRefusedWithTheSlowestThatFits)
{
    // 250 MHz / 110 = 2,272,727 clock periods: more than 21 bits hold.
    EXPECT_FALSE(BitTimesFor(250000000, 110).fits);
    EXPECT_EQ(SlowestFittingRate(250000000), 120u);
    EXPECT_TRUE(BitTimesFor(250000000, 120).fits);
    EXPECT_FALSE(BitTimesFor(250000000, 119).fits);
    EXPECT_EQ(SlowestFittingRate(200000000), 96u);
    EXPECT_EQ(SlowestFittingRate(10000), 1u);
    // Computed, not stepped to: the smallest rate that fits at any clock
    // (Modbus counts with the sample rate, which a record may hold at any size).
    for (quint64 clock : {quint64(4194303), quint64(4194304), quint64(333000000), quint64(123456789012345ull),
                          quint64(4503599627370497ull), quint64(4194303ull) << 30}) {
        const quint32 r = SlowestFittingRate(clock);
        ASSERT_GT(r, 0u) << clock;
        EXPECT_TRUE(BitTimesFor(clock, r).fits) << clock;
        if (r > 1)
            EXPECT_FALSE(BitTimesFor(clock, r - 1).fits) << clock;
    }
    EXPECT_EQ(SlowestFittingRate(~0ull), 0u) << "no 32-bit rate is that fast";
    EXPECT_TRUE(BitRateProblem(Kind::Modbus, ~0ull, 9600).endsWith("no bit rate fits"));
    EXPECT_FALSE(BitTimesFor(~0ull, 1).fits) << "a bit time beyond 64 bits";

    alignas(8) TRIG_RECORD rec;
    rec.u64SampleRate = 500000000;   // timing clock 250 MHz
    SetDefaultRecord(Kind::Uart, rec, false);
    rec.u64SampleRate = 500000000;
    trigWriteU32(rec, Rec::BaudRate, 110);
    const QByteArray before(reinterpret_cast<const char*>(rec.bytes()), sizeof rec);
    FwTrigBuffer buf;
    QString error;
    EXPECT_FALSE(BuildFwBuffer(Kind::Uart, rec, &buf, nullptr, &error));
    EXPECT_TRUE(buf.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("120 bit/s"))) << error.toStdString();
    EXPECT_FALSE(RescaleToSampleRate(Kind::Uart, rec, &error));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rec.bytes()), sizeof rec), before);

    // A rate of 0 never reaches a division.
    trigWriteU32(rec, Rec::BaudRate, 0);
    EXPECT_FALSE(BuildFwBuffer(Kind::Uart, rec, &buf, nullptr, &error));
    // Rescaling takes it as 1 bit/s, which does not fit at 250 MHz either.
    EXPECT_FALSE(RescaleToSampleRate(Kind::Uart, rec, &error));
}

TEST(UartTriggerBuffer, RescaleFollowsTheTimingClockOfTheRate)
{
    struct Row {
        quint64 rate;
        quint32 baud;
        quint64 bit;
    } rows[] = {{200000000, 9600, 20833}, {100000000, 9600, 10417}, {1000000000, 115200, 2170},
                {900000000, 115200, 2604}, {0, 9600, 1}};
    for (const Row& r : rows) {
        alignas(8) TRIG_RECORD rec;
        SetDefaultRecord(Kind::Uart, rec, false);
        rec.u64SampleRate = r.rate;
        trigWriteU32(rec, Rec::BaudRate, r.baud);
        ASSERT_TRUE(RescaleToSampleRate(Kind::Uart, rec));
        const quint64 bit = trigReadU16(rec, Rec::BitTime) | quint64(rec.bytes()[Rec::BitTime + 2]) << 16;
        EXPECT_EQ(bit, r.bit) << r.rate;
        EXPECT_EQ(bit, quint64(double(TimingClockOf(r.rate)) / r.baud + 0.5));
        // Modbus keeps what its dialog saved.
        const quint16 saved = trigReadU16(rec, Rec::BitTime);
        rec.u64SampleRate = r.rate / 2;
        ASSERT_TRUE(RescaleToSampleRate(Kind::Modbus, rec));
        EXPECT_EQ(trigReadU16(rec, Rec::BitTime), saved);
    }
}

TEST(UartTriggerBuffer, EventFieldsThroughTheRecord)
{
    alignas(8) TRIG_RECORD rec;
    rec.u64SampleRate = 200000000;
    SetDefaultRecord(Kind::Uart, rec, false);
    UART_ClauseStruct clause(&rec);
    for (int n = 0; n < kEvents; ++n) {
        UART_TrigObj* e = clause.event(n);
        e->dataCount = n + 1;
        e->bypassEnabled = n == 1;
        e->bypassCount = 5;
        e->hexEntry = n != 3;
        e->rxDirection = n % 2;
        e->valueWords[n] = quint16(0x100 + n);
        e->maskWords[n] = 0x1FF;
        e->setConfigured(n != 2);
    }
    clause.transferProtocol(true);
    const quint8* r = clause.record().bytes();
    // Bypass off: the slot has 0, the record still keeps the count.
    EXPECT_EQ(r[Rec::Slots + 1], 0);
    EXPECT_EQ(r[Rec::Slots + 2], 0x01);
    EXPECT_EQ(r[Rec::Bypass + 0], 5);
    EXPECT_EQ(r[Rec::Slots + Rec::SlotSize + 1], 5);
    EXPECT_EQ(r[Rec::Slots + Rec::SlotSize + 2], 0x82);
    EXPECT_EQ(r[Rec::AsciiBits], 0x08);
    EXPECT_EQ(r[Rec::EnabledBits], 0xFB);
    // Events 4 to 7 reach the record (up to byte 883) but not the buffer.
    EXPECT_EQ(trigReadU16(clause.record(), Rec::Slots + 7 * Rec::SlotSize + 3 + 14), 0x107);
    EXPECT_EQ(Rec::Slots + 8 * Rec::SlotSize, 884);
    FwTrigBuffer buf;
    ASSERT_TRUE(BuildFwBuffer(Kind::Uart, clause.record(), &buf, nullptr));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf.data() + 120), 268),
              QByteArray(reinterpret_cast<const char*>(r + Rec::Slots), 268));

    UART_ClauseStruct back(&clause.record());
    back.transferProtocol(false);
    EXPECT_TRUE(back.isProgramPresent());
    for (int n = 0; n < kEvents; ++n) {
        const UART_TrigObj* e = back.event(n);
        SCOPED_TRACE(n);
        EXPECT_EQ(e->dataCount, n + 1);
        EXPECT_EQ(e->bypassEnabled, n == 1);
        EXPECT_EQ(e->bypassCount, 5);
        EXPECT_EQ(e->hexEntry, n != 3);
        EXPECT_EQ(e->rxDirection, bool(n % 2));
        EXPECT_EQ(e->valueWords[n], 0x100 + n);
        EXPECT_EQ(e->maskWords[n], 0x1FF);
        EXPECT_EQ(e->isConfigured(), n != 2);
    }
}

TEST(UartTriggerBuffer, SettingsSurviveASaveAndReload)
{
    for (Kind kind : {Kind::Uart, Kind::Modbus}) {
        alignas(8) TRIG_RECORD rec;
        rec.u64SampleRate = 100000000;
        SetDefaultRecord(kind, rec, false);
        rec.u64SampleRate = 100000000;
        UART_ClauseStruct a(&rec, kind);
        a.portFlag = true;
        a.idleLow = true;
        a.endOfFrame = a.breakIdleFrame = a.parityError = a.stopBitError = true;
        a.startOfFrame = false;
        a.dataBitsCode = 5;
        a.parityCode = 4;
        a.stopBitsCode = 7;
        a.baudRate = 57600;
        a.frameMode = 1;
        a.oneStopBitFlag = true;
        a.setFormatWord(100);
        a.transferProtocol(true);
        EXPECT_EQ(trigReadU16(a.record(), 2), 100);
        EXPECT_EQ(a.record().bytes()[Rec::Param1] & Simple::StopBitError, kind == Kind::Uart ? 4 : 0);
        EXPECT_EQ(a.record().bytes()[Rec::FrameMode], kind == Kind::Modbus ? 1 : 0);

        UART_ClauseStruct b(&a.record(), kind);
        b.transferProtocol(false);
        EXPECT_TRUE(b.portFlag);
        EXPECT_TRUE(b.idleLow && b.endOfFrame && b.breakIdleFrame && b.parityError);
        EXPECT_FALSE(b.startOfFrame);
        EXPECT_EQ(b.stopBitError, kind == Kind::Uart);
        EXPECT_EQ(b.dataBitsCode, 5);
        EXPECT_EQ(b.parityCode, 4);
        EXPECT_EQ(b.stopBitsCode, 7);
        EXPECT_EQ(b.baudRate, 57600u);
        EXPECT_EQ(b.frameMode, kind == Kind::Modbus ? 1 : 0);
        EXPECT_EQ(b.oneStopBitFlag, kind == Kind::Modbus);
        b.transferProtocol(true);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.record().bytes()), sizeof rec),
                  QByteArray(reinterpret_cast<const char*>(a.record().bytes()), sizeof rec));
    }
}

TEST(UartTriggerBuffer, FamiliesRegisterTheirWorkModeAndPort)
{
    for (qint32 type : {qint32(LaTrigUART), qint32(LaTrigModbus)}) {
        const LaTrigFamily* f = laTrigFamily(type);
        ASSERT_NE(f, nullptr) << type;
        EXPECT_EQ(f->workMode, type == LaTrigUART ? 102u : 117u);
        EXPECT_EQ(f->bufferLength, 388);
        EXPECT_EQ(f->portMapping, 2);
        EXPECT_EQ(f->devicePortFlag, 1u);
        EXPECT_EQ(f->firstMappedChannel, 14);
        EXPECT_EQ(f->portSignalNames, (QStringList{"Tx", "Rx"}));
        ASSERT_NE(clauseFamilyLayout(type), nullptr);
        EXPECT_EQ(clauseFamilyLayout(type)->bufferLength, 388);
        alignas(8) TRIG_RECORD rec;
        SetDefaultRecord(type == LaTrigUART ? Kind::Uart : Kind::Modbus, rec, true);
        rec.i32TrigType = type;
        EXPECT_TRUE(laTrigUsesProtocolPort(rec));
        rec.bytes()[Rec::PortFlag] = 0;
        EXPECT_FALSE(laTrigUsesProtocolPort(rec));
    }
}
