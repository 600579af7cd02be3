// The MDIO trigger's record, event slots and firmware buffer without editors.

#include "la/trigger/protocols/mdio/MdioClause.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace MdioTrig;

namespace {

// Supplies a zeroed MDIO record at 100 MHz for tests that check three forms of the same trigger
// against each other: the fields of the clause and its events, the record's bytes, and the
// firmware buffer. EncodeAddress turns an address test into a value, a second byte and two flags;
// transferProtocol moves these to and from the record, and BuildFwBuffer copies them on. A record
// without the encoding mark is translated while it is read, so its stored bytes stay as they were.
std::unique_ptr<TRIG_RECORD> blank()
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->u64SampleRate = 100000000;
    r->i32TrigType = LaTrigMDIO;
    return r;
}

} // namespace

TEST(MDIOTrigger, DefaultRecordAndBuffer)
{
    auto rec = blank();
    // The two numbers are the channels of the two signals. Each signal has its own mask in the
    // buffer: channel 2 gives 1 << 2 = 0x04 at byte 0, channel 3 gives 1 << 3 = 0x08 at byte 2.
    SetDefaultRecord(*rec, 2, 3);
    EXPECT_EQ(rec->bytes()[Rec::Flags], 0x40);
    EXPECT_EQ(rec->bytes()[Rec::Preamble], 0);
    EXPECT_EQ(rec->u64SampleRate, 100000000u);
    FwTrigBuffer b;
    QList<int> used;
    ASSERT_TRUE(BuildFwBuffer(*rec, &b, &used));
    ASSERT_EQ(b.size(), kBufferLength);
    EXPECT_EQ(b.data()[0], 0x04);
    EXPECT_EQ(b.data()[2], 0x08);
    EXPECT_EQ(b.data()[109], 0x40);
    EXPECT_EQ(used, (QList<int>{2, 3}));
}

TEST(MDIOTrigger, EventSlotsAndProtocolBytes)
{
    // The record from blank() is gone once this statement ends, so from here on the test reads
    // through clause.record().
    MDIO_ClauseStruct clause(blank().get());
    clause.setSignalChannel(0, 5);
    clause.setSignalChannel(1, 6);
    EXPECT_EQ(clause.signalChannel(0), 5);
    EXPECT_EQ(clause.signalChannel(1), 6);
    EXPECT_EQ(clause.signalChannel(2), -1);
    clause.flagByte = StartOfFrame | TaError | FallingEdge;
    clause.preamble = 31;
    MDIO_TrigObj* e = clause.event(3);
    // ST 01, OP 10, PHY = 1Fh, register 2h .. 8h.
    e->stOp = 0x02 | 0x01 | (1u << 2) << 2;
    const AddressField phy = EncodeAddress(OpEqual, 0x1F, 0x1F, 0);
    const AddressField reg = EncodeAddress(OpInRange, 0x02, 0x1F, 0x08);
    e->phyValue = phy.value;
    e->phySecond = phy.second;
    e->regValue = reg.value;
    e->regSecond = reg.second;
    // Bits 0 and 1 are negate and range for the PHY address, bits 2 and 3 the same for the
    // register address. Here only the register test is a range, which gives 8.
    e->flags = quint8((phy.negate ? 1 : 0) | (phy.range ? 2 : 0) | (reg.negate ? 4 : 0) | (reg.range ? 8 : 0));
    // The register operator sits in the high four bits, the PHY operator in the low four; the
    // record keeps them in two separate bytes per event.
    e->operators = quint8(OpInRange << 4 | OpEqual);
    e->setConfigured(true);
    ASSERT_TRUE(clause.transferProtocol(true));
    const quint8* r = clause.record().bytes();
    const quint8* slot = r + Rec::Slots + 3 * Rec::SlotSize;
    // In a slot the range flag moves into bit 6 of the address byte, so register 2h becomes 0x40 |
    // 0x02 = 0x42 and is followed by the upper end, 0x08.
    EXPECT_EQ(std::vector<quint8>(slot, slot + 9), (std::vector<quint8>{0x34, 0x1F, 0x1F, 0x42, 0x08, 0, 0, 0, 0}));
    EXPECT_EQ(r[Rec::Encoding], kValueMaskEncoding);
    EXPECT_EQ(r[Rec::RegOperators + 3], 4);
    EXPECT_EQ(r[Rec::PhyOperators + 3], 0);
    EXPECT_EQ(r[Rec::EnabledBits] & 0x08, 0x08);
    EXPECT_EQ(r[Rec::Flags], 0x40 | 0x01 | 0x08);
    EXPECT_EQ(r[Rec::Preamble], 31);
    EXPECT_EQ(trigReadU32(clause.record(), Rec::Mdc), 5u);

    FwTrigBuffer b;
    ASSERT_TRUE(BuildFwBuffer(clause.record(), &b, nullptr));
    EXPECT_EQ(0, std::memcmp(b.data() + 109, r + Rec::Flags, 3));
    // Eight slots of nine bytes make the 72; they start at 112, right after the three protocol
    // bytes from 109.
    EXPECT_EQ(0, std::memcmp(b.data() + 112, r + Rec::Slots, 72));
    EXPECT_EQ(b.data()[0], 0x20);
    EXPECT_EQ(b.data()[2], 0x40);

    // Loaded back, the object holds what it saved.
    MDIO_ClauseStruct again(&clause.record());
    ASSERT_TRUE(again.transferProtocol(false));
    const MDIO_TrigObj* l = again.event(3);
    EXPECT_EQ(l->stOp, e->stOp);
    EXPECT_EQ(l->regSecond, 0x08);
    EXPECT_EQ(l->flags, e->flags);
    EXPECT_EQ(l->operators, e->operators);
    EXPECT_TRUE(l->isConfigured());
    EXPECT_EQ(again.flagByte, clause.flagByte);
}

TEST(MDIOTrigger, AddressBytesOfEveryOperator)
{
    // value1/care1: the first field's pattern, value2: the second field's value.
    struct Case {
        const char* what;
        int op;
        quint32 v1, c1, v2;
        quint8 value, second;
        bool negate, range;
    } cases[] = {
        {"= 05h", OpEqual, 0x05, 0x1F, 0, 0x05, 0x1F, false, false},
        {"= XXh (a reset event)", OpEqual, 0, 0, 0, 0x00, 0x00, false, false},
        {"= X0001b: X above the compared bits", OpEqual, 0x01, 0x0F, 0, 0x01, 0x0F, false, false},
        {"= 10XXXb: X below", OpEqual, 0x10, 0x18, 0, 0x10, 0x18, false, false},
        {"= 1X0X1b: X between", OpEqual, 0x11, 0x15, 0, 0x11, 0x15, false, false},
        {"!= 01h", OpNotEqual, 0x01, 0x1F, 0, 0x01, 0x1F, true, false},
        {">= 05h", OpAtLeast, 0x05, 0x1F, 0x1F, 0x05, 0x1F, false, false},
        {"<= 0Xh", OpAtMost, 0x00, 0x10, 0x07, 0x00, 0x10, true, false},
        {"In Range 2h .. 8h", OpInRange, 0x02, 0x1F, 0x08, 0x02, 0x08, false, true},
        {"Not In Range 3h .. 10h", OpNotInRange, 0x03, 0x1F, 0x10, 0x03, 0x10, true, true},
        {"an index beyond the table reads as =", 9, 0x07, 0x1F, 0x01, 0x07, 0x1F, false, false},
    };
    // For the two range operators the second byte is the upper end, v2. In the other rows it is
    // the care mask c1, where a 1 bit is compared: 10XXXb gives value 0x10 and mask 0x18, and XXh
    // gives 0 and 0, which compares no bit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AddressField f = EncodeAddress(c.op, c.v1, c.c1, c.v2);
        EXPECT_EQ(f.value, c.value);
        EXPECT_EQ(f.second, c.second);
        EXPECT_EQ(f.negate, c.negate);
        EXPECT_EQ(f.range, c.range);
    }
}

TEST(MDIOTrigger, RangeRecordsOfEarlierBuildsKeepWhatTheyMatched)
{
    // An earlier build wrote every address test as low .. high (the negate
    // flag in bit 7 of the low byte) and no mark at byte 411.
    struct Case {
        const char* what;
        quint8 op, low, high;             // as stored
        quint8 wantOp, wantFirst, wantSecond;
    } cases[] = {
        {"= 05h was 05 .. 05", OpEqual, 0x05, 0x05, OpEqual, 0x05, 0x1F},
        {"= XXh was 00 .. 1F", OpEqual, 0x00, 0x1F, OpEqual, 0x00, 0x00},
        {"= 10XXXb was 10 .. 17", OpEqual, 0x10, 0x17, OpEqual, 0x10, 0x18},
        {"= X0001b was the range 1 .. 17", OpEqual, 0x01, 0x11, OpInRange, 0x41, 0x11},
        {"!= 1Xh was NOT 10 .. 1F", OpNotEqual, 0x90, 0x1F, OpNotEqual, 0x90, 0x10},
        {"!= with a span that is no pattern", OpNotEqual, 0x83, 0x05, OpNotInRange, 0xC3, 0x05},
        {"In Range 2 .. 8", OpInRange, 0x02, 0x08, OpInRange, 0x42, 0x08},
        {"In Range 0 .. 7 stays a range", OpInRange, 0x00, 0x07, OpInRange, 0x40, 0x07},
        {"Not In Range 3 .. 10", OpNotInRange, 0x83, 0x10, OpNotInRange, 0xC3, 0x10},
        {"an older >= was a range", OpAtLeast, 0x05, 0x1F, OpInRange, 0x45, 0x1F},
        {"an older <= was a negated range", OpAtMost, 0x85, 0x1F, OpNotInRange, 0xC5, 0x1F},
    };
    // A span turns back into a pattern only if its ends differ in a run of low bits: 10h and 17h
    // differ in 07h, so the mask is 18h. 01h and 11h differ in 10h alone, so that span stays a
    // range and its first byte gets bit 6, 0x41. A record that already named a range operator
    // stays a range even where a pattern would do, as with 0 .. 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rec = blank();
        rec->u32Flags = kTrigFlagValid;
        quint8* r = rec->bytes();
        quint8* s = r + Rec::Slots + 2 * Rec::SlotSize;
        // The same span goes into the PHY and the register bytes, so each row tests both address
        // fields at once.
        s[1] = c.low;
        s[2] = c.high;
        s[3] = c.low;
        s[4] = c.high;
        r[Rec::PhyOperators + 2] = c.op;
        r[Rec::RegOperators + 2] = c.op;
        FwTrigBuffer b;
        ASSERT_TRUE(BuildFwBuffer(*rec, &b, nullptr));
        const quint8* sent = b.data() + 112 + 2 * 9;
        EXPECT_EQ(sent[1], c.wantFirst);
        EXPECT_EQ(sent[2], c.wantSecond);
        EXPECT_EQ(sent[3], c.wantFirst);
        EXPECT_EQ(sent[4], c.wantSecond);
        EXPECT_EQ(r[Rec::Encoding], 0) << "the record itself is left as it was";

        // The dialog's program reads the same.
        MDIO_ClauseStruct clause(rec.get());
        ASSERT_TRUE(clause.transferProtocol(false));
        const MDIO_TrigObj* e = clause.event(2);
        EXPECT_EQ(e->operators, quint8(c.wantOp << 4 | c.wantOp));
        // The five low bits are the address. Bits 7 and 6 of the stored byte, negate and range,
        // arrive in bits 0 and 1 of the object's flags.
        EXPECT_EQ(e->phyValue, c.wantFirst & 0x1F);
        EXPECT_EQ(e->phySecond, c.wantSecond);
        EXPECT_EQ(e->regSecond, c.wantSecond);
        EXPECT_EQ(e->flags & 1, (c.wantFirst & 0x80) ? 1 : 0);
        EXPECT_EQ((e->flags >> 1) & 1, (c.wantFirst & 0x40) ? 1 : 0);
    }

    // A marked record is taken as it is.
    auto rec = blank();
    rec->u32Flags = kTrigFlagValid;
    // The mark decides how the same two bytes are read. Without it 0x01 and 0x11 would be the
    // range 1 .. 11h and be sent as 0x41, 0x11; with it they are a value and its mask and go out
    // unchanged.
    rec->bytes()[Rec::Encoding] = kValueMaskEncoding;
    rec->bytes()[Rec::Slots + 1] = 0x01;
    rec->bytes()[Rec::Slots + 2] = 0x11;
    FwTrigBuffer b;
    ASSERT_TRUE(BuildFwBuffer(*rec, &b, nullptr));
    EXPECT_EQ(b.data()[113], 0x01);
    EXPECT_EQ(b.data()[114], 0x11);
}
