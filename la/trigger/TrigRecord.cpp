#include "la/trigger/TrigRecord.h"

#include <cstring>

void trigRecordClearToDefault(TRIG_RECORD& rec)
{
    std::memset(&rec, 0, sizeof rec);
    trigWriteU32(rec, 0, kTrigRecordHeaderWord);
}

void trigRecordInitProtocolDefault(TRIG_RECORD& rec, qint32 trigType, qint64 sampleRate)
{
    trigRecordClearToDefault(rec);
    rec.u64SampleRate = sampleRate < 1 ? kTrigDefaultSampleRate : quint64(sampleRate);
    rec.i32TrigType = trigType;
    rec.u32Flags |= kTrigFlagValid;
}

namespace {
template <typename T>
T readAt(const TRIG_RECORD& rec, int offset)
{
    Q_ASSERT(offset >= 0 && offset + int(sizeof(T)) <= kTrigRecordSize);
    T v;
    std::memcpy(&v, rec.bytes() + offset, sizeof v);
    return v;
}

template <typename T>
void writeAt(TRIG_RECORD& rec, int offset, T value)
{
    Q_ASSERT(offset >= 0 && offset + int(sizeof(T)) <= kTrigRecordSize);
    std::memcpy(rec.bytes() + offset, &value, sizeof value);
}
} // namespace

quint16 trigReadU16(const TRIG_RECORD& rec, int offset) { return readAt<quint16>(rec, offset); }
quint32 trigReadU32(const TRIG_RECORD& rec, int offset) { return readAt<quint32>(rec, offset); }
qint32 trigReadI32(const TRIG_RECORD& rec, int offset) { return readAt<qint32>(rec, offset); }
quint64 trigReadU64(const TRIG_RECORD& rec, int offset) { return readAt<quint64>(rec, offset); }
void trigWriteU16(TRIG_RECORD& rec, int offset, quint16 value) { writeAt(rec, offset, value); }
void trigWriteU32(TRIG_RECORD& rec, int offset, quint32 value) { writeAt(rec, offset, value); }
void trigWriteI32(TRIG_RECORD& rec, int offset, qint32 value) { writeAt(rec, offset, value); }
void trigWriteU64(TRIG_RECORD& rec, int offset, quint64 value) { writeAt(rec, offset, value); }

namespace {
constexpr quint64 kTimingRateBits = 0x00FFFFFFFFFFFFFFull;
} // namespace

quint64 trigTimingRate(const TRIG_RECORD& rec) { return rec.u64TimingRate & kTimingRateBits; }

void trigSetTimingRate(TRIG_RECORD& rec, quint64 rate)
{
    rec.u64TimingRate = (rec.u64TimingRate & ~kTimingRateBits) | qMin(rate, kTimingRateBits);
}
