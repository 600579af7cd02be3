#include "la/trigger/protocols/i2s/I2STrig.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace I2STrig {

namespace {

void putU32(quint8* r, int at, quint32 v) { qToLittleEndian(v, r + at); }
quint32 getU32(const quint8* r, int at) { return qFromLittleEndian<quint32>(r + at); }

// The largest positive sample of b bits.
qint64 fullOf(int bits) { return (qint64(1) << (bits - 1)) - 1; }

qint32 truncated(double v)
{
    if (!(v == v))
        return 0;
    return qint32(qBound(-2147483648.0, std::trunc(v), 2147483647.0));
}

} // namespace

Timing PresetTiming(int preset)
{
    Timing t;
    t.ns[PeriodMin] = 360;
    t.ns[PeriodMax] = 440;
    t.ns[LowDutyMin] = 160;
    t.ns[HighDutyMin] = 160;
    t.ns[SetupTime] = preset == Slave ? 60 : 0;
    t.ns[HoldTime] = preset == Slave ? 0 : 100;
    return t;
}

quint8 TimingCode(int ns)
{
    if (ns <= 0)
        return 0xFF;
    return quint8(((qMin(ns, kMaxTimingNs) + 4) / 5 - 1) & 0xFF);
}

quint8 ComparisonCode(int method, int comparison)
{
    if (method == Mute)
        return 4;
    if (method == Clip)
        return 5;
    static const quint8 codes[6] = {0, 1, 3, 2, 4, 5};
    return comparison >= 0 && comparison < 6 ? codes[comparison] : 0;
}

qint32 LevelToSampleCode(int unit, double level, int bits, qint64 fullScaleMv)
{
    const double f = double(fullOf(bits));
    const double v = fullScaleMv == 0 ? 2000.0 : double(fullScaleMv);
    if (unit == 0)
        return truncated(level / v * f);
    if (level == 0)
        return 0;
    return truncated(std::min(f, std::pow(10.0, -std::fabs(level) / 20.0) * f));
}

QString TimingProblem(const Timing& t)
{
    static const char* names[6] = {"SCK Period Min.", "SCK Period Max.", "SCK Low Duty Min.", "SCK High Duty Min.",
                                   "Setup Time", "Hold Time"};
    for (int i = 0; i < 6; ++i) {
        if (t.ns[i] < 0 || t.ns[i] > kMaxTimingNs)
            return QStringLiteral("%1: %2 ns is outside 0 .. %3 ns.").arg(QLatin1String(names[i])).arg(t.ns[i]).arg(kMaxTimingNs);
    }
    return QString();
}

void SaveRecord(TRIG_RECORD& record, const Settings& s)
{
    quint8* r = record.bytes();
    std::memset(r + Rec::FullScale, 0, kTrigRecordSize - Rec::FullScale);
    putU32(r, Rec::Sck, quint32(s.sck));
    putU32(r, Rec::Ws, quint32(s.ws));
    putU32(r, Rec::Sd, quint32(s.sd));
    const int b = qBound(1, s.bits, 32);
    quint8* blk = r + Rec::Block;   // buffer byte k at blk[k - 20]
    blk[3] = quint8((b - 1) & 0x1F);
    const int shift = 32 - b;
    const qint64 F = fullOf(b);
    const quint32 low = shift >= 32 ? 0xFFFFFFFFu : (shift == 0 ? 0u : (1u << shift) - 1);
    r[Rec::Method] = quint8(s.method);
    r[Rec::Comparison] = quint8(s.comparison);
    r[Rec::Stored] = 1;
    blk[10] = quint8((s.channelSelect & 3) << 4);
    putU32(r, Rec::FullScale, quint32(s.fullScale));
    r[Rec::Unit] = quint8(s.unit);
    qToLittleEndian(s.numberA, r + Rec::NumberA);
    qToLittleEndian(s.numberB, r + Rec::NumberB);

    const double V = s.fullScale == 0 ? 2000.0 : double(s.fullScale);
    quint32 A = 0, B = 0, MA = 0, MB = 0;
    const bool edge = s.method >= RisingEdge && s.method <= Glitch;
    auto shl = [shift](qint64 v) { return shift >= 32 ? 0u : quint32(v) << shift; };
    if (s.unit == Decibel || s.unit == Voltage) {
        qint64 a = 0, bb = 0;
        if (s.unit == Decibel) {
            if (edge) {
                const qint64 l = s.numberA == 0 ? 0 : truncated(std::min(double(F), std::pow(10.0, -std::fabs(s.numberA) / 20.0) * double(F)));
                a = bb = l;
            } else {
                const qint64 o = LevelToSampleCode(1, s.numberA, b, s.fullScale);
                a = -o;
                bb = o;
            }
        } else if (edge) {
            a = bb = truncated(s.numberA / V * double(F));
        } else if (s.method == Mute || s.method == Clip) {
            const qint64 o = truncated(s.numberA / V * double(F));
            a = -std::llabs(o);
            bb = std::llabs(o);
        } else {
            a = truncated(s.numberA / V * double(F));
            bb = truncated(s.numberB / V * double(F));
        }
        A = shl(a);
        B = shl(bb);
        MA |= low;
        MB |= low;
    } else {
        const quint32 m = b >= 32 ? 0xFFFFFFFFu : (1u << b) - 1;
        putU32(r, Rec::ValueA, s.valueA & m);
        putU32(r, Rec::CareA, s.careA & m);
        putU32(r, Rec::ValueB, s.valueB & m);
        putU32(r, Rec::CareB, s.careB & m);
        A = shl(s.valueA & m);
        MA = shl(s.careA & m);
        B = shl(s.valueB & m);
        MB = shl(s.careB & m);
        if (s.method == Mute || s.method == Clip) {
            // The level as a signed b-bit sample; the most negative one counts as the next one up.
            qint64 v = qint64(s.valueA & m);
            if (v > F)
                v -= qint64(1) << b;
            if (v < -F)
                v = -F;
            A = shl(-std::llabs(v));
            B = shl(std::llabs(v));
        }
    }
    blk[0] |= s.method == TimingViolation ? 0x20 : 0x80;
    blk[13] = quint8(ComparisonCode(s.method, s.comparison) & 7);
    qToLittleEndian<quint16>(s.duration >= 1 && s.duration <= 65536 ? quint16(s.duration - 1) : 0, blk + 11);
    if (edge)
        blk[10] |= quint8(s.method - RisingEdge + 1);

    const Timing t = s.preset == Custom ? s.custom : PresetTiming(s.preset);
    r[Rec::Preset] = quint8(qBound(0, s.preset, 2));
    quint8 codes[6];   // buffer 24..29: hold, setup, period max, period min, high-duty min, low-duty min
    codes[0] = TimingCode(t.ns[HoldTime]);
    codes[1] = TimingCode(t.ns[SetupTime]);
    codes[2] = TimingCode(t.ns[PeriodMax]);
    codes[3] = TimingCode(t.ns[PeriodMin]);
    codes[4] = TimingCode(t.ns[HighDutyMin]);
    codes[5] = TimingCode(t.ns[LowDutyMin]);
    std::memcpy(blk + 4, codes, 6);
    if (s.preset == Custom) {
        for (int i = 0; i < 6; ++i) {
            r[Rec::Timing + i] = quint8(qBound(0, t.ns[i], 255));
            qToLittleEndian<quint16>(quint16(qBound(0, t.ns[i], 65535)), r + Rec::FullTiming + 2 * i);
        }
        qToLittleEndian<quint16>(kFullTimingStamp, r + Rec::FullTimingMark);
    } else {
        std::memcpy(r + Rec::Timing, codes, 6);
    }

    if (s.method == DataMatch) {
        if (s.comparison <= AtMost) {
            B = A;
            MB = MA;
        } else if (qint32(A) > qint32(B)) {
            std::swap(A, B);
            std::swap(MA, MB);
        }
    }
    putU32(blk, 14, A);
    putU32(blk, 18, MA);
    putU32(blk, 22, B);
    putU32(blk, 26, MB);
}

Settings LoadRecord(const TRIG_RECORD& record)
{
    const quint8* r = record.bytes();
    const quint8* blk = r + Rec::Block;
    Settings s;
    s.sck = int(getU32(r, Rec::Sck));
    s.ws = int(getU32(r, Rec::Ws));
    s.sd = int(getU32(r, Rec::Sd));
    s.bits = (blk[3] & 0x1F) + 1;
    s.method = qBound(0, int(r[Rec::Method]), 6);
    s.comparison = qBound(0, int(r[Rec::Comparison]), 5);
    const int sel = (blk[10] >> 4) & 3;
    s.channelSelect = sel == 0 ? Left : sel == 2 ? Both : Right;
    s.fullScale = getU32(r, Rec::FullScale);
    s.unit = r[Rec::Unit] == 1 ? Voltage : r[Rec::Unit] == 2 ? Decibel : Value;
    s.numberA = qFromLittleEndian<double>(r + Rec::NumberA);
    s.numberB = qFromLittleEndian<double>(r + Rec::NumberB);
    s.valueA = getU32(r, Rec::ValueA);
    s.careA = getU32(r, Rec::CareA);
    s.valueB = getU32(r, Rec::ValueB);
    s.careB = getU32(r, Rec::CareB);
    s.duration = qint64(qFromLittleEndian<quint16>(blk + 11)) + 1;
    s.preset = qBound(0, int(r[Rec::Preset]), 2);
    if (s.preset == Custom) {
        const bool full = qFromLittleEndian<quint16>(r + Rec::FullTimingMark) == kFullTimingStamp;
        for (int i = 0; i < 6; ++i)
            s.custom.ns[i] = full ? qFromLittleEndian<quint16>(r + Rec::FullTiming + 2 * i) : r[Rec::Timing + i];
    } else {
        s.custom = PresetTiming(s.preset);
    }
    return s;
}

void SetDefaultRecordForChannels(TRIG_RECORD& rec, const quint16 channels[3])
{
    quint8* r = rec.bytes();
    putU32(r, Rec::Sck, channels[0]);
    putU32(r, Rec::Ws, channels[1]);
    putU32(r, Rec::Sd, channels[2]);
    r[Rec::Block] |= 0x40;
    r[Rec::Stored] = 1;
}

bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    if (!out)
        return false;
    const quint8* r = rec.bytes();
    const QString problem = TrigKit::channelProblem("I2S", {getU32(r, Rec::Sck), getU32(r, Rec::Ws), getU32(r, Rec::Sd)});
    if (!problem.isEmpty())
        return TrigKit::refuse(error, problem);
    FwTrigBuffer buffer(kBufferLength);
    quint8* b = buffer.data();
    const int ch[3] = {int(getU32(r, Rec::Sck)), int(getU32(r, Rec::Ws)), int(getU32(r, Rec::Sd))};
    for (int i = 0; i < 3; ++i)
        qToLittleEndian<quint16>(quint16(1u << ch[i]), b + 2 * i);
    std::memcpy(b + 20, r + Rec::Block, 30);
    if (usedChannels)
        *usedChannels = {ch[0], ch[1], ch[2]};
    *out = std::move(buffer);
    return true;
}

} // namespace I2STrig
