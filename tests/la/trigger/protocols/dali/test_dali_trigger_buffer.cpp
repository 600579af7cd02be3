// The DALI trigger bytes: the default record and its 172-byte buffer, the
// channel mask, the event slots with their option bits and the editor's
// choices (an "Any" choice at 256 kept as such), the simple-trigger byte
// with its kept bit, and the family's registration.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/dali/DaliClause.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace DaliTrig;

namespace {

// Gives lowercase pairs separated by spaces, the form of the expected strings below. It does not
// check a length, so p must have n readable bytes.
QByteArray hex(const quint8* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n).toHex(' '); }

// The rate is set before SetDefaultRecord because the first test expects it to survive that call.
std::unique_ptr<TRIG_RECORD> defaultRecord(int channel = 0)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    // With every byte at A5 first, a byte that SetDefaultRecord leaves alone shows up as nonzero
    // in the stray count.
    std::memset(rec.get(), 0xA5, sizeof(TRIG_RECORD));
    rec->u64SampleRate = 200000000;
    SetDefaultRecord(*rec, channel);
    return rec;
}

} // namespace

TEST(DaliTrigger, DefaultRecordAndItsBuffer)
{
    auto rec = defaultRecord();
    const quint8* r = rec->bytes();
    EXPECT_EQ(trigReadU32(*rec, 0), 0x006504F0u);
    EXPECT_EQ(r[Rec::Simple], 0x40);
    EXPECT_EQ(hex(r + 333, 7), QByteArray("95 6c 01 4b b6 00 40"));
    EXPECT_EQ(rec->u64SampleRate, 200000000u);
    // Counts nonzero bytes outside the parts checked above: the first word, the sample rate in
    // bytes 32 to 39 and the seven bytes from 333. One leftover A5 is enough to fail.
    int stray = 0;
    for (int i = 4; i < int(sizeof(TRIG_RECORD)); ++i)
        stray += (i < 32 || i >= 40) && (i < 333 || i > 339) && r[i] != 0;
    EXPECT_EQ(stray, 0);

    // BuildFwBuffer gets the record itself, so a copy taken beforehand shows at the end that
    // building changed none of its bytes.
    const auto before = std::make_unique<TRIG_RECORD>(*rec);
    FwTrigBuffer buf;
    QList<int> used;
    ASSERT_TRUE(BuildFwBuffer(*rec, &buf, &used));
    ASSERT_EQ(buf.size(), 172);
    const quint8* b = buf.data();
    EXPECT_EQ(hex(b, 2), QByteArray("01 00"));
    EXPECT_EQ(hex(b + 109, 7), QByteArray("95 6c 01 4b b6 00 40"));
    // Bytes 116 to 171 hold the event slots, 56 bytes at 7 bytes a slot, and must be zero with no
    // event set. Bytes 2 to 19 follow the channel mask. Bytes 20 to 108 are not looked at here.
    int nonZero = 0;
    for (int i = 116; i < 172; ++i)
        nonZero += b[i] != 0;
    for (int i = 2; i < 20; ++i)
        nonZero += b[i] != 0;
    EXPECT_EQ(nonZero, 0);
    EXPECT_EQ(used, QList<int>{0});
    EXPECT_EQ(std::memcmp(before.get(), rec.get(), sizeof(TRIG_RECORD)), 0);
}

TEST(DaliTrigger, ChannelMask)
{
    // The head is a 16-bit mask with bit n set for channel n, low byte first: channel 14 gives
    // 0x4000, so the bytes are 00 40.
    struct Case {
        int channel;
        const char* head;
    } cases[] = {{0, "01 00"}, {7, "80 00"}, {14, "00 40"}, {15, "00 80"}};
    for (const Case& c : cases) {
        auto rec = defaultRecord(c.channel);
        FwTrigBuffer buf;
        QList<int> used;
        ASSERT_TRUE(BuildFwBuffer(*rec, &buf, &used));
        EXPECT_EQ(hex(buf.data(), 2), QByteArray(c.head)) << c.channel;
        EXPECT_EQ(used, QList<int>{c.channel});
    }
    // Channel 16 is the first one with no bit in the mask. SetDefaultRecord takes it without
    // complaint; the refusal comes from BuildFwBuffer, with a text for the user.
    auto rec = defaultRecord(16);
    FwTrigBuffer buf;
    QString error;
    EXPECT_FALSE(BuildFwBuffer(*rec, &buf, nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("DALI trigger: channel 16 is beyond the 16 channels the trigger can watch"));
}

TEST(DaliTrigger, EventsSimpleTriggerAndChoicesThroughTheRecord)
{
    auto rec = defaultRecord(3);
    rec->bytes()[Rec::Simple] |= 0x10;            // a bit the dialog never changes
    rec->bytes()[Rec::Slots + 7 * 2] = 0x34;       // bits 2, 4, 5 of event 2's options
    {
        DALI_ClauseStruct clause(rec.get());
        // The order matters: load the fields from the record, change them, write them back with
        // transferProtocol(true), then copyRecord. The checks below read rec after both of the
        // last two calls.
        ASSERT_TRUE(clause.transferProtocol(false));
        DALI_TrigObj* e = clause.event(2);
        e->fDataRange = 1;
        e->fBackFrame = 1;
        e->fAuxMask = 1;
        e->ucAddr = 0x03;
        e->ucAddrMask = 0xFF;
        e->ucData = 0xA0;
        e->ucDataMask = 0xFF;
        e->ucOpcode = 0x12;
        e->ucOpcodeMask = 0x0F;
        e->iDaliType = 1;
        e->iCmdType = 3;
        e->iAddrSel = 64;                   // "Any Short Address" fits its byte
        // 256 does not fit the one-byte field, so the record gets 0 there and a bit in AnyChoice.
        // Without that bit the choice would come back as row 0. The values 64 and 255 fit and need
        // no bit.
        e->iDataSel = kAnyItem;             // "Any value"
        e->iOpcodeSel = 255;
        e->fCustom = 1;
        e->setConfigured(true);
        clause.usSimpleTrig = 0x03;         // start and end of frame
        clause.uiDataRate = 2400;
        clause.setFormatWord(kRecordMark);
        ASSERT_TRUE(clause.transferProtocol(true));
        ASSERT_TRUE(clause.copyRecord(rec.get()));
    }
    const quint8* r = rec->bytes();
    // The first byte joins kept and written bits: 0x34 was there before, the three options set
    // above add 0x89, and together they give 0xBD. Value and mask pairs for address, data and
    // opcode follow.
    EXPECT_EQ(hex(r + Rec::Slots + 14, 7), QByteArray("bd 03 ff a0 ff 12 0f"));
    // Start of frame is 0x40 and end of frame 0x20; with the kept 0x10 that makes 0x70.
    EXPECT_EQ(r[Rec::Simple], 0x70);
    EXPECT_EQ(trigReadU32(*rec, Rec::DataRate), 2400u);
    EXPECT_EQ(r[Rec::EnabledBits], 0x04);
    EXPECT_EQ(r[Rec::DaliType + 2], 1);
    EXPECT_EQ(r[Rec::CmdType + 2], 3);
    EXPECT_EQ(r[Rec::AddrSel + 2], 64);
    EXPECT_EQ(r[Rec::DataSel + 2], 0);
    EXPECT_EQ(r[Rec::OpcodeSel + 2], 255);
    // One bit for each list: bit 1 is the data choice. Address and opcode leave theirs clear.
    EXPECT_EQ(r[Rec::AnyChoice + 2], 0x02);
    EXPECT_EQ(r[Rec::Custom + 2], 1);
    // The default record has 0x65, or 101, in this half word; storing through the clause turns it
    // into 100.
    EXPECT_EQ(qFromLittleEndian<quint16>(r + 2), 100);
    EXPECT_EQ(r[4] & 1, 1);
    EXPECT_EQ(hex(r + 333, 6), QByteArray("95 6c 01 4b b6 00"));

    // Loading gives the same fields back, the "Any" choice as 256.
    DALI_ClauseStruct again(rec.get());
    ASSERT_TRUE(again.transferProtocol(false));
    const DALI_TrigObj* e = again.event(2);
    EXPECT_EQ(e->iDataSel, kAnyItem);
    EXPECT_EQ(e->iAddrSel, 64);
    EXPECT_EQ(e->iOpcodeSel, 255);
    EXPECT_EQ(e->fDataRange, 1);
    EXPECT_EQ(e->fDataNot, 0);
    EXPECT_EQ(e->fBackFrame, 1);
    EXPECT_EQ(e->fAuxMask, 1);
    EXPECT_EQ(e->ucOpcodeMask, 0x0F);
    EXPECT_TRUE(e->isConfigured());
    EXPECT_FALSE(again.event(1)->isConfigured());
    EXPECT_EQ(again.usSimpleTrig & 0x7F, 0x03);
    EXPECT_EQ(again.uiDataRate, 2400u);
    EXPECT_TRUE(again.isProgramPresent());

    // The buffer carries the record's bytes 333..339 and the slots.
    FwTrigBuffer buf;
    ASSERT_TRUE(BuildFwBuffer(*rec, &buf, nullptr));
    EXPECT_EQ(hex(buf.data(), 2), QByteArray("08 00"));
    EXPECT_EQ(hex(buf.data() + 109, 7), QByteArray("95 6c 01 4b b6 00 70"));
    EXPECT_EQ(hex(buf.data() + 116 + 14, 7), QByteArray("bd 03 ff a0 ff 12 0f"));
}

TEST(DaliTrigger, FamilyRegistration)
{
    const LaTrigFamily* f = laTrigFamily(LaTrigDALI);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->workMode, 122u);
    EXPECT_EQ(f->bufferLength, 172);
    EXPECT_EQ(f->firstMappedChannel, 14);
    EXPECT_STREQ(f->titlePrefix, "DALI2 ");
    EXPECT_EQ(f->portMapping, -2);
    auto rec = defaultRecord(5);
    EXPECT_FALSE(laTrigUsesProtocolPort(*rec));
    // The length is read from the family entry and from the clause layout, so a change to just one
    // of them fails here.
    const ClauseFamilyLayout* layout = clauseFamilyLayout(LaTrigDALI);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->bufferLength, 172);
}
