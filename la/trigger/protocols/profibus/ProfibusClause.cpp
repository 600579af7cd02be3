/*
 * Keeps the PROFIBUS trigger program in step with its record and packs it for the firmware. Events
 * and line settings travel through the two transfer methods, and the frame tables tell which
 * header or data position each edit field of an event stands for. Bit times are derived values:
 * they follow from sample rate and data rate, are limited to 15 bits, and are computed again on
 * each save and each buffer build. BuildFwBuffer does this on a copy, checks the channel and hands
 * out the buffer only once everything has succeeded.
 */
#include "la/trigger/protocols/profibus/ProfibusClause.h"

#include "la/trigger/TimingClock.h"
#include "la/trigger/protocols/common/TrigKit.h"

#include <QtEndian>

#include <cstring>
#include <memory>

using namespace ProfibusTrig;

namespace ProfibusTrig {

namespace {

const FrameField kSD1[] = {
    {"DA", 1, FieldKind::Header, 0, 1, nullptr},  {"SA", 1, FieldKind::Header, 1, 2, nullptr},
    {"FC", 1, FieldKind::Header, 2, 3, nullptr},  {"FCS", 1, FieldKind::Shown, 0, 4, nullptr},
    {"EDH", 1, FieldKind::Shown, 0, 5, "16h"},
};
// firstEdit numbers the edit boxes without gaps: DU starts at 9 and takes eight, so FCS follows at
// 17 and EDH at 18, which is kMaxFields. A longer frame would need that limit raised.
const FrameField kSD2[] = {
    {"LE", 1, FieldKind::Shown, 0, 1, nullptr},    {"LEr", 1, FieldKind::Shown, 0, 2, nullptr},
    {"SD2", 1, FieldKind::Shown, 0, 3, "68h"},     {"DA", 1, FieldKind::Header, 0, 4, nullptr},
    {"SA", 1, FieldKind::Header, 1, 5, nullptr},   {"FC", 1, FieldKind::Header, 2, 6, nullptr},
    {"DSAP", 1, FieldKind::Header, 3, 7, nullptr}, {"SSAP", 1, FieldKind::Header, 4, 8, nullptr},
    {"DU", 8, FieldKind::Data, 0, 9, nullptr},     {"FCS", 1, FieldKind::Shown, 0, 17, nullptr},
    {"EDH", 1, FieldKind::Shown, 0, 18, "16h"},
};
const FrameField kSD3[] = {
    {"DA", 1, FieldKind::Header, 0, 1, nullptr}, {"SA", 1, FieldKind::Header, 1, 2, nullptr},
    {"FC", 1, FieldKind::Header, 2, 3, nullptr}, {"DU", 8, FieldKind::Data, 0, 4, nullptr},
    {"FCS", 1, FieldKind::Shown, 0, 12, nullptr}, {"EDH", 1, FieldKind::Shown, 0, 13, "16h"},
};
const FrameField kSD4[] = {
    {"DA", 1, FieldKind::Header, 0, 1, nullptr},
    {"SA", 1, FieldKind::Header, 1, 2, nullptr},
    {"EDH", 1, FieldKind::Shown, 0, 3, "16h"},
};

// Replaces bits 0-14 and keeps bit 15: an old 8000h and a value of 20833 (5161h) give D161h.
// Larger values lose their upper bits, so whether they fit has to be known from BitTimes::fits.
void write15(TRIG_RECORD& rec, int at, quint64 v)
{
    const quint16 old = trigReadU16(rec, at);
    trigWriteU16(rec, at, quint16((old & 0x8000u) | (v & kBitTimeMax)));
}

} // namespace

// The index in this table is the frameKind stored in the record, so the order of the entries is
// part of the stored format. SC has no fields, and its count of 0 keeps the loops below away from
// the null pointer.
const FrameKind ProfiBusFrameKinds[kFrameKinds] = {
    {"SD1", 0x10, int(std::size(kSD1)), kSD1},
    {"SD2", 0x68, int(std::size(kSD2)), kSD2},
    {"SD3", 0xA2, int(std::size(kSD3)), kSD3},
    {"SD4", 0xDC, int(std::size(kSD4)), kSD4},
    {"SC", 0xE5, 0, nullptr},
};

int HeaderCount(int kind)
{
    if (kind < 0 || kind >= kFrameKinds)
        return 0;
    int n = 0;
    for (int f = 0; f < ProfiBusFrameKinds[kind].fieldCount; ++f)
        n += ProfiBusFrameKinds[kind].fields[f].kind == FieldKind::Header;
    return n;
}

bool HasDataField(int kind)
{
    if (kind < 0 || kind >= kFrameKinds)
        return false;
    for (int f = 0; f < ProfiBusFrameKinds[kind].fieldCount; ++f)
        if (ProfiBusFrameKinds[kind].fields[f].kind == FieldKind::Data)
            return true;
    return false;
}

BitTimes BitTimesFor(quint64 sampleRate, quint32 dataRate)
{
    // A rate of 0 answers zero times that count as fitting, which avoids the division.
    BitTimes t;
    if (dataRate == 0)
        return t;
    // At 200 MHz and 9600 bit/s x is 20833.33, which gives a bit of 20833 and a half bit of 10417
    // samples. The half is rounded from x itself, not from the rounded bit.
    const double x = double(sampleRate) / double(dataRate);
    t.bit = trigCountOf(x + 0.5);
    t.half = trigCountOf(x * 0.5 + 0.5);
    t.fits = t.bit <= kBitTimeMax && t.half <= kBitTimeMax;
    return t;
}

quint32 SlowestFittingRate(quint64 sampleRate)
{
    // Computed exactly, then checked against the (floating-point) bit times
    // the record gets, a step either way at most.
    quint32 r = slowestRateForBitTime(sampleRate, kBitTimeMax);
    if (r == 0)
        return 0;
    // r stops at 1 because BitTimesFor reports a rate of 0 as fitting, and 0 is the answer for
    // "none" here. At 200 MHz the result is 6104: it gives 32765 samples, while 6103 gives 32771,
    // above 32767.
    for (int k = 0; k < 2 && r > 1 && BitTimesFor(sampleRate, r - 1).fits; ++k)
        --r;
    for (int k = 0; k < 2 && r < 0xFFFFFFFFu && !BitTimesFor(sampleRate, r).fits; ++k)
        ++r;
    return r;
}

QString BitRateProblem(quint64 sampleRate, quint32 dataRate)
{
    if (BitTimesFor(sampleRate, dataRate).fits)
        return QString();
    // For 4800 bit/s at 200 MHz a bit would last 41667 samples, and the message names 6104 bit/s
    // as the slowest rate.
    const quint32 slowest = SlowestFittingRate(sampleRate);
    const QString fitting = slowest ? QStringLiteral("the slowest rate that fits is %1 bit/s").arg(slowest)
                                    : QStringLiteral("no data rate fits");
    return QStringLiteral("ProfiBus trigger: %1 bit/s is too slow for the sample rate of %2 Hz (a bit lasts more "
                          "than %3 samples); %4")
        .arg(dataRate)
        .arg(sampleRate)
        .arg(kBitTimeMax)
        .arg(fitting);
}

void WriteBitTimes(TRIG_RECORD& rec, const BitTimes& t)
{
    write15(rec, Rec::BitTime, t.bit);
    write15(rec, Rec::HalfBit, t.half);
}

quint32 RecordDataRate(const TRIG_RECORD& rec)
{
    const quint32 rate = trigReadU32(rec, Rec::DataRate);
    // SetDefaultRecord writes the bit times of 9600 bit/s but leaves the rate at 0, so a record
    // not marked valid has to answer 9600 to be rescaled alike.
    if (rate == 0 && !(rec.u32Flags & kTrigFlagValid))
        return 9600;
    return rate;
}

} // namespace ProfibusTrig

// ---------------------------------------------------------------------------

bool ProfiBus_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    if (toRecord) {
        s[1] = sdCode;
        s[2] = sdMask;
        // The upper five bits of this byte are not held in the object, so they are taken from the
        // slot.
        s[3] = quint8((s[3] & 0xF8) | (headerCount & 0x07));
        for (int k = 0; k < 5; ++k) {
            // Byte k goes to header position k, lowest byte first, matching FrameField::position.
            // Only 40 of the 64 bits are stored.
            s[4 + k] = quint8(headerValues >> (8 * k));
            s[9 + k] = quint8(headerMasks >> (8 * k));
        }
        s[14] = dataOffset;
        // Bits 4-6 stay as they are: an old 50h with three data bytes at a fixed offset becomes
        // D3h.
        s[15] = quint8((s[15] & 0x70) | (dataCount & 0x0F) | (offsetFixed ? 0x80 : 0));
        std::memcpy(s + 16, dataValues, 8);
        std::memcpy(s + 24, dataMasks, 8);
        eventByte(record, Rec::FrameKinds) = frameKind;
        return true;
    }
    sdCode = s[1];
    sdMask = s[2];
    headerCount = s[3] & 0x07;
    headerValues = headerMasks = 0;
    for (int k = 0; k < 5; ++k) {
        headerValues |= quint64(s[4 + k]) << (8 * k);
        headerMasks |= quint64(s[9 + k]) << (8 * k);
    }
    dataOffset = s[14];
    dataCount = s[15] & 0x0F;
    offsetFixed = (s[15] & 0x80) != 0;
    std::memcpy(dataValues, s + 16, 8);
    std::memcpy(dataMasks, s + 24, 8);
    // The kind indexes ProfiBusFrameKinds, so a stored value outside the table falls back to 0,
    // SD1.
    frameKind = eventByte(record, Rec::FrameKinds) < kFrameKinds ? eventByte(record, Rec::FrameKinds) : 0;
    return true;
}

// ---------------------------------------------------------------------------
ProfiBus_ClauseStruct::ProfiBus_ClauseStruct(const TRIG_RECORD* record)
    : KitClause(record, {Rec::Channel})
{
    // Read here already, so that a save before any load writes the record's own preset back.
    m_portPreset = m_record.bytes()[Rec::PortPreset] != 0;
}

bool ProfiBus_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            // The bit times are computed again on every save.
            WriteBitTimes(m_record, BitTimesFor(m_record.u64SampleRate, dataRate));
            // The eight condition bits straddle two bytes: bits 0-2 go to the top of Param4, bits
            // 3-7 to the bottom of Param5, with the line options above them. Conditions 0Ah with
            // line options 04h give 40h in the upper bits of Param4 and 81h in Param5; loading
            // reverses this.
            rec[Rec::Param4] = quint8((rec[Rec::Param4] & 0x1F) | ((simpleTrigBits & 0x07) << 5));
            rec[Rec::Param5] = quint8(((simpleTrigBits >> 3) & 0x1F) | ((lineOptionBits & 0x07) << 5));
            trigWriteU32(m_record, Rec::DataRate, dataRate);
            rec[Rec::PortUsed] = usePort ? 1 : 0;
            rec[Rec::PortPreset] = m_portPreset ? 1 : 0;
            return;
        }
        m_portPreset = rec[Rec::PortPreset] != 0;
        simpleTrigBits = quint8(((rec[Rec::Param4] >> 5) & 0x07) | ((rec[Rec::Param5] & 0x1F) << 3));
        lineOptionBits = quint8((rec[Rec::Param5] >> 5) & 0x07);
        dataRate = trigReadU32(m_record, Rec::DataRate);
        usePort = rec[Rec::PortUsed] != 0;
    });
}

// ---------------------------------------------------------------------------
namespace ProfibusTrig {

void SetDefaultRecord(TRIG_RECORD& rec, bool port)
{
    // The sample rate has to be read before the memset wipes the record.
    const quint64 rate = rec.u64SampleRate ? rec.u64SampleRate : kDefaultSampleRate;
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, kTrigRecordHeaderWord);
    rec.u64SampleRate = rate;
    quint8* r = rec.bytes();
    r[Rec::Param4] |= 0x40;   // Start of frame
    trigWriteU32(rec, Rec::Channel, 0);
    r[Rec::PortPreset] = port ? 1 : 0;
    r[Rec::PortUsed] = port ? 1 : 0;
    WriteBitTimes(rec, BitTimesFor(rate, 9600));
}

// Unlike SetDefaultRecord this replaces the sample rate and stores the data rate. PortUsed stays
// 0, so the record triggers on the LA channel even when the port preset is set.
void SetConversionRecord(TRIG_RECORD& rec, int channel, quint32 rate, const quint8* settings, int length)
{
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, kTrigRecordHeaderWord);
    rec.u64SampleRate = kDefaultSampleRate;
    rec.u64TimingRate = kDefaultSampleRate;
    quint8* r = rec.bytes();
    r[Rec::Param4] |= 0x40;
    trigWriteU32(rec, Rec::Channel, quint32(channel & 0xFFFF));
    WriteBitTimes(rec, BitTimesFor(kDefaultSampleRate, rate));
    // Each settings byte is read only if the block is long enough to hold it; otherwise its option
    // stays off. 80h is Line::StartHigh moved up by five bits.
    if (settings && length > 132 && (settings[132] & 1))
        r[Rec::Param5] |= 0x80;
    r[Rec::PortPreset] = settings && length > 8 && settings[8] != 0 ? 1 : 0;
    trigWriteU32(rec, Rec::DataRate, rate);
}

bool UsesProtocolPort(const TRIG_RECORD& rec) { return rec.bytes()[Rec::PortUsed] != 0; }

bool RescaleToSampleRate(TRIG_RECORD& rec, QString* error)
{
    const quint32 rate = RecordDataRate(rec);
    const BitTimes t = BitTimesFor(rec.u64SampleRate, rate);
    if (!t.fits) {
        if (error)
            *error = BitRateProblem(rec.u64SampleRate, rate);
        return false;
    }
    // Written only after the check, so a refusal leaves the record as it was.
    WriteBitTimes(rec, t);
    return true;
}

int PackProfiBusTrigInfo(const TRIG_RECORD& rec, quint8* out, int room)
{
    constexpr int n = kClauseBlockSize + 6 + kEvents * Rec::SlotSize;
    if (!out || room < n)
        return 0;
    PackClauseTrigInfo(rec.programBytes(), out);
    // The six bytes run from the bit time through the half bit to Param4 and Param5, so these
    // fields have to stay adjacent and in this order in the record.
    std::memcpy(out + kClauseBlockSize, rec.bytes() + Rec::BitTime, 6);
    std::memcpy(out + kClauseBlockSize + 6, rec.bytes() + Rec::Slots, size_t(kEvents * Rec::SlotSize));
    return n;
}

bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    if (!out)
        return false;
    auto copy = std::make_unique<TRIG_RECORD>(rec);
    if (!RescaleToSampleRate(*copy, error))
        return false;
    const bool port = UsesProtocolPort(*copy);
    const qint32 channel = qint32(trigReadU32(*copy, Rec::Channel));
    // The stored channel matters only without the port. The check has to precede the shift below,
    // which needs a bit number within the 16-bit mask.
    if (!port) {
        const QString problem = TrigKit::channelProblem("ProfiBus", {channel});
        if (!problem.isEmpty())
            return TrigKit::refuse(error, problem);
    }
    FwTrigBuffer buffer(kBufferLength);
    quint8* b = buffer.data();
    // The port occupies bit 14 of the mask, 4000h; LA channel 3 would give 0008h. The same number
    // is reported as the used channel.
    const int used = port ? 14 : channel;
    qToLittleEndian(quint16(1u << used), b);
    // The room is exactly the 351 bytes needed (371 less the 20 of the header), so the result
    // needs no check.
    PackProfiBusTrigInfo(*copy, b + kFwTrigHeaderSize, kBufferLength - kFwTrigHeaderSize);
    if (usedChannels)
        *usedChannels = {used};
    *out = std::move(buffer);
    return true;
}

} // namespace ProfibusTrig
