/*
 * Translates USB 1.1 trigger settings to and from their bytes in the trigger record. Each event
 * moves its own slot in USB11_TrigObj::transfer, while USB11_ClauseStruct::transferProtocol adds
 * the bus options, speed bits and bit timing around it. The address helpers are shared with the
 * event editor, so both agree on what an operator means. The bit-time bytes are derived from the
 * record's sample rate and are recomputed on each save. BuildFwBuffer works from a finished record
 * and needs no clause.
 */
#include "la/trigger/protocols/usb11/Usb11Clause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <QtEndian>

#include <cstring>
#include <memory>

using namespace Usb11Trig;

namespace {

// Ties one option flag to the record byte and bit that hold it; the same table drives saving and
// loading, so a new flag needs one row here.
struct OptionPlace {
    quint16 option;
    int offset;
    quint8 bit;
};
const OptionPlace kPlaces[] = {
    {OptBitStuffError, Rec::Errors, 0x01}, {OptBusIdle, Rec::Simple, 0x04},      {OptCrc5Error, Rec::Errors, 0x08},
    {OptCrc16Error, Rec::Errors, 0x04},    {OptEndOfFrame, Rec::Simple, 0x10},   {OptEopError, Rec::Errors, 0x02},
    {OptIdleState, Rec::Simple, 0x02},     {OptPidError, Rec::Errors, 0x10},     {OptSe0, Rec::Simple, 0x08},
    {OptStartOfFrame, Rec::Simple, 0x40},  {OptFullSpeed, Rec::Speed, 0x02},
};

} // namespace

namespace Usb11Trig {

const char* PidText(int index)
{
    static const char* const texts[kPidChoices] = {"Any",   "SOF", "SETUP", "IN",    "OUT", "DATA0",
                                                   "DATA1", "ACK", "NACK",  "STALL", "PRE"};
    return index >= 0 && index < kPidChoices ? texts[index] : "";
}

// The high nibble is the compare mask, the low one the PID code: DATA0 (index 5) gives 0xF3. "Any"
// and an index out of range give 0, a mask that compares nothing.
quint8 PidSlotByte(int index)
{
    static const quint8 codes[kPidChoices] = {0x0, 0x5, 0xD, 0x9, 0x1, 0x3, 0xB, 0x2, 0xA, 0xE, 0xC};
    return index > 0 && index < kPidChoices ? quint8(0xF0 | codes[index]) : 0;
}

const char* AddrOperatorText(int op)
{
    static const char* const texts[kAddrOperators] = {"=", "!=", ">=", "<=", "In Range", "Not In Range"};
    return op >= 0 && op < kAddrOperators ? texts[op] : "";
}

int CarriedOperator(int op)
{
    switch (op) {
    case OpAtLeast: return OpEqual;
    case OpAtMost: return OpNotEqual;
    case OpNotEqual:
    case OpInRange:
    case OpNotInRange: return op;
    default: return OpEqual;
    }
}

// The second byte changes its meaning with the operator. "!=" with value 0x15 and mask 0x7F gives
// 0x95 and 0x7F, where bit 7 of the first byte is the negation. "In Range" from 0x10 to 0x20 gives
// 0x10 and 0x20 with range set, and firstMask is ignored.
AddressBytes EncodeAddressCondition(int op, quint32 firstValue, quint32 firstMask, quint32 secondValue)
{
    AddressBytes b;
    const int carried = CarriedOperator(op);
    const bool negate = carried == OpNotEqual || carried == OpNotInRange;
    b.range = carried == OpInRange || carried == OpNotInRange;
    b.first = quint8((firstValue & 0x7F) | (negate ? 0x80 : 0));
    b.second = quint8((b.range ? secondValue : firstMask) & 0x7F);
    return b;
}

// Adding 0.5 before the cast rounds to the nearest sample: 100 MHz / 1.5 MHz is 66.67, stored as
// 67.
quint8 BitTimeSamples(quint64 sampleRate) { return quint8(quint64(double(sampleRate) / kLowSpeedRate + 0.5)); }

// Computed from the rate, not from the rounded full bit: at 200 MHz it gives 67, while halving the
// stored 133 would give 66.
quint8 HalfBitSamples(quint64 sampleRate) { return quint8(quint64(double(sampleRate) / kLowSpeedRate / 2 + 0.5)); }

} // namespace Usb11Trig

bool USB11_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    if (toRecord) {
        s[1] = PidSlotByte(pidKind);
        s[2] = carried;
        qToLittleEndian(quint16(frameValue & 0x7FF), s + 3);
        qToLittleEndian(quint16(frameMask & 0x7FF), s + 5);
        // The range flag has no field of its own; it follows from the operator on each save, which
        // is why loading does not read bit 6 of byte 10 back.
        const bool range = CarriedOperator(addrOp) == OpInRange || CarriedOperator(addrOp) == OpNotInRange;
        s[7] = addrFirst;
        s[8] = quint8(addrSecond & 0x7F);
        // Bit 3 of dataCtrl moves to bit 7 of the slot byte: two bytes at a fixed offset, 0x0A,
        // are stored as 0x82 when the address is no range.
        s[9] = dataOffset;
        s[10] = quint8((dataCtrl & 0x07) | (range ? 0x40 : 0) | ((dataCtrl & 0x08) ? 0x80 : 0));
        std::memcpy(s + 11, dataValue, 4);
        std::memcpy(s + 15, dataMask, 4);
        eventByte(record, Rec::AddrOp) = addrOp;
        eventByte(record, Rec::PidKind) = pidKind;
        return true;
    }
    carried = s[2];
    frameValue = quint16(qFromLittleEndian<quint16>(s + 3) & 0x7FF);
    frameMask = quint16(qFromLittleEndian<quint16>(s + 5) & 0x7FF);
    addrFirst = s[7];
    addrSecond = s[8];
    dataOffset = s[9];
    dataCtrl = quint8((s[10] & 0x07) | ((s[10] & 0x80) ? 0x08 : 0));
    std::memcpy(dataValue, s + 11, 4);
    std::memcpy(dataMask, s + 15, 4);
    addrOp = eventByte(record, Rec::AddrOp);
    // An index beyond the PID list loads as 0, "Any", so later lookups stay within the tables.
    pidKind = eventByte(record, Rec::PidKind) < kPidChoices ? eventByte(record, Rec::PidKind) : 0;
    return true;
}

// ---------------------------------------------------------------------------
USB11_ClauseStruct::USB11_ClauseStruct(const TRIG_RECORD* record)
    : KitClause(record, {Rec::Dp, Rec::Dn})
{
}

bool USB11_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            for (const OptionPlace& p : kPlaces)
                TrigKit::setBits(rec[p.offset], p.bit, (usTrigOption & p.option) != 0);
            // The table writes the full-speed bit; this writes its complement, so exactly one of
            // the two speed bits is set after a save.
            TrigKit::setBits(rec[Rec::Speed], 0x01, !(usTrigOption & OptFullSpeed));
            // An event that compares data, used in the program or not.
            for (int i = 0; i < kEvents; ++i) {
                // Bytes 15 to 18 are the data masks, and one non-zero mask is enough. For event 2
                // the slot starts at 345 + 38 = 383, its masks at 398.
                const quint8* s = rec + Rec::Slots + Rec::SlotSize * i;
                if (s[15] | s[16] | s[17] | s[18])
                    rec[Rec::Simple] |= 0x80;
            }
            UpdateBitTiming(m_record);
            return;
        }
        // The loop only adds flags, and the member starts with OptFullSpeed set, so without this a
        // low-speed record would load as full speed.
        usTrigOption = 0;
        for (const OptionPlace& p : kPlaces)
            if (rec[p.offset] & p.bit)
                usTrigOption |= p.option;
    });
}

// ---------------------------------------------------------------------------
namespace Usb11Trig {

void UpdateBitTiming(TRIG_RECORD& rec)
{
    quint8* r = rec.bytes();
    r[Rec::BitTime] = BitTimeSamples(rec.u64SampleRate);
    r[Rec::HalfBit] = HalfBitSamples(rec.u64SampleRate);
}

void SetDefaultRecord(TRIG_RECORD& rec, int dp, int dn, bool fullSpeed)
{
    // Kept aside because the memset clears the whole record, and UpdateBitTiming needs the rate
    // back in place.
    const quint64 rate = rec.u64SampleRate;
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, kTrigRecordHeaderWord);
    rec.u64SampleRate = rate;
    quint8* r = rec.bytes();
    if (fullSpeed)
        r[Rec::Speed] = 0x02;
    r[Rec::Simple] = 0x40;
    trigWriteU32(rec, Rec::Dp, quint32(dp));
    trigWriteU32(rec, Rec::Dn, quint32(dn));
    UpdateBitTiming(rec);
}

QString ChannelProblem(const TRIG_RECORD& rec)
{
    return TrigKit::channelProblem("USB 1.1", {trigReadU32(rec, Rec::Dp), trigReadU32(rec, Rec::Dn)});
}

bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    return TrigKit::packFamilyBuffer(rec, LaTrigUSB11, {int(trigReadU32(rec, Rec::Dp)), int(trigReadU32(rec, Rec::Dn))},
                                     false, out, usedChannels, error, ChannelProblem(rec));
}

} // namespace Usb11Trig
