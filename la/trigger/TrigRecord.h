#pragma once
// The logic-analyzer trigger record: one packed, fixed-size block that every
// trigger editor fills and that the capture controller turns into the firmware
// trigger buffer. It is copied whole (1264 bytes), stored raw in settings and
// capture files and passed between threads by pointer (LPTRIG).

#include <QtGlobal>
#include <QMetaType>

#include <cstddef>
#include <type_traits>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "TRIG_RECORD is stored little-endian and accessed in place");

// Trigger types (the value at offset 28). Types 0..7 are basic triggers whose
// record bytes 240..495 hold the 256-byte basic trigger form; the others are
// clause (protocol) triggers with a trigger program and a protocol block.
enum LaTriggerType : qint32 {
    LaTrigNone = 0,          // free running
    LaTrigLevelTable = 1,    // level table (the capture controller sends its manual form)
    LaTrigSingleLevel = 2,
    LaTrigPulseWidth = 5,
    LaTrigTimeoutType = 6,   // (the dialog class is LaTrigTimeout)
    LaTrigManual = 7,        // manual: the trigger input of the instrument
    LaTrigCAN = 8,
    LaTrigI2C = 9,
    LaTrigI2S = 10,
    LaTrigLIN = 11,
    LaTrigMDIO = 12,
    LaTrigPROFIBUS = 13,
    LaTrigSPI = 14,
    LaTrigUART = 15,
    LaTrigUSB11 = 16,
    LaTrigUSBPD = 25,
    LaTrigSMBus = 27,
    LaTrigPMBus = 28,
    LaTrigHIDoverI2C = 29,
    LaTrigDALI = 31,
    LaTrigI3C = 32,
    LaTrigModbus = 33,
    LaTrigDPAUX = 34,
    LaTrigSENT = 44,
    LaTrigBissC = 45,
    LaTrig10BaseT1S = 48,
    LaTrigMctpOverI3C = 49,
    LaTrigMctpOverSMBus = 50,
    LaTrigLTPI = 52,
};

constexpr int kLaTrigTypeCount = 53;        // slots 0..52 of LaTrigInfoArray
constexpr int kLaBasicTrigTypeLimit = 8;    // types below this are basic triggers

constexpr int kTrigRecordSize = 1264;
constexpr quint16 kTrigFormatDefault = 101; // every default record
constexpr quint16 kTrigFormatClause = 100;  // a clause dialog saved its program
constexpr quint32 kTrigRecordHeaderWord = 0x006504F0; // size 1264 | format 101 << 16
constexpr quint64 kTrigDefaultSampleRate = 200000000;

// Capture flags (offset 4).
constexpr quint32 kTrigFlagValid = 0x1;          // the record holds a trigger of its type
constexpr quint32 kTrigFlagTransitional = 0x2;   // transitional storage (capture option)
constexpr quint32 kTrigFlagsCaptureMask = 0xE;   // bits 1..3 belong to the capture configuration

// Clause-editor button layout word (offset 48 + 4k).
constexpr quint32 kTrigLayoutUnused = 0xFFFFFFFFu;
constexpr int kTrigLayoutWords = 16;

// Basic trigger form inside the record (basic types only).
constexpr int kTrigBasicFormOffset = 240;
constexpr int kTrigBasicFormSize = 256;

// Offsets of the trigger program (relative to the program area, record + 240).
constexpr int kTrigProgramOffset = 240;
constexpr int kTrigProgramSize = 88;
constexpr int kTrigProtocolOffset = 328;
constexpr int kTrigProtocolSize = 936;

// Control word bits of a condition-state branch.
namespace TrigCtl {
constexpr quint16 Timer1CondMask = 0x0003;  // 0 none, 2 ">=" (reached), 3 "<" (below)
constexpr quint16 Timer2CondMask = 0x000C;
constexpr quint16 NextMask = 0x00F0;        // next state + 1
constexpr int NextShift = 4;
constexpr quint16 And = 0x0100;
constexpr quint16 FireTrigger = 0x0200;
constexpr quint16 StartTimer1 = 0x0400;
constexpr quint16 StartTimer2 = 0x0800;
constexpr quint16 Written = 0x3000;         // bits 12 and 13, set whenever a state is written
constexpr quint16 ResetCounter1 = 0x4000;
constexpr quint16 ResetCounter2 = 0x8000;
}

// Counter-state flag bits (program byte 61 + 2k).
namespace TrigCntFlag {
constexpr quint8 FireTrigger = 0x01;
constexpr quint8 Aux1 = 0x02;               // passed to the firmware as is
constexpr quint8 Aux2 = 0x04;
constexpr quint8 Written = 0x18;            // bits 3 and 4
constexpr quint8 ResetCounter1 = 0x20;
constexpr quint8 ResetCounter2 = 0x40;
}

#pragma pack(push, 1)

// One condition state of the trigger program (7 bytes).
struct TRIG_COND_STATE {
    quint8 u8MaskA;      // events of branch A (bit n = event object n)
    quint16 u16WordA;    // control word of branch A (TrigCtl)
    quint8 u8MaskB;      // events of branch B
    quint16 u16WordB;    // control word of branch B
    quint8 u8Else;       // bits 0..3: else state + 1 (0 = none)
};

// One counter state (states 8 and 9).
struct TRIG_CNT_STATE {
    quint8 u8NextElse;   // bits 0..3 next state + 1, bits 4..7 else state + 1
    quint8 u8Flags;      // TrigCntFlag
};

// The trigger program of a clause trigger (record bytes 240..327).
struct TRIG_PROGRAM {
    quint8 abHeader[3];          // copied unchanged into the firmware clause block
    quint8 u8Start;              // bits 0..3: start state + 1 (0 = none)
    TRIG_COND_STATE aState[8];   // condition states 0..7
    TRIG_CNT_STATE aCntState[2]; // counter states 8 and 9
    quint32 au32Counter[2];      // loop count - 1; the firmware takes 15 bits
    quint64 au64Timer[2];        // clock ticks of the timing base; the firmware takes 48 bits
};

struct TRIG_RECORD {
    quint16 u16Size;             // always 1264
    quint16 u16Format;           // 101 default, 100 after a clause dialog saved
    quint32 u32Flags;            // capture flags (kTrigFlag...)
    quint8 abReserved[16];       // untouched by the trigger editors
    qint32 i32PassCount;         // times the condition must be met before firing
    qint32 i32TrigType;          // LaTriggerType
    quint64 u64SampleRate;       // Hz
    quint64 u64TrigPos;          // percent of the capture memory
    quint32 au32Layout[kTrigLayoutWords]; // clause-editor button layout words
    quint8 abFamily[118];        // per-family option bytes 112..229 (basic types: settings block from 112)
    quint8 u8CntTmrConfigured;   // 230: bit k = counter/timer k + 1 configured
    quint8 u8Family231;          // 231: per-family byte
    quint64 u64TimingRate;       // 232: sample rate the timer values were converted for (bits 0..55;
                                 // byte 239 is PMBus's: trigTimingRate, trigSetTimingRate)
    TRIG_PROGRAM program;        // 240..327 (basic types: start of the 256-byte basic form)
    quint8 abProtocol[kTrigProtocolSize]; // 328..1263: the family's protocol block

    // Raw access by absolute record offset.
    quint8* bytes() { return reinterpret_cast<quint8*>(this); }
    const quint8* bytes() const { return reinterpret_cast<const quint8*>(this); }
    // The 256-byte basic trigger form of the basic types (record bytes 240..495).
    quint8* basicForm() { return bytes() + kTrigBasicFormOffset; }
    const quint8* basicForm() const { return bytes() + kTrigBasicFormOffset; }
    // The program area as raw bytes (record + 240, 88 bytes).
    quint8* programBytes() { return bytes() + kTrigProgramOffset; }
    const quint8* programBytes() const { return bytes() + kTrigProgramOffset; }
};

#pragma pack(pop)

typedef TRIG_RECORD* LPTRIG;

static_assert(sizeof(TRIG_COND_STATE) == 7, "condition state is 7 bytes");
static_assert(sizeof(TRIG_CNT_STATE) == 2, "counter state is 2 bytes");
static_assert(sizeof(TRIG_PROGRAM) == kTrigProgramSize, "trigger program is 88 bytes");
static_assert(offsetof(TRIG_PROGRAM, u8Start) == 3, "program start state");
static_assert(offsetof(TRIG_PROGRAM, aState) == 4, "program condition states");
static_assert(offsetof(TRIG_PROGRAM, aCntState) == 60, "program counter states");
static_assert(offsetof(TRIG_PROGRAM, au32Counter) == 64, "program counters");
static_assert(offsetof(TRIG_PROGRAM, au64Timer) == 72, "program timers");

// Byte offsets inside the program area (record + 240), for code that works on the
// raw 88 bytes.
namespace TrigProg {
constexpr int StartByte = 3;
constexpr int maskA(int i) { return 4 + 7 * i; }
constexpr int wordA(int i) { return 5 + 7 * i; }
constexpr int maskB(int i) { return 7 + 7 * i; }
constexpr int wordB(int i) { return 8 + 7 * i; }
constexpr int elseByte(int i) { return 10 + 7 * i; }
constexpr int cntNextElse(int k) { return 60 + 2 * k; }
constexpr int cntFlags(int k) { return 61 + 2 * k; }
constexpr int counter(int k) { return 64 + 4 * k; }
constexpr int timer(int k) { return 72 + 8 * k; }
}
static_assert(TrigProg::wordB(7) == offsetof(TRIG_PROGRAM, aState) + 7 * sizeof(TRIG_COND_STATE)
                                        + offsetof(TRIG_COND_STATE, u16WordB), "program offsets");
static_assert(TrigProg::elseByte(0) == 4 + offsetof(TRIG_COND_STATE, u8Else), "program offsets");
static_assert(TrigProg::cntFlags(1) == offsetof(TRIG_PROGRAM, aCntState) + 3, "program offsets");
static_assert(TrigProg::timer(1) == offsetof(TRIG_PROGRAM, au64Timer) + 8, "program offsets");

static_assert(sizeof(TRIG_RECORD) == kTrigRecordSize, "TRIG_RECORD is 1264 bytes");
static_assert(std::is_trivially_copyable<TRIG_RECORD>::value, "TRIG_RECORD is copied with block copies");
static_assert(std::is_standard_layout<TRIG_RECORD>::value, "TRIG_RECORD has a fixed layout");
static_assert(offsetof(TRIG_RECORD, u16Format) == 2, "format word");
static_assert(offsetof(TRIG_RECORD, u32Flags) == 4, "capture flags");
static_assert(offsetof(TRIG_RECORD, abReserved) == 8, "reserved bytes");
static_assert(offsetof(TRIG_RECORD, i32PassCount) == 24, "pass count");
static_assert(offsetof(TRIG_RECORD, i32TrigType) == 28, "trigger type");
static_assert(offsetof(TRIG_RECORD, u64SampleRate) == 32, "sample rate");
static_assert(offsetof(TRIG_RECORD, u64TrigPos) == 40, "trigger position");
static_assert(offsetof(TRIG_RECORD, au32Layout) == 48, "layout words");
static_assert(offsetof(TRIG_RECORD, abFamily) == 112, "per-family bytes");
static_assert(offsetof(TRIG_RECORD, u8CntTmrConfigured) == 230, "counter/timer configured flags");
static_assert(offsetof(TRIG_RECORD, u8Family231) == 231, "per-family byte 231");
static_assert(offsetof(TRIG_RECORD, u64TimingRate) == 232, "timing rate");
static_assert(offsetof(TRIG_RECORD, program) == kTrigProgramOffset, "trigger program");
static_assert(offsetof(TRIG_RECORD, abProtocol) == kTrigProtocolOffset, "protocol block");
static_assert(kTrigBasicFormOffset + kTrigBasicFormSize <= kTrigRecordSize, "basic form fits the record");

Q_DECLARE_METATYPE(LPTRIG)

// Record helpers.
// All zero, then size 1264 and format word 101 (the start of every default record).
void trigRecordClearToDefault(TRIG_RECORD& rec);
// The default record the capture controller builds for a protocol type before the
// family fills its defaults: zeroed, header word, sample rate (200 MHz when the
// given rate is below 1), type at 28, capture-flag bit 0 set.
void trigRecordInitProtocolDefault(TRIG_RECORD& rec, qint32 trigType, qint64 sampleRate);
// Basic types are those below 8; every other type carries a clause program.
inline bool isBasicTriggerType(qint32 type) { return type >= 0 && type < kLaBasicTrigTypeLimit; }

// Little-endian field access at an absolute byte offset (protocol blocks and
// per-family bytes, whose layouts each family fixes). No bounds check: callers
// pass offsets inside the record.
quint16 trigReadU16(const TRIG_RECORD& rec, int offset);
quint32 trigReadU32(const TRIG_RECORD& rec, int offset);
qint32 trigReadI32(const TRIG_RECORD& rec, int offset);
quint64 trigReadU64(const TRIG_RECORD& rec, int offset);
void trigWriteU16(TRIG_RECORD& rec, int offset, quint16 value);
void trigWriteU32(TRIG_RECORD& rec, int offset, quint32 value);
void trigWriteI32(TRIG_RECORD& rec, int offset, qint32 value);
void trigWriteU64(TRIG_RECORD& rec, int offset, quint64 value);

// The sample rate the timer values were converted for: the low 56 bits of
// the timing-rate field, whose top byte (record byte 239) holds the PMBus
// events' enabled bits. The setter keeps that byte.
quint64 trigTimingRate(const TRIG_RECORD& rec);
void trigSetTimingRate(TRIG_RECORD& rec, quint64 rate);
