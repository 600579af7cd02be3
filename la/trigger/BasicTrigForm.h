#pragma once
// The 256-byte basic trigger form of the single-level, timeout and pulse-width
// triggers, and the computations their dialogs make: condition words from channel
// conditions, level patterns from labels, time texts and units, the timeout chain
// of counting steps and the width limits. Also the settings blocks the timeout and
// width dialogs keep at record byte 112.
//
// Form layout (little-endian):
//   4    u64  bits 0..35 first time limit (width form), bits 61..63 form mode
//   12   u64  bits 0..35 second time limit (width form)
//   20+2s u16 step word of step s (1 << s when used)
//   52+4s u32 step count of step s (all ones: no count)
//   118  u16  1 in every form built here
//   120  u16  1 in the timeout form
//   122  u16  final-step mask
//   124  u16  1 in the timeout form
//   128+2s, 160+2s, 192+2s, 224+2s  level values, level enables, rising, falling of step s

#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstddef>

namespace BasicForm {
constexpr int Size = 256;
constexpr int Limit1 = 4;
constexpr int Limit2 = 12;
constexpr int StepWords = 20;
constexpr int StepCounts = 52;
constexpr int Word118 = 118;
constexpr int Word120 = 120;
constexpr int FinalMask = 122;
constexpr int Word124 = 124;
constexpr int LevelValue = 128;
constexpr int LevelEnable = 160;
constexpr int Rising = 192;
constexpr int Falling = 224;
constexpr int Steps = 16;
constexpr quint64 LimitMask = (quint64(1) << 36) - 1;   // 36-bit tick counts
constexpr int ModeShift = 61;
constexpr int ModeLevel = 4;                             // single level and timeout

quint16 readU16(const quint8* form, int offset);
void writeU16(quint8* form, int offset, quint16 value);
quint32 readU32(const quint8* form, int offset);
void writeU32(quint8* form, int offset, quint32 value);
quint64 readU64(const quint8* form, int offset);
void writeU64(quint8* form, int offset, quint64 value);
}

// All zero, bit 63 of the u64 at 4 set, all sixteen step counts all ones.
void basicFormDefault(quint8* form);

// Channel condition codes of the single-level trigger.
enum LaChannelCondition : int {
    LaCondLow = 0,
    LaCondHigh = 1,
    LaCondAny = 2,
    LaCondRising = 3,
    LaCondFalling = 4,
    LaCondEither = 5,
};

// The four condition words of step s from one code per channel (channel i = code
// i). Channels 16 and above cannot be represented and set nothing.
void basicFormSetConditions(quint8* form, int step, const QList<int>& codes);
// The code of each of `count` channels from the four words of step s (channels
// from 16 on read "Any").
QList<int> basicFormConditions(const quint8* form, int step, int count);

// The single-level form: the default form with the step-0 conditions of `from`
// (the four words of step 0), step word 0, 118 and the final-step mask set to 1.
void buildSingleLevelForm(quint8* form, const quint8* conditionsFrom);

// A level pattern: bit c of `enable` when channel c takes part, bit c of `value`
// its level.
struct BasicPattern {
    quint16 value = 0;
    quint16 enable = 0;
};
// Channel i of the list takes bit i of the value (the first listed channel is the
// least significant bit). With `shiftBy4` every channel is lowered by 4 first.
// Channels outside 0..15 are dropped.
BasicPattern basicPatternOf(const QList<int>& channels, quint64 value, bool shiftBy4 = false);

// The timeout form: step 0 and the counting steps 1..k carry the pattern; the
// number of ticks n = timeNs / tickNs is split into counts of at most 2^31.
// False (form unchanged) when more than 15 counting steps would be needed or the
// tick is 0.
constexpr quint64 kTimeoutMaxTicks = quint64(15) << 31;
bool buildTimeoutForm(quint8* form, BasicPattern pattern, quint64 timeNs, quint64 tickNs);

// The width form. Ticks come from the sample rate (10^9 / rate ns, truncated).
// False (form unchanged) when either limit needs more than 36 bits or the tick is
// 0 (rates above 1 GHz). With takePattern the pattern is read from the form first.
bool buildWidthForm(quint8* form, BasicPattern pattern, quint64 firstNs, quint64 secondNs, quint64 sampleRate,
                    int mode, bool takePattern);

// The width conditions (items of the condition box).
struct WidthLimits {
    qint64 first;
    qint64 second;
    int mode;
};
WidthLimits widthLimitsOf(int condition, qint64 t1Ns, qint64 t2Ns);
QStringList widthConditionNames();
inline bool widthConditionHasSecondLimit(int condition) { return condition == 4 || condition == 5; }

// Time units 1 "ns", 2 "us", 3 "ms", 4 "s"; any other value counts as 1.
int normalTimeUnit(int unit);
QString timeUnitName(int unit);
qint64 nsPerTimeUnit(int unit);
// The number shown in a time field: ns / 1000^(unit - 1) with three decimals.
QString timeFieldText(qint64 ns, int unit);
// The field text as a number in the unit; false when the text is not a number.
bool parseTimeField(const QString& text, int unit, double* ns);
// A double of nanoseconds as the dialogs convert it: truncated to a signed 64-bit
// integer, a value outside that range becoming the smallest one.
qint64 nsToInt64(double ns);

// Value texts of the label value field: hexadecimal with an optional trailing "h"
// (either case); empty or unparsable text gives 0.
quint64 parseLabelValueText(const QString& text);
// value in upper-case hexadecimal, zero-padded to (width + 3) / 4 digits, "h" appended.
QString labelValueText(quint64 value, int width);
// The largest value a label of `width` channels holds.
quint64 labelValueLimit(int width);

#pragma pack(push, 1)
// The timeout dialog's settings (56 bytes at record byte 112).
struct TimeoutTrigSettings {
    quint64 u64Value;
    quint64 u64TimeNs;          // 0..10,000,000,000
    qint32 i32Unit;             // 1..4
    char szLabel[32];           // UTF-8, zero-terminated
    quint8 u8Flags;             // bit 0: any value (Match not checked)
    quint8 abReserved[3];
};
// The width dialog's settings (68 bytes at record byte 112).
struct WidthTrigSettings {
    quint64 u64Value;
    qint64 i64T1Ns;
    qint64 i64T2Ns;
    qint32 i32Unit1;
    qint32 i32Unit2;
    qint32 i32Condition;
    char szLabel[32];
};
#pragma pack(pop)
static_assert(sizeof(TimeoutTrigSettings) == 56, "timeout settings are 56 bytes");
static_assert(offsetof(TimeoutTrigSettings, szLabel) == 20, "timeout label name");
static_assert(offsetof(TimeoutTrigSettings, u8Flags) == 52, "timeout flags");
static_assert(sizeof(WidthTrigSettings) == 68, "width settings are 68 bytes");
static_assert(offsetof(WidthTrigSettings, szLabel) == 36, "width label name");

constexpr qint64 kTimeoutMaxNs = 10000000000LL;     // 10 s
constexpr qint64 kWidthEditMaxNs = 100000000000LL;  // 100 s while editing

// A label name into a 32-byte field: UTF-8, cut at a character boundary so that
// at most 31 bytes and the terminating zero fit.
void storeLabelName(char* field, const QString& name);
QString loadLabelName(const char* field);

// The width form rebuilt at capture start from the settings block and the record's
// sample rate; the pattern of the form stays. False: the form is unchanged.
bool rebuildWidthForm(quint8* form, const WidthTrigSettings& settings, quint64 sampleRate);
