// The LIN trigger bytes: bit times in samples (rounded, 19 bits, refused
// when they do not fit, recomputed at the capture's sample rate), the
// simple and error triggers with the version and checksum model in bytes
// 332-333, the event slots, the 269-byte buffer, the default record, the
// record of a converted protocol-analyzer capture and the family's
// registration.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/lin/LinClause.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace LinTrig;

namespace {

// Hands the tests a record whose bytes are all zero except the trigger type and sample rate, so
// that a non-zero byte found later was put there by the code under test. The tests then follow one
// path: settings go into a LIN_ClauseStruct, transferProtocol and the events' transfer write them
// to the record, and BuildFwBuffer turns the record into the 269 bytes sent on. The sample rate
// matters because the bit times are counted in samples.
std::unique_ptr<TRIG_RECORD> zeroRecord(quint64 rate = 200000000)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigLIN;
    r->u64SampleRate = rate;
    return r;
}

} // namespace

TEST(LinTriggerBitTimes, RoundedStoredInNineteenBitsOrRefused)
{
    // The half bit is rounded from the exact quotient, not halved from the rounded bit. At 200 MHz
    // and 19200 bit/s a bit is 10416.67 samples, stored as 10417, and the half is 5208.33, stored
    // as 5208; at 9600 the half is 10416.67 and goes up to 10417.
    struct Case {
        quint64 rate;
        quint32 bitRate;
        quint32 bit, half;
        bool fits;
    };
    // The limit of 19 bits is 524287. At 200 MHz, 382 bit/s gives 523560 and fits, while 381 gives
    // 524934 and does not. A bit rate of 0 gives zero times and counts as fitting, so it is not
    // reported as a problem.
    const Case cases[] = {
        {200000000, 9600, 20833, 10417, true},  {200000000, 19200, 10417, 5208, true},
        {100000000, 20000, 5000, 2500, true},   {1000000, 9600, 104, 52, true},
        {200000000, 0, 0, 0, true},             {200000000, 382, 523560, 261780, true},
        {200000000, 381, 524934, 262467, false}, {200000000, 300, 666667, 333333, false},
    };
    for (const Case& c : cases) {
        const BitTimes t = ComputeBitTimes(c.rate, c.bitRate);
        EXPECT_EQ(t.bit, c.bit) << c.rate << " " << c.bitRate;
        EXPECT_EQ(t.half, c.half) << c.rate << " " << c.bitRate;
        EXPECT_EQ(BitTimeProblem(c.rate, c.bitRate).isEmpty(), c.fits) << c.bitRate;
    }
    // 20833 = 0x5161: byte 336 holds bits 16-18 (none here).
    auto rec = zeroRecord();
    // Each time takes three bytes, low byte first: the bit at 334 to 336, the half bit at 337 to
    // 339, with the top three bits in the last byte of each group.
    WriteBitTimes(*rec, ComputeBitTimes(200000000, 9600));
    const quint8* r = rec->bytes();
    EXPECT_EQ(qFromLittleEndian<quint16>(r + 334), 0x5161);
    EXPECT_EQ(r[336], 0);
    EXPECT_EQ(qFromLittleEndian<quint16>(r + 337), 10417);
    EXPECT_EQ(r[339], 0);
    // 523560 is 0x7FD28, so this value fills the three top bits and byte 336 reads 7. The pointer
    // r still serves because the record is rewritten in place.
    WriteBitTimes(*rec, ComputeBitTimes(200000000, 382));
    EXPECT_EQ(ReadBitTimes(*rec).bit, 523560u);
    EXPECT_EQ(r[336], 7);

    // 300 bit/s at 200 MHz needs 666,667 samples: refused, the record left as it was.
    trigWriteU32(*rec, Rec::BitRate, 300);
    // The array holds its own copy of the bytes, so the comparison after the refused call covers
    // the whole record and would show a half-written bit time.
    const QByteArray before(reinterpret_cast<const char*>(rec->bytes()), kTrigRecordSize);
    QString error;
    EXPECT_FALSE(RescaleBitTimes(*rec, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("666667"))) << error.toStdString();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rec->bytes()), kTrigRecordSize), before);
    FwTrigBuffer buf;
    // Cleared so that the text checked next can only come from BuildFwBuffer, which has to refuse
    // the same rate by itself.
    error.clear();
    EXPECT_FALSE(BuildFwBuffer(*rec, &buf, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    // At 10 MHz the same rate fits: the buffer follows the capture's sample rate.
    rec->u64SampleRate = 10000000;
    // The stored bit time is still the 523560 written earlier, yet the buffer gets 10000000 / 300
    // = 33333: BuildFwBuffer works from the bit rate and the sample rate, not from the stored
    // samples.
    ASSERT_TRUE(BuildFwBuffer(*rec, &buf, nullptr, &error));
    EXPECT_EQ(qFromLittleEndian<quint16>(buf.data() + 111), 33333);
    EXPECT_EQ(buf.data()[113], 0);
}

TEST(LinTriggerRecord, SettingsAndEventsIntoTheRecordAndBack)
{
    // A pointer to member lets one loop set a flag in either field, simple (byte 332) or errors
    // (byte 333).
    struct Flag {
        quint8 LIN_ClauseStruct::*byte;
        quint8 bit;
        int offset;
    };
    const Flag flags[] = {{&LIN_ClauseStruct::simple, StartOfFrame, 332}, {&LIN_ClauseStruct::simple, EndOfFrame, 332},
                          {&LIN_ClauseStruct::simple, SyncFrame, 332},    {&LIN_ClauseStruct::simple, DataFrame, 332},
                          {&LIN_ClauseStruct::simple, WakeUpFrame, 332},  {&LIN_ClauseStruct::errors, SyncError, 333},
                          {&LIN_ClauseStruct::errors, ParityError, 333},  {&LIN_ClauseStruct::errors, ChecksumError, 333},
                          {&LIN_ClauseStruct::errors, StopBitError, 333}};
    for (const Flag& f : flags) {
        auto rec = zeroRecord();
        LIN_ClauseStruct clause(rec.get());
        clause.bitRate = 9600;
        // The member access f.byte binds tighter than .*, so this selects the field named by the
        // table row and sets it on clause.
        clause.*f.byte = f.bit;
        clause.setFormatWord(kTrigFormatClause);
        clause.transferProtocol(true);
        const quint8* r = clause.record().bytes();
        EXPECT_EQ(r[f.offset], f.bit) << int(f.bit);
        // The other of the two bytes has to stay 0, which shows that a flag does not spill into
        // its neighbour.
        EXPECT_EQ(r[f.offset == 332 ? 333 : 332], 0);
        EXPECT_EQ(trigReadU32(clause.record(), Rec::BitRate), 9600u);
        EXPECT_EQ(clause.record().u16Format, kTrigFormatClause);
        EXPECT_TRUE(clause.record().u32Flags & kTrigFlagValid);
        // A second clause built on the saved record loads with transferProtocol(false), so the
        // flag it shows has come through the record and not from the first object.
        LIN_ClauseStruct back(&clause.record());
        back.transferProtocol(false);
        EXPECT_EQ(back.*f.byte, f.bit);
        EXPECT_TRUE(back.isProgramPresent());
    }
    // Version and model.
    auto rec = zeroRecord();
    LIN_ClauseStruct clause(rec.get());
    clause.lin2x = true;
    clause.enhanced = true;
    clause.bitRate = 19200;
    clause.transferProtocol(true);
    // The version and checksum model share byte 333 with the error flags; no error is set here, so
    // just these two bits remain.
    EXPECT_EQ(clause.record().bytes()[333], Lin2x | Enhanced);
    EXPECT_EQ(ReadBitTimes(clause.record()).bit, 10417u);

    // Event slots: identifier with and without care bits, data length, data masks.
    struct Slot {
        quint8 id, mask, length;
        quint8 d0, m0;
        quint8 slot0;
    };
    // The first slot byte packs three things: bit 0 is set when the identifier mask is not zero,
    // bit 1 when a data mask is not zero, and bits 2 to 4 hold the length less one. Length 2 with
    // both masks set gives 1 << 2 | 2 | 1 = 0x07; length 8 with a data mask alone gives 7 << 2 | 2
    // = 0x1E.
    const Slot slotCases[] = {{0x3F, 0x3F, 4, 0, 0, 0x0D}, {0x00, 0x00, 4, 0, 0, 0x0C},
                          {0x3A, 0xFF, 2, 0x41, 0xFF, 0x07}, {0x00, 0x00, 8, 0x08, 0xFA, 0x1E}};
    for (int i = 0; i < 4; ++i) {
        const Slot& s = slotCases[i];
        LIN_TrigObj* e = clause.event(i);
        e->idByte = s.id;
        e->idMask = s.mask;
        e->dataLength = s.length;
        e->data[0] = s.d0;
        e->dataMask[0] = s.m0;
        e->setConfigured(true);
        ASSERT_TRUE(e->transfer(true, &clause.record()));
        // Within a slot the identifier and its mask follow the packed byte, then eight data bytes
        // from offset 3 and their eight masks from offset 11.
        const quint8* p = clause.record().bytes() + Rec::Slots + Rec::SlotSize * i;
        EXPECT_EQ(p[0], s.slot0) << i;
        EXPECT_EQ(p[1], s.id);
        EXPECT_EQ(p[2], s.mask);
        EXPECT_EQ(p[3], s.d0);
        EXPECT_EQ(p[11], s.m0);
        EXPECT_TRUE(clause.record().bytes()[Rec::EventBits] & (1u << i));
        LIN_TrigObj back(i, i);
        ASSERT_TRUE(back.transfer(false, &clause.record()));
        EXPECT_EQ(back.idByte, s.id);
        EXPECT_EQ(back.idMask, s.mask);
        EXPECT_EQ(back.dataLength, s.length);
        EXPECT_EQ(back.dataMask[0], s.m0);
        EXPECT_TRUE(back.isConfigured());
    }
    // A data mask cleared again clears the slot's data flag.
    clause.event(2)->dataMask[0] = 0;
    clause.event(2)->transfer(true, &clause.record());
    EXPECT_EQ(clause.record().bytes()[Rec::Slots + 2 * Rec::SlotSize] & 0x02, 0);
    // Channel accessors: index 0 only.
    clause.setSignalChannel(0, 7);
    EXPECT_EQ(clause.signalChannel(0), 7);
    EXPECT_EQ(clause.signalChannel(1), -1);
    // The channel is in the record without a further transferProtocol call.
    EXPECT_EQ(trigReadU32(clause.record(), Rec::Channel), 7u);
}

TEST(LinTriggerBuffer, HeaderProgramParametersAndSlots)
{
    auto rec = zeroRecord();
    LIN_ClauseStruct clause(rec.get());
    clause.bitRate = 9600;
    clause.simple = EndOfFrame;
    clause.errors = ParityError;
    clause.lin2x = true;
    clause.setSignalChannel(0, 5);
    clause.event(0)->idByte = 0xBA;
    clause.event(0)->idMask = 0xFF;
    clause.event(0)->setConfigured(true);
    clause.transferProtocol(true);
    clause.event(0)->transfer(true, &clause.record());
    FwTrigBuffer buf;
    QList<int> used;
    ASSERT_TRUE(BuildFwBuffer(clause.record(), &buf, &used));
    ASSERT_EQ(buf.size(), 269);
    const quint8* b = buf.data();
    const quint8* r = clause.record().bytes();
    EXPECT_EQ(qFromLittleEndian<quint16>(b), 1u << 5);
    for (int i = 2; i < 20; ++i)
        EXPECT_EQ(b[i], 0) << i;
    // The buffer takes two runs straight from the record: 332 to 339 land at 109 to 116, and the
    // slots from 340 land at 117 to 268, which ends the 269 bytes. Buffer offset 111 is therefore
    // record byte 334, the bit time.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b + 109), 8),
              QByteArray(reinterpret_cast<const char*>(r + 332), 8));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b + 117), 152),
              QByteArray(reinterpret_cast<const char*>(r + 340), 152));
    EXPECT_EQ(qFromLittleEndian<quint16>(b + 111), 20833);
    EXPECT_EQ(b[118], 0xBA);
    EXPECT_EQ(used, QList<int>({5}));
    // The capture runs at 100 MHz: the buffer's bit times follow, the record's stay.
    TRIG_RECORD slower = clause.record();
    slower.u64SampleRate = 100000000;
    ASSERT_TRUE(BuildFwBuffer(slower, &buf, &used));
    EXPECT_EQ(qFromLittleEndian<quint16>(buf.data() + 111), 10417);
    EXPECT_EQ(qFromLittleEndian<quint16>(buf.data() + 114), 5208);
    EXPECT_EQ(ReadBitTimes(slower).bit, 20833u);
    // A channel the mask cannot carry is refused.
    trigWriteU32(slower, Rec::Channel, 16);
    QString error;
    EXPECT_FALSE(BuildFwBuffer(slower, &buf, &used, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("16")));
}

TEST(LinTriggerBuffer, DefaultAndConvertedRecords)
{
    auto rec = zeroRecord(200000000);
    // Plants a byte beyond the last slot, which ends at 491, to show that SetDefaultRecord clears
    // the rest of the record too while it keeps the sample rate.
    rec->bytes()[500] = 0x77;
    SetDefaultRecord(*rec);
    EXPECT_EQ(trigReadU32(*rec, 0), kTrigRecordHeaderWord);
    EXPECT_EQ(rec->u64SampleRate, 200000000u);
    EXPECT_EQ(rec->bytes()[500], 0);
    EXPECT_EQ(rec->bytes()[Rec::Simple], StartOfFrame);
    EXPECT_EQ(ReadBitTimes(*rec).bit, 20833u);
    EXPECT_FALSE(rec->u32Flags & kTrigFlagValid);
    FwTrigBuffer buf;
    ASSERT_TRUE(BuildFwBuffer(*rec, &buf, nullptr));
    EXPECT_EQ(qFromLittleEndian<quint16>(buf.data() + 111), 20833);

    struct Case {
        qint32 version;
        bool lin2x;
    };
    // The version is read as a 32-bit little-endian number at offset 128 of the settings: 0 and 1
    // set the Lin2x flag, 2 leaves it clear.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        quint8 settings[152] = {};
        qToLittleEndian(c.version, settings + 128);
        auto conv = zeroRecord(0);
        InitRecordForChannels(*conv, 3, 19200, settings, sizeof(settings));
        EXPECT_EQ(trigReadU32(*conv, 0), kTrigRecordHeaderWord);
        EXPECT_EQ(trigReadU32(*conv, Rec::Channel), 3u);
        EXPECT_EQ(trigReadU32(*conv, Rec::BitRate), 19200u);
        // The record came in with a sample rate of 0, so the bit time rests on the timing rate of
        // 200 MHz that the call stores: 200000000 / 19200 gives 10417.
        EXPECT_EQ(ReadBitTimes(*conv).bit, 10417u);
        EXPECT_EQ(conv->u64TimingRate, 200000000u);
        EXPECT_EQ(conv->bytes()[Rec::Simple], StartOfFrame);
        EXPECT_EQ((conv->bytes()[Rec::Flags] & Lin2x) != 0, c.lin2x) << c.version;
    }
    // Settings too short to hold the version: LIN 2.x.
    auto conv = zeroRecord(0);
    InitRecordForChannels(*conv, 0, 9600, "x", 1);
    EXPECT_TRUE(conv->bytes()[Rec::Flags] & Lin2x);
}

TEST(LinTriggerFamily, Registration)
{
    const LaTrigFamily* f = laTrigFamily(LaTrigLIN);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->workMode, 110u);
    EXPECT_EQ(f->bufferLength, 269);
    EXPECT_STREQ(f->name, "LIN");
    EXPECT_EQ(f->portMapping, -2);
    const ClauseFamilyLayout* layout = clauseFamilyLayout(LaTrigLIN);
    ASSERT_TRUE(layout);
    // The buffer length is stated in the family entry and in the clause layout. Both have to agree
    // with the size BuildFwBuffer produces, so a change to the buffer touches all three.
    EXPECT_EQ(layout->bufferLength, kBufferLength);
}
