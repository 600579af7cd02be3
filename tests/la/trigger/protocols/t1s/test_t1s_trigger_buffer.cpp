// The 10BASE-T1S trigger bytes: simple conditions, preamble window and
// reference positions in sample periods, the event slots (addresses,
// EtherType, raw data at an offset, IPv4) and the signal mask packed into the
// 536-byte buffer, each case checked against its expected bytes and against
// an independent packer (t1s_packer.py, written from the byte tables alone);
// slots and flags read back byte for byte; the default record; the family's
// registration.

#include "la/trigger/protocols/PackerRun.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/t1s/T1sClause.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace T1sTrig;

namespace {

using trigtest::hex;
QByteArray bytesOf(const TRIG_RECORD& r) { return QByteArray(reinterpret_cast<const char*>(r.bytes()), kTrigRecordSize); }

QStringList packer(const QJsonArray& cases) { return trigtest::runPacker("t1s/t1s_packer.py", cases); }

typedef std::vector<int> Bytes;

struct Event {
    Bytes da, daMask, sa, saMask, et, etMask;
    bool ipv4;
    int offset, offsetFlag;
    Bytes data, dataMask;
};

struct Case {
    const char* name;
    quint64 rate;
    int first, second, preambleMax, preambleMin;
    bool port;
    int channel;
    QStringList simple;
    std::vector<Event> events;
    const char* params;   // buffer 109..119
    const char* head;     // buffer 0..1
};

const char* const kSimpleNames[SimpleCount] = {"beacon", "ssd",    "commit", "end", "start",   "esdErr",   "esdJab",
                                               "esdBrs", "esdHb",  "esdOk",  "fcs", "frame", "preamble", "symbol"};

void put(quint8* dst, const Bytes& b)
{
    for (size_t i = 0; i < b.size(); ++i)
        dst[i] = quint8(b[i]);
}

std::unique_ptr<TRIG_RECORD> recordOf(const Case& c)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    rec->u64SampleRate = c.rate;
    SetDefaultRecord(*rec, c.port);
    rec->u64SampleRate = c.rate;
    XBaseT1S_ClauseStruct clause(rec.get());
    clause.transferProtocol(false);
    clause.portFlag = c.port;
    clause.setSignalChannel(0, c.channel);
    for (int i = 0; i < SimpleCount; ++i)
        clause.simple[i] = c.simple.contains(QLatin1String(kSimpleNames[i]));
    clause.preamble = quint8(c.preambleMax << 4 | c.preambleMin);
    EXPECT_TRUE(PositionBytes(PeriodPs(c.rate), c.first, c.second, clause.positions));
    clause.timingRate = c.rate;
    for (size_t i = 0; i < c.events.size(); ++i) {
        const Event& d = c.events[i];
        XBaseT1S_TrigObj* e = clause.event(int(i));
        put(e->daValue, d.da);
        put(e->daMask, d.daMask);
        put(e->saValue, d.sa);
        put(e->saMask, d.saMask);
        put(e->etValue, d.et);
        put(e->etMask, d.etMask);
        e->dataType = d.ipv4 ? IPv4 : RawData;
        e->setDataOffset(d.ipv4 ? 12 : d.offset);
        e->offsetFlag = quint8(d.ipv4 ? 1 : d.offsetFlag);
        put(e->dataValue, d.data);
        put(e->dataMask, d.dataMask);
        e->setConfigured(true);
    }
    clause.setFormatWord(100);
    clause.transferProtocol(true);
    clause.copyRecord(rec.get());
    return rec;
}

QJsonArray arrayOf(const Bytes& b)
{
    QJsonArray a;
    for (int x : b)
        a.append(x);
    return a;
}

QJsonObject jsonOf(const Case& c)
{
    QJsonArray events;
    for (const Event& e : c.events)
        events.append(QJsonObject{{"da", arrayOf(e.da)},         {"daMask", arrayOf(e.daMask)},
                                  {"sa", arrayOf(e.sa)},         {"saMask", arrayOf(e.saMask)},
                                  {"et", arrayOf(e.et)},         {"etMask", arrayOf(e.etMask)},
                                  {"type", e.ipv4 ? "ipv4" : "raw"}, {"offset", e.offset},
                                  {"offsetFlag", e.offsetFlag},  {"data", arrayOf(e.data)},
                                  {"dataMask", arrayOf(e.dataMask)}});
    return QJsonObject{{"rate", double(c.rate)},       {"first", c.first},
                       {"second", c.second},           {"preambleMax", c.preambleMax},
                       {"preambleMin", c.preambleMin}, {"port", c.port},
                       {"channel", c.channel},         {"simple", QJsonArray::fromStringList(c.simple)},
                       {"events", events}};
}

const Bytes kOpen6 = {0, 0, 0, 0, 0, 0}, kOpen2 = {0, 0}, kOpen8 = {0, 0, 0, 0, 0, 0, 0, 0};

const std::vector<Case>& cases()
{
    static const std::vector<Case> list = {
        // 1 GHz: the firmware's 4 ns period; 20, 60 and 100 ns are 5, 15 and 25.
        {"1 GHz, LA channel 3, start of frame", 1000000000, 20, 60, 6, 1, false, 3, {"start"},
         {{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kOpen6, kOpen6,
           {0x08, 0x06}, {0xFF, 0xFF}, false, 0, 0, kOpen8, kOpen8}},
         "100000" "61" "050f1910" "000000", "0800"},
        // 100 MHz (10 ns): 2, 6, 10 and 7; IPv4 source 192.168.2.x and a raw event at 300.
        {"100 MHz on the port, every group", 100000000, 20, 60, 15, 15, true, 7,
         {"beacon", "ssd", "commit", "end", "esdErr", "esdJab", "esdBrs", "esdHb", "esdOk", "fcs", "frame",
          "preamble", "symbol"},
         {{{0x02, 0x00, 0xAC, 0x5E, 0x00, 0x01}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
           {0x00, 0x1B, 0x21, 0x0A, 0x4C, 0x5D}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, {0x08, 0x00}, {0xFF, 0xFF},
           true, 0, 0, {192, 168, 2, 0, 192, 168, 2, 254}, {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
          {kOpen6, kOpen6, kOpen6, kOpen6, {0x86, 0xDD}, {0xF0, 0x0F}, false, 300, 0,
           {0xA5, 0, 0xC0, 0, 0, 0, 0, 0x01}, {0xFF, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x01}},
          {kOpen6, kOpen6, kOpen6, kOpen6, kOpen2, kOpen2, false, 1499, 1, {0x45, 0x00}, {0xFF, 0xFF}}},
         "0f1f0fff02060a07000000", "0080"},
        // 25 ns at 100 MHz is cut to 2 periods; 40 and 80 at 50 MHz (20 ns): 2, 4, 5, 5.
        {"50 MHz, channel 15", 50000000, 40, 80, 3, 2, false, 15, {"end", "esdOk"}, {},
         "08100032020405050000" "00", "0080"},
        {"channel 16 gives no mask", 1000000000, 10, 50, 6, 1, false, 16, {}, {}, "00000061020c190d000000",
         "0000"},
    };
    return list;
}

} // namespace

TEST(T1sTriggerBuffer, CasesMatchTheirBytesAndThePacker)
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
        ASSERT_TRUE(BuildFwBuffer(*rec, &buf, &used));
        ASSERT_EQ(buf.size(), 536);
        const quint8* b = buf.data();
        EXPECT_EQ(hex(b + 109, 11), QByteArray(c.params));
        EXPECT_EQ(hex(b, 2), QByteArray(c.head));
        EXPECT_EQ((hex(b, 20) + hex(b + 109, 427)).toStdString(), outside.at(int(i)).toStdString());
        quint8 block[kClauseBlockSize];
        PackClauseTrigInfo(rec->programBytes(), block);
        EXPECT_EQ(hex(b + 20, kClauseBlockSize), hex(block, kClauseBlockSize));
        EXPECT_EQ(used, c.port ? QList<int>{15} : c.channel < 16 ? QList<int>{c.channel} : QList<int>{});
        EXPECT_EQ(rec->u16Format, 100);
        EXPECT_TRUE(rec->u32Flags & kTrigFlagValid);
        EXPECT_EQ(rec->u64TimingRate, c.rate);
    }
}

TEST(T1sTriggerBuffer, SlotsAndFlagsReadBackByteForByte)
{
    const auto rec = recordOf(cases()[1]);
    const quint8* r = rec->bytes();
    const quint8* ip = r + Rec::Slots;
    EXPECT_EQ(ip[33], 12) << "IPv4 compares at offset 12";
    EXPECT_EQ(ip[34], 0x80);
    EXPECT_EQ(ip[35] & 0x0F, 7);
    const quint8* raw = r + Rec::Slots + Rec::SlotSize;
    EXPECT_EQ(raw[33], 44) << "300 = 1 * 256 + 44";
    EXPECT_EQ(raw[34], 0x01) << "offset flag clear";
    EXPECT_EQ(raw[35], 3) << "masks FF 00 F0 00 00 00 00 01";
    EXPECT_EQ(r[Rec::DataTypes], IPv4);
    EXPECT_EQ(r[Rec::DataTypes + 1], RawData);
    EXPECT_EQ(r[Rec::EnabledBits], 0x07);
    EXPECT_EQ(r[Rec::PortFlag], 1);

    XBaseT1S_ClauseStruct back(rec.get());
    back.transferProtocol(false);
    EXPECT_TRUE(back.portFlag);
    EXPECT_EQ(back.preamble, 0xFF);
    EXPECT_FALSE(back.simple[StartOfFrame]);
    EXPECT_TRUE(back.simple[SymbolError]);
    EXPECT_EQ(back.event(1)->dataOffset(), 300);
    EXPECT_EQ(back.event(1)->dataCount, 3);
    EXPECT_EQ(back.event(2)->dataOffset(), 1499);
    EXPECT_EQ(back.event(2)->offsetFlag, 1);
    EXPECT_EQ(back.event(0)->dataType, IPv4);
    EXPECT_TRUE(back.event(2)->isConfigured());
    EXPECT_FALSE(back.event(3)->isConfigured());
    EXPECT_EQ(back.signalChannel(0), 7);
    EXPECT_EQ(back.signalChannel(1), -1);
    back.setSignalChannel(1, 9);
    EXPECT_EQ(back.signalChannel(0), 7) << "only signal 0 has a place";
    // A save of what was read keeps every byte.
    back.transferProtocol(true);
    EXPECT_EQ(bytesOf(back.record()), bytesOf(*rec));
}

TEST(T1sTriggerBuffer, WritesTouchOnlyTheirBitsAndBytes)
{
    alignas(8) TRIG_RECORD rec;
    std::memset(rec.bytes(), 0, sizeof rec);
    quint8* r = rec.bytes();
    // Bits the family leaves alone: 333..335 above their flags, slot byte 34
    // bits 3..6, byte 35 bits 4..7, slot bytes 0..2, other events' bits of 231.
    r[Rec::Group1] = 0xE0;
    r[Rec::Group2] = 0xE0;
    r[Rec::Group3] = 0xF0;
    r[Rec::EnabledBits] = 0xDF;
    quint8* s5 = r + Rec::Slots + 5 * Rec::SlotSize;
    s5[0] = 0x11;
    s5[1] = 0x22;
    s5[2] = 0x33;
    s5[3] = 0x44;
    s5[34] = 0x78;
    s5[35] = 0xA0;
    trigWriteU16(rec, 2, 0xFFFF);
    XBaseT1S_ClauseStruct clause(&rec);
    clause.transferProtocol(false);
    EXPECT_EQ(clause.formatWord(), -1);
    EXPECT_EQ(clause.event(5)->reserved[0], 0x44);
    XBaseT1S_TrigObj* e = clause.event(5);
    e->setConfigured(false);
    e->dataType = IPv4;
    e->dataMask[0] = 0xFF;
    e->dataMask[7] = 0x01;
    clause.simple[Beacon] = true;
    clause.transferProtocol(true);
    const quint8* out = clause.record().bytes();
    EXPECT_EQ(trigReadU16(clause.record(), 2), 0xFFFF);
    EXPECT_EQ(out[Rec::Group1], 0xE1);
    EXPECT_EQ(out[Rec::Group2], 0xE0);
    EXPECT_EQ(out[Rec::Group3], 0xF0);
    EXPECT_EQ(out[Rec::EnabledBits], 0xDF & ~0x20) << "only bit 5";
    EXPECT_EQ(out[134], IPv4);
    const quint8* o5 = out + Rec::Slots + 5 * Rec::SlotSize;
    EXPECT_EQ(hex(o5, 5), QByteArray("1122330000")) << "bytes 0..2 kept, 3..4 written zero";
    EXPECT_EQ(o5[34], 0x78);
    EXPECT_EQ(o5[35], 0xA2);
}

TEST(T1sTriggerBuffer, DefaultRecordAndFamily)
{
    alignas(8) TRIG_RECORD rec;
    std::memset(rec.bytes(), 0xAB, sizeof rec);
    rec.u64SampleRate = 1000000000;
    SetDefaultRecord(rec, false);
    const quint8* r = rec.bytes();
    EXPECT_EQ(trigReadU32(rec, 0), 0x006504F0u);
    EXPECT_EQ(r[Rec::Preamble], 0x61);
    EXPECT_EQ(hex(r + Rec::FirstPos, 4), QByteArray("050f1910")) << "5, 15, 25 and 16";
    EXPECT_EQ(rec.u64SampleRate, 0u);
    EXPECT_EQ(rec.u64TimingRate, 0u);
    EXPECT_EQ(rec.u32Flags, 0u);
    EXPECT_EQ(hex(r + 240, 11), QByteArray("000000" "01" "010002" "000000" "01"));
    EXPECT_EQ(rec.au32Layout[0], 0x80000001u);
    for (int k = 1; k < kTrigLayoutWords; ++k)
        EXPECT_EQ(rec.au32Layout[k], kTrigLayoutUnused);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r + Rec::Slots), 416), QByteArray(416, '\0'));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r + 760), kTrigRecordSize - 760),
              QByteArray(kTrigRecordSize - 760, '\0'));

    // A rate of 0 converts nothing: no position is written.
    rec.u64SampleRate = 0;
    SetDefaultRecord(rec, true);
    EXPECT_EQ(hex(r + Rec::FirstPos, 4), QByteArray("00000000"));
    EXPECT_EQ(r[Rec::PortFlag], 1);
    FwTrigBuffer buf;
    QList<int> used;
    ASSERT_TRUE(BuildFwBuffer(rec, &buf, &used));
    EXPECT_EQ(hex(buf.data(), 2), QByteArray("0080"));
    EXPECT_EQ(used, QList<int>{15});

    const LaTrigFamily* f = laTrigFamily(LaTrig10BaseT1S);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->workMode, 0x1100514u);
    EXPECT_EQ(f->bufferLength, 536);
    EXPECT_EQ(f->portMapping, 4);
    EXPECT_EQ(f->devicePortFlag, 0x40u);
    EXPECT_EQ(f->portChannels, QList<int>{15});
    rec.i32TrigType = LaTrig10BaseT1S;
    EXPECT_TRUE(laTrigUsesProtocolPort(rec));
    rec.bytes()[Rec::PortFlag] = 0;
    EXPECT_FALSE(laTrigUsesProtocolPort(rec));
}

TEST(T1sTriggerBuffer, PositionsFollowTheCaptureRate)
{
    // Saved at 100 MHz (10 ns periods): 20, 60 and 100 ns are 2, 6 and 10.
    auto rec = recordOf(cases()[1]);
    ASSERT_EQ(hex(rec->bytes() + Rec::FirstPos, 4), QByteArray("02060a07"));
    struct Row {
        quint64 captureRate;
        const char* sent;   // buffer 113..116
    } rows[] = {{100000000, "02060a07"}, {200000000, "040c140d"}, {1000000000, "050f1910"}, {50000000, "01030504"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.captureRate);
        rec->u64SampleRate = r.captureRate;
        FwTrigBuffer buf;
        ASSERT_TRUE(BuildFwBuffer(*rec, &buf, nullptr));
        EXPECT_EQ(hex(buf.data() + 113, 4), QByteArray(r.sent));
        EXPECT_EQ(hex(rec->bytes() + Rec::FirstPos, 4), QByteArray("02060a07")) << "the record keeps its bytes";
    }
    // Positions of any sign (a record read from a file): no negative count.
    quint8 out[4] = {};
    ASSERT_TRUE(PositionBytes(5000, -20, -1000000, out));
    EXPECT_EQ(hex(out, 4), QByteArray("00001401"));
    ASSERT_TRUE(PositionBytes(1, 2147483647, 60, out));
    EXPECT_EQ(out[1], quint8(60000));
    // Without a timing rate (a default record) the bytes go as they are.
    rec->u64TimingRate = 0;
    rec->u64SampleRate = 200000000;
    FwTrigBuffer buf;
    ASSERT_TRUE(BuildFwBuffer(*rec, &buf, nullptr));
    EXPECT_EQ(hex(buf.data() + 113, 4), QByteArray("02060a07"));
}
