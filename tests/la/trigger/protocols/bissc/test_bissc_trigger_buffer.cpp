// The BiSS-C trigger bytes: the channel masks, the parameter block with the
// 2-us length of the sample rate, command and register-communication event
// slots, bypass and data bytes packed into the 316-byte buffer, the bits a
// save always sets and clears, and the family's registration.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/bissc/BissCClause.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace BissCTrig;

namespace {

QByteArray hex(const quint8* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n).toHex(' '); }

// The rate goes in before SetDefaultRecord, which keeps it: DefaultAndConversionRecords still
// finds 123456 after the call.
std::unique_ptr<TRIG_RECORD> defaultRecord(quint64 rate)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    rec->u64SampleRate = rate;
    SetDefaultRecord(*rec);
    return rec;
}

// Saves the clause into the record (as the dialog's OK does).
void save(BissC_ClauseStruct& c, TRIG_RECORD* rec)
{
    // The flag gives the direction: true stores the clause's fields, false loads them, as the
    // tests do before they change a field.
    c.transferProtocol(true);
    for (int i = 0; i < kEvents; ++i)
        c.event(i)->transfer(true, rec);
    c.copyRecord(rec);
}

// EXPECT rather than ASSERT, because GoogleTest's ASSERT macros cannot stand in a function that
// returns a value. A failed build is recorded and the caller still goes on to compare bytes.
FwTrigBuffer build(const TRIG_RECORD& rec, QList<int>* used = nullptr)
{
    FwTrigBuffer b;
    EXPECT_TRUE(BuildFwBuffer(rec, &b, used));
    EXPECT_EQ(b.size(), kBufferLength);
    return b;
}

} // namespace

TEST(BissCTriggerBuffer, ChannelsAndTheTwoMicrosecondLength)
{
    // The head holds two little-endian 16-bit masks, MA in bytes 0..1 and SLO in 2..3: channel 3
    // gives 08 00, channel 15 gives 00 80. Channel 16 has no bit, so its mask stays 0 and the used
    // list omits it. In params the second pair is 2 us in sample periods: 200 MHz gives 400 =
    // 190h, stored as 90 01, and 1 MHz gives 2.
    struct Case {
        quint64 rate;
        int ma, slo;
        const char* head;     // 0..3
        const char* params;   // 109..112
        QList<int> used;
    } cases[] = {
        {200000000, 0, 1, "01 00 02 00", "d0 07 90 01", {0, 1}},
        {100000000, 0, 1, "01 00 02 00", "d0 07 c8 00", {0, 1}},
        {50000000, 3, 15, "08 00 00 80", "d0 07 64 00", {3, 15}},
        {200000000, 2, 16, "04 00 00 00", "d0 07 90 01", {2}},
        {1000000, 0, 1, "01 00 02 00", "d0 07 02 00", {0, 1}},
    };
    for (const Case& c : cases) {
        auto rec = defaultRecord(c.rate);
        BissC_ClauseStruct clause(rec.get());
        clause.transferProtocol(false);
        clause.setSignalChannel(0, c.ma);
        clause.setSignalChannel(1, c.slo);
        save(clause, rec.get());
        QList<int> used;
        const FwTrigBuffer b = build(*rec, &used);
        EXPECT_EQ(hex(b.data(), 4), c.head) << c.rate << " " << c.slo;
        EXPECT_EQ(hex(b.data() + 109, 4), c.params) << c.rate;
        EXPECT_EQ(used, c.used);
        const quint8 zeros[16] = {};
        EXPECT_EQ(hex(b.data() + 4, 16), hex(zeros, 16));
    }
}

TEST(BissCTriggerBuffer, TheLengthFollowsASampleRateChangedAfterTheSave)
{
    // Saved at 50 MHz, captured at 200 MHz: the buffer carries 400, not 100.
    auto rec = defaultRecord(50000000);
    BissC_ClauseStruct clause(rec.get());
    clause.transferProtocol(false);
    save(clause, rec.get());
    EXPECT_EQ(trigReadU16(*rec, Rec::TwoMicros), 100);
    // The record still stores 100 after this. BuildFwBuffer takes the record as const, so the 400
    // (190h) in the buffer must come from the rate and not from the stored length.
    rec->u64SampleRate = 200000000;
    const FwTrigBuffer b = build(*rec);
    EXPECT_EQ(hex(b.data() + 109, 4), "d0 07 90 01");
}

TEST(BissCTriggerBuffer, EventSlots)
{
    // Slot layout: value word in bytes 1..2 and mask word in 3..4, both little-endian, IDL and its
    // mask in 5 and 6, bypass count in 7, data count in 8 with bypass on as bit 7, data in 9..16,
    // data masks in 17..24. CTS and its compare flag become bit 15 of the two words. So ID 3 with
    // ADR 12h is 3 * 128 + 12h = 192h, with CTS 8192h, stored as 92 81.
    struct Case {
        const char* what;
        quint16 value, mask;
        quint8 cts, ctsCompared;
        quint8 idl, idlMask;
        std::vector<std::pair<quint8, quint8>> data;
        bool bypass;
        quint8 bypassCount;
        const char* slot;   // 25 bytes
    } cases[] = {
        {"command CMD 2, IDS 5Ah", 0x16A, 0x3FF, 0, 1, 0, 0, {}, false, 0,
         "00 6a 01 ff 83 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"command, CMD not compared", 0x168, 0x3FC, 0, 1, 0, 0, {}, false, 0,
         "00 68 01 fc 83 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"register ID 3, ADR 12h", 0x192, 0x3FF, 1, 1, 0, 0, {}, false, 0,
         "00 92 81 ff 83 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"bypass off keeps no count", 0x192, 0x3FF, 1, 1, 0, 0, {{0xAB, 0xFF}, {0x50, 0xF0}}, false, 10,
         "00 92 81 ff 83 00 00 00 02 ab 50 00 00 00 00 00 00 ff f0 00 00 00 00 00 00"},
        {"bypass on, CDS IDL", 0, 0, 0, 0, 0x3C, 0xFF, {{1, 0xFF}}, true, 244,
         "00 00 00 00 00 3c ff f4 81 01 00 00 00 00 00 00 00 ff 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        auto rec = defaultRecord(200000000);
        BissC_ClauseStruct clause(rec.get());
        clause.transferProtocol(false);
        BissC_TrigObj* e = clause.event(5);
        e->valueWord = c.value;
        e->maskWord = c.mask;
        e->ctsValue = c.cts;
        e->ctsCompared = c.ctsCompared;
        e->idlValue = c.idl;
        e->idlMask = c.idlMask;
        e->dataCount = quint8(c.data.size());
        for (size_t k = 0; k < c.data.size(); ++k) {
            e->dataValue[k] = c.data[k].first;
            e->dataMask[k] = c.data[k].second;
        }
        e->bypassOn = c.bypass;
        e->bypassCount = c.bypassCount;
        e->setConfigured(true);
        save(clause, rec.get());
        // Only bit 5 of the used flags.
        EXPECT_EQ(rec->bytes()[Rec::EnabledBits], 0x20) << c.what;
        EXPECT_EQ(hex(rec->bytes() + Rec::Slots + 5 * Rec::SlotSize, 25), c.slot) << c.what;
        const FwTrigBuffer b = build(*rec);
        // Buffer slots start at 116, so slot 5 takes bytes 241..265. A slot other than 0 also puts
        // the slot size and the flag bit to the test.
        EXPECT_EQ(hex(b.data() + 116 + 5 * 25, 25), c.slot) << c.what;
        // Read back, the event has its fields again.
        BissC_ClauseStruct again(rec.get());
        again.transferProtocol(false);
        BissC_TrigObj* r = again.event(5);
        r->transfer(false, rec.get());
        EXPECT_EQ(r->valueWord, c.value) << c.what;
        EXPECT_EQ(r->maskWord, c.mask) << c.what;
        EXPECT_EQ(r->ctsCompared, c.ctsCompared);
        // A count entered with bypass off is not stored, so the 10 of that row reads back as 0.
        EXPECT_EQ(r->bypassCount, c.bypass ? c.bypassCount : 0);
        EXPECT_TRUE(r->isConfigured());
        EXPECT_FALSE(again.event(4)->isConfigured());
    }
}

TEST(BissCTriggerBuffer, ConditionsAndTheBitsASaveSets)
{
    // Start of frame is 40h and stop 20h in the frame byte; CRC4 is 20h and CRC6 40h in the error
    // byte, where a save also sets 80h. CRC4 alone therefore gives A0h, both give E0h.
    struct Case {
        bool start, stop, crc4, crc6;
        quint8 frame, errors;
    } cases[] = {
        {true, false, false, false, 0x40, 0x80},
        {false, true, false, false, 0x20, 0x80},
        {false, false, true, true, 0x00, 0xE0},
        {true, true, true, false, 0x60, 0xA0},
    };
    for (const Case& c : cases) {
        auto rec = defaultRecord(200000000);
        // Put in before the clause is built, so that the clause starts from these bits. The
        // expected error bytes show that the save clears them.
        rec->bytes()[Rec::Errors] = 0x18;   // bits 3..4 from elsewhere
        BissC_ClauseStruct clause(rec.get());
        clause.transferProtocol(false);
        clause.startOfFrame = c.start;
        clause.stopOfFrame = c.stop;
        clause.crc4Error = c.crc4;
        clause.crc6Error = c.crc6;
        clause.dataLength = 18;
        clause.dataType = Cds;
        clause.setFormatWord(100);
        save(clause, rec.get());
        const quint8* r = rec->bytes();
        EXPECT_EQ(r[Rec::Frame], c.frame);
        EXPECT_EQ(r[Rec::Errors], c.errors);
        EXPECT_EQ(r[Rec::DataLength], 18);
        EXPECT_EQ(r[Rec::DataType], Cds);
        EXPECT_EQ(rec->u16Format, 100);
        EXPECT_TRUE(rec->u32Flags & 1);
        BissC_ClauseStruct back(rec.get());
        back.transferProtocol(false);
        EXPECT_EQ(back.startOfFrame, c.start);
        EXPECT_EQ(back.stopOfFrame, c.stop);
        EXPECT_EQ(back.crc4Error, c.crc4);
        EXPECT_EQ(back.crc6Error, c.crc6);
        EXPECT_EQ(back.dataLength, 18);
        // No event is configured here, so a saved record counts as having a program even when it
        // holds conditions alone.
        EXPECT_TRUE(back.isProgramPresent());
    }
}

TEST(BissCTriggerBuffer, DefaultAndConversionRecords)
{
    // At this rate 2 us is less than one sample period. The 100 expected below belongs to the 50
    // MHz timing rate, which shows that the defaults do not derive the length from the given rate.
    auto rec = defaultRecord(123456);
    EXPECT_EQ(rec->u64SampleRate, 123456u);
    EXPECT_EQ(trigReadU32(*rec, 0), kTrigRecordHeaderWord);
    EXPECT_EQ(rec->bytes()[Rec::Frame], 0x40);
    EXPECT_EQ(rec->bytes()[Rec::Errors], 0x80);
    EXPECT_EQ(trigReadU32(*rec, Rec::SloChannel), 1u);
    EXPECT_EQ(trigReadU16(*rec, Rec::TwoMicros), 100);
    EXPECT_EQ(rec->u64TimingRate, 50000000u);
    EXPECT_FALSE(rec->u32Flags & 1);

    // The list is MA, then SLO. Unlike the defaults, this call replaces the rate, and the length
    // becomes 2 us at 200 MHz, 400.
    SetConversionRecord(*rec, {6, 7});
    EXPECT_EQ(rec->u64SampleRate, 200000000u);
    EXPECT_EQ(trigReadU32(*rec, Rec::MaChannel), 6u);
    EXPECT_EQ(trigReadU32(*rec, Rec::SloChannel), 7u);
    EXPECT_EQ(trigReadU16(*rec, Rec::TwoMicros), 400);
    EXPECT_EQ(rec->bytes()[Rec::DataLength], 12);
}

TEST(BissCTriggerBuffer, TheFamilyIsRegistered)
{
    const LaTrigFamily* f = laTrigFamily(LaTrigBissC);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->workMode, 115u);
    EXPECT_EQ(f->bufferLength, 316);
    auto rec = defaultRecord(200000000);
    // buildClauseFwBuffer is given no family, so the record has to carry the type.
    rec->i32TrigType = LaTrigBissC;
    FwTrigBuffer b;
    QList<int> used;
    QString error;
    EXPECT_TRUE(buildClauseFwBuffer(*rec, &b, &used, &error)) << error.toStdString();
    EXPECT_EQ(b.size(), 316);
}
