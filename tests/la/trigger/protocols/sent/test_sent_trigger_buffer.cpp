// The SENT trigger bytes: the clock tick in sample periods, the parameter
// byte of nibbles and format, the start and error conditions with the rule
// of version "2008", fast-channel and serial-message event slots and the
// channel mask packed into the 260-byte buffer, each case checked against
// its expected bytes and against an independent packer (sent_packer.py,
// written from the byte tables alone); the clock-tick index and the events'
// used flags both survive a save; the family's registration.

#include "la/trigger/protocols/PackerRun.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/sent/SentClause.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace SentTrig;

namespace {

using trigtest::hex;

QStringList packer(const QJsonArray& cases) { return trigtest::runPacker("sent/sent_packer.py", cases); }

struct Event {
    int sc = 0, scMask = 0;
    std::vector<std::pair<int, int>> nibbles;   // value, mask
    bool notEqual = false;
    int id = 0, idMask = 0, data = 0, dataMask = 0;
};

struct Case {
    const char* name;
    quint64 rate;
    int tickIndex;
    int channel, nibbles, format, version;
    bool crcRecom, pause;
    QStringList flags;
    std::vector<Event> events;
    const char* params;   // buffer 109..115
    const char* head;     // buffer 0..1
};

void setFlags(SENT_ClauseStruct& c, const QStringList& f)
{
    c.startEnhanced = f.contains("startEnhanced");
    c.startShort = f.contains("startShort");
    c.startFast = f.contains("startFast");
    c.syncError = f.contains("sync");
    c.periodError = f.contains("period");
    c.enhancedCrcError = f.contains("enhancedCrc");
    c.shortCrcError = f.contains("shortCrc");
    c.fastCrcError = f.contains("fastCrc");
    c.crcErrorTrigger = c.enhancedCrcError || c.shortCrcError || c.fastCrcError;
}

std::unique_ptr<TRIG_RECORD> recordOf(const Case& c)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    rec->u64SampleRate = c.rate;
    SetDefaultRecord(*rec, 0);
    SENT_ClauseStruct clause(rec.get());
    clause.transferProtocol(false);
    clause.setSignalChannel(0, c.channel);
    clause.tickIndex = quint8(c.tickIndex);
    clause.tick = TickSamplePeriods(c.tickIndex, c.rate);
    clause.nibbles = quint8(c.nibbles);
    clause.format = quint8(c.format);
    clause.version = quint8(c.version);
    clause.crcRecommended = c.crcRecom;
    clause.pause = c.pause;
    setFlags(clause, c.flags);
    for (size_t i = 0; i < c.events.size(); ++i) {
        const Event& d = c.events[i];
        SENT_TrigObj* e = clause.event(int(i));
        e->scValue = quint8(d.sc);
        e->scMask = quint8(d.scMask);
        const int n = int(d.nibbles.size());
        e->group[0].count = quint8(std::min(n, 4));
        e->group[1].count = quint8(std::max(n - 4, 0));
        for (int k = 0; k < n; ++k) {
            auto& g = e->group[k / 4];
            g.value = quint16(g.value << 4 | d.nibbles[size_t(k)].first);
            g.mask = quint16(g.mask << 4 | d.nibbles[size_t(k)].second);
        }
        for (auto& g : e->group)
            g.notEqual = d.notEqual;
        e->idValue = quint8(d.id);
        e->idMask = quint8(d.idMask);
        e->dataValue = quint16(d.data);
        e->dataMask = quint16(d.dataMask);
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
        QJsonArray nib;
        for (const auto& n : e.nibbles)
            nib.append(QJsonArray{n.first, n.second});
        events.append(QJsonObject{{"sc", e.sc},     {"scMask", e.scMask}, {"nibbles", nib},
                                  {"notEqual", e.notEqual}, {"id", e.id}, {"idMask", e.idMask},
                                  {"data", e.data}, {"dataMask", e.dataMask}});
    }
    return QJsonObject{{"rate", double(c.rate)},     {"tickUs", TickMicroseconds(c.tickIndex)},
                       {"channel", c.channel},       {"nibbles", c.nibbles},
                       {"format", c.format},         {"version", c.version},
                       {"crcRecom", c.crcRecom},     {"pause", c.pause},
                       {"flags", QJsonArray::fromStringList(c.flags)}, {"events", events}};
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> list = {
        // 200 MHz, "3 us": 600 sample periods; no condition still sets bit 4 of 337.
        {"3 us at 200 MHz", 200000000, 0, 0, 6, 0, 1, true, false, {}, {}, "58020000" "16" "04" "00", "0100"},
        // 100 MHz, "4.5 us": 450.
        {"4.5 us at 100 MHz, channel 3, fast event", 100000000, 2, 3, 8, 0, 1, false, true, {"startFast", "fastCrc"},
         {{0x5, 0xF, {{1, 15}, {2, 15}, {3, 15}, {4, 15}, {5, 15}, {6, 15}}, false},
          {0, 0, {}, true},
          {0x0, 0x0, {{0xA, 0xF}, {0x1, 0x3}, {0, 0}}, true}},
         "c2010000" "18" "98" "80", "0800"},
        // 33 MHz, "4.5 us": 148.5 periods, truncated to 148.
        {"truncated, not rounded", 33000000, 2, 15, 1, 1, 1, true, false, {"startShort", "shortCrc", "sync"},
         {{0, 0, {}, false, 0x5, 0x0F, 0x00, 0x00}, {0, 0, {}, false, 0xA, 0x0F, 0xC3, 0xFF}},
         "94000000" "31" "4c" "48", "0080"},
        // "2008": no pause pulse and no CRC-error summary bit, the error bit stays.
        {"2008 drops pause and summary", 200000000, 24, 1, 4, 2, 0, true, true,
         {"startEnhanced", "shortCrc", "enhancedCrc", "period"},
         {{0, 0, {}, false, 0x12, 0xFF, 0x000F, 0xF0FF}},
         "50460000" "54" "24" "70", "0200"},
    };
    return list;
}

} // namespace

TEST(SentTriggerBuffer, CasesMatchTheirBytesAndThePacker)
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
        ASSERT_TRUE(BuildFwBuffer(*rec, &buf, &used, &error)) << error.toStdString();
        ASSERT_EQ(buf.size(), 260);
        const quint8* b = buf.data();
        EXPECT_EQ(hex(b + 109, 7), QByteArray(c.params));
        EXPECT_EQ(hex(b, 2), QByteArray(c.head));
        EXPECT_EQ(hex(b + 2, 18), QByteArray(36, '0'));
        EXPECT_EQ((hex(b, 20) + hex(b + 109, 151)).toStdString(), outside.at(int(i)).toStdString());
        quint8 block[kClauseBlockSize];
        PackClauseTrigInfo(rec->programBytes(), block);
        EXPECT_EQ(hex(b + 20, kClauseBlockSize), hex(block, kClauseBlockSize));
        EXPECT_EQ(used, QList<int>{c.channel});
    }
}

TEST(SentTriggerBuffer, EventSlotsOfBothFormatsAndTheirReadBack)
{
    const auto fast = recordOf(cases()[1]);
    const quint8* s = fast->bytes() + Rec::Slots;
    EXPECT_EQ(s[7], 0xF5) << "S&C value 5, mask F";
    EXPECT_EQ(s[8], 4);
    EXPECT_EQ(qFromLittleEndian<quint16>(s + 9), 0x1234);
    EXPECT_EQ(qFromLittleEndian<quint16>(s + 11), 0xFFFF);
    EXPECT_EQ(s[13], 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(s + 14), 0x0056);
    EXPECT_EQ(qFromLittleEndian<quint16>(s + 16), 0x00FF);
    const quint8* none = s + Rec::SlotSize;
    EXPECT_EQ(hex(none + 8, 10), QByteArray("80000000008000000000")) << "0 nibbles, operator not equal";

    const auto serial = recordOf(cases()[2]);
    const quint8* t = serial->bytes() + Rec::Slots;
    EXPECT_EQ(hex(t + 1, 6), QByteArray("050f00000000")) << "ID 5h, data XXh";

    // Reading back and saving again keeps every byte, the reserved flags and
    // the bits no field owns included.
    auto marked = recordOf(cases()[1]);
    quint8* m = marked->bytes();
    m[Rec::Slots] |= 0x15;
    m[Rec::Slots + 8] |= 0x40 | 0x28;
    m[Rec::Flags1] |= 0x03;
    m[Rec::Flags2] |= 0x05;
    SENT_ClauseStruct back(marked.get());
    back.transferProtocol(false);
    EXPECT_EQ(back.event(0)->group[0].reserved, 1);
    EXPECT_EQ(back.event(2)->group[0].count, 3);
    EXPECT_EQ(back.event(2)->group[0].mask, 0xF30);
    EXPECT_TRUE(back.event(1)->group[1].notEqual);
    EXPECT_TRUE(back.pause);
    EXPECT_TRUE(back.startFast);
    EXPECT_TRUE(back.fastCrcError);
    back.transferProtocol(true);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(back.record().bytes()), sizeof(TRIG_RECORD)),
              QByteArray(reinterpret_cast<const char*>(marked->bytes()), sizeof(TRIG_RECORD)));
}

TEST(SentTriggerBuffer, TickIndexAndUsedEventsBothSurviveASave)
{
    alignas(8) TRIG_RECORD rec;
    rec.u64SampleRate = 200000000;
    SetDefaultRecord(rec, 0);
    SENT_ClauseStruct clause(&rec);
    clause.transferProtocol(false);
    clause.event(0)->setConfigured(true);
    clause.event(2)->setConfigured(true);
    clause.tickIndex = 2;   // "4.5 us"
    clause.setFormatWord(100);
    clause.transferProtocol(true);
    clause.copyRecord(&rec);
    EXPECT_EQ(rec.bytes()[Rec::EnabledBits], 0x05) << "the used events stay in byte 231";
    EXPECT_EQ(TickIndexOf(rec), 2);

    SENT_ClauseStruct back(&rec);
    back.transferProtocol(false);
    EXPECT_EQ(back.tickIndex, 2);
    EXPECT_TRUE(back.event(0)->isConfigured());
    EXPECT_FALSE(back.event(1)->isConfigured());
    EXPECT_TRUE(back.event(2)->isConfigured());

    // The counters' and timers' flags in byte 230 are the framework's too.
    rec.bytes()[230] = 0x05;
    SENT_ClauseStruct keep(&rec);
    keep.transferProtocol(false);
    keep.format = Enhanced;
    keep.transferProtocol(true);
    EXPECT_EQ(keep.record().bytes()[230] & 0x0F, 0x05);
    EXPECT_EQ((keep.record().bytes()[Rec::Format] >> 5) & 3, Enhanced);

    // A record of the older layout keeps its tick index in byte 231; an
    // index outside the table reads as the first entry.
    alignas(8) TRIG_RECORD old = rec;
    old.bytes()[Rec::TickIndex] = 0;
    old.bytes()[Rec::EnabledBits] = 13;
    EXPECT_EQ(TickIndexOf(old), 13);
    old.bytes()[Rec::EnabledBits] = 31;
    EXPECT_EQ(TickIndexOf(old), 0);
    EXPECT_EQ(TickSamplePeriods(25, 200000000), 0u);
    EXPECT_EQ(TickSamplePeriods(0, 0), 0u) << "a rate of 0 never divides";
    EXPECT_EQ(TickSamplePeriods(24, 200000000), 18000u);
}

TEST(SentTriggerBuffer, BufferFollowsTheCapturesRateAndRefusesHighChannels)
{
    auto rec = recordOf(cases()[0]);
    rec->u64SampleRate = 100000000;   // the capture runs at another rate than the save
    FwTrigBuffer buf;
    ASSERT_TRUE(BuildFwBuffer(*rec, &buf, nullptr));
    EXPECT_EQ(hex(buf.data() + 109, 4), QByteArray("2c010000")) << "3 us at 100 MHz: 300";
    trigWriteU32(*rec, Rec::Channel, 16);
    QString error;
    EXPECT_FALSE(BuildFwBuffer(*rec, &buf, nullptr, &error));
    EXPECT_TRUE(error.contains(QLatin1String("channel 16"))) << error.toStdString();
}

TEST(SentTriggerBuffer, FamilyRegistersItsWorkModeAndNoPort)
{
    const LaTrigFamily* f = laTrigFamily(LaTrigSENT);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->workMode, 0x11003E8u);
    EXPECT_EQ(f->bufferLength, 260);
    EXPECT_EQ(f->portMapping, -2);
    EXPECT_TRUE(f->portSignalNames.isEmpty());
    EXPECT_EQ(f->firstMappedChannel, 0);
    alignas(8) TRIG_RECORD rec;
    rec.u64SampleRate = 200000000;
    SetDefaultRecord(rec, 5);
    rec.i32TrigType = LaTrigSENT;
    EXPECT_FALSE(laTrigUsesProtocolPort(rec));
    FwTrigBuffer buf;
    QList<int> used;
    QString error;
    ASSERT_TRUE(buildClauseFwBuffer(rec, &buf, &used, &error)) << error.toStdString();
    EXPECT_EQ(hex(buf.data(), 2), QByteArray("2000"));
    EXPECT_EQ(used, QList<int>{5});
    EXPECT_EQ(hex(buf.data() + 109, 7), QByteArray("58020000160400"));
}
