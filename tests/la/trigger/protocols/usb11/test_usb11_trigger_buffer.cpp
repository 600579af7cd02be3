// The USB 1.1 trigger bytes: the bit time at the sample rate, the speed,
// simple and error conditions, the D+ and D- masks and the event slots
// (PID, frame number, address conditions, data bytes and offset) packed into
// the 269-byte buffer, each case checked against its expected bytes and
// against an independent packer (usb11_packer.py, written from the byte
// tables alone); read back from the record; the default records; the
// family's registration.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/PackerRun.h"
#include "la/trigger/protocols/usb11/Usb11Clause.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Usb11Trig;

namespace {

using trigtest::hex;

// One event of a case, filled by position in cases(), so the order of the fields matters. Masks
// default to 0, which compares nothing: an Event left at its defaults puts no condition on PID,
// frame, address or data.
struct Event {
    int pid = 0;          // PID index
    int op = OpEqual;
    int first = 0, firstMask = 0, second = 0;
    int frame = 0, frameMask = 0;
    std::vector<std::pair<int, int>> data;   // up to four (value, mask)
    bool fixed = false;
    int offset = 0;
};

// params and head are the expected buffer bytes as hex text, so a case is checked without the
// tested code working out its own expectation.
struct Case {
    const char* name;
    quint64 rate;
    int dp, dn;
    bool full;
    QStringList options;
    std::vector<Event> events;
    const char* params;   // buffer 109..116
    const char* head;     // buffer 0..3
};

// Turns the option names of a case into the clause's bits. jsonOf() passes the same names to the
// packer, so a name must be known on both sides; one that is missing from this table adds no bit
// and gives no message.
quint16 optionsOf(const QStringList& o, bool full)
{
    const struct {
        const char* name;
        quint16 bit;
    } names[] = {{"idle", OptIdleState}, {"busIdle", OptBusIdle}, {"se0", OptSe0},       {"eof", OptEndOfFrame},
                 {"sof", OptStartOfFrame}, {"bitStuff", OptBitStuffError}, {"eop", OptEopError},
                 {"crc16", OptCrc16Error}, {"crc5", OptCrc5Error}, {"pid", OptPidError}};
    quint16 v = full ? OptFullSpeed : 0;
    for (const auto& n : names)
        if (o.contains(QLatin1String(n.name)))
            v |= n.bit;
    return v;
}

std::unique_ptr<TRIG_RECORD> recordOf(const Case& c)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    // SetDefaultRecord() works out the bit times from the rate, so the rate has to be in the
    // record first.
    rec->u64SampleRate = c.rate;
    SetDefaultRecord(*rec);
    USB11_ClauseStruct clause(rec.get());
    // false loads the clause from the record and true, further down, packs it back. The load comes
    // first because it would overwrite the changes made below.
    clause.transferProtocol(false);
    clause.setSignalChannel(0, c.dp);
    clause.setSignalChannel(1, c.dn);
    // The assignment replaces the whole word, so the start-of-frame condition of the default
    // record is gone unless the case asks for "sof".
    clause.usTrigOption = optionsOf(c.options, c.full);
    for (size_t i = 0; i < c.events.size(); ++i) {
        const Event& d = c.events[i];
        USB11_TrigObj* e = clause.event(int(i));
        e->pidKind = quint8(d.pid);
        e->addrOp = quint8(d.op);
        // Folds operator, value, mask and range end into two bytes. "!=" 12h with mask 7Fh ends up
        // in the slot as 92h 7Fh; "In Range" 10h to 20h as 10h 20h, where the second byte is the
        // end and not a mask.
        const AddressBytes a = EncodeAddressCondition(d.op, quint32(d.first), quint32(d.firstMask), quint32(d.second));
        e->addrFirst = a.first;
        e->addrSecond = a.second;
        e->frameValue = quint16(d.frame);
        e->frameMask = quint16(d.frameMask);
        int count = 0;
        // count becomes the position of the last compared byte plus one, not the number of
        // compared bytes: masks FF 00 FF 00 give 3, and four zero masks give 0.
        for (size_t k = 0; k < d.data.size(); ++k) {
            e->dataValue[k] = quint8(d.data[k].first);
            e->dataMask[k] = quint8(d.data[k].second);
            if (d.data[k].second)
                count = int(k) + 1;
        }
        // The low bits carry the count, 0 to 4, and 08h marks a fixed position. Without it the
        // offset is stored as 0, whatever the case says.
        e->dataCtrl = quint8(count | (d.fixed ? 0x08 : 0));
        e->dataOffset = quint8(d.fixed ? d.offset : 0);
        e->setConfigured(true);
    }
    clause.setFormatWord(100);
    clause.transferProtocol(true);
    clause.copyRecord(rec.get());
    return rec;
}

// PIDs and operators go out as their display texts, so the packer doesn't depend on the index
// numbers used here. Data is padded to four pairs with {0, 0}, which gives the events one shape.
QJsonObject jsonOf(const Case& c)
{
    QJsonArray events;
    for (const Event& e : c.events) {
        QJsonArray data;
        for (int k = 0; k < 4; ++k)
            data.append(k < int(e.data.size()) ? QJsonArray{e.data[size_t(k)].first, e.data[size_t(k)].second}
                                               : QJsonArray{0, 0});
        events.append(QJsonObject{{"pid", QLatin1String(PidText(e.pid))}, {"op", QLatin1String(AddrOperatorText(e.op))},
                                  {"first", e.first}, {"firstMask", e.firstMask}, {"second", e.second},
                                  {"frame", e.frame}, {"frameMask", e.frameMask}, {"data", data},
                                  {"fixed", e.fixed}, {"offset", e.offset}});
    }
    // JSON numbers are doubles; the rates are far below 2^53, so the conversion is exact.
    return QJsonObject{{"rate", double(c.rate)}, {"dp", c.dp}, {"dn", c.dn}, {"full", c.full},
                       {"options", QJsonArray::fromStringList(c.options)}, {"events", events}};
}

// Built once on first use and returned by reference. EventSlotBytes picks the case at index 3 by
// position, so a case inserted ahead of it changes what that test reads.
const std::vector<Case>& cases()
{
    // The params start with bit time, half bit, speed, conditions and errors: 85 43 02 40 00 is
    // 133, 67, full speed, start of frame and no error. In head, channels 3 and 4 give 0008h and
    // 0010h, low byte first.
    static const std::vector<Case> list = {
        // 200 MHz: 133 and 67, whatever the speed.
        {"defaults at 200 MHz", 200000000, 0, 1, true, {"sof"}, {}, "8543024000000000", "01000200"},
        {"low speed at 200 MHz", 200000000, 3, 4, false, {}, {}, "8543010000000000", "08001000"},
        {"100 MHz, every condition", 100000000, 14, 15, true,
         {"idle", "busIdle", "se0", "eof", "sof", "bitStuff", "eop", "crc16", "crc5", "pid"}, {},
         "4321025e1f000000", "00400080"},
        {"events", 200000000, 2, 5, true, {"crc5"},
         {{2, OpEqual, 0x12, 0x7F, 0, 0x7FF, 0x7FF, {}},
          {3, OpNotEqual, 0x12, 0x7F, 0, 0, 0, {{0x01, 0xFF}, {0, 0}, {0x03, 0xFF}, {0, 0}}},
          {0, OpInRange, 0x10, 0x7F, 0x20, 0x123, 0x70F, {}, true, 255},
          {6, OpNotInRange, 0x10, 0x7F, 0x20, 0, 0, {{0xA0, 0xF0}}, true, 3},
          {10, OpAtLeast, 0x05, 0x0F, 0x33, 0, 0, {}},
          {9, OpAtMost, 0x05, 0x7C, 0, 0, 0, {}}},
         "8543028008000000", "04002000"},
        // An event that compares data sets the data bit whether the program uses it or not.
        {"data bit", 383250000, 0, 1, true, {}, {{0, OpEqual, 0, 0, 0, 0, 0, {{0, 0}, {0, 0}, {0, 0}, {0x00, 0x01}}}},
         "0080028000000000", "01000200"},
    };
    return list;
}

} // namespace

TEST(Usb11TriggerBuffer, CasesMatchTheirBytesAndThePacker)
{
    QJsonArray json;
    for (const Case& c : cases())
        json.append(jsonOf(c));
    // The packer runs once for the whole list and returns one line per case, in order. The count
    // is asserted first because the loop indexes the lines by case number.
    const QStringList outside = trigtest::runPacker("usb11/usb11_packer.py", json);
    ASSERT_EQ(outside.size(), int(cases().size()));
    for (size_t i = 0; i < cases().size(); ++i) {
        const Case& c = cases()[i];
        SCOPED_TRACE(c.name);
        const auto rec = recordOf(c);
        FwTrigBuffer buf;
        QList<int> used;
        QString error;
        ASSERT_TRUE(BuildFwBuffer(*rec, &buf, &used, &error)) << error.toStdString();
        ASSERT_EQ(buf.size(), kBufferLength);
        const quint8* b = buf.data();
        EXPECT_EQ(hex(b + 109, 8), QByteArray(c.params));
        EXPECT_EQ(hex(b, 4), QByteArray(c.head));
        EXPECT_EQ(hex(b + 4, 16), QByteArray(32, '0'));
        // The packer's line leaves out the clause block: it holds bytes 0 to 19 and 109 to 268,
        // since 109 + 160 = 269. The block in between is compared with PackClauseTrigInfo() below.
        EXPECT_EQ((hex(b, 20) + hex(b + 109, 160)).toStdString(), outside.at(int(i)).toStdString());
        quint8 block[kClauseBlockSize];
        PackClauseTrigInfo(rec->programBytes(), block);
        EXPECT_EQ(hex(b + 20, kClauseBlockSize), hex(block, kClauseBlockSize));
        EXPECT_EQ(used, (QList<int>{c.dp, c.dn}));
        // Eight slots of 19 bytes make 152, and 117 + 152 = 269 is the end of the buffer. The
        // slots must be the record's bytes unchanged.
        EXPECT_EQ(hex(b + 117, 152), hex(rec->bytes() + Rec::Slots, 152));
    }
}

TEST(Usb11TriggerBuffer, EventSlotBytes)
{
    const auto rec = recordOf(cases()[3]);
    const quint8* s = rec->bytes() + Rec::Slots;
    // Within a slot: PID in byte 1, frame value and mask in 3 to 6, address bytes in 7 and 8,
    // offset in 9, control in 10, data in 11 to 14 and its masks in 15 to 18. Control C1h is 80h
    // for fixed + 40h for a range + count 1.
    auto slot = [&](int i) { return hex(s + Rec::SlotSize * i, Rec::SlotSize); };
    // SETUP, "=" 12h, frame 7FFh.
    EXPECT_EQ(slot(0), QByteArray("00fd00ff07ff07127f00000000000000000000"));
    // IN, "!=" 12h, data 01h XXh 03h XXh: count 3.
    EXPECT_EQ(slot(1), QByteArray("00f9000000000092" "7f0003" "01000300" "ff00ff00"));
    // Any, "In Range" 10h..20h, fixed offset 255.
    EXPECT_EQ(slot(2), QByteArray("0000002301" "0f07" "1020ffc0" "00000000" "00000000"));
    // DATA1, "Not In Range", fixed offset 3, one data byte.
    EXPECT_EQ(slot(3), QByteArray("00fb000000000090" "2003c1" "a0000000" "f0000000"));
    // ">=" and "<=" carry the bytes of "=" and "!=".
    EXPECT_EQ(hex(s + Rec::SlotSize * 4 + 7, 4), QByteArray("050f0000"));
    EXPECT_EQ(hex(s + Rec::SlotSize * 5 + 7, 4), QByteArray("857c0000"));
    EXPECT_EQ(s[Rec::SlotSize * 4 + 1], 0xFC);
    EXPECT_EQ(s[Rec::SlotSize * 5 + 1], 0xFE);
    const quint8* r = rec->bytes();
    // The slot can't tell ">=" from "=", so the record also keeps the operator per event outside
    // the slots: 02 and 03 at places 4 and 5 are the two that share their slot bytes with others.
    EXPECT_EQ(hex(r + Rec::AddrOp, 8), QByteArray("0001040502030000"));
    EXPECT_EQ(hex(r + Rec::PidKind, 8), QByteArray("020300060a090000"));
    EXPECT_EQ(r[Rec::EnabledBits], 0x3F);
    EXPECT_EQ(r[2], 100);
    EXPECT_TRUE(rec->u32Flags & kTrigFlagValid);

    // Read back: every field but the PID byte (which follows from the PID index).
    USB11_ClauseStruct back(rec.get());
    back.transferProtocol(false);
    // The data bit, 80h among the stored conditions, follows from the events when they are packed,
    // so it isn't one of the options read back.
    EXPECT_EQ(back.usTrigOption, OptFullSpeed | OptCrc5Error);
    const USB11_TrigObj* e = back.event(2);
    EXPECT_EQ(e->addrOp, OpInRange);
    EXPECT_EQ(e->frameValue, 0x123);
    EXPECT_EQ(e->frameMask, 0x70F);
    EXPECT_EQ(e->addrFirst, 0x10);
    EXPECT_EQ(e->addrSecond, 0x20);
    EXPECT_EQ(e->dataOffset, 255);
    EXPECT_EQ(e->dataCtrl, 0x08);
    EXPECT_TRUE(e->isConfigured());
    EXPECT_EQ(back.event(1)->dataCtrl, 3);
    EXPECT_EQ(back.event(1)->dataValue[2], 3);
    EXPECT_EQ(back.event(5)->pidKind, 9);
    EXPECT_FALSE(back.event(6)->isConfigured());
}

TEST(Usb11TriggerBuffer, BitTimeAndDefaults)
{
    // Both values come from the rate over 1.5 MHz, rounded, with the low byte kept. 200 MHz gives
    // 133.3, so 133, and half of it 66.7, so 67. 383.25 MHz gives 255.5, rounded to 256, which
    // wraps to 00h; 400 MHz gives 267 - 256 = 11.
    struct Rate {
        quint64 rate;
        int bit, half;
    } rates[] = {{200000000, 133, 67}, {100000000, 67, 33}, {50000000, 33, 17}, {383250000, 0x00, 0x80},
                 {400000000, 11, 133}, {1500000, 1, 1}, {0, 0, 0}};
    for (const Rate& r : rates) {
        EXPECT_EQ(BitTimeSamples(r.rate), r.bit) << r.rate;
        EXPECT_EQ(HalfBitSamples(r.rate), r.half) << r.rate;
    }
    TRIG_RECORD rec;
    // Filled with AAh so that old content left behind by SetDefaultRecord() shows up in the
    // checks. The rate goes in afterwards and must come through the reset unchanged.
    std::memset(rec.bytes(), 0xAA, sizeof(rec));
    rec.u64SampleRate = 200000000;
    SetDefaultRecord(rec, 6, 7, false);
    const quint8* r = rec.bytes();
    EXPECT_EQ(trigReadU32(rec, 0), kTrigRecordHeaderWord);
    EXPECT_EQ(rec.u64SampleRate, 200000000u);
    EXPECT_EQ(hex(r + Rec::BitTime, 8), QByteArray("8543004000000000"));
    EXPECT_EQ(trigReadU32(rec, Rec::Dp), 6u);
    EXPECT_EQ(trigReadU32(rec, Rec::Dn), 7u);
    EXPECT_EQ(r[Rec::Slots], 0);
    EXPECT_FALSE(rec.u32Flags & kTrigFlagValid);
    rec.u64SampleRate = 100000000;
    // The stored times don't follow a new rate by themselves; this call works them out again.
    UpdateBitTiming(rec);
    EXPECT_EQ(r[Rec::BitTime], 67);
    EXPECT_EQ(r[Rec::HalfBit], 33);
}

TEST(Usb11TriggerBuffer, ChannelsBeyondTheMasksAreRefused)
{
    TRIG_RECORD rec;
    rec.u64SampleRate = 200000000;
    // A mask has 16 bits, channels 0 to 15, so 16 is the first that doesn't fit. The build must
    // fail, name the channel and leave the buffer empty.
    SetDefaultRecord(rec, 3, 16);
    FwTrigBuffer buf;
    QString error;
    EXPECT_FALSE(BuildFwBuffer(rec, &buf, nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("16"))) << error.toStdString();
    EXPECT_TRUE(buf.isEmpty());
}

TEST(Usb11TriggerBuffer, FamilyRegistration)
{
    const LaTrigFamily* f = laTrigFamily(LaTrigUSB11);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->workMode, 111u);
    EXPECT_EQ(f->bufferLength, 269);
    EXPECT_EQ(f->portMapping, -2);
    TRIG_RECORD rec;
    rec.u64SampleRate = 200000000;
    SetDefaultRecord(rec, 3, 4);
    FwTrigBuffer buf;
    QList<int> used;
    // Goes through the function registered for the family, with the masks as the check: channel 3
    // is 08 00 and channel 4 is 10 00.
    ASSERT_TRUE(f->buildBuffer(rec, &buf, &used));
    EXPECT_EQ(hex(buf.data(), 4), QByteArray("08001000"));
    EXPECT_EQ(used, (QList<int>{3, 4}));
}
