/*
 * Moves the SENT settings between objects and the bytes of a trigger record, and builds the
 * firmware buffer from such a record. SENT_TrigObj handles the slot of one event,
 * SENT_ClauseStruct the settings the events share. The record holds the clock tick twice, as a
 * table index and as a count of sample periods; BuildFwBuffer derives the count from the index
 * again.
 */
#include "la/trigger/protocols/sent/SentClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <QtEndian>

#include <cstring>
#include <memory>

using namespace SentTrig;

namespace {

// The record stores a position in this table, so reordering or inserting entries would change what
// saved records mean. The index has five bits, enough for 32 entries.
const double kTicksUs[kTickCount] = {3,  4,  4.5, 5,  6,  7,  8,  9,  10, 12, 15, 20, 24,
                                     25, 30, 45,  50, 55, 60, 65, 70, 75, 80, 85, 90};

} // namespace

namespace SentTrig {

double TickMicroseconds(int index) { return index >= 0 && index < kTickCount ? kTicksUs[index] : 0.0; }

QString TickText(int index) { return QString::number(TickMicroseconds(index)) + QStringLiteral(" us"); }

quint32 TickSamplePeriods(int index, quint64 sampleRate)
{
    const qint64 rate = qint64(sampleRate);
    if (index < 0 || index >= kTickCount || rate <= 0)
        return 0;
    // At 1 MHz a period is 1000 ns, so index 2 (4.5 us) gives 4.5, cut to 4; at 100 MHz it gives
    // 450. The cap is needed because converting a double beyond the quint32 range is undefined.
    const double ticks = kTicksUs[index] * 1000.0 / (1e9 / double(rate));
    return ticks >= 4294967295.0 ? 0xFFFFFFFFu : quint32(ticks);
}

int TickIndexOf(const TRIG_RECORD& rec)
{
    const quint8* r = rec.bytes();
    // With the mark set, 0x82 gives index 2, while 0x9F gives 31, which is past the table and
    // becomes 0.
    const int index = (r[Rec::TickIndex] & Rec::TickIndexMark) ? (r[Rec::TickIndex] & 0x1F) : r[Rec::EnabledBits];
    return index < kTickCount ? index : 0;
}

} // namespace SentTrig

void SENT_TrigObj::setAux(bool on)
{
    aux = on;
    // Without an editor, or with one that is not a SentEventEditor, the cast gives null and only
    // the field changes.
    if (auto* e = dynamic_cast<SentEventEditor*>(editor()))
        e->updateAuxGroup();
}

void SENT_TrigObj::setMessageFormat(int f)
{
    format = quint8(qBound(0, f, 2));
    if (auto* e = dynamic_cast<SentEventEditor*>(editor()))
        e->applyMessageFormat(format);
}

bool SENT_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    quint8* rec = record->bytes();
    if (toRecord) {
        s[0] = quint8((s[0] & 0x3F) | (auxA ? 0x40 : 0) | (auxB ? 0x80 : 0));
        s[1] = idValue;
        s[2] = idMask;
        qToLittleEndian(dataValue, s + 3);
        qToLittleEndian(dataMask, s + 5);
        s[7] = quint8((scValue & 0x0F) | (scMask << 4));
        for (int g = 0; g < 2; ++g) {
            quint8* p = s + 8 + 5 * g;
            const Group& gr = group[g];
            // Bits 3 to 5 stay as the record had them. A count of 4 with the not-equal operator
            // sets 0x84.
            p[0] = quint8((p[0] & 0x38) | (gr.count & 0x07) | (gr.reserved ? 0x40 : 0) | (gr.notEqual ? 0x80 : 0));
            qToLittleEndian(gr.value, p + 1);
            qToLittleEndian(gr.mask, p + 3);
        }
        // The events share these bytes and the clause writes them too, so the copies held here
        // must agree with the clause's, or the last writer wins. The format is only read back
        // here; the clause stores it.
        rec[Rec::Version] = version;
        rec[Rec::Aux] = aux ? 1 : 0;
        rec[Rec::Nibbles] = nibbles;
        format = quint8((rec[Rec::Format] >> 5) & 0x03);
        return true;
    }
    auxA = (s[0] >> 6) & 1;
    auxB = (s[0] >> 7) & 1;
    idValue = s[1];
    idMask = s[2];
    dataValue = qFromLittleEndian<quint16>(s + 3);
    dataMask = qFromLittleEndian<quint16>(s + 5);
    scValue = s[7] & 0x0F;
    scMask = s[7] >> 4;
    for (int g = 0; g < 2; ++g) {
        const quint8* p = s + 8 + 5 * g;
        Group& gr = group[g];
        gr.count = p[0] & 0x07;
        gr.reserved = (p[0] >> 6) & 1;
        gr.notEqual = (p[0] >> 7) & 1;
        gr.value = qFromLittleEndian<quint16>(p + 1);
        gr.mask = qFromLittleEndian<quint16>(p + 3);
    }
    aux = rec[Rec::Aux] != 0;
    version = rec[Rec::Version];
    nibbles = rec[Rec::Nibbles];
    format = quint8((rec[Rec::Format] >> 5) & 0x03);
    return true;
}

// ---------------------------------------------------------------------------
SENT_ClauseStruct::SENT_ClauseStruct(const TRIG_RECORD* record)
    : KitClause(record, {Rec::Channel})
{
}

bool SENT_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            // Version 0 turns these two off in the clause itself, not just in the stored byte.
            if (version == 0)
                crcErrorTrigger = pause = false;
            trigWriteU32(m_record, Rec::Tick, tick);
            // Six nibbles in the Enhanced format give 0x56. The members bit4 and bit7 are not
            // written back.
            rec[Rec::Format] = quint8((nibbles & 0x0F) | 0x10 | ((format & 0x03) << 5));
            quint8 f1 = rec[Rec::Flags1] & 0x03;
            f1 |= (crcRecommended ? 0x04 : 0) | (crcErrorTrigger ? 0x08 : 0) | (pause ? 0x10 : 0)
                  | (startEnhanced ? 0x20 : 0) | (startShort ? 0x40 : 0) | (startFast ? 0x80 : 0);
            rec[Rec::Flags1] = f1;
            quint8 f2 = rec[Rec::Flags2] & 0x07;
            f2 |= (syncError ? 0x08 : 0) | (periodError ? 0x10 : 0) | (enhancedCrcError ? 0x20 : 0)
                  | (shortCrcError ? 0x40 : 0) | (fastCrcError ? 0x80 : 0);
            rec[Rec::Flags2] = f2;
            rec[Rec::Version] = version;
            rec[Rec::Aux] = aux ? 1 : 0;
            rec[Rec::Nibbles] = nibbles;
            // Writing the mark also converts a record of the older layout: from then on byte 231
            // no longer decides the index.
            rec[Rec::TickIndex] = quint8(Rec::TickIndexMark | (tickIndex < kTickCount ? tickIndex : 0));
            return;
        }
        tick = trigReadU32(m_record, Rec::Tick);
        const quint8 f = rec[Rec::Format];
        nibbles = f & 0x0F;
        bit4 = (f >> 4) & 1;
        format = (f >> 5) & 0x03;
        bit7 = (f >> 7) & 1;
        const quint8 f1 = rec[Rec::Flags1], f2 = rec[Rec::Flags2];
        crcRecommended = f1 & 0x04;
        crcErrorTrigger = f1 & 0x08;
        pause = f1 & 0x10;
        startEnhanced = f1 & 0x20;
        startShort = f1 & 0x40;
        startFast = f1 & 0x80;
        syncError = f2 & 0x08;
        periodError = f2 & 0x10;
        enhancedCrcError = f2 & 0x20;
        shortCrcError = f2 & 0x40;
        fastCrcError = f2 & 0x80;
        version = rec[Rec::Version];
        aux = rec[Rec::Aux] != 0;
        // Replaces the four bits taken from byte 337 above, so byte 229 decides.
        nibbles = rec[Rec::Nibbles];
        tickIndex = quint8(TickIndexOf(m_record));
    });
}

// ---------------------------------------------------------------------------
namespace SentTrig {

void SetDefaultRecord(TRIG_RECORD& rec, int channel)
{
    // Read before the memset, which clears the rate with the rest of the record.
    const quint64 rate = rec.u64SampleRate;
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, kTrigRecordHeaderWord);
    rec.u64SampleRate = rate;
    quint8* r = rec.bytes();
    trigWriteU32(rec, Rec::Channel, quint32(channel));
    r[Rec::Version] = 1;
    r[Rec::Nibbles] = 6;
    // Index 0 with the mark; without it TickIndexOf would take the index from byte 231.
    r[Rec::TickIndex] = Rec::TickIndexMark;
    trigWriteU32(rec, Rec::Tick, TickSamplePeriods(0, rate));
    r[Rec::Format] = quint8(6 | 0x10);
    r[Rec::Flags1] = 0x04;
}

QString ChannelProblem(const TRIG_RECORD& rec)
{
    return TrigKit::channelProblem("SENT", {trigReadU32(rec, Rec::Channel)});
}

bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    // The tick is renewed in a copy, so the caller's record keeps its stored value, which may
    // belong to another sample rate.
    auto copy = std::make_unique<TRIG_RECORD>(rec);
    // The tick of the capture's sample rate.
    trigWriteU32(*copy, Rec::Tick, TickSamplePeriods(TickIndexOf(*copy), copy->u64SampleRate));
    return TrigKit::packFamilyBuffer(*copy, LaTrigSENT, {int(trigReadU32(*copy, Rec::Channel))}, false, out,
                                     usedChannels, error, ChannelProblem(rec));
}

} // namespace SentTrig
