// Golden bytes of the firmware trigger buffer: the 89-byte clause block packed
// from trigger programs, the family buffers and the protocol-analyzer packet
// trigger buffer.

#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigTestFamily.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <functional>
#include <string>

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Makes a deep copy, so the result stays valid after the source array changes or goes away.
QByteArray bytesOf(const quint8* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n); }

// Hexadecimal text, so that a mismatch prints readably.
std::string hexText(const QByteArray& bytes) { return bytes.toHex(' ').toUpper().toStdString(); }

// Expected bytes are written in five groups: program header (0..2), branch-A
// pairs (3..18), vectors and nibbles (19..40), zeros/counters/timers (41..60),
// branch B (61..88).
struct PackCase {
    const char* name;
    std::function<void(TRIG_RECORD&)> build;   // fills the record's program
    // The groups hold 3 + 16 + 22 + 20 + 28 = 89 bytes. hex() drops the spaces between them.
    const char* expected;
};

// Programs built through the model, the way a clause dialog saves them.
void viaModel(TRIG_RECORD& rec, int nEvents, const std::function<void(TestClause&)>& setup)
{
    // The clause works on a record of its own, so the finished program has to be copied back at
    // the end. A failed transfer leaves through ASSERT_TRUE before that copy, and rec keeps its
    // old program.
    TestClause clause(&rec, nEvents);
    setup(clause);
    clause.setFormatWord(100);
    ASSERT_TRUE(clause.transferProtocol(true));
    clause.copyRecord(&rec);
}

const PackCase kPackCases[] = {
    {"start 0, state 0 fires on event 0 with OR, else 0",
     [](TRIG_RECORD& rec) {
         // Each entry gives state, events, next state (-1 for none), else state, whether it fires
         // and whether its events are ANDed; the last two arguments are the start state and the
         // trigger state. State numbers are packed plus one, with 0 for none: start 0 puts 1 in
         // the low nibble of byte 20, else 0 puts 1 in byte 26. Bit 0 of byte 31 says that state 0
         // fires.
         viaModel(rec, 8, [](TestClause& c) { applyProgram(c, {{0, {0}, -1, 0, true}}, 0, 0); });
     },
     "000000 01000000000000000000000000000000 00010000000000010000000001000000000000000000 "
     "0000000000000000000000000000000000000000 00000000000000000000000000000000000000000000000000000000"},

    {"chain 0 -> 1 (AND) -> counter 8 -> 2 (fires), timers, resets and a linked branch B",
     [](TRIG_RECORD& rec) {
         viaModel(rec, 8, [](TestClause& c) {
             // Byte 19 is 02 because state 1 uses AND. Byte 20 is 21: next state 1 as nibble 2
             // above start nibble 1. Byte 21 is 09, state 1 going on to state 8, and the high
             // nibble 3 of byte 24 is state 8 going on to state 2. State 0 is also copied into
             // branch B of its target: bytes 63 and 64 hold its mask 01 and timer conditions 00,
             // and byte 78 holds next nibble 2 for state 1.
             applyProgram(c,
                          {{0, {0}, 1, 0}, {1, {1, 2}, 8, 0, false, true}, {8, {8}, 2, 8}, {2, {3}, -1, 2, true}},
                          0, 2);
             // The count is the loop count minus one, so this asks for ten passes and packs as 09
             // 00 from byte 45.
             c.counter(0)->setCount(9);
             c.counter(0)->setConfigured(true);
             c.timer(0)->setTimeNs(1000);          // 200 ticks of 5 ns
             c.timer(0)->setConfigured(true);
             // Bit 0 selects timer 1 and bit 8 timer 2. State 0 sets bit 0 of byte 37, and its
             // copy in branch B of state 1 sets bit 1 of byte 85.
             c.setStartTimer(0, 0x001);
             // The low byte is the condition for timer 1 and the high byte the one for timer 2.
             // Value 3 for timer 2 moves up two bits and becomes the 0C beside mask 06 of state 1.
             c.setTimerCondition(1, 0x300);        // timer 2 "<"
             // The reset vectors take two bytes per counter, states 0..7 first and then the
             // counter states. State 2 resetting counter 1 gives 04 in byte 33; state 8 resetting
             // counter 2 gives 01 in byte 36.
             c.setResetCounter(2, 0x001);
             c.setResetCounter(8, 0x100);
         });
     },
     "000000 0100060C080000000000000000000000 02210900003000110300000904000400000101000000 "
     "0000000009000000C80000000000000000000000 00000100000000000000000000000000002000000000000002000000"},

    {"four-event family: counter state 8 is the trigger state",
     [](TRIG_RECORD& rec) {
         viaModel(rec, 4, [](TestClause& c) {
             // With four events the counter states are still numbered 8 and 9. Next state 8 packs
             // as nibble 9 in byte 20, and the firing bit of state 8 lands in byte 32, behind the
             // byte for states 0..7.
             applyProgram(c, {{0, {0}, 8, 0}, {8, {8}, -1, 0, true}}, 0, 8);
             c.counter(0)->setCount(32766);        // loop count 32767
             c.timer(1)->setTimeNs(7);             // 1 tick
         });
     },
     "000000 01000000000000000000000000000000 00910000000000010000000100010000000000000000 "
     "00000000FE7F0000000000000000010000000000 00000000000000000000000000000000000000000000000000000000"},

    {"counters keep 15 bits, timers 48 bits",
     [](TRIG_RECORD& rec) {
         // 0x12345 cut to 15 bits is 0x2345, stored low byte first as 45 23. The next value is the
         // largest that fits and must come through whole.
         rec.program.au32Counter[0] = 0x12345;
         rec.program.au32Counter[1] = 32767;
         rec.program.au64Timer[0] = 0x0123456789ABull;
         // The upper 16 bits are dropped, so both timers pack to the same six bytes.
         rec.program.au64Timer[1] = 0xFFFF0123456789ABull;
     },
     "000000 00000000000000000000000000000000 00000000000000000000000000000000000000000000 "
     "000000004523FF7FAB8967452301AB8967452301 00000000000000000000000000000000000000000000000000000000"},

    {"header copied, out-of-range nibbles and every bit of state 7 and the counter states",
     [](TRIG_RECORD& rec) {
         // The highest event state and both counter states are filled, so a nibble or bit put in
         // the wrong place shows. Start 0xF2 keeps its low nibble 2, and else 0xFE keeps E, which
         // is the high half of byte 29. For a counter state the low nibble is next and the high
         // one else: 0xAB and 0xCD give B in byte 24, 0D in byte 25 and CA in byte 30.
         TRIG_PROGRAM& p = rec.program;
         p.abHeader[0] = 0xAA;
         p.abHeader[1] = 0xBB;
         p.abHeader[2] = 0xCC;
         p.u8Start = 0xF2;
         p.aState[7] = {0x80, 0xFFFF, 0x7F, 0xFFFF, 0xFE};
         p.aCntState[0] = {0xAB, 0xFF};
         p.aCntState[1] = {0xCD, 0x06};
     },
     "AABBCC 0000000000000000000000000000800F 8002000000BF0D000000E0CA80018001800180038003 "
     "0000000000000000000000000000000000000000 00000000000000000000000000007F0F80000000F080808080800000"},
};

} // namespace

TEST(ClausePacker, GoldenBytes)
{
    for (const PackCase& c : kPackCases) {
        SCOPED_TRACE(c.name);
        // The rate fixes the timer tick at 5 ns, on which the expected timer bytes depend.
        TRIG_RECORD rec = makeRecord(200000000);
        c.build(rec);
        const TRIG_RECORD before = rec;
        // Eight spare bytes with a marker value follow the block, to catch a write past byte 88.
        quint8 out[kClauseBlockSize + 8];
        std::memset(out, 0xEE, sizeof out);
        ASSERT_EQ(PackClauseTrigInfo(rec.programBytes(), out), 89);
        EXPECT_EQ(hexText(bytesOf(out, 89)), hexText(hex(c.expected)));
        EXPECT_EQ(bytesOf(out + 89, 8), QByteArray(8, char(0xEE)));        // nothing past the block
        EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);               // the source is unchanged
    }
}

TEST(ClausePacker, FamilyTableLengthsAddUp)
{
    const qint32 types[] = {48, 45, 8, 31, 34, 25, 16, 29, 9, 32, 28, 27, 49, 50, 11, 12, 33, 15, 13, 44, 14};
    for (qint32 t : types) {
        const ClauseFamilyLayout* f = clauseFamilyLayout(t);
        ASSERT_NE(f, nullptr) << t;
        // Every family buffer is 20 bytes of channel header, the 89-byte clause block, the
        // parameters and then the object slots. For I2C that is 20 + 89 + 26 + 8 * 18 = 279.
        EXPECT_EQ(f->bufferLength, 20 + 89 + f->paramLength + f->objectCount * f->objectSize) << f->name;
        // The slots are copied out of the record, so the last one has to end inside it.
        EXPECT_LE(f->objectOffset + f->objectCount * f->objectSize, kTrigRecordSize) << f->name;
    }
    // A type without a layout gives a null pointer, so a caller with an arbitrary type has to test
    // the result before using it.
    for (qint32 t : {0, 1, 2, 5, 6, 7, 10, 17, 52, -1, 53})
        EXPECT_EQ(clauseFamilyLayout(t), nullptr) << t;
    EXPECT_EQ(clauseFamilyLayout(LaTrigCAN)->bufferLength, 336);
    EXPECT_EQ(clauseFamilyLayout(LaTrigSPI)->bufferLength, 396);
    EXPECT_EQ(clauseFamilyLayout(LaTrigUART)->objectCount, 4);
}

TEST(ClausePacker, ChannelHeader)
{
    // Each channel gets a 16-bit word of its own, low byte first, with one bit set: channel 5 is
    // 0x0020, or 20 00. On the port the listed numbers don't matter; the entries take the top
    // inputs in order, so one entry uses 15 and two use 14 and 15. A channel out of range keeps
    // its word as zero and is missing from the returned list.
    struct Case { QList<int> channels; bool port; const char* header; QList<int> used; } cases[] = {
        {{0}, true, "0080", {15}},
        {{3, 4}, true, "00400080", {14, 15}},
        {{5}, false, "2000", {5}},
        {{0, 15, 7}, false, "010000808000", {0, 15, 7}},
        {{-1, 16, 2}, false, "000000000400", {2}},       // channels outside 0..15 set no bit
    };
    for (const Case& c : cases) {
        quint8 buf[20] = {};
        const QList<int> used = writeFwTrigChannelHeader(buf, c.channels, c.port);
        const QByteArray want = hex(c.header);
        EXPECT_EQ(bytesOf(buf, want.size()), want) << c.header;
        EXPECT_EQ(bytesOf(buf + want.size(), 20 - want.size()), QByteArray(20 - want.size(), '\0'));
        EXPECT_EQ(used, c.used);
    }
}

TEST(ClausePacker, I2CFamilyBufferOnTheProtocolPort)
{
    TRIG_RECORD rec = makeRecord();
    rec.i32TrigType = LaTrigI2C;
    viaModel(rec, 8, [](TestClause& c) {
        applyProgram(c, {{0, {0}, -1, 0, true}}, 0, 0);
        for (int i = 0; i < 8; ++i)
            c.event(i)->value = quint8(0x10 + i);
        c.option = 0x5C;
    });
    // The bits are ORed in so that the option byte, the first of the 26, still shows: 0x5C becomes
    // 0xDC.
    for (int i = 0; i < 26; ++i)
        rec.bytes()[337 + i] |= quint8(0x80 + i);           // parameter bytes
    rec.bytes()[363 + 8 * 18 - 1] = 0x99;                      // last byte of the last slot
    // Copying this byte would also run past the end of the 279-byte buffer.
    rec.bytes()[363 + 8 * 18] = 0xEE;                          // first byte after the slots

    const ClauseFamilyLayout& f = *clauseFamilyLayout(LaTrigI2C);
    FwTrigBuffer buf(f.bufferLength);
    ASSERT_EQ(buf.size(), 279);
    // Both record channels are passed, but in port mode they come out as inputs 14 and 15.
    const QList<int> used = writeFwTrigChannelHeader(buf.data(), {trigReadI32(rec, 329), trigReadI32(rec, 333)}, true);
    // The returned length leaves out the 20 header bytes, which writeFwTrigChannelHeader fills
    // separately.
    EXPECT_EQ(packClauseFamily(rec, f, buf.data()), 89 + 26 + 144);
    EXPECT_EQ(used, QList<int>({14, 15}));

    const quint8* b = buf.data();
    EXPECT_EQ(bytesOf(b, 4), hex("00400080"));
    EXPECT_EQ(bytesOf(b + 4, 16), QByteArray(16, '\0'));
    // A block packed on its own serves as the reference, so this test checks placement and leaves
    // the byte values to GoldenBytes.
    quint8 clause[89];
    PackClauseTrigInfo(rec.programBytes(), clause);
    EXPECT_EQ(bytesOf(b + 20, 89), bytesOf(clause, 89));
    EXPECT_EQ(b[20 + 3], 0x01);
    EXPECT_EQ(b[109], quint8(0x5C | 0x80));                    // record byte 337
    EXPECT_EQ(bytesOf(b + 109, 26), bytesOf(rec.bytes() + 337, 26));
    EXPECT_EQ(bytesOf(b + 135, 144), bytesOf(rec.bytes() + 363, 144));
    // Slot 3 starts at 135 + 54 = 189, and its first byte is the event value 0x10 + 3.
    EXPECT_EQ(b[135 + 18 * 3], 0x13);                          // event 3's slot
    EXPECT_EQ(b[278], 0x99);
}

namespace {
struct FamilyCase {
    qint32 type;
    QList<int> channels;
    bool port;
    int paramByte;             // first parameter byte; the others count up
    int objectTag;             // first byte of object n is objectTag + n
    const char* expected;
};

// The lengths follow the layout sum: MDIO has 3 parameters and eight slots of 9 bytes, 184 in all;
// DALI has 7 parameters and eight slots of 7 bytes, 172 in all.
const FamilyCase kFamilyCases[] = {
    {LaTrigMDIO, {0, 1}, false, 0x11, 0x01,
     "0100 0200 00000000000000000000000000000000 "
     "000000 01000000000000000000000000000000 00010000000000010000000001000000000000000000 "
     "0000000000000000000000000000000000000000 00000000000000000000000000000000000000000000000000000000 "
     "111213 "
     "010000000000000000 020000000000000000 030000000000000000 040000000000000000 "
     "050000000000000000 060000000000000000 070000000000000000 0800000000000000EE"},
    {LaTrigDALI, {9}, true, 0xA1, 0x10,
     "0080 000000000000000000000000000000000000 "
     "000000 01000000000000000000000000000000 00010000000000010000000001000000000000000000 "
     "0000000000000000000000000000000000000000 00000000000000000000000000000000000000000000000000000000 "
     "A1A2A3A4A5A6A7 "
     "10000000000000 11000000000000 12000000000000 13000000000000 "
     "14000000000000 15000000000000 16000000000000 17000000000000"},
};
} // namespace

TEST(ClausePacker, WholeFamilyBuffers)
{
    for (const FamilyCase& c : kFamilyCases) {
        const ClauseFamilyLayout& f = *clauseFamilyLayout(c.type);
        SCOPED_TRACE(f.name);
        TRIG_RECORD rec = makeRecord();
        // The program is written straight into the record, without the clause model, in stored
        // form: 1 stands for state 0 in both the start and the else field. The Written bits leave
        // no trace in the packed block.
        TRIG_PROGRAM& p = rec.program;                 // start 0; state 0 fires on event 0, else 0
        p.u8Start = 1;
        p.aState[0].u8MaskA = 0x01;
        p.aState[0].u16WordA = TrigCtl::FireTrigger | TrigCtl::Written;
        p.aState[0].u8Else = 1;
        for (int i = 0; i < f.paramLength; ++i)
            rec.bytes()[f.paramOffset + i] = quint8(c.paramByte + i);
        for (int n = 0; n < f.objectCount; ++n)
            rec.bytes()[f.objectOffset + n * f.objectSize] = quint8(c.objectTag + n);
        // Marks the very last buffer byte, so a copy that stops one byte short is noticed.
        if (c.type == LaTrigMDIO)
            rec.bytes()[f.objectOffset + f.objectCount * f.objectSize - 1] = 0xEE;
        rec.bytes()[f.objectOffset + f.objectCount * f.objectSize] = 0x5A;   // not copied

        FwTrigBuffer buf(f.bufferLength);
        writeFwTrigChannelHeader(buf.data(), c.channels, c.port);
        EXPECT_EQ(packClauseFamily(rec, f, buf.data()), f.bufferLength - 20);
        EXPECT_EQ(hexText(bytesOf(buf.data(), int(buf.size()))), hexText(hex(c.expected)));
    }
}

TEST(ClausePacker, UnavailableFamiliesRefuseWithAMessage)
{
    TRIG_RECORD rec = makeRecord();
    FwTrigBuffer buf;
    QList<int> used;
    QString error;

    rec.i32TrigType = LaTrigCAN;
    // CAN has a layout, but no builder is registered for it here, and that alone makes the build
    // refuse. A type without a layout gets the other message, which names its number.
    EXPECT_FALSE(buildClauseFwBuffer(rec, &buf, &used, &error));
    EXPECT_EQ(error, QStringLiteral("The CAN trigger is not available in this version."));
    EXPECT_TRUE(buf.isEmpty());

    rec.i32TrigType = LaTrigSingleLevel;
    EXPECT_FALSE(buildClauseFwBuffer(rec, &buf, &used, &error));
    EXPECT_EQ(error, QStringLiteral("Trigger type 2 has no protocol trigger program."));

    rec.i32TrigType = LaTrigI2S;
    EXPECT_FALSE(buildClauseFwBuffer(rec, &buf, &used, &error));
    EXPECT_EQ(error, QStringLiteral("The I2S trigger is not available in this version."));

    rec.i32TrigType = LaTrigMctpOverSMBus;
    EXPECT_FALSE(buildClauseFwBuffer(rec, &buf, &used, &error));
    EXPECT_EQ(error, QStringLiteral("The MCTP over SMBus/I2C trigger is not available in this version."));
}

namespace {
bool canBuilder(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* used)
{
    const ClauseFamilyLayout& f = *clauseFamilyLayout(LaTrigCAN);
    // The buffer is filled locally and moved out at the end, so the caller's buffer changes in one
    // step.
    FwTrigBuffer buf(f.bufferLength);
    *used = writeFwTrigChannelHeader(buf.data(), {trigReadI32(rec, 329)}, rec.bytes()[328] != 0);
    packClauseFamily(rec, f, buf.data());
    *out = std::move(buf);
    return true;
}
bool failingBuilder(const TRIG_RECORD&, FwTrigBuffer*, QList<int>*) { return false; }
} // namespace

TEST(ClausePacker, RegisteredFamilyBuildsItsBuffer)
{
    TRIG_RECORD rec = makeRecord();
    rec.i32TrigType = LaTrigCAN;
    // Channel 6 sets bit 6 of the first word, giving 40 00.
    trigWriteI32(rec, 329, 6);
    registerClauseFwBuilder(LaTrigCAN, canBuilder);
    FwTrigBuffer buf;
    QList<int> used;
    QString error;
    EXPECT_TRUE(buildClauseFwBuffer(rec, &buf, &used, &error));
    EXPECT_EQ(buf.size(), 336);
    EXPECT_EQ(bytesOf(buf.data(), 2), hex("4000"));
    EXPECT_EQ(used, QList<int>({6}));

    // Registering a type again replaces its earlier builder.
    registerClauseFwBuilder(LaTrigCAN, failingBuilder);
    EXPECT_FALSE(buildClauseFwBuffer(rec, &buf, &used, &error));
    EXPECT_EQ(error, QStringLiteral("The CAN trigger could not be built."));
    EXPECT_EQ(buf.size(), 336);                     // the caller's buffer stays

    // A null builder removes the entry. Registrations outlive a test, and
    // UnavailableFamiliesRefuseWithAMessage expects CAN to have none, whatever order the tests run
    // in.
    registerClauseFwBuilder(LaTrigCAN, nullptr);
    EXPECT_FALSE(buildClauseFwBuffer(rec, &buf, &used, &error));
    EXPECT_EQ(error, QStringLiteral("The CAN trigger is not available in this version."));
}

TEST(FwTrigBuffer, OwnsAndReleasesItsArray)
{
    FwTrigBuffer zero(0);
    EXPECT_TRUE(zero.isEmpty());
    EXPECT_EQ(zero.data(), nullptr);
    FwTrigBuffer b(5);
    EXPECT_EQ(bytesOf(b.data(), 5), QByteArray(5, '\0'));
    // After release() the caller owns the array; adopt() below takes it over again, so it is freed
    // once.
    quint8* raw = b.release();
    EXPECT_TRUE(b.isEmpty());
    FwTrigBuffer adopted = FwTrigBuffer::adopt(raw, 5);
    EXPECT_EQ(adopted.size(), 5);
    // A null pointer gives an empty buffer whatever length is claimed.
    EXPECT_EQ(FwTrigBuffer::adopt(nullptr, 9).size(), 0);
    adopted.reset();
    EXPECT_TRUE(adopted.isEmpty());
}

namespace {
struct PaCase {
    const char* name;
    int type;
    QList<int> channels;
    // The count handed to the builder. It may exceed the eight slots, and objectsCopied then holds
    // the limited number.
    int objectCount;
    int length;
    const char* head;          // bytes 0..19
    const char* clause;        // bytes 20..108
    int paramLength;
    int objectSize;
    int objectsCopied;
};

const char* const kNoProgram =
    "000000 00000000000000000000000000000000 00000000000000000000000000000000000000000000 "
    "0000000000000000000000000000000000000000 00000000000000000000000000000000000000000000000000000000";

// No program is passed in: the builder makes one in which state 0 fires on any of the objects. Its
// event mask has one bit per object, so three give 07 and eight give FF, while none leaves the
// clause block zero. Unlike the clause header, the channels share the first word: CAN channels 2
// and 5 give 0x0024, stored 24 00, and 40 and -1 add nothing.
const PaCase kPaCases[] = {
    {"10BASE-T1S on channel 3 with one object", LaTrig10BaseT1S, {3}, 1, 536,
     "0800 000000000000000000000000000000000000",
     "000000 01000000000000000000000000000000 00010000000000010000000001000000000000000000 "
     "0000000000000000000000000000000000000000 00000000000000000000000000000000000000000000000000000000",
     11, 52, 1},
    {"10BASE-T1S takes one channel entry only", LaTrig10BaseT1S, {3, 9}, 0, 536,
     "0800 000000000000000000000000000000000000", kNoProgram, 11, 52, 0},
    {"I2C on channels 0 and 1 with three objects", LaTrigI2C, {0, 1}, 3, 279,
     "0300 000000000000000000000000000000000000",
     "000000 07000000000000000000000000000000 00010000000000010000000001000000000000000000 "
     "0000000000000000000000000000000000000000 00000000000000000000000000000000000000000000000000000000",
     26, 18, 3},
    {"SMBus with no objects: an all-zero clause block", LaTrigSMBus, {14, 15}, 0, 279,
     "00C0 000000000000000000000000000000000000", kNoProgram, 26, 18, 0},
    {"PMBus with eight objects", LaTrigPMBus, {2, 3}, 8, 279,
     "0C00 000000000000000000000000000000000000",
     "000000 FF000000000000000000000000000000 00010000000000010000000001000000000000000000 "
     "0000000000000000000000000000000000000000 00000000000000000000000000000000000000000000000000000000",
     26, 18, 8},
    {"CAN: all channel entries go into the first mask; more than eight objects are limited to eight",
     LaTrigCAN, {2, 5, 40, -1}, 9, 336,
     "2400 000000000000000000000000000000000000",
     "000000 FF000000000000000000000000000000 00010000000000010000000001000000000000000000 "
     "0000000000000000000000000000000000000000 00000000000000000000000000000000000000000000000000000000",
     11, 27, 8},
};
} // namespace

TEST(PaTriggerBuffer, GoldenBytes)
{
    // Sized for the largest case: 26 parameter bytes, and nine objects of 52 bytes so that the
    // over-long CAN case stays within the array.
    quint8 params[26], objects[9 * 52];
    for (int i = 0; i < int(sizeof params); ++i)
        params[i] = quint8(0xA0 + i);
    // A step of 5 repeats after 256 bytes only, so a slot copied from a wrong offset doesn't
    // match.
    for (int i = 0; i < int(sizeof objects); ++i)
        objects[i] = quint8(i * 5 + 1);

    for (const PaCase& c : kPaCases) {
        SCOPED_TRACE(c.name);
        quint8* raw = nullptr;
        const int len = buildPaTriggerBuffer(&raw, c.type, c.channels, params, objects, c.objectCount);
        // Ownership is taken before the first ASSERT, which would otherwise return and leak the
        // array. raw still points to the same bytes and is read below.
        FwTrigBuffer buf = FwTrigBuffer::adopt(raw, len);
        ASSERT_EQ(len, c.length);
        ASSERT_NE(raw, nullptr);
        QByteArray want = hex(c.head) + hex(c.clause) + bytesOf(params, c.paramLength)
                          + bytesOf(objects, c.objectsCopied * c.objectSize);
        // Unused slots stay zero and the length doesn't shrink: 10BASE-T1S with one object has 172
        // bytes of content followed by 364 zeros.
        want.append(QByteArray(c.length - want.size(), '\0'));
        EXPECT_EQ(hexText(bytesOf(raw, len)), hexText(want));
    }
}

TEST(PaTriggerBuffer, OtherTypesGiveNothing)
{
    // A pointer that is not null to begin with shows that a refused type resets it.
    quint8* raw = reinterpret_cast<quint8*>(0x1);
    EXPECT_EQ(buildPaTriggerBuffer(&raw, LaTrigSPI, {0}, nullptr, nullptr, 1), 0);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(buildPaTriggerBuffer(nullptr, LaTrigCAN, {0}, nullptr, nullptr, 1), 0);

    // Null parameter and object pointers leave zeros.
    const int len = buildPaTriggerBuffer(&raw, LaTrigI2C, {1}, nullptr, nullptr, 2);
    FwTrigBuffer buf = FwTrigBuffer::adopt(raw, len);
    ASSERT_EQ(len, 279);
    EXPECT_EQ(bytesOf(raw + 109, 279 - 109), QByteArray(279 - 109, '\0'));
    // Byte 3 of the clause block is the event mask of state 0, and two objects give 0x03 even
    // without object data.
    EXPECT_EQ(raw[23], 0x03);
}
