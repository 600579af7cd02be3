#pragma once
// The firmware trigger buffer. The instrument does not read TRIG_RECORD: before a
// capture the trigger is converted into this packed buffer and sent as command 1
// (paSendCmd(device, 1, buffer, length)).
//
// Clause (protocol) trigger layout, little-endian, packed:
//   0    20        channel header: ten u16 signal masks (bit of the LA channel 0..15)
//   20   89        ClauseBlock packed from the record's program (bytes 240..327)
//   109  p         the family's parameter bytes (from the record's protocol block)
//   109+p n*s      the family's event object slots (from the record's protocol block)
// Basic trigger types send the 256-byte basic form instead.

#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <type_traits>

constexpr int kFwTrigHeaderSize = 20;
constexpr int kFwTrigSignalMasks = 10;
constexpr int kClauseBlockSize = 89;
constexpr int kFwTrigFamilyOffset = kFwTrigHeaderSize + kClauseBlockSize; // 109
constexpr int kFwTrigBasicSize = 256;

#pragma pack(push, 1)

// The trigger program as the firmware reads it (89 bytes). State i is condition
// state i (0..7), word A / word B its two control words, counter states 8 and 9.
struct ClauseBlock {
    quint8 abHeader[3];        // program header, copied
    struct {
        quint8 u8Mask;         // branch-A event mask of state i
        quint8 u8TimerCond;    // bits 0..3 of word A (the two timer conditions)
    } aBranchA[8];             // 3..18
    quint8 u8AndA;             // 19: bit i = AND logic of word A
    quint8 u8StartNext0;       // 20: start + 1 | (next of state 0 + 1) << 4
    quint8 abNext[5];          // 21..25: next + 1 of states 1..9, two per byte (low nibble first)
    quint8 abElse[5];          // 26..30: else + 1 of states 0..9, two per byte
    quint8 u8FireA;            // 31: bit i = word A fires the trigger
    quint8 u8FireCnt;          // 32: bit k = counter state 8 + k fires
    quint8 u8ResetC1A;         // 33
    quint8 u8ResetC1Cnt;       // 34
    quint8 u8ResetC2A;         // 35
    quint8 u8ResetC2Cnt;       // 36
    quint8 u8StartT1A;         // 37
    quint8 u8CntAux1;          // 38: bit k = counter-state flag bit 1
    quint8 u8StartT2A;         // 39
    quint8 u8CntAux2;          // 40: bit k = counter-state flag bit 2
    quint8 abZero41[4];        // 41..44
    quint16 au16Counter[2];    // 45..48: low 15 bits of the counters
    quint8 abTimer[2][6];      // 49..60: low 48 bits of the timers
    struct {
        quint8 u8Mask;
        quint8 u8TimerCond;
    } aBranchB[8];             // 61..76
    quint8 u8AndB;             // 77
    quint8 abNextB[4];         // 78..81: next + 1 of branch B of states 0..7, two per byte
    quint8 u8FireB;            // 82
    quint8 u8ResetC1B;         // 83
    quint8 u8ResetC2B;         // 84
    quint8 u8StartT1B;         // 85
    quint8 u8StartT2B;         // 86
    quint8 abZero87[2];        // 87..88
};

// The fixed head of a clause trigger's firmware buffer; the family bytes follow.
struct FwTrigBufferHead {
    quint16 au16SignalMask[kFwTrigSignalMasks];
    ClauseBlock clause;
};

#pragma pack(pop)

static_assert(sizeof(ClauseBlock) == kClauseBlockSize, "ClauseBlock is 89 bytes");
static_assert(offsetof(ClauseBlock, aBranchA) == 3, "branch A pairs");
static_assert(offsetof(ClauseBlock, u8AndA) == 19, "AND vector of word A");
static_assert(offsetof(ClauseBlock, u8StartNext0) == 20, "start and next of state 0");
static_assert(offsetof(ClauseBlock, abNext) == 21, "next-state nibbles");
static_assert(offsetof(ClauseBlock, abElse) == 26, "else-state nibbles");
static_assert(offsetof(ClauseBlock, u8FireA) == 31, "fire vector");
static_assert(offsetof(ClauseBlock, u8CntAux2) == 40, "counter flag bit 2 pair");
static_assert(offsetof(ClauseBlock, abZero41) == 41, "zero bytes 41..44");
static_assert(offsetof(ClauseBlock, au16Counter) == 45, "counters");
static_assert(offsetof(ClauseBlock, abTimer) == 49, "timers");
static_assert(offsetof(ClauseBlock, aBranchB) == 61, "branch B pairs");
static_assert(offsetof(ClauseBlock, u8AndB) == 77, "AND vector of word B");
static_assert(offsetof(ClauseBlock, abNextB) == 78, "branch B next nibbles");
static_assert(offsetof(ClauseBlock, u8FireB) == 82, "branch B fire vector");
static_assert(offsetof(ClauseBlock, u8StartT2B) == 86, "branch B start timer 2");
static_assert(offsetof(ClauseBlock, abZero87) == 87, "zero bytes 87..88");
static_assert(sizeof(FwTrigBufferHead) == kFwTrigFamilyOffset, "buffer head is 109 bytes");
static_assert(offsetof(FwTrigBufferHead, clause) == kFwTrigHeaderSize, "clause block at 20");

// The free-running form of the firmware trigger buffer (kFwTrigBasicSize
// bytes): the capture runs without a trigger. The logic-analyzer capture
// sends it when no trigger is set; the PWM module's firmware block is this
// form too.
void InitFreeRunTrigBuffer(quint8* buffer);

// Packs the 88-byte program area (record + 240) into the 89-byte ClauseBlock at
// out (at least 89 bytes free). The source is not changed. Returns 89.
int PackClauseTrigInfo(const quint8* program, quint8* out);

// How a clause-trigger family lays out its firmware buffer and where its bytes
// lie in the record (absolute record offsets).
struct ClauseFamilyLayout {
    qint32 trigType;
    const char* name;          // "CAN", "I2C", ...
    int bufferLength;          // 20 + 89 + paramLength + objectCount * objectSize
    int paramOffset;
    int paramLength;
    int objectOffset;
    int objectCount;
    int objectSize;
};

// The layout of a clause trigger type; null for basic types, I2S (a buffer of its
// own) and types without a clause trigger.
const ClauseFamilyLayout* clauseFamilyLayout(qint32 trigType);

// Writes the 20-byte channel header at buf (which the caller has zeroed) and
// returns the channels used. On the protocol port: one signal on channel 15
// (mask 0x8000), two signals on channels 14 and 15 (u32 0x80004000). Otherwise
// mask j = 1 << channel of signal j; a channel outside 0..15 gives no bit and is
// not listed as used.
QList<int> writeFwTrigChannelHeader(quint8* buf, const QList<int>& signalChannels, bool onProtocolPort);

// Packs the clause block and the family's parameter bytes and object slots of rec
// from buf + 20 (the header is left as it is). buf holds layout.bufferLength
// bytes. Returns 89 + p + n * s.
int packClauseFamily(const TRIG_RECORD& rec, const ClauseFamilyLayout& layout, quint8* buf);

// An owned firmware trigger buffer (bytes and length), as the capture controller
// keeps it between building and sending.
class FwTrigBuffer
{
public:
    FwTrigBuffer() = default;
    // A zeroed buffer of the given length (empty for length <= 0).
    explicit FwTrigBuffer(qint64 length);
    // Takes over an array made with array new.
    static FwTrigBuffer adopt(quint8* array, qint64 length);

    quint8* data() { return m_data.get(); }
    const quint8* data() const { return m_data.get(); }
    qint64 size() const { return m_data ? m_length : 0; }
    bool isEmpty() const { return size() == 0; }
    // Gives up the array (the caller frees it with array delete).
    quint8* release();
    void reset() { m_data.reset(); m_length = 0; }

private:
    std::unique_ptr<quint8[]> m_data;
    qint64 m_length = 0;
};

// A family's builder of its firmware buffer from a record: true with the
// buffer and the used channels, or false with the reason the record cannot be
// sent (error may be null). A builder made from a function without the reason
// argument refuses without one; an overloaded name takes the overload with it.
class ClauseFwBuilder
{
public:
    typedef bool (*Fn)(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error);
    typedef bool (*SilentFn)(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels);

    ClauseFwBuilder(std::nullptr_t = nullptr) {}
    ClauseFwBuilder(Fn fn) : m_fn(fn) {}
    // (A template, so that an overload set prefers the constructor above.)
    template <class R, class = typename std::enable_if<std::is_same<R, bool>::value>::type>
    ClauseFwBuilder(R (*silent)(const TRIG_RECORD&, FwTrigBuffer*, QList<int>*)) : m_silent(silent)
    {
    }

    bool operator()(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels,
                    QString* error = nullptr) const;
    explicit operator bool() const { return m_fn || m_silent; }
    friend bool operator==(const ClauseFwBuilder& b, std::nullptr_t) { return !b; }
    friend bool operator!=(const ClauseFwBuilder& b, std::nullptr_t) { return bool(b); }

private:
    Fn m_fn = nullptr;
    SilentFn m_silent = nullptr;
};

// The firmware buffer of a protocol trigger type (the clause families and I2S)
// built from its record, for the capture controller's silent paths. A family
// builds its buffer through its trigger dialog; while no family has registered a
// builder for the type, this refuses with a message that names the trigger.
// Returns true and fills out and usedChannels on success; a refusal's message
// is the family's reason when it gives one.
void registerClauseFwBuilder(qint32 trigType, ClauseFwBuilder builder);
bool buildClauseFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error);

// The packet-trigger buffer of a protocol-analyzer capture: types 8 (CAN), 9
// (I2C), 27 (SMBus), 28 (PMBus), 48 (10BASE-T1S) and 52 (LTPI). All channels of
// the list go into the first signal mask; the program fires on any of the first
// objectCount objects (none: an all-zero clause block), or is the 88 bytes of
// `program` when given. *out receives a new array (freed by the caller with array
// delete). Returns the length; 0 and a null array for any other type.
//
// Type 52 (LTPI), 592 bytes, a packing of our own (a real instrument's is not
// known): the four probe channels set bit (c % 16) of signal mask c / 16, the
// program's clause block at 20, the 55 parameter bytes at 109: 16 protocol bytes
// (109..124), 3 trigger setting bytes (125..127) and the 36-byte frame pattern
// (128..163: 4 header bytes, 16 values, 16 masks); no object slots. The module
// writes the four probe channel numbers over bytes 8..11 afterwards.
constexpr int kLtpiFwTrigSize = 592;
int buildPaTriggerBuffer(quint8** out, int paTrigType, const QList<int>& channels,
                         const quint8* params, const quint8* objects, int objectCount,
                         const quint8* program = nullptr);
