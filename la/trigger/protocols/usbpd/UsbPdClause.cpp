/*
 * Holds the USB PD trigger in three forms and converts between them: the fields of the events and
 * the clause, the bytes of the trigger record, and the firmware buffer. Each transfer works in
 * both directions, chosen by a flag, so the save and load halves must stay mirror images. Bits of
 * a shared byte or word that the fields do not cover are kept by reading the old value first. The
 * bit timing is derived from the sample rate in the record and a data rate, and so has to be
 * written again when either changes.
 */
#include "la/trigger/protocols/usbpd/UsbPdClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <memory>

using namespace UsbPdTrig;

namespace UsbPdTrig {

// The position in this table is the SOP kind stored in the record and the index in the editor's
// combo box, so reordering entries would change the meaning of saved records. Entry 0 has mask 0
// and so compares no bits; it is also the fallback for an unknown kind.
const SopKind kSopTable[kSopKinds] = {
    {"Any", 0x0000, 0x0000},        {"SOP", 0x0001, 0xFFFF},        {"SOP'", 0x0022, 0xFFFF},
    {"SOP''", 0x0202, 0xFFFF},      {"SOP'_Debug", 0x0442, 0xFFFF}, {"SOP''_Debug", 0x0421, 0xFFFF},
    {"Hard Reset", 0x3334, 0xFFFF}, {"Cable Reset", 0x3032, 0xFFFF},
};

BitTiming TimingFor(quint64 sampleRate, quint32 kbps, double windowUs)
{
    BitTiming t;
    if (kbps == 0 || sampleRate == 0)
        return t;
    // Samples per half bit: kbps times 1000 bits, times two halves. At 200 MHz and 300 kbit/s this
    // is 333.33, so half becomes 333 and quarter, rounded from 166.67, becomes 167. A window of 25
    // us is 5000 samples, and 5000 / 167 is cut down to 29.
    const double x = double(sampleRate) / (double(kbps) * 2000.0);
    t.half = quint16(quint64(x + 0.5) & 0x3FF);
    t.quarter = quint16(quint64(x / 2 + 0.5) & 0x3FF);
    // With few samples per bit the quarter can round to 0; the window then stays 0 instead of
    // dividing by zero.
    if (t.quarter)
        t.window = quint8(quint64(windowUs / (1000000.0 / double(sampleRate)) / t.quarter) & 0xFF);
    return t;
}

void ApplyTiming(TRIG_RECORD &rec, quint32 kbps, bool window)
{
    quint8 *r = rec.bytes();
    const BitTiming t = TimingFor(rec.u64SampleRate, kbps, 25.0);
    const quint16 half = qFromLittleEndian<quint16>(r + Rec::HalfBit);
    const quint16 quarter = qFromLittleEndian<quint16>(r + Rec::QuarterBit);
    qToLittleEndian(quint16((half & 0xFC00) | t.half), r + Rec::HalfBit);
    qToLittleEndian(quint16((quarter & 0xFC00) | t.quarter), r + Rec::QuarterBit);
    if (window)
        r[Rec::Window] = t.window;
}

namespace {

void clearRecord(TRIG_RECORD &rec)
{
    // The sample rate lies inside the record, so it must be read before the memset and put back
    // after it. Everything else a default needs has to be written after this call.
    const quint64 rate = rec.u64SampleRate;
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, kTrigRecordHeaderWord);
    rec.u64SampleRate = rate;
}

void writeTiming(TRIG_RECORD &rec, double windowUs)
{
    quint8 *r = rec.bytes();
    const BitTiming t = TimingFor(rec.u64SampleRate, 300, windowUs);
    // Whole words are written here, bits 10-15 included, unlike in ApplyTiming(). That fits only a
    // record that clearRecord() has just zeroed.
    qToLittleEndian(t.half, r + Rec::HalfBit);
    qToLittleEndian(t.quarter, r + Rec::QuarterBit);
    r[Rec::Window] = t.window;
}

} // namespace

void SetDefaultRecord(TRIG_RECORD &rec)
{
    clearRecord(rec);
    quint8 *r = rec.bytes();
    r[Rec::Flags2] = 0x40;
    r[Rec::Flags1] = 0x42;
    trigWriteU32(rec, Rec::Channel, 0);
    // The window covers 12.5 us here and 25 us in the per-channel default: at 200 MHz that gives
    // 14 and 29 quarter bits.
    writeTiming(rec, 12.5);
}

void SetDefaultRecordForChannel(TRIG_RECORD &rec, int channel)
{
    clearRecord(rec);
    quint8 *r = rec.bytes();
    r[Rec::Flags1] = 0x40;
    trigWriteU32(rec, Rec::Channel, quint32(channel));
    rec.u64TimingRate = 10000000;
    writeTiming(rec, 25.0);
}

QString DataRateText(quint32 kbps)
{
    // Plain digits: any rate, 1,000 kbit/s and above too, reads back as shown.
    return QString::number(kbps);
}

bool BuildFwBuffer(const TRIG_RECORD &rec, FwTrigBuffer *out, QList<int> *usedChannels, QString *error)
{
    const quint32 ch = trigReadU32(rec, Rec::Channel);
    return TrigKit::packFamilyBuffer(rec, LaTrigUSBPD, {int(ch)}, false, out, usedChannels, error,
                                     TrigKit::channelProblem("USB PD", {ch}));
}

} // namespace UsbPdTrig

bool USBPD_TrigObj::transfer(bool toRecord, TRIG_RECORD *record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    quint8* rec = record->bytes();
    const int n = number();
    if (toRecord) {
        // The SOP value and mask in the slot come from the table entry of sopKind; the sopValue
        // and sopMask fields are filled on load but not used for saving.
        const SopKind &k = kSopTable[sopKind < kSopKinds ? sopKind : 0];
        quint16 w = qFromLittleEndian<quint16>(s);
        // The match kind sits in bits 9-11 of matchWord but in bits 12-14 of the slot word; 0x8E00
        // keeps the slot bits that belong to neither field. For example, matchWord 0x80C (kind 4,
        // offset 12) is stored as 0x400C when the kept bits are 0.
        w = quint16((w & 0x8E00) | (matchWord & 0x1FF) | (((matchWord >> 9) & 7) << 12));
        qToLittleEndian(w, s);
        qToLittleEndian(k.value, s + 2);
        qToLittleEndian(k.mask, s + 4);
        qToLittleEndian(headerValue, s + 6);
        qToLittleEndian(headerMask, s + 8);
        qToLittleEndian(extHeaderValue, s + 10);
        qToLittleEndian(extHeaderMask, s + 12);
        // Unlike the words before it, the data is stored big-endian, so the top byte of dataValue
        // is the first data byte in the slot.
        qToBigEndian(dataValue, s + 14);
        qToBigEndian(dataMask, s + 18);
        eventByte(record, Rec::SopKind) = sopKind;
        eventByte(record, Rec::DataObjIndex) = dataObjIndex;
        eventByte(record, Rec::FixedPos) = fixedPos;
        qToLittleEndian(fixedOffset, rec + Rec::FixedOffset + 2 * n);
        return true;
    }
    const quint16 w = qFromLittleEndian<quint16>(s);
    sopValue = qFromLittleEndian<quint16>(s + 2);
    sopMask = qFromLittleEndian<quint16>(s + 4);
    headerValue = qFromLittleEndian<quint16>(s + 6);
    headerMask = qFromLittleEndian<quint16>(s + 8);
    extHeaderValue = qFromLittleEndian<quint16>(s + 10);
    extHeaderMask = qFromLittleEndian<quint16>(s + 12);
    dataValue = qFromBigEndian<quint32>(s + 14);
    dataMask = qFromBigEndian<quint32>(s + 18);
    matchWord = quint16((w & 0x1FF) | (((w >> 12) & 7) << 9));
    // Stored values are brought into range on load: an unknown SOP kind becomes 0, the object
    // index keeps three bits, the position flag becomes 0 or 1, and the offset is capped at 257,
    // the editor's upper limit.
    sopKind = eventByte(record, Rec::SopKind) < kSopKinds ? eventByte(record, Rec::SopKind) : 0;
    dataObjIndex = eventByte(record, Rec::DataObjIndex) & 7;
    fixedPos = eventByte(record, Rec::FixedPos) ? 1 : 0;
    fixedOffset = qMin<quint16>(qFromLittleEndian<quint16>(rec + Rec::FixedOffset + 2 * n), 257);
    return true;
}

USBPD_ClauseStruct::USBPD_ClauseStruct(const TRIG_RECORD *record)
    : KitClause(record, {Rec::Channel})
{
}

bool USBPD_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8 *r = m_record.bytes();
        const quint16 o = usTrigOption;
        if (save) {
            // Only the start and end bits are cleared here. The data-condition bit and the match
            // kind are not taken from usTrigOption; the loop below derives them from the event
            // slots.
            quint8 f1 = r[Rec::Flags1] & quint8(~0x60);
            f1 |= (o & OptStart ? 0x40 : 0) | (o & OptEnd ? 0x20 : 0);
            // Bits 4 and 7 of this byte have no option and stay as they were. The two carried bits
            // pass through usTrigOption unchanged, which works as long as its users leave them
            // alone.
            quint8 f2 = r[Rec::Flags2] & quint8(~0x6F);
            f2 |= (o & OptCrc ? 0x01 : 0) | (o & OptSopError ? 0x02 : 0) | (o & OptEopError ? 0x04 : 0) |
                  (o & OptChunkError ? 0x08 : 0) | (o & OptCarried5 ? 0x20 : 0) | (o & OptCarried6 ? 0x40 : 0);
            // The first event slot with a data mask decides the data-match kind.
            for (int i = 0; i < kEvents; ++i) {
                // This reads the slots in the record, not the event objects, so it relies on the
                // events having been written before this step.
                const quint8 *s = r + Rec::Slots + Rec::SlotSize * i;
                if (qFromBigEndian<quint32>(s + 18) == 0)
                    continue;
                // The same test as USBPD_TrigObj::extended(), made on the stored header. With
                // flags 0x42, an extended event gives 0xC0 and a data-object event gives 0xC2.
                const bool ext = qFromLittleEndian<quint16>(s + 8) != 0 && (qFromLittleEndian<quint16>(s + 6) & 0x8000);
                f1 = quint8((f1 & ~0x83) | 0x80 | (ext ? 0 : 2));
                break;
            }
            r[Rec::Flags1] = f1;
            r[Rec::Flags2] = f2;
            ApplyTiming(m_record, uiDataRate, true);
            // For a rate of 0 ApplyTiming() would still keep bits 10-15 of both timing words; here
            // the words are cleared completely.
            if (uiDataRate == 0) {
                qToLittleEndian(quint16(0), r + Rec::HalfBit);
                qToLittleEndian(quint16(0), r + Rec::QuarterBit);
                r[Rec::Window] = 0;
            }
            trigWriteU32(m_record, Rec::DataRate, uiDataRate);
            return;
        }
        const quint8 f1 = r[Rec::Flags1], f2 = r[Rec::Flags2];
        quint16 v = 0;
        v |= (f1 & 0x40) ? OptStart : 0;
        v |= (f1 & 0x20) ? OptEnd : 0;
        v |= (f1 & 0x80) ? OptDataCondition : 0;
        v |= (f2 & 0x01) ? OptCrc : 0;
        v |= (f2 & 0x02) ? OptSopError : 0;
        v |= (f2 & 0x04) ? OptEopError : 0;
        v |= (f2 & 0x08) ? OptChunkError : 0;
        v |= (f2 & 0x20) ? OptCarried5 : 0;
        v |= (f2 & 0x40) ? OptCarried6 : 0;
        usTrigOption = v;
        uiDataRate = trigReadU32(m_record, Rec::DataRate);
    });
}
