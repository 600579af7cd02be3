#include "la/trigger/protocols/t1s/T1sClause.h"

#include "la/trigger/TimingClock.h"
#include "la/trigger/protocols/common/TrigKit.h"

#include <cstring>

using namespace T1sTrig;

namespace T1sTrig {

SimpleBit SimpleBitOf(int simple)
{
    static const SimpleBit bits[SimpleCount] = {
        {Rec::Group1, 0x01}, {Rec::Group1, 0x02}, {Rec::Group1, 0x04}, {Rec::Group1, 0x08}, {Rec::Group1, 0x10},
        {Rec::Group2, 0x01}, {Rec::Group2, 0x02}, {Rec::Group2, 0x04}, {Rec::Group2, 0x08}, {Rec::Group2, 0x10},
        {Rec::Group3, 0x01}, {Rec::Group3, 0x02}, {Rec::Group3, 0x08}, {Rec::Group3, 0x04}};
    return simple >= 0 && simple < SimpleCount ? bits[simple] : SimpleBit{Rec::Group1, 0};
}

quint64 PeriodPs(quint64 sampleRate)
{
    const qint64 rate = qint64(sampleRate);
    if (rate <= 0)
        return 0;
    if (double(rate) >= 250000000.0)
        return 4000;
    return quint64(1000000000000ll / rate);
}

bool PositionBytes(quint64 periodPs, int firstNs, int secondNs, quint8 out[4])
{
    if (periodPs == 0)
        return false;
    const double d = double(periodPs);
    out[0] = quint8(trigCountOf(double(firstNs) * 1000.0 / d));
    out[1] = quint8(trigCountOf(double(secondNs) * 1000.0 / d));
    out[2] = quint8(100000 / periodPs);
    out[3] = quint8(out[1] + 1);
    return true;
}

} // namespace T1sTrig

XBaseT1S_TrigObj::XBaseT1S_TrigObj(int state, int number)
    : cTrigObj(state, number)
{
}

void XBaseT1S_TrigObj::setDataOffset(int offset)
{
    offsetLow = quint8(offset & 0xFF);
    offsetHigh = quint8((offset >> 8) & 7);
}

void XBaseT1S_TrigObj::toSlot(XBaseT1S_EventSlot* s) const
{
    s->abReserved3[0] = s->abReserved3[1] = 0;
    std::memcpy(s->abDaValue, daValue, 6);
    std::memcpy(s->abDaMask, daMask, 6);
    std::memcpy(s->abSaValue, saValue, 6);
    std::memcpy(s->abSaMask, saMask, 6);
    std::memcpy(s->abEtValue, etValue, 2);
    std::memcpy(s->abEtMask, etMask, 2);
    s->u8OffsetHigh = quint8((s->u8OffsetHigh & 0x78) | (offsetFlag == 1 ? 0x80 : 0) | (offsetHigh & 7));
    s->u8OffsetLow = offsetLow;
    std::memcpy(s->abDataValue, dataValue, 8);
    std::memcpy(s->abDataMask, dataMask, 8);
    int count = 0;
    for (quint8 m : dataMask)
        if (m)
            ++count;
    s->u8DataCount = quint8((s->u8DataCount & 0xF0) | count);
}

void XBaseT1S_TrigObj::fromSlot(const XBaseT1S_EventSlot& s)
{
    std::memcpy(reserved, s.abReserved3, 2);
    std::memcpy(daValue, s.abDaValue, 6);
    std::memcpy(daMask, s.abDaMask, 6);
    std::memcpy(saValue, s.abSaValue, 6);
    std::memcpy(saMask, s.abSaMask, 6);
    std::memcpy(etValue, s.abEtValue, 2);
    std::memcpy(etMask, s.abEtMask, 2);
    offsetLow = s.u8OffsetLow;
    offsetHigh = quint8(s.u8OffsetHigh & 7);
    offsetFlag = (s.u8OffsetHigh & 0x80) ? 1 : 0;
    dataCount = quint8(s.u8DataCount & 0x0F);
    std::memcpy(dataValue, s.abDataValue, 8);
    std::memcpy(dataMask, s.abDataMask, 8);
}

bool XBaseT1S_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    auto* slot = reinterpret_cast<XBaseT1S_EventSlot*>(s);
    if (toRecord) {
        toSlot(slot);
        dataCount = quint8(slot->u8DataCount & 0x0F);
        eventByte(record, Rec::DataTypes) = dataType;
        return true;
    }
    fromSlot(*slot);
    dataType = eventByte(record, Rec::DataTypes);
    return true;
}

// ---------------------------------------------------------------------------
XBaseT1S_ClauseStruct::XBaseT1S_ClauseStruct(const TRIG_RECORD* record)
    : KitClause(record, {Rec::Channel})
{
}

bool XBaseT1S_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            for (int i = 0; i < SimpleCount; ++i) {
                const SimpleBit b = SimpleBitOf(i);
                TrigKit::setBits(rec[b.offset], b.bit, simple[i]);
            }
            rec[Rec::Preamble] = preamble;
            std::memcpy(rec + Rec::FirstPos, positions, 4);
            rec[Rec::PortFlag] = portFlag ? 1 : 0;
            trigSetTimingRate(m_record, timingRate);
            return;
        }
        for (int i = 0; i < SimpleCount; ++i) {
            const SimpleBit b = SimpleBitOf(i);
            simple[i] = rec[b.offset] & b.bit;
        }
        preamble = rec[Rec::Preamble];
        std::memcpy(positions, rec + Rec::FirstPos, 4);
        portFlag = rec[Rec::PortFlag] != 0;
        timingRate = trigTimingRate(m_record);
    });
}

// ---------------------------------------------------------------------------
namespace T1sTrig {

void SetDefaultRecord(TRIG_RECORD& rec, bool port, int firstNs, int secondNs)
{
    const quint64 rate = rec.u64SampleRate;
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, kTrigRecordHeaderWord);
    quint8* r = rec.bytes();
    trigWriteI32(rec, Rec::Channel, 0);
    r[Rec::Preamble] = 0x61;
    PositionBytes(PeriodPs(rate), firstNs, secondNs, r + Rec::FirstPos);
    // One state: event 0 (every byte open) fires the trigger.
    quint8* p = rec.programBytes();
    p[TrigProg::StartByte] = 0x01;
    p[TrigProg::maskA(0)] = 0x01;
    p[TrigProg::wordA(0)] = 0x00;
    p[TrigProg::wordA(0) + 1] = 0x02;
    p[TrigProg::elseByte(0)] = 0x01;
    for (int k = 0; k < kTrigLayoutWords; ++k)
        rec.au32Layout[k] = kTrigLayoutUnused;
    rec.au32Layout[0] = 0x80000001u;
    r[Rec::PortFlag] = port ? 1 : 0;
}

bool UsesProtocolPort(const TRIG_RECORD& rec) { return rec.bytes()[Rec::PortFlag] != 0; }

bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    if (!out)
        return false;
    // A channel from 16 on gives no mask (the dialog offers channels 0..15).
    FwTrigBuffer buffer;
    if (!TrigKit::packFamilyBuffer(rec, LaTrig10BaseT1S, {trigReadI32(rec, Rec::Channel)}, UsesProtocolPort(rec),
                                   &buffer, usedChannels, error))
        return false;
    quint8* b = buffer.data();
    // Parameter bytes 8..10 are never written.
    std::memset(b + kFwTrigFamilyOffset + 8, 0, 3);
    // Positions converted for another rate than the capture's go out in the
    // periods of the capture's rate.
    const quint64 saved = PeriodPs(trigTimingRate(rec)), now = PeriodPs(rec.u64SampleRate);
    if (saved && now && saved != now) {
        const quint8* r = rec.bytes();
        const int firstNs = int(quint64(double(r[Rec::FirstPos]) * double(saved) / 1000.0));
        const int secondNs = int(quint64(double(r[Rec::SecondPos]) * double(saved) / 1000.0));
        PositionBytes(now, firstNs, secondNs, b + kFwTrigFamilyOffset + 4);
    }
    *out = std::move(buffer);
    return true;
}

} // namespace T1sTrig

bool buildT1sTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    return T1sTrig::BuildFwBuffer(rec, out, usedChannels, error);
}
