/*
 * Moves the DALI trigger program between its objects and the byte record, and builds default
 * records and firmware buffers from such records. Each event's transfer handles its seven-byte
 * slot and its editor choices, while the clause's transferProtocol adds the simple trigger and
 * data rate. Saving and loading are mirror images, so a change to one direction needs the same
 * change in the other.
 */
#include "la/trigger/protocols/dali/DaliClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <cstring>

using namespace DaliTrig;

namespace {

// The simple-trigger word's bits 0..6 and their record bits.
constexpr quint8 kSimpleBits[7] = {StartOfFrame, EndOfFrame, TrigData, DaliLow, ChkFrame, ChkIdleF, ChkIdleB};

void writeConstants(quint8* r)
{
    // Two-byte constants are stored low byte first: 0x95 then 0x6C is 0x6C95.
    r[Rec::Const1] = 0x95;
    r[Rec::Const1 + 1] = 0x6C;   // 27797
    r[Rec::Const2] = 1;
    r[Rec::Const3] = 0x4B;
    r[Rec::Const3 + 1] = 0xB6;   // 46667
    r[Rec::Const4] = 0;
}

} // namespace

bool DALI_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    // Without a slot nothing is transferred and false is returned.
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    quint8* rec = record->bytes();
    const int n = number();
    if (toRecord) {
        // Mask 0x34 keeps bits 2, 4 and 5 from the record and rebuilds the rest. Data range with
        // AUX mask over an empty slot gives 0x81.
        s[0] = quint8((s[0] & 0x34) | (fDataRange ? 0x01 : 0) | (fDataNot ? 0x02 : 0) | (fBackFrame ? 0x08 : 0) |
                      (fAuxPtn ? 0x40 : 0) | (fAuxMask ? 0x80 : 0));
        s[1] = ucAddr;
        s[2] = ucAddrMask;
        s[3] = ucData;
        s[4] = ucDataMask;
        s[5] = ucOpcode;
        s[6] = ucOpcodeMask;
        eventByte(record, Rec::DaliType) = quint8(iDaliType);
        eventByte(record, Rec::CmdType) = quint8(iCmdType);
        eventByte(record, Rec::ArcPower) = fArcPower;
        // A choice of the "Any" item (index 256) is kept as a flag: the byte cannot hold it.
        const qint32 sel[3] = {iAddrSel, iDataSel, iOpcodeSel};
        quint8 any = 0;
        for (int k = 0; k < 3; ++k) {
            if (sel[k] >= kAnyItem)
                any |= quint8(1u << k);
            // The three choice arrays lie 8 bytes apart, one byte per event: the data choice (k =
            // 1) of event 3 is at 136 + 8 + 3 = 147.
            rec[Rec::AddrSel + 8 * k + n] = sel[k] >= kAnyItem ? 0 : quint8(sel[k]);
        }
        eventByte(record, Rec::AnyChoice) = any;
        eventByte(record, Rec::Custom) = fCustom;
        return true;
    }
    fDataRange = s[0] & 0x01;
    fDataNot = (s[0] >> 1) & 1;
    fBackFrame = (s[0] >> 3) & 1;
    fAuxPtn = (s[0] >> 6) & 1;
    fAuxMask = (s[0] >> 7) & 1;
    ucAddr = s[1];
    ucAddrMask = s[2];
    ucData = s[3];
    ucDataMask = s[4];
    ucOpcode = s[5];
    ucOpcodeMask = s[6];
    iDaliType = eventByte(record, Rec::DaliType);
    iCmdType = eventByte(record, Rec::CmdType);
    fArcPower = eventByte(record, Rec::ArcPower);
    const quint8 any = eventByte(record, Rec::AnyChoice);
    qint32* sel[3] = {&iAddrSel, &iDataSel, &iOpcodeSel};
    // The flag is looked at before the byte, since a stored 0 alone would read as the first item.
    // Flags 0x02 give a data choice of 256 and leave the other two to their bytes.
    for (int k = 0; k < 3; ++k)
        *sel[k] = ((any >> k) & 1) ? kAnyItem : rec[Rec::AddrSel + 8 * k + n];
    fCustom = eventByte(record, Rec::Custom);
    return true;
}

// ---------------------------------------------------------------------------
DALI_ClauseStruct::DALI_ClauseStruct(const TRIG_RECORD* record)
    : KitClause(record, {Rec::Channel})
{
}

bool DALI_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            // Start from the one bit that belongs to no setting, then add the record bit of each
            // set word bit. usSimpleTrig 0x05 (start of frame, Trig Data) becomes 0x40 | 0x80 =
            // 0xC0.
            quint8 b = rec[Rec::Simple] & Kept;
            for (int i = 0; i < 7; ++i) {
                if ((usSimpleTrig >> i) & 1)
                    b |= kSimpleBits[i];
            }
            rec[Rec::Simple] = b;
            // The constants are written at every save, so a record that lacked them gets them.
            writeConstants(rec);
            trigWriteU32(m_record, Rec::DataRate, uiDataRate);
            return;
        }
        // Bits 7..15 have no place in the record; the member keeps those it had and only bits 0..6
        // are reloaded.
        quint16 w = quint16(usSimpleTrig & 0xFF80);
        for (int i = 0; i < 7; ++i) {
            if (rec[Rec::Simple] & kSimpleBits[i])
                w |= quint16(1u << i);
        }
        usSimpleTrig = w;
        uiDataRate = trigReadU32(m_record, Rec::DataRate);
    });
}

// ---------------------------------------------------------------------------
namespace DaliTrig {

void SetDefaultRecord(TRIG_RECORD& rec, int channel)
{
    // The rate lies inside the record, so it has to be read before the memset and put back
    // afterwards.
    const quint64 rate = rec.u64SampleRate;
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, kTrigRecordHeaderWord);
    rec.u64SampleRate = rate;
    quint8* r = rec.bytes();
    r[Rec::Simple] = StartOfFrame;
    trigWriteU32(rec, Rec::Channel, quint32(channel));
    writeConstants(r);
}

QString ChannelProblem(const TRIG_RECORD& rec)
{
    return TrigKit::channelProblem("DALI", {trigReadU32(rec, Rec::Channel)});
}

bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    // The channel check is worked out here and handed over along with the single channel the mask
    // is built from.
    return TrigKit::packFamilyBuffer(rec, LaTrigDALI, {int(trigReadU32(rec, Rec::Channel))}, false, out,
                                     usedChannels, error, ChannelProblem(rec));
}

} // namespace DaliTrig
