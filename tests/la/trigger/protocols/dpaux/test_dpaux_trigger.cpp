// The DP AUX trigger layer: default records, the event patterns in their
// slots, the protocol block's transfer and the 456-byte firmware buffer with
// its sample counts for the capture's rate.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/dpaux/DpAuxClause.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace la::trigger::protocols::dpaux {
// Declared by hand, so namespace and signature must match the definition; a mismatch would show up
// when linking.
void registerModule();
}

using namespace DpAuxTrig;

namespace {

// All bytes are zero but the sample rate, so a nonzero byte found later was put there by the code
// under test or by the test itself.
std::unique_ptr<TRIG_RECORD> record(quint64 rate)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(r->bytes(), 0, sizeof(TRIG_RECORD));
    r->u64SampleRate = rate;
    return r;
}

// Puts the value together from single bytes, low byte first, because the buffer's counts lie at
// odd offsets such as 109 and 111, where a cast to a 16-bit pointer would be misaligned.
quint16 u16(const quint8 *b, int at) { return quint16(b[at] | b[at + 1] << 8); }

} // namespace

TEST(DpAuxTrigger, DefaultRecordCountsAt200MHz)
{
    auto r = record(200000000);
    DpAuxSetDefaultRecord(*r, false, 3);
    EXPECT_EQ(trigReadU32(*r, 0), 0x006504F0u);
    // The default is 2,000,000 half bits a second: 200 MHz divided by that is 100 samples, and a
    // quarter bit is 50. The no-reply count of 312 samples is 1.56 microseconds.
    EXPECT_EQ(trigReadU16(*r, Rec::HalfBit), 100);
    EXPECT_EQ(trigReadU16(*r, Rec::QuarterBit), 50);
    EXPECT_EQ(trigReadU16(*r, Rec::NoReply), 312);
    EXPECT_EQ(r->bytes()[Rec::Simple], 0x40);
    EXPECT_EQ(trigReadU32(*r, Rec::Channel), 3u);
    EXPECT_EQ(r->u64SampleRate, 0u);   // cleared with the record, as the capture controller expects
}

TEST(DpAuxTrigger, EventPatternsInTheirSlots)
{
    // The count is the number of pattern bytes in use; values and masks list just the leading
    // ones. A mask bit of 0 means that the bit is not compared.
    struct Case {
        const char *name;
        Pattern p;
        int count;
        std::vector<quint8> values, masks;   // the first bytes
        bool reply, i2cReply;
    };
    Pattern nativeRead;
    nativeRead.command = 8;
    nativeRead.address = 0x00000;
    // The length goes out as one less: 16 gives 0x0F in the fourth byte. The count of 20 is these
    // four bytes and the 16 data bytes.
    nativeRead.length = 16;
    Pattern anyAddress = nativeRead;
    anyAddress.command = 7;
    // An address of -1 and a length of 0 stand for "any". The mask F0 then compares just the
    // command in the upper half of the first byte, because the lower half carries the top address
    // bits.
    anyAddress.address = -1;
    anyAddress.length = 0;
    Pattern i2cRead;
    i2cRead.command = 5;
    i2cRead.dataSize = 2;
    i2cRead.data[0] = QStringLiteral("00");
    i2cRead.data[1] = QStringLiteral("5X");
    // An X leaves its digit out of the comparison: 5X gives value 50 with mask F0.
    Pattern reply;
    reply.reply = true;
    reply.command = 6;   // I2C DEFER
    Pattern raw;
    raw.raw = true;
    raw.dataSize = 3;
    raw.data[0] = QStringLiteral("90");
    raw.data[1] = QStringLiteral("zz");
    raw.data[2] = QStringLiteral("08");
    Pattern any;
    const Case cases[] = {
        {"Native Read of 00000h, 16 bytes", nativeRead, 20, {0x90, 0x00, 0x00, 0x0F}, {0xFF, 0xFF, 0xFF, 0xFF}, false, false},
        {"Native Write, any address and length", anyAddress, 4, {0x80, 0x00, 0x00, 0x00}, {0xF0, 0x00, 0x00, 0x00}, false, false},
        {"MOT I2C Read with two data boxes", i2cRead, 3, {0x50, 0x00, 0x50}, {0xFF, 0xFF, 0xF0}, false, false},
        {"I2C DEFER reply", reply, 1, {0x80}, {0xF0}, true, true},
        {"raw bytes", raw, 3, {0x90, 0x00, 0x08}, {0xFF, 0xFF, 0xFF}, false, false},
        {"any command", any, 0, {0x00}, {0x00}, false, false},
    };
    for (const Case &c : cases) {
        auto r = record(200000000);
        DP_AUX_ClauseStruct clause(r.get());
        // An event other than the first is used, so a wrong slot offset or a wrong enabled bit
        // cannot pass by chance.
        DP_AUX_TrigObj *e = clause.event(2);
        ASSERT_TRUE(e);
        e->setPattern(c.p);
        EXPECT_EQ(e->iByteCount, c.count) << c.name;
        ASSERT_TRUE(e->transfer(true, r.get()));
        // In the slot, bit 0 of byte 0 marks an I2C reply. Byte 1 has the count in its low five
        // bits and the reply mark in bit 5. Values start at byte 2 and masks at byte 22, which
        // leaves 20 bytes for the values.
        const quint8 *s = r->bytes() + Rec::Slots + 2 * Rec::SlotSize;
        EXPECT_EQ(s[1] & 0x1F, c.count) << c.name;
        EXPECT_EQ((s[1] & 0x20) != 0, c.reply) << c.name;
        EXPECT_EQ(s[0] & 1, c.i2cReply ? 1 : 0) << c.name;
        for (size_t k = 0; k < c.values.size(); ++k) {
            EXPECT_EQ(s[2 + k], c.values[k]) << c.name << " byte " << k;
            EXPECT_EQ(s[22 + k], c.masks[k]) << c.name << " byte " << k;
        }
        EXPECT_TRUE((r->bytes()[Rec::EnabledBits] >> 2) & 1) << c.name;
        // And back.
        DP_AUX_TrigObj again(0, 2);
        ASSERT_TRUE(again.transfer(false, r.get()));
        EXPECT_EQ(again.iByteCount, c.count);
        // The loop above looks at the listed bytes; these two compare the whole pattern after the
        // way through the record and back.
        EXPECT_EQ(std::memcmp(again.aucValue, e->aucValue, kPatternBytes), 0);
        EXPECT_EQ(std::memcmp(again.aucMask, e->aucMask, kPatternBytes), 0);
        EXPECT_TRUE(again.isConfigured());
    }
    // A non-hex raw box reads 0; data boxes with X compare only the other nibble.
    EXPECT_EQ(cases[4].p.data[1], QStringLiteral("zz"));
}

TEST(DpAuxTrigger, ProtocolBlockTransferKeepsWhatItDoesNotWrite)
{
    auto r = record(200000000);
    DpAuxSetDefaultRecord(*r, false);
    // Setting the defaults cleared the rate, so it has to be put back before the clause works out
    // sample counts from it.
    r->u64SampleRate = 200000000;
    r->bytes()[Rec::Simple] |= 0x86;   // bits 1, 2 and 7 nobody writes
    for (int k = 0; k < 4; ++k)
        r->bytes()[340 + k] = quint8(0xA0 + k);
    DP_AUX_ClauseStruct clause(r.get());
    ASSERT_TRUE(clause.transferProtocol(false));
    EXPECT_FALSE(clause.fRecordValid);
    clause.uiHalfBitRate = 1000000;   // "500" kHz
    // Exchanges just the bits in Simple::Written. Assigning the new bits alone would lose 0x86,
    // which has to reach the record and the buffer.
    clause.ucSimpleTrig = quint8((clause.ucSimpleTrig & ~Simple::Written) | Simple::NoReply | Simple::SinkEnd);
    // A version outside the table becomes 0, the entry for all versions; 9 is within its 18
    // entries and is kept.
    clause.setAddressListVersion(25);
    EXPECT_EQ(clause.iAddrListVersion, 0);
    clause.setAddressListVersion(9);
    ASSERT_TRUE(clause.transferProtocol(true));
    TRIG_RECORD out;
    ASSERT_TRUE(clause.copyRecord(&out));
    EXPECT_EQ(trigReadU32(out, Rec::HalfBitRate), 1000000u);
    // 200 MHz divided by 1,000,000 half bits a second is 200, and the quarter is 100. The no-reply
    // count does not follow the data rate and stays at 312.
    EXPECT_EQ(trigReadU16(out, Rec::HalfBit), 200);
    EXPECT_EQ(trigReadU16(out, Rec::QuarterBit), 100);
    EXPECT_EQ(trigReadU16(out, Rec::NoReply), 312);
    EXPECT_EQ(out.bytes()[Rec::Simple], 0x86 | Simple::NoReply | Simple::SinkEnd);
    EXPECT_EQ(out.bytes()[Rec::Version], 9);
    EXPECT_TRUE(out.u32Flags & kTrigFlagValid);

    // The bytes reach the buffer at 109 .. 119.
    FwTrigBuffer buf;
    QList<int> used;
    ASSERT_TRUE(buildDpAuxTrigFwBuffer(out, &buf, &used));
    ASSERT_EQ(buf.size(), kBufferLength);
    EXPECT_EQ(u16(buf.data(), 109), 200);
    EXPECT_EQ(u16(buf.data(), 111), 100);
    EXPECT_EQ(u16(buf.data(), 113), 312);
    EXPECT_EQ(buf.data()[115], 0x86 | Simple::NoReply | Simple::SinkEnd);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(buf.data()[116 + k], 0xA0 + k);
}

TEST(DpAuxTrigger, BufferChannelsAndCountsForTheCaptureRate)
{
    // With the port in use the given channel is ignored: 7 becomes channel 15, mask 0x8000. At 50
    // MHz the half bit is 25 samples and its half, 12.5, is rounded up to 13. The no-reply count
    // follows the sample rate: 312, 156, 78.
    struct Case {
        bool port;
        int channel;
        quint64 savedRate, captureRate;
        quint32 halfBitRate;
        quint16 mask, half, quarter, noReply;
        int used;
    } cases[] = {
        {true, 7, 200000000, 200000000, 2000000, 0x8000, 100, 50, 312, 15},
        {false, 3, 200000000, 200000000, 2000000, 0x0008, 100, 50, 312, 3},
        // Saved at 200 MHz, captured at 100 MHz: the counts of 100 MHz.
        {false, 0, 200000000, 100000000, 2000000, 0x0001, 50, 25, 156, 0},
        // A record never saved through the dialog (rate field 0): the default 1000 kHz.
        {false, 1, 200000000, 50000000, 0, 0x0002, 25, 13, 78, 1},
    };
    for (const Case &c : cases) {
        auto r = record(c.savedRate);
        DpAuxSetDefaultRecord(*r, c.port, c.channel);
        trigWriteU32(*r, Rec::HalfBitRate, c.halfBitRate);
        // Set after the defaults, which clear it. Where it differs from the saved rate, the
        // builder has to work out the counts again instead of copying those stored in the record.
        r->u64SampleRate = c.captureRate;
        // The event slots travel as they are.
        r->bytes()[Rec::Slots + 5] = 0x5A;
        FwTrigBuffer buf;
        QList<int> used;
        ASSERT_TRUE(buildDpAuxTrigFwBuffer(*r, &buf, &used)) << c.channel;
        ASSERT_EQ(buf.size(), kBufferLength);
        const quint8 *b = buf.data();
        EXPECT_EQ(u16(b, 0), c.mask) << c.channel;
        for (int k = 2; k < 20; ++k)
            EXPECT_EQ(b[k], 0) << k;
        EXPECT_EQ(u16(b, 109), c.half) << c.channel;
        EXPECT_EQ(u16(b, 111), c.quarter) << c.channel;
        EXPECT_EQ(u16(b, 113), c.noReply) << c.channel;
        EXPECT_EQ(b[114 + 1], 0x40);
        // The slots start at byte 120 of the buffer, so byte 5 of the record's slots arrives at
        // 125.
        EXPECT_EQ(b[120 + 5], 0x5A);
        EXPECT_EQ(used, QList<int>{c.used});
    }
    // A data rate whose half-bit count does not fit 16 bits is refused.
    auto r = record(200000000);
    DpAuxSetDefaultRecord(*r, false);
    r->u64SampleRate = 200000000;
    // 200 MHz divided by 2000 is 100,000 samples, above the 65,535 that the field can hold. The
    // builder then returns false, leaves the buffer empty and gives an error text.
    trigWriteU32(*r, Rec::HalfBitRate, 2000);   // 1 kHz
    FwTrigBuffer buf;
    QString error;
    EXPECT_FALSE(buildDpAuxTrigFwBuffer(*r, &buf, nullptr, &error));
    EXPECT_TRUE(buf.isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String("data rate"))) << error.toStdString();
    const SampleCounts low = CountsFor(200000000, 2000);
    // CountsFor still returns the wrapped count, 100,000 - 65,536 = 34,464, so a caller has to
    // look at fits before using it.
    EXPECT_FALSE(low.fits);
    EXPECT_EQ(low.halfBit, quint16(100000 & 0xFFFF));
}

TEST(DpAuxTrigger, FamilyAndVersionTable)
{
    // Registration comes before the lookup, which needs the family entry to exist.
    la::trigger::protocols::dpaux::registerModule();
    const LaTrigFamily *f = laTrigFamily(LaTrigDPAUX);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bufferLength, 456);
    EXPECT_EQ(f->workMode, 126u);
    EXPECT_EQ(f->firstMappedChannel, 15);
    EXPECT_EQ(f->portSignalNames, QStringList{QStringLiteral("DP Aux")});
    // The port is mapping 3 ("DP Aux (Ch15)"), on instruments whose port
    // flags (device query 13) have bit 6.
    EXPECT_EQ(f->portMapping, 3);
    EXPECT_EQ(f->devicePortFlag, 0x40u);
    EXPECT_EQ(DpcdVersionCount(), 18);
    EXPECT_EQ(DpcdVersionName(0), QStringLiteral("All versions"));
    EXPECT_EQ(DpcdVersionName(17), QStringLiteral("eDP 1.5a"));
    // 18 is one past the last entry; the name is then an empty string.
    EXPECT_EQ(DpcdVersionName(18), QString());
    EXPECT_EQ(DpcdVersion(16)->dpMaskForEdp, 0x080u);
}

TEST(DpAuxTrigger, DataRateTextBoundedToTheField)
{
    // The text is in kHz and the result in half bits a second, so the factor is 2000 and the
    // fraction is cut: 1234.5678 gives 2469135. Too large a number, infinity included, stops at
    // 0xFFFFFFFF. Negative numbers, nan and text that is no number give 0.
    struct Case {
        const char *text;
        quint32 halfBitRate;
    } cases[] = {
        {"1000", 2000000u},        {"500", 1000000u},     {"1234.5678", 2469135u}, {" 2 ", 4000u},
        {"abc", 0u},               {"", 0u},              {"-5", 0u},              {"nan", 0u},
        {"inf", 0xFFFFFFFFu},      {"3e6", 0xFFFFFFFFu},  {"2147483.6475", 0xFFFFFFFFu},
        {"2147483", 4294966000u},  {"0.0001", 0u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HalfBitRateOfText(QString::fromLatin1(c.text)), c.halfBitRate) << c.text;
}

TEST(DpAuxTrigger, DataBoxTexts)
{
    // Characters other than hexadecimal digits and X are dropped, then the text is cut to two. A
    // missing digit counts as a 0 that is compared: 7 means 70 with mask FF, and an empty box 00
    // with mask FF. A lone X frees the upper digit, giving mask 0F.
    struct Case {
        const char *typed, *kept;
        quint8 value, mask;
    } cases[] = {
        {"", "", 0x00, 0xFF},   {"7", "7", 0x70, 0xFF},    {"g7x", "7X", 0x70, 0xF0}, {"a5", "A5", 0xA5, 0xFF},
        {"x3", "X3", 0x03, 0x0F}, {"XX", "XX", 0x00, 0x00}, {"X", "X", 0x00, 0x0F},    {"1 2 3", "12", 0x12, 0xFF},
    };
    for (const Case &c : cases) {
        const QString kept = SanitizeHexText(QString::fromLatin1(c.typed), 2);
        EXPECT_EQ(kept, QString::fromLatin1(c.kept)) << c.typed;
        EXPECT_EQ(DataByteValue(kept), c.value) << c.typed;
        EXPECT_EQ(DataByteMask(kept), c.mask) << c.typed;
    }
    EXPECT_EQ(FormatDataByteText(0x5A, 0x00), "XX");
    EXPECT_EQ(FormatDataByteText(0x5A, 0x0F), "XA");
    EXPECT_EQ(FormatDataByteText(0x5A, 0xF0), "5X");
    EXPECT_EQ(FormatDataByteText(0x0A, 0xFF), "0A");
    // A digit becomes X when all four of its mask bits are 0. The mask 3C has bits in both halves,
    // so both digits are shown.
    EXPECT_EQ(FormatDataByteText(0x5A, 0x3C), "5A");
}
