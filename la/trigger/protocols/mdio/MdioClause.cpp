/*
 * Moves an MDIO trigger program between the stored record, the event and clause objects, and the
 * firmware buffer. Both the clause's constructor and BuildFwBuffer first bring a copy of the
 * record to the value and care mask form, since the event transfer reads only that form. Saving
 * packs an event into its slot plus two operator bytes kept elsewhere in the record, and loading
 * undoes the same bit moves.
 */
#include "la/trigger/protocols/mdio/MdioClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <cstring>
#include <memory>

using namespace MdioTrig;

namespace MdioTrig {

int OperatorOf(int index) { return index >= 0 && index < kOperatorCount ? index : OpEqual; }

bool IsRangeOperator(int op) { return op == OpInRange || op == OpNotInRange; }

AddressField EncodeAddress(int op, quint32 value1, quint32 care1, quint32 value2)
{
    AddressField f;
    op = OperatorOf(op);
    f.range = IsRangeOperator(op);
    // Uncared bits are forced to 0, in a range's lower bound too. "=" with value 0x04 and care
    // 0x1C gives 0x04 and second 0x1C; "Not In Range" over 3 and 9, all bits cared for, gives 3
    // and 9 with both flags set.
    f.value = quint8(value1 & care1 & 0x1F);
    f.second = quint8((f.range ? value2 : care1) & 0x1F);
    f.negate = op == OpNotEqual || op == OpAtMost || op == OpNotInRange;
    return f;
}

namespace {

// One address test of the range encoding (bounds in bits 0-4, bit 7 the
// negate flag of the low byte) rewritten; *op is its index byte.
void upgradeAddress(quint8* low, quint8* high, quint8* op)
{
    const quint8 lo = *low & 0x1F, hi = *high & 0x1F;
    const bool negate = (*low & kNegateFlag) != 0;
    // Those builds read ">=" and "<=" as the ranges, "=" and "!=" as a
    // pattern's span (its X bits 0 at the low bound and 1 at the high one).
    const bool spanOperator = *op == OpEqual || *op == OpNotEqual || *op >= kOperatorCount;
    // The bits in which the bounds differ. They make a pattern only as an unbroken run from bit 0
    // that is all 0 in the low bound: 4..7 gives 3 and becomes value 4 with mask 0x1C, while 4..6
    // (free is 2) and 5..6 (low bound has bit 0 set) stay ranges.
    const quint8 free = lo ^ hi;
    if (spanOperator && (lo & free) == 0 && (free & (free + 1)) == 0) {
        *low = quint8((*low & 0x20) | lo | (negate ? kNegateFlag : 0));
        *high = quint8((*high & 0xE0) | (~free & 0x1F));
        *op = negate ? OpNotEqual : OpEqual;
        return;
    }
    *low = quint8((*low & 0x20) | lo | kRangeFlag | (negate ? kNegateFlag : 0));
    *high = quint8((*high & 0xE0) | hi);
    *op = negate ? OpNotInRange : OpInRange;
}

} // namespace

void UpgradeRangeEncoding(TRIG_RECORD& rec)
{
    quint8* r = rec.bytes();
    if (r[Rec::Encoding] == kValueMaskEncoding)
        return;
    // The mark goes in before the program check, so a second call returns at once; rewriting twice
    // would take a care mask for an upper bound.
    r[Rec::Encoding] = kValueMaskEncoding;
    // A record that holds no program has no address test to keep.
    if (!(rec.u32Flags & kTrigFlagValid))
        return;
    for (int n = 0; n < kEvents; ++n) {
        quint8* s = r + Rec::Slots + Rec::SlotSize * n;
        quint8 phyOp = r[Rec::PhyOperators + n] & 0x0F, regOp = r[Rec::RegOperators + n] & 0x0F;
        upgradeAddress(s + 1, s + 2, &phyOp);
        upgradeAddress(s + 3, s + 4, &regOp);
        r[Rec::PhyOperators + n] = phyOp;
        r[Rec::RegOperators + n] = regOp;
    }
}

} // namespace MdioTrig

MDIO_TrigObj::MDIO_TrigObj(int state, int number) : cTrigObj(state, number) {}

bool MDIO_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    if (toRecord) {
        // stOp orders the same bits differently: 0x0B (ST compared with low bit 1, OP bit 1) is
        // stored as 0x32 and read back as 0x0B.
        s[0] = quint8(((stOp >> 2) & 0x0F) | ((stOp & 1) << 4) | (((stOp >> 1) & 1) << 5));
        // Bit 5 of bytes 1 and 3 and bits 5-7 of bytes 2 and 4 are not the event's and keep their
        // stored values.
        s[1] = quint8((s[1] & 0x20) | (phyValue & 0x1F) | ((flags & 2) ? kRangeFlag : 0) | ((flags & 1) ? kNegateFlag : 0));
        s[2] = quint8((s[2] & 0xE0) | (phySecond & 0x1F));
        s[3] = quint8((s[3] & 0x20) | (regValue & 0x1F) | ((flags & 8) ? kRangeFlag : 0) | ((flags & 4) ? kNegateFlag : 0));
        s[4] = quint8((s[4] & 0xE0) | (regSecond & 0x1F));
        s[5] = dataHigh;
        s[6] = dataLow;
        s[7] = maskHigh;
        s[8] = maskLow;
        eventByte(record, Rec::RegOperators) = quint8(operators >> 4);
        eventByte(record, Rec::PhyOperators) = quint8(operators & 0x0F);
        // The mark covers the whole record, so the other slots must already be in this form, which
        // the clause's constructor sees to.
        record->bytes()[Rec::Encoding] = kValueMaskEncoding;
        return true;
    }
    stOp = quint8(((s[0] & 0x0F) << 2) | ((s[0] >> 4) & 1) | (((s[0] >> 5) & 1) << 1));
    flags = quint8(((s[1] >> 7) & 1) | (((s[1] >> 6) & 1) << 1) | (((s[3] >> 7) & 1) << 2) | (((s[3] >> 6) & 1) << 3));
    phyValue = s[1] & 0x1F;
    phySecond = s[2] & 0x1F;
    regValue = s[3] & 0x1F;
    regSecond = s[4] & 0x1F;
    dataHigh = s[5];
    dataLow = s[6];
    maskHigh = s[7];
    maskLow = s[8];
    operators = quint8(((eventByte(record, Rec::RegOperators) & 0x0F) << 4) | (eventByte(record, Rec::PhyOperators) & 0x0F));
    return true;
}

MDIO_ClauseStruct::MDIO_ClauseStruct(const TRIG_RECORD* record)
    : KitClause(record, {Rec::Mdc, Rec::Mdio})
{
    // Has to run before the events load, because transfer would read an old upper bound as a care
    // mask.
    UpgradeRangeEncoding(m_record);
}

bool MDIO_ClauseStruct::transferProtocol(bool toRecord)
{
    setFormatWord(kRevision);
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            // Only these four bits are replaced; the rest of the byte survives a save. Dialog
            // flags 0x05 (start of frame, falling edge) become 0x48 here.
            quint8 f = rec[Rec::Flags] & quint8(~(0x40 | 0x20 | 0x01 | 0x08));
            f |= (flagByte & StartOfFrame) ? 0x40 : 0;
            f |= (flagByte & StopOfFrame) ? 0x20 : 0;
            f |= (flagByte & TaError) ? 0x01 : 0;
            f |= (flagByte & FallingEdge) ? 0x08 : 0;
            rec[Rec::Flags] = f;
            rec[Rec::Preamble] = quint8((rec[Rec::Preamble] & 0x80) | (preamble & 0x7F));
            return;
        }
        const quint8 f = rec[Rec::Flags];
        flagByte = quint8(((f & 0x40) ? StartOfFrame : 0) | ((f & 0x20) ? StopOfFrame : 0) | ((f & 0x01) ? TaError : 0) |
                          ((f & 0x08) ? FallingEdge : 0));
        preamble = rec[Rec::Preamble] & 0x7F;
    });
}

namespace MdioTrig {

void SetDefaultRecord(TRIG_RECORD& rec, int mdc, int mdio)
{
    const quint64 rate = rec.u64SampleRate;
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, kTrigRecordHeaderWord);
    rec.u64SampleRate = rate;
    rec.bytes()[Rec::Flags] = 0x40;
    rec.bytes()[Rec::Encoding] = kValueMaskEncoding;
    trigWriteU32(rec, Rec::Mdc, quint32(mdc));
    trigWriteU32(rec, Rec::Mdio, quint32(mdio));
}

bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    auto upgraded = std::make_unique<TRIG_RECORD>(rec);
    UpgradeRangeEncoding(*upgraded);
    // Kept as 64 bits for the channel check: a stored value above 0x7FFFFFFF stays a large
    // positive number there, while the int casts could turn it negative.
    const qint64 mdc = trigReadU32(rec, Rec::Mdc), mdio = trigReadU32(rec, Rec::Mdio);
    return TrigKit::packFamilyBuffer(*upgraded, LaTrigMDIO, {int(mdc), int(mdio)}, false, out, usedChannels, error,
                                     TrigKit::channelProblem("MDIO", {mdc, mdio}));
}

} // namespace MdioTrig

bool buildMdioTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    return MdioTrig::BuildFwBuffer(rec, out, usedChannels, error);
}
