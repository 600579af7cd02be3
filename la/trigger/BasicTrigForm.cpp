#include "la/trigger/BasicTrigForm.h"

#include <QtEndian>

#include <cmath>
#include <limits>
#include <cstring>

namespace BasicForm {
quint16 readU16(const quint8* form, int offset) { return qFromLittleEndian<quint16>(form + offset); }
void writeU16(quint8* form, int offset, quint16 value) { qToLittleEndian(value, form + offset); }
quint32 readU32(const quint8* form, int offset) { return qFromLittleEndian<quint32>(form + offset); }
void writeU32(quint8* form, int offset, quint32 value) { qToLittleEndian(value, form + offset); }
quint64 readU64(const quint8* form, int offset) { return qFromLittleEndian<quint64>(form + offset); }
void writeU64(quint8* form, int offset, quint64 value) { qToLittleEndian(value, form + offset); }
}

using namespace BasicForm;

void basicFormDefault(quint8* form)
{
    std::memset(form, 0, Size);
    writeU64(form, Limit1, quint64(1) << 63);
    std::memset(form + StepCounts, 0xFF, 64);
}

void basicFormSetConditions(quint8* form, int step, const QList<int>& codes)
{
    if (step < 0 || step >= Steps)
        return;
    quint16 value = 0, enable = 0, rising = 0, falling = 0;
    for (int i = 0; i < codes.size() && i < 16; ++i) {
        const quint16 bit = quint16(1u << i);
        switch (codes[i]) {
        case LaCondLow: enable |= bit; break;
        case LaCondHigh: enable |= bit; value |= bit; break;
        case LaCondRising: rising |= bit; break;
        case LaCondFalling: falling |= bit; break;
        case LaCondEither: rising |= bit; falling |= bit; break;
        default: break;
        }
    }
    writeU16(form, LevelValue + 2 * step, value);
    writeU16(form, LevelEnable + 2 * step, enable);
    writeU16(form, Rising + 2 * step, rising);
    writeU16(form, Falling + 2 * step, falling);
}

QList<int> basicFormConditions(const quint8* form, int step, int count)
{
    QList<int> codes;
    const bool ok = step >= 0 && step < Steps;
    const quint16 value = ok ? readU16(form, LevelValue + 2 * step) : 0;
    const quint16 enable = ok ? readU16(form, LevelEnable + 2 * step) : 0;
    const quint16 rising = ok ? readU16(form, Rising + 2 * step) : 0;
    const quint16 falling = ok ? readU16(form, Falling + 2 * step) : 0;
    for (int i = 0; i < count; ++i) {
        if (i >= 16) {
            codes << LaCondAny;
            continue;
        }
        const quint16 bit = quint16(1u << i);
        if (enable & bit)
            codes << ((value & bit) ? LaCondHigh : LaCondLow);
        else if ((rising & bit) && (falling & bit))
            codes << LaCondEither;
        else if (rising & bit)
            codes << LaCondRising;
        else if (falling & bit)
            codes << LaCondFalling;
        else
            codes << LaCondAny;
    }
    return codes;
}

void buildSingleLevelForm(quint8* form, const quint8* conditionsFrom)
{
    quint16 words[4];
    for (int w = 0; w < 4; ++w)
        words[w] = readU16(conditionsFrom, LevelValue + 32 * w);
    basicFormDefault(form);
    for (int w = 0; w < 4; ++w)
        writeU16(form, LevelValue + 32 * w, words[w]);
    writeU16(form, StepWords, 1);
    writeU16(form, Word118, 1);
    writeU16(form, FinalMask, 1);
}

BasicPattern basicPatternOf(const QList<int>& channels, quint64 value, bool shiftBy4)
{
    BasicPattern p;
    for (int i = 0; i < channels.size() && i < 64; ++i) {
        const int c = shiftBy4 ? channels[i] - 4 : channels[i];
        if (c < 0 || c > 15)
            continue;
        const quint16 bit = quint16(1u << c);
        p.enable |= bit;
        if ((value >> i) & 1u)
            p.value |= bit;
        else
            p.value &= quint16(~bit);
    }
    return p;
}

bool buildTimeoutForm(quint8* form, BasicPattern pattern, quint64 timeNs, quint64 tickNs)
{
    if (tickNs == 0)
        return false;
    quint64 n = timeNs / tickNs;
    if (n > kTimeoutMaxTicks)
        return false;
    basicFormDefault(form);
    writeU16(form, Word118, 1);
    writeU16(form, Word120, 1);
    writeU16(form, Word124, 1);
    writeU16(form, StepWords, 1);
    writeU16(form, LevelValue, pattern.value);
    writeU16(form, LevelEnable, pattern.enable);
    int last = 1;
    constexpr quint64 kStepMax = quint64(1) << 31;
    for (int k = 1; n > 0 && k < Steps; ++k) {
        writeU16(form, StepWords + 2 * k, quint16(1u << k));
        writeU16(form, LevelValue + 2 * k, pattern.value);
        writeU16(form, LevelEnable + 2 * k, pattern.enable);
        const quint64 count = n <= kStepMax ? n : kStepMax;
        writeU32(form, StepCounts + 4 * k, quint32(count));
        n -= count;
        last = k;
    }
    writeU16(form, FinalMask, quint16(1u << last));
    return true;
}

bool buildWidthForm(quint8* form, BasicPattern pattern, quint64 firstNs, quint64 secondNs, quint64 sampleRate,
                    int mode, bool takePattern)
{
    if (sampleRate == 0)
        return false;
    const quint64 tick = 1000000000ull / sampleRate;
    if (tick == 0)
        return false;
    const quint64 nA = firstNs / tick;
    const quint64 nB = secondNs / tick;
    if (nA > LimitMask || nB > LimitMask)
        return false;
    if (takePattern) {
        pattern.value = readU16(form, LevelValue);
        pattern.enable = readU16(form, LevelEnable);
    }
    basicFormDefault(form);
    writeU16(form, Word118, 1);
    writeU16(form, StepWords, 1);
    writeU16(form, LevelValue, pattern.value);
    writeU16(form, LevelEnable, pattern.enable);
    writeU64(form, Limit1, nA | (quint64(mode & 7) << ModeShift));
    writeU64(form, Limit2, nB);
    return true;
}

WidthLimits widthLimitsOf(int condition, qint64 t1Ns, qint64 t2Ns)
{
    switch (condition) {
    case 0: return {t1Ns, t1Ns, 2};
    case 1: return {t1Ns, t1Ns, 3};
    case 2: return {t1Ns, t1Ns, 1};
    case 3: return {t1Ns, t1Ns, 0};
    case 4: return {t1Ns, t2Ns, 2};
    case 5: return {t1Ns, t2Ns, 3};
    default: return {t1Ns, t2Ns, 0};
    }
}

QStringList widthConditionNames()
{
    return {QStringLiteral("Time ="), QStringLiteral("Time !="), QStringLiteral("Time >"),
            QStringLiteral("Time <="), QStringLiteral("T1 < Time <= T2"),
            QStringLiteral("Time <= T1 or Time > T2")};
}

int normalTimeUnit(int unit)
{
    return unit >= 1 && unit <= 4 ? unit : 1;
}

QString timeUnitName(int unit)
{
    static const char* const kNames[] = {"ns", "us", "ms", "s"};
    return QString::fromLatin1(kNames[normalTimeUnit(unit) - 1]);
}

qint64 nsPerTimeUnit(int unit)
{
    static const qint64 kScale[] = {1, 1000, 1000000, 1000000000};
    return kScale[normalTimeUnit(unit) - 1];
}

QString timeFieldText(qint64 ns, int unit)
{
    return QString::number(double(ns) / double(nsPerTimeUnit(unit)), 'f', 3);
}

bool parseTimeField(const QString& text, int unit, double* ns)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (ns)
        *ns = v * double(nsPerTimeUnit(unit));
    return true;
}

qint64 nsToInt64(double ns)
{
    // 2^63 is the first double outside the signed range.
    if (!(ns > -9223372036854775808.0 && ns < 9223372036854775808.0))
        return std::numeric_limits<qint64>::min();
    return qint64(ns);
}

quint64 parseLabelValueText(const QString& text)
{
    QString t = text.trimmed().toLower();
    if (t.endsWith(QLatin1Char('h')))
        t.chop(1);
    bool ok = false;
    const quint64 v = t.toULongLong(&ok, 16);
    return ok ? v : 0;
}

QString labelValueText(quint64 value, int width)
{
    const int digits = qMax(1, (width + 3) / 4);
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0')) + QLatin1Char('h');
}

quint64 labelValueLimit(int width)
{
    if (width <= 0)
        return 0;
    return width >= 64 ? ~quint64(0) : (quint64(1) << width) - 1;
}

void storeLabelName(char* field, const QString& name)
{
    std::memset(field, 0, 32);
    QByteArray utf8 = name.toUtf8();
    int n = qMin(utf8.size(), 31);
    // Never cut inside a multi-byte character.
    while (n > 0 && n < utf8.size() && (quint8(utf8[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(field, utf8.constData(), size_t(n));
}

QString loadLabelName(const char* field)
{
    return QString::fromUtf8(field, int(qstrnlen(field, 32)));
}

bool rebuildWidthForm(quint8* form, const WidthTrigSettings& settings, quint64 sampleRate)
{
    const int cond = settings.i32Condition;
    const qint64 second = (cond >= 0 && cond <= 3) ? settings.i64T1Ns : settings.i64T2Ns;
    const WidthLimits lim = widthLimitsOf(cond, settings.i64T1Ns, second);
    return buildWidthForm(form, BasicPattern(), quint64(lim.first), quint64(second), sampleRate, lim.mode, true);
}
