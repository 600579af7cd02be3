// The MDIO trigger's record, event slots and firmware buffer without editors.

#include "la/trigger/protocols/mdio/MdioClause.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace MdioTrig;

namespace {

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
    const AddressTest phy = EncodeAddress(OpEqual, 0x1F, 0x1F, 0);
    const AddressTest reg = EncodeAddress(OpInRange, 0x02, 0x1F, 0x08);
    e->phyLow = phy.low;
    e->phyHigh = phy.high;
    e->regLow = reg.low;
    e->regHigh = reg.high;
    e->flags = quint8((phy.negate ? 1 : 0) | (reg.negate ? 4 : 0));
    e->operators = quint8(OpInRange << 4 | OpEqual);
    e->setConfigured(true);
    ASSERT_TRUE(clause.transferProtocol(true));
    const quint8* r = clause.record().bytes();
    const quint8* slot = r + Rec::Slots + 3 * Rec::SlotSize;
    EXPECT_EQ(std::vector<quint8>(slot, slot + 9), (std::vector<quint8>{0x34, 0x1F, 0x1F, 0x02, 0x08, 0, 0, 0, 0}));
    EXPECT_EQ(r[Rec::RegOperators + 3], 4);
    EXPECT_EQ(r[Rec::PhyOperators + 3], 0);
    EXPECT_EQ(r[Rec::EnabledBits] & 0x08, 0x08);
    EXPECT_EQ(r[Rec::Flags], 0x40 | 0x01 | 0x08);
    EXPECT_EQ(r[Rec::Preamble], 31);
    EXPECT_EQ(trigReadU32(clause.record(), Rec::Mdc), 5u);

    FwTrigBuffer b;
    ASSERT_TRUE(BuildFwBuffer(clause.record(), &b, nullptr));
    EXPECT_EQ(0, std::memcmp(b.data() + 109, r + Rec::Flags, 3));
    EXPECT_EQ(0, std::memcmp(b.data() + 112, r + Rec::Slots, 72));
    EXPECT_EQ(b.data()[0], 0x20);
    EXPECT_EQ(b.data()[2], 0x40);

    // Loaded back, the object holds what it saved.
    MDIO_ClauseStruct again(&clause.record());
    ASSERT_TRUE(again.transferProtocol(false));
    const MDIO_TrigObj* l = again.event(3);
    EXPECT_EQ(l->stOp, e->stOp);
    EXPECT_EQ(l->regHigh, 0x08);
    EXPECT_EQ(l->operators, e->operators);
    EXPECT_TRUE(l->isConfigured());
    EXPECT_EQ(again.flagByte, clause.flagByte);
}

TEST(MDIOTrigger, AddressTestsAsTheSlotCarriesThem)
{
    struct Case {
        int op;
        quint32 v1, c1, v2;
        quint8 low, high;
        bool negate;
        std::vector<int> matching;   // among 0..31
    } cases[] = {
        {OpEqual, 0x1F, 0x1F, 0, 0x1F, 0x1F, false, {31}},
        {OpNotEqual, 0x01, 0x1F, 0, 0x01, 0x01, true, {}},
        {OpEqual, 0x10, 0x18, 0, 0x10, 0x17, false, {16, 17, 18, 19, 20, 21, 22, 23}},   // 10XXXb
        {OpEqual, 0, 0, 0, 0x00, 0x1F, false, {}},                                       // XXh: any
        {OpInRange, 0x02, 0x1F, 0x08, 0x02, 0x08, false, {2, 3, 4, 5, 6, 7, 8}},
        {OpNotInRange, 0x03, 0x1F, 0x10, 0x03, 0x10, true, {}},
        {OpAtLeast, 0x05, 0x1F, 0x1F, 0x05, 0x1F, false, {}},   // an older record's ">=": a range
    };
    for (const Case& c : cases) {
        const AddressTest t = EncodeAddress(c.op, c.v1, c.c1, c.v2);
        EXPECT_EQ(t.low, c.low) << c.op;
        EXPECT_EQ(t.high, c.high) << c.op;
        EXPECT_EQ(t.negate, c.negate) << c.op;
        if (c.matching.empty())
            continue;
        for (int a = 0; a < 32; ++a) {
            const bool want = std::find(c.matching.begin(), c.matching.end(), a) != c.matching.end();
            EXPECT_EQ(AddressMatches(quint8(t.low | (t.negate ? 0x80 : 0)), t.high, a), want) << c.op << " " << a;
        }
    }
    EXPECT_FALSE(AddressMatches(0x81, 0x01, 1)) << "negated: not 1";
    EXPECT_TRUE(AddressMatches(0x81, 0x01, 2));
    EXPECT_EQ(EffectiveOperator(OpAtLeast), OpInRange);
    EXPECT_EQ(EffectiveOperator(OpAtMost), OpNotInRange);
    EXPECT_EQ(EffectiveOperator(9), OpEqual);
}
