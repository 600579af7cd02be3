#include "la/trigger/LaTrigInfoArray.h"

LaTrigInfoArray::LaTrigInfoArray()
    : m_records(new TRIG_RECORD[kLaTrigTypeCount])
{
    std::memset(m_records.get(), 0, sizeof(TRIG_RECORD) * kLaTrigTypeCount);
}

TRIG_RECORD* LaTrigInfoArray::record(int i)
{
    return i >= 0 && i < kLaTrigTypeCount ? &m_records[i] : nullptr;
}

const TRIG_RECORD* LaTrigInfoArray::record(int i) const
{
    return i >= 0 && i < kLaTrigTypeCount ? &m_records[i] : nullptr;
}

bool LaTrigInfoArray::read(QDataStream& in)
{
    return readFrom(in);
}

bool LaTrigInfoArray::get(int i, TRIG_RECORD& rec) const
{
    const TRIG_RECORD* src = record(i);
    if (!src)
        return false;
    const quint64 rate = rec.u64SampleRate;
    const quint32 captureBits = rec.u32Flags & kTrigFlagsCaptureMask;
    std::memcpy(&rec, src, sizeof rec);
    rec.u64SampleRate = rate;
    rec.u32Flags = (rec.u32Flags & ~kTrigFlagsCaptureMask) | captureBits;
    return true;
}

bool LaTrigInfoArray::set(int i, const TRIG_RECORD& rec)
{
    TRIG_RECORD* dst = record(i);
    if (!dst)
        return false;
    if (dst != &rec)
        std::memcpy(dst, &rec, sizeof rec);
    return true;
}
