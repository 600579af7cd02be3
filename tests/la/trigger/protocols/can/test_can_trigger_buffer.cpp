// The CAN trigger bytes: simple conditions, bit lengths and sample points in
// sample periods, CAN FD, the event slots of every trigger mode and the bus
// mask packed into the 336-byte buffer, each case checked against its
// expected bytes and against an independent packer (can_packer.py, written
// from the byte tables alone); slots read back; rates that cannot be used
// refused; the lengths follow the sample rate and the user's sample point.

#include "la/trigger/protocols/PackerRun.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/can/CanClause.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace CanTrig;

namespace {

using trigtest::hex;

// A script that fails records a test failure and gives an empty list, so callers must check the
// size before they index it.
QStringList packer(const QJsonArray& cases) { return trigtest::runPacker("can/can_packer.py", cases); }

// One event of a case. recordOf reads dataMask with the indexes of data, so dataMask must be at
// least as long. The identifier stays in the user's bit order here; recordOf turns 29-bit ones
// into slot order.
struct Event {
    int mode;
    quint32 id, idMask;   // as the user gives them
    std::vector<int> data, dataMask;
    int offset;
};

// A case is used three ways: recordOf makes the record from it, jsonOf the input of the packer,
// and params and head are the bytes written out by hand. A new field that affects the buffer has
// to reach both functions.
struct Case {
    const char* name;
    quint64 rate;
    quint32 bitRate, dataRate;
    int samplePoint;
    bool fd, iso, port;
    int channel;
    QStringList simple;
    bool canH;
    std::vector<Event> events;
    const char* params;   // buffer 109..119
    const char* head;     // buffer 0..1
};

// The same names go to the packer as JSON, so both sides must spell them alike. A name missing
// from this table is passed over without an error and sets no bit.
quint32 flagsOf(const QStringList& s, bool canH)
{
    quint32 f = 0;
    const std::pair<const char*, quint32> names[] = {
        {"overload", Simple::Overload},  {"error", Simple::ErrorFrame}, {"remote", Simple::RemoteFrame},
        {"data", Simple::DataFrame},     {"end", Simple::EndOfFrame},   {"start", Simple::StartOfFrame},
        {"ack", Simple::AckError},       {"crc", Simple::CrcError}};
    for (const auto& n : names)
        if (s.contains(QLatin1String(n.first)))
            f |= n.second;
    return f | (canH ? Simple::CanH : 0);
}

std::unique_ptr<TRIG_RECORD> recordOf(const Case& c)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    rec->u64SampleRate = c.rate;
    SetDefaultRecord(*rec, c.port, c.channel);
    CAN_ClauseStruct clause(rec.get());
    // Loads the defaults that SetDefaultRecord wrote, so that fields the case does not name keep
    // them through the save.
    clause.transferProtocol(false);
    clause.canPort = c.port;
    clause.setSignalChannel(0, c.channel);
    clause.bitRate = c.bitRate;
    clause.dataRate = c.dataRate;
    clause.samplePoint = c.samplePoint;
    clause.canFd = c.fd;
    clause.isoCrc = c.iso;
    clause.simpleFlags = flagsOf(c.simple, c.canH);
    for (size_t i = 0; i < c.events.size(); ++i) {
        const Event& d = c.events[i];
        CAN_TrigObj* e = clause.event(int(i));
        e->mode = quint8(d.mode);
        const bool ext = d.mode == Id29 || d.mode == Id29Data;
        // A data-only event gets identifier and mask 0 whatever the case says; the read-back test
        // relies on this when it expects the word 8000h.
        e->idValue = d.mode == DataOnly ? 0 : ext ? ExtendedToSlotOrder(d.id) : d.id;
        e->idMask = d.mode == DataOnly ? 0 : ext ? ExtendedToSlotOrder(d.idMask) : d.idMask;
        for (size_t k = 0; k < d.data.size(); ++k) {
            e->dataValue[k] = quint8(d.data[k]);
            e->dataMask[k] = quint8(d.dataMask[k]);
        }
        e->dataOffset = quint8(d.offset);
        e->setConfigured(true);
    }
    clause.setFormatWord(100);
    // Stores the fields in the clause's own record; copyRecord then hands that over to the
    // returned one, so it has to come last. The format word is set before both to be part of the
    // save.
    clause.transferProtocol(true);
    clause.copyRecord(rec.get());
    return rec;
}

QJsonObject jsonOf(const Case& c)
{
    QJsonArray events;
    for (const Event& e : c.events) {
        QJsonArray d, m;
        for (int x : e.data)
            d.append(x);
        for (int x : e.dataMask)
            m.append(x);
        // Identifiers go out in the user's order, not converted as in recordOf, so the packer does
        // its own conversion and can disagree. They are passed as double, which holds each 32-bit
        // value exactly.
        events.append(QJsonObject{{"mode", e.mode}, {"id", double(e.id)}, {"idMask", double(e.idMask)},
                                  {"data", d}, {"dataMask", m}, {"offset", e.offset}});
    }
    return QJsonObject{{"rate", double(c.rate)},      {"bitRate", double(c.bitRate)},
                       {"dataRate", double(c.dataRate)}, {"samplePoint", c.samplePoint},
                       {"fd", c.fd},                  {"iso", c.iso},
                       {"port", c.port},              {"channel", c.channel},
                       {"simple", QJsonArray::fromStringList(c.simple)}, {"canH", c.canH},
                       {"events", events}};
}

const std::vector<Case>& cases()
{
    // The tests below pick cases by index (0, 1 and 2), so new ones belong at the end. params
    // reads as little-endian pairs: simple flags, bit length, sample length, data bit length, data
    // sample length, then the CRC variant byte. For the port case the channel 7 is ignored and the
    // head 0080 is bit 15.
    static const std::vector<Case> list = {
        // 200 MHz / 500 kbit/s: 400 (190h), at 80 % 320 (140h); FD off repeats them.
        {"classical at 80 %", 200000000, 500000, 5000000, 80, false, false, false, 3, {"start"}, false,
         {{0, 0x123, 0x7FF, {}, {}, 0}}, "2000900140019001400100", "0800"},
        // FD at 2 Mbit/s and 75 %: 400, 300, 100, 75.
        {"CAN FD, ISO CRC, CAN H", 200000000, 500000, 2000000, 75, true, true, false, 0, {"crc", "ack", "error"},
         true, {{1, 0x12345678u & 0x1FFFFFFF, 0x1FFFFFFF, {}, {}, 0}}, "0286" "9001" "2c01" "6400" "4b00" "40", "0100"},
        {"on the port, every mode", 100000000, 250000, 1000000, 70, false, false, true, 7,
         {"overload", "remote", "data", "end"}, false,
         {{2, 0, 0, {0x11, 0x22}, {0xFF, 0x0F}, 63},
          {3, 0x7A5, 0x7F0, {0xAB}, {0xFF}, 2},
          {4, 0x1ABCDEF0, 0x1FFFFFFF, {1, 2, 3, 4, 5, 6, 7, 8}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
          {0, 0x7FF, 0x0FF, {}, {}, 0}},
         // 100 MHz / 250 kbit/s: 400, at 70 % 280 (118h).
         "1d00900118019001180100", "0080"},
        {"channel 16 gives no mask", 200000000, 1000000, 5000000, 80, false, false, false, 16, {}, false, {},
         "0000c800a000c800a00000", "0000"},
    };
    return list;
}

} // namespace

TEST(CanTriggerBuffer, CasesMatchTheirBytesAndThePacker)
{
    QJsonArray json;
    for (const Case& c : cases())
        json.append(jsonOf(c));
    // One run of the script serves all cases. Its answers are matched by position, so the size is
    // asserted before any line is read.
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
        ASSERT_EQ(buf.size(), 336);
        const quint8* b = buf.data();
        EXPECT_EQ(hex(b + 109, 11), QByteArray(c.params));
        EXPECT_EQ(hex(b, 2), QByteArray(c.head));
        // The packer's line covers bytes 0..19 and 109..335 (109 + 227 = 336) and leaves out the
        // stretch between. The clause block, which starts at 20, is compared below with
        // PackClauseTrigInfo instead.
        EXPECT_EQ((hex(b, 20) + hex(b + 109, 227)).toStdString(), outside.at(int(i)).toStdString());
        quint8 block[kClauseBlockSize];
        PackClauseTrigInfo(rec->programBytes(), block);
        EXPECT_EQ(hex(b + 20, kClauseBlockSize), hex(block, kClauseBlockSize));
        // The port counts as channel 15 whatever channel the case names; without the port a
        // channel from 16 on is not listed.
        EXPECT_EQ(used, c.port ? QList<int>{15} : c.channel < 16 ? QList<int>{c.channel} : QList<int>{});
    }
}

TEST(CanTriggerBuffer, SlotsOfTheModesReadBack)
{
    const auto rec = recordOf(cases()[1]);
    const quint8* s = rec->bytes() + Rec::Slots;
    // The word holds the upper 11 identifier bits and, from bit 13, the mode code. The 64-bit
    // value after it holds the mask of those 11 bits at 0, the lower 18 identifier bits at 16,
    // their mask at 40 and the data offset from 58. For 12345678h the upper part is 12345678h >>
    // 18 = 48Dh and the lower 5678h.
    const quint16 w = qFromLittleEndian<quint16>(s + 1);
    const quint64 q = qFromLittleEndian<quint64>(s + 3);
    EXPECT_EQ(w & 0x7FF, 0x48Du) << "bits 18..28 of 12345678h";
    EXPECT_EQ(w >> 13, 3u);
    EXPECT_EQ((q >> 16) & 0x3FFFF, 0x5678u);
    EXPECT_EQ(q & 0x7FF, 0x7FFu);
    EXPECT_EQ((q >> 40) & 0x3FFFF, 0x3FFFFu);
    CAN_ClauseStruct back(rec.get());
    back.transferProtocol(false);
    EXPECT_EQ(SlotOrderToExtended(back.event(0)->idValue), 0x12345678u);
    EXPECT_EQ(back.event(0)->mode, Id29);
    EXPECT_TRUE(back.canFd);
    EXPECT_TRUE(back.isoCrc);
    EXPECT_EQ(back.samplePoint, 75);
    EXPECT_EQ(back.dataRate, 2000000u);
    EXPECT_EQ(back.simpleFlags, Simple::CrcError | Simple::AckError | Simple::ErrorFrame | Simple::CanH);

    const auto all = recordOf(cases()[2]);
    const quint8* d = all->bytes() + Rec::Slots;
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 1), 0x8000) << "data only: code 100, identifier 0";
    // The offset has the top six bits, so 63 is the largest it can hold.
    EXPECT_EQ(qFromLittleEndian<quint64>(d + 3) >> 58, 63u);
    CAN_ClauseStruct b2(all.get());
    b2.transferProtocol(false);
    EXPECT_EQ(b2.event(0)->dataOffset, 63);
    EXPECT_EQ(b2.event(1)->idValue, 0x7A5u);
    EXPECT_EQ(b2.event(1)->idMask, 0x7F0u);
    EXPECT_EQ(b2.event(2)->dataValue[7], 8);
    EXPECT_EQ(b2.event(3)->mode, Id11);
    // A save of what was read keeps every byte.
    b2.transferProtocol(true);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b2.record().bytes()), sizeof(TRIG_RECORD)),
              QByteArray(reinterpret_cast<const char*>(all->bytes()), sizeof(TRIG_RECORD)));
    EXPECT_EQ(all->bytes()[Rec::Simple2] & 0x79, 0) << "bits 0 and 3..6 of 334 are written 0";
}

TEST(CanTriggerBuffer, LengthsFollowTheRateAndTheUsersSamplePoint)
{
    auto rec = recordOf(cases()[0]);
    // Changes the record directly, past the clause, so the stored lengths remain the 400 and 320
    // of the save. The buffer must work out 100 MHz / 500 kbit/s = 200 and 70 % of it, 140.
    trigWriteU32(*rec, Rec::SamplePoint, 70);
    rec->u64SampleRate = 100000000;   // the capture runs at another rate than the save
    FwTrigBuffer buf;
    ASSERT_TRUE(BuildFwBuffer(*rec, &buf, nullptr));
    EXPECT_EQ(qFromLittleEndian<quint16>(buf.data() + 111), 200);
    EXPECT_EQ(qFromLittleEndian<quint16>(buf.data() + 113), 140) << "70 %, not a fixed 78.75 %";

    // Each row breaks one rule. A data rate of 0 is refused only with FD on: the third row has it
    // too, with FD off, and fails because 200 MHz / 1 kbit/s = 200000 exceeds 16 bits.
    struct Row {
        quint32 bit, data;
        bool fd;
        quint64 rate;
        const char* says;
    } rows[] = {{0, 2000000, false, 200000000, "bit rate is 0"},
                {500000, 0, true, 200000000, "data-phase bit rate is 0"},
                {1000, 0, false, 200000000, "does not fit"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.says);
        trigWriteU32(*rec, Rec::BitRate, r.bit);
        trigWriteU32(*rec, Rec::DataRate, r.data);
        rec->bytes()[Rec::Fd] = r.fd;
        rec->u64SampleRate = r.rate;
        QString error;
        EXPECT_FALSE(BuildFwBuffer(*rec, &buf, nullptr, &error));
        EXPECT_TRUE(error.contains(QLatin1String(r.says))) << error.toStdString();
    }
}

// A record read from a file may hold any sample point and any rate: the
// lengths are computed without a negative or huge value cast to unsigned.
TEST(CanTriggerBuffer, LengthsOfAnyRecordStayInRange)
{
    // A negative sample point gives 0, even the smallest int. 10000 % of 400 is 40000, longer than
    // the bit itself but still within 16 bits, so it is accepted. The sample column counts only in
    // rows with ok true.
    struct Row {
        quint64 rate;
        quint32 bit;
        int samplePoint;
        bool ok;
        quint16 sample;
    } rows[] = {{200000000, 500000, -75, true, 0},          {200000000, 500000, int(0x80000000), true, 0},
                {200000000, 500000, 10000, true, 40000},     {~0ull, 1, 75, false, 0xFFFF},
                {0x8000000000000000ull, 500000, 75, false, 0}, {200000000, 1, 75, false, 0xB300}};
    for (const Row& r : rows) {
        const Lengths l = LengthsFor(r.rate, r.bit, r.samplePoint);
        EXPECT_EQ(l.ok, r.ok) << r.rate << " " << r.samplePoint;
        if (r.ok)
            EXPECT_EQ(l.sample, r.sample) << r.samplePoint;
    }
}

TEST(CanTriggerBuffer, FamilyRegistersItsWorkModeAndPort)
{
    const LaTrigFamily* f = laTrigFamily(LaTrigCAN);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->workMode, 104u);
    EXPECT_EQ(f->bufferLength, 336);
    EXPECT_EQ(f->portMapping, 1);
    EXPECT_EQ(f->devicePortFlag, 2u);
    EXPECT_EQ(f->portSignalNames, QStringList{"CAN"});
    alignas(8) TRIG_RECORD rec;
    // The rate is set first and survives the defaults: 200 MHz / 400 kbit/s = 500 periods, with
    // the sample point in the middle at 250.
    rec.u64SampleRate = 200000000;
    SetDefaultRecord(rec, true, 3);
    rec.i32TrigType = LaTrigCAN;
    // With the port chosen, the channel 3 passed above gives way to 15.
    EXPECT_EQ(trigReadU32(rec, Rec::Channel), 15u);
    EXPECT_EQ(rec.bytes()[Rec::DefaultPort], 1);
    EXPECT_EQ(trigReadU32(rec, Rec::BitRate), 400000u);
    EXPECT_EQ(trigReadU16(rec, Rec::BitLength), 500);
    EXPECT_EQ(trigReadU16(rec, Rec::SampleLength), 250);
    EXPECT_TRUE(laTrigUsesProtocolPort(rec));
    FwTrigBuffer buf;
    QList<int> used;
    ASSERT_TRUE(BuildFwBuffer(rec, &buf, &used));
    EXPECT_EQ(hex(buf.data(), 2), QByteArray("0080"));
    EXPECT_EQ(used, QList<int>{15});
    // Seven bytes end in the middle of the data bit length: F4 is its low byte, and with FD off it
    // repeats the 500 (1F4h).
    EXPECT_EQ(hex(buf.data() + 109, 7), QByteArray("2000f401fa00f4")) << "start of frame, 500 and 250";

    // A converted capture at 500 kbit/s with a 2 Mbit/s data phase.
    SetConversionRecord(rec, 4, 500000, false, 2000000, true);
    // At 200 MHz the bit takes 400 periods and the data bit 100, both sampled at half, 200 and 50.
    // The same record is used again, so the channel 4 checked below also shows that the port's 15
    // was replaced.
    EXPECT_EQ(trigReadU16(rec, Rec::BitLength), 400);
    EXPECT_EQ(trigReadU16(rec, Rec::SampleLength), 200);
    EXPECT_EQ(trigReadU16(rec, Rec::DataBitLength), 100);
    EXPECT_EQ(trigReadU16(rec, Rec::DataSampleLength), 50);
    EXPECT_EQ(trigReadU32(rec, Rec::Channel), 4u);
    EXPECT_EQ(rec.bytes()[Rec::CrcVariant], 0x40);
}
