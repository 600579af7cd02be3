#pragma once
// The I2S trigger (trigger type 10, work mode 113): a trigger without a
// program on an I2S bus (SCK, WS, SD), firing on an audio sample that meets
// a condition (data match, level crossing, glitch, mute, clipping) or on a
// violation of the bus timing. The settings live in the record and go to the
// instrument as a 50-byte buffer. Works without widgets: the dialog reads
// its texts into I2STrigSettings and saves them through SaveRecord.
//
// Record (absolute offsets; a stored format):
//   112 u32 full-scale mV   116 method   117 comparison   118 timing preset
//   119 pattern unit   120 f64 pattern A number   128 f64 pattern B number
//   136/140 u32 pattern A value / compare bits   144/148 pattern B
//   152..157 timing bytes (period min, period max, low-duty min, high-duty
//            min, setup, hold): the entered ns (at most 255) or the preset codes
//   158 settings stored   160..171 u16 the six entered ns in full, valid
//   when u16 172 holds kFullTimingStamp (the bytes above hold only 255)
//   240/244/248 u32 SCK, WS, SD   252..281 buffer bytes 20..49
// Buffer: u16 masks at 0, 2, 4; 20 mode (bit 7 sample, bit 5 timing, bit 6
// default record); 23 data bits - 1; 24..29 codes of hold, setup, period
// max, period min, high-duty min, low-duty min; 30 edge kind (bits 0-1) and
// channel select (bits 4-5); u16 31 duration - 1; 33 comparison code; i32
// limit A at 34, mask A at 38, limit B at 42, mask B at 46.

#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

namespace I2STrig {

constexpr int kBufferLength = 50;
constexpr int kMaxTimingNs = 1275;   // the largest limit a one-byte code holds
constexpr quint16 kFullTimingStamp = 0x4FB;

namespace Rec {
constexpr int FullScale = 112, Method = 116, Comparison = 117, Preset = 118, Unit = 119;
constexpr int NumberA = 120, NumberB = 128;
constexpr int ValueA = 136, CareA = 140, ValueB = 144, CareB = 148;
constexpr int Timing = 152;          // 6 bytes
constexpr int Stored = 158;
constexpr int FullTiming = 160;      // 6 x u16
constexpr int FullTimingMark = 172;  // u16
constexpr int Sck = 240, Ws = 244, Sd = 248;
constexpr int Block = 252;           // 30 bytes: buffer 20..49
} // namespace Rec

enum Method { DataMatch = 0, RisingEdge, FallingEdge, Glitch, Mute, Clip, TimingViolation };
enum Comparison { Equal = 0, NotEqual, AtLeast, AtMost, InRange, NotInRange };
enum Unit { Value = 0, Voltage = 1, Decibel = 2 };
enum Preset { Master = 0, Slave = 1, Custom = 2 };
enum ChannelSelect { Left = 0, Both = 2, Right = 3 };
// The six limits in the order of the record's timing bytes.
enum TimingIndex { PeriodMin = 0, PeriodMax, LowDutyMin, HighDutyMin, SetupTime, HoldTime };

struct Timing {
    int ns[6] = {360, 440, 160, 160, 0, 100};
};
// The presets' limits (Master, Slave).
Timing PresetTiming(int preset);

// What the dialog collects.
struct Settings {
    int sck = 0, ws = 1, sd = 2;
    int bits = 8;
    qint64 fullScale = 2000;       // mV (the dialog gives 2000 for an empty text)
    int method = DataMatch;
    int comparison = Equal;
    int channelSelect = Both;
    int unit = Value;
    double numberA = 0, numberB = 0;            // the texts' leading numbers
    quint32 valueA = 0, careA = 0, valueB = 0, careB = 0;   // Value unit: bits, right-aligned
    qint64 duration = 1;
    int preset = Master;
    Timing custom;                 // the entered limits (Custom)
};

// The code of a limit: ceil(t / 5) - 1 in one byte; 0 gives 0xFF.
quint8 TimingCode(int ns);
// The comparison code of byte 33.
quint8 ComparisonCode(int method, int comparison);
// A level as a sample code (u 0 voltage, 1 dB; F = 2^(b-1) - 1; full scale 0 means 2000).
qint32 LevelToSampleCode(int unit, double level, int bits, qint64 fullScaleMv);
// The problem with the entered timing limits (empty: none): each lies in 0..1275 ns.
QString TimingProblem(const Timing& t);

// Saves the settings into the record: bytes 112..1263 are rewritten (the
// record's header, sample rate included, stays).
void SaveRecord(TRIG_RECORD& rec, const Settings& s);
// The settings a record holds (as the dialog shows them); the Custom limits
// in full where the record keeps them.
Settings LoadRecord(const TRIG_RECORD& rec);
// The record of a capture that sets the trigger up unseen: the channels,
// bit 6 of the mode byte, settings stored.
void SetDefaultRecordForChannels(TRIG_RECORD& rec, const quint16 channels[3]);

// The 50-byte buffer and the used channels (SCK, WS, SD); false with the
// reason for a channel the 16-bit masks cannot name.
bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error = nullptr);

} // namespace I2STrig
