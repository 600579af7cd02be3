/*
 * Converts LIN trigger settings between the stored record, the clause and event objects, and the
 * firmware buffer. The bit rate is the setting from which the bit times are derived, and the times
 * are recomputed when a clause is saved and again when a buffer is built. Times that do not fit
 * their 19-bit fields are not written at all. Each event reads and writes its own slot, while the
 * clause handles the settings shared by all events.
 */
#include "la/trigger/protocols/lin/LinClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <memory>

using namespace LinTrig;

namespace {
// These masks select the bits of the two settings bytes that a transfer may change; on a save the
// other bits keep their stored value.
constexpr quint8 kSimpleBits = WakeUpFrame | DataFrame | EndOfFrame | SyncFrame | StartOfFrame;
constexpr quint8 kErrorBits = StopBitError | ChecksumError | ParityError | SyncError;
} // namespace

namespace LinTrig {

// Both times are rounded from the exact ratio, so half is not simply bit / 2. At 200 MHz and 9600
// bit/s the ratio is 20833.33, giving bit 20833 and half 10417. The clamps keep the conversion to
// quint32 in range, as converting an out-of-range double is undefined.
BitTimes ComputeBitTimes(quint64 sampleRate, quint32 bitRate)
{
    BitTimes t;
    if (bitRate == 0)
        return t;
    const double x = double(qint64(sampleRate)) / double(bitRate);
    const double bit = std::floor(x + 0.5), half = std::floor(x * 0.5 + 0.5);
    t.bit = bit >= 4294967295.0 ? 0xFFFFFFFFu : quint32(qMax(bit, 0.0));
    t.half = half >= 4294967295.0 ? 0xFFFFFFFFu : quint32(qMax(half, 0.0));
    return t;
}

QString BitTimeProblem(quint64 sampleRate, quint32 bitRate)
{
    const BitTimes t = ComputeBitTimes(sampleRate, bitRate);
    // Checking the full bit is enough, since the half bit is never longer. At 200 MHz, 300 bit/s
    // needs 666667 samples and is refused, while 600 bit/s needs 333333 and fits under 524287. A
    // bit rate of 0 yields zero times and passes, so callers must reject it themselves.
    if (t.bit <= kMaxBitTime)
        return QString();
    return QStringLiteral("LIN trigger: at %1 bit/s a bit lasts %2 samples at the sample rate of %3 Hz; the "
                          "trigger holds at most %4. Choose a higher bit rate or a lower sample rate.")
        .arg(bitRate)
        .arg(t.bit)
        .arg(sampleRate)
        .arg(kMaxBitTime);
}

// Each time is split into a little-endian low word and three high bits. For example, 333333 is
// 0x51615 and is stored as the bytes 15 16 05 (hex). Higher bits are dropped here, hence the need
// to check the times first.
void WriteBitTimes(TRIG_RECORD& rec, const BitTimes& t)
{
    quint8* r = rec.bytes();
    qToLittleEndian(quint16(t.bit & 0xFFFF), r + Rec::BitTime);
    r[Rec::BitTime + 2] = quint8((t.bit >> 16) & 7);
    qToLittleEndian(quint16(t.half & 0xFFFF), r + Rec::HalfBitTime);
    r[Rec::HalfBitTime + 2] = quint8((t.half >> 16) & 7);
}

BitTimes ReadBitTimes(const TRIG_RECORD& rec)
{
    const quint8* r = rec.bytes();
    BitTimes t;
    t.bit = qFromLittleEndian<quint16>(r + Rec::BitTime) | quint32(r[Rec::BitTime + 2] & 7) << 16;
    t.half = qFromLittleEndian<quint16>(r + Rec::HalfBitTime) | quint32(r[Rec::HalfBitTime + 2] & 7) << 16;
    return t;
}

bool RescaleBitTimes(TRIG_RECORD& rec, QString* error)
{
    const quint32 bitRate = trigReadU32(rec, Rec::BitRate);
    const QString problem = BitTimeProblem(rec.u64SampleRate, bitRate);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    WriteBitTimes(rec, ComputeBitTimes(rec.u64SampleRate, bitRate));
    return true;
}

void SetDefaultRecord(TRIG_RECORD& rec)
{
    // The sample rate lives inside the record, so it is saved before the memset and put back after
    // it.
    const quint64 rate = rec.u64SampleRate;
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, kTrigRecordHeaderWord);
    rec.u64SampleRate = rate;
    trigWriteU32(rec, Rec::Channel, 0);
    // The bit rate the bit times are for: the buffer of a default record
    // is built from it.
    trigWriteU32(rec, Rec::BitRate, kDefaultBitRate);
    // If the times do not fit, their bytes stay zero from the memset.
    if (BitTimeProblem(rate, kDefaultBitRate).isEmpty())
        WriteBitTimes(rec, ComputeBitTimes(rate, kDefaultBitRate));
    rec.bytes()[Rec::Simple] = StartOfFrame;
}

void InitRecordForChannels(TRIG_RECORD& rec, int channel, quint32 bitRate, const void* settings, int length)
{
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, kTrigRecordHeaderWord);
    quint8* r = rec.bytes();
    r[Rec::Simple] = StartOfFrame;
    if (BitTimeProblem(kConversionSampleRate, bitRate).isEmpty())
        WriteBitTimes(rec, ComputeBitTimes(kConversionSampleRate, bitRate));
    trigWriteU32(rec, Rec::Channel, quint32(qMax(channel, 0)));
    // The module's payload: the LIN version at 128 (2 is "LIN 1.3").
    qint32 version = 0;
    // The version is four bytes at offset 128, so at least 132 bytes are needed. Shorter or absent
    // settings leave version at 0, which selects LIN 2.x below.
    if (settings && length >= 132)
        version = qFromLittleEndian<qint32>(static_cast<const quint8*>(settings) + 128);
    if (version != 2)
        r[Rec::Flags] |= Lin2x;
    trigWriteU32(rec, Rec::BitRate, bitRate);
    rec.u64TimingRate = kConversionSampleRate;
}

QString ChannelProblem(const TRIG_RECORD& rec)
{
    return TrigKit::channelProblem("LIN", {trigReadU32(rec, Rec::Channel)});
}

bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    QString problem = ChannelProblem(rec);
    // Rescaling works on a copy, so the caller's record keeps its stored bit times. A channel
    // problem takes precedence, and the rescale is then skipped.
    auto copy = std::make_unique<TRIG_RECORD>(rec);
    // The bit times of the capture's sample rate.
    if (problem.isEmpty())
        RescaleBitTimes(*copy, &problem);
    return TrigKit::packFamilyBuffer(*copy, LaTrigLIN, {int(trigReadU32(*copy, Rec::Channel))}, false, out,
                                     usedChannels, error, problem);
}

} // namespace LinTrig

void LIN_TrigObj::setLin2x(bool on)
{
    lin2x = on;
    // An event may have no editor, or one that does not follow the version; the cast then gives
    // null and only the flag changes.
    if (auto* e = dynamic_cast<LinEventEditor*>(editor()))
        e->updateEnables();
}

bool LIN_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EventBits);
    if (!s)
        return false;
    if (toRecord) {
        s[1] = idByte;
        s[2] = idMask;
        bool anyData = false;
        for (int k = 0; k < 8; ++k) {
            s[3 + k] = data[k];
            s[11 + k] = dataMask[k];
            anyData |= dataMask[k] != 0;
        }
        const int length = qBound(1, int(dataLength), 8);
        // Packs the slot's control byte and keeps its top three bits. A length of 4 with both
        // identifier and data compared gives (3 << 2) | 1 | 2 = 0x0F. The compare bits are derived
        // from the masks: a mask of all zeros means the field is not compared.
        s[0] = quint8((s[0] & 0xE0) | ((length - 1) << 2) | (s[2] ? 0x01 : 0) | (anyData ? 0x02 : 0));
        return true;
    }
    idByte = s[1];
    idMask = s[2];
    // The length is stored minus one in three bits, so a load always gives 1 to 8. The compare
    // bits need no reading, as the masks carry the same information.
    dataLength = quint8(((s[0] >> 2) & 7) + 1);
    for (int k = 0; k < 8; ++k) {
        data[k] = s[3 + k];
        dataMask[k] = s[11 + k];
    }
    return true;
}

// ---------------------------------------------------------------------------
LIN_ClauseStruct::LIN_ClauseStruct(const TRIG_RECORD* record)
    : KitClause(record, {Rec::Channel})
{
}

bool LIN_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            const QString problem = BitTimeProblem(m_record.u64SampleRate, bitRate);
            // When the times do not fit, the old ones stay in the record but the new bit rate is
            // still stored below. BuildFwBuffer then derives the times again from that rate and
            // reports the problem.
            if (problem.isEmpty())
                WriteBitTimes(m_record, ComputeBitTimes(m_record.u64SampleRate, bitRate));
            rec[Rec::Simple] = quint8((rec[Rec::Simple] & ~kSimpleBits) | (simple & kSimpleBits));
            rec[Rec::Flags] = quint8((rec[Rec::Flags] & ~(kErrorBits | Lin2x | Enhanced)) | (errors & kErrorBits) |
                                     (lin2x ? Lin2x : 0) | (enhanced ? Enhanced : 0));
            trigWriteU32(m_record, Rec::BitRate, bitRate);
            return;
        }
        simple = rec[Rec::Simple] & kSimpleBits;
        errors = rec[Rec::Flags] & kErrorBits;
        lin2x = rec[Rec::Flags] & Lin2x;
        enhanced = rec[Rec::Flags] & Enhanced;
        bitRate = trigReadU32(m_record, Rec::BitRate);
    });
}
