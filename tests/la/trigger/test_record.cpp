// Trigger record, the saved-record array and its stream form, the timing clock.

#include "core/storage/cBinStream.h"
#include "la/trigger/LaTrigInfoArray.h"
#include "la/trigger/TimingClock.h"
#include "la/trigger/TrigRecord.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QVariant>

#include <cmath>
#include <cstring>

namespace {

// A record whose every byte is derived from a tag, so slots can be told apart.
TRIG_RECORD taggedRecord(quint8 tag)
{
    // With a step of 7, which is odd, the pattern repeats only every 256 bytes, and two records
    // with different tags differ in every byte. Tag 1 gives 1, 8, 15 and so on, wrapping modulo
    // 256.
    TRIG_RECORD rec;
    for (int i = 0; i < kTrigRecordSize; ++i)
        rec.bytes()[i] = quint8(tag + i * 7);
    return rec;
}

// The count in the header and the number of records that follow are separate arguments, so a test
// can build a stream whose header promises more or fewer records than it holds. Record i carries
// tag firstTag + i.
QByteArray streamOf(qint32 count, int records, quint8 firstTag = 1)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << count;
    for (int i = 0; i < records; ++i) {
        const TRIG_RECORD rec = taggedRecord(quint8(firstTag + i));
        // Raw bytes go out with no length prefix, so each record takes exactly kTrigRecordSize
        // bytes after the four-byte count.
        out.writeRawData(reinterpret_cast<const char*>(&rec), kTrigRecordSize);
    }
    return bytes;
}

bool isZero(const TRIG_RECORD& rec)
{
    for (int i = 0; i < kTrigRecordSize; ++i)
        if (rec.bytes()[i] != 0)
            return false;
    return true;
}

} // namespace

// Fields are written by name and read back by absolute byte offset, so moving, resizing or padding
// a member shows up here even if the code still compiles.
TEST(TrigRecord, FieldsLieAtTheirByteOffsets)
{
    TRIG_RECORD rec;
    std::memset(&rec, 0, sizeof rec);
    rec.i32PassCount = 0x01020304;
    rec.i32TrigType = LaTrigI2C;
    rec.u64SampleRate = 0x1122334455667788ull;
    rec.u64TrigPos = 50;
    rec.au32Layout[1] = 0x80020005u;
    rec.u8CntTmrConfigured = 0x3;
    rec.u64TimingRate = 200000000;
    rec.program.u8Start = 1;
    rec.program.aState[2].u16WordA = 0xABCD;
    rec.program.aCntState[1].u8Flags = 0x19;
    rec.program.au32Counter[1] = 32766;
    rec.program.au64Timer[0] = 0x0123456789ABull;
    rec.abProtocol[0] = 0x5A;

    const quint8* b = rec.bytes();
    EXPECT_EQ(trigReadU32(rec, 24), 0x01020304u);
    EXPECT_EQ(trigReadI32(rec, 28), 9);
    EXPECT_EQ(trigReadU64(rec, 32), 0x1122334455667788ull);
    EXPECT_EQ(trigReadU64(rec, 40), 50u);
    // Element 1 sits at byte 52, which puts the start of the layout array at byte 48.
    EXPECT_EQ(trigReadU32(rec, 52), 0x80020005u);
    EXPECT_EQ(b[230], 0x3);
    EXPECT_EQ(trigReadU64(rec, 232), 200000000u);
    EXPECT_EQ(b[243], 1);
    // The program starts at byte 240 and its states 4 bytes later, 7 bytes apiece. State 2 is
    // therefore 14 bytes further on, and word A lies one byte into it, at the odd offset 259,
    // which only a packed layout allows.
    EXPECT_EQ(trigReadU16(rec, 240 + 4 + 14 + 1), 0xABCD);   // word A of state 2
    EXPECT_EQ(b[240 + 63], 0x19);                             // flags of counter state 9
    EXPECT_EQ(trigReadU32(rec, 308), 32766u);
    EXPECT_EQ(trigReadU64(rec, 312), 0x0123456789ABull);
    EXPECT_EQ(b[328], 0x5A);
    EXPECT_EQ(rec.basicForm(), b + 240);
}

TEST(TrigRecord, DefaultHeaderReadsSizeAndFormat)
{
    // Starting from a tagged record rather than a zeroed one proves that the clear overwrites
    // every byte after the header.
    TRIG_RECORD rec = taggedRecord(9);
    trigRecordClearToDefault(rec);
    // Unary plus turns the field into a temporary value. EXPECT_EQ takes its arguments by
    // reference, and a member of a packed struct cannot be bound that way.
    EXPECT_EQ(+rec.u16Size, 1264);
    EXPECT_EQ(+rec.u16Format, 101);
    // Both header words are little-endian: 0x04F0 is 1264 and 0x0065 is 101.
    const quint8 header[4] = {0xF0, 0x04, 0x65, 0x00};
    EXPECT_EQ(std::memcmp(rec.bytes(), header, 4), 0);
    for (int i = 4; i < kTrigRecordSize; ++i)
        ASSERT_EQ(rec.bytes()[i], 0) << "byte " << i;
}

TEST(TrigRecord, ProtocolDefaultTakesRateTypeAndValidFlag)
{
    // A zero or negative rate is replaced by 200000000, while the smallest positive rate, 1, is
    // kept as given.
    struct Case { qint64 rate; quint64 stored; } cases[] = {
        {100000000, 100000000}, {0, 200000000}, {-5, 200000000}, {1, 1},
    };
    for (const Case& c : cases) {
        TRIG_RECORD rec = taggedRecord(3);
        trigRecordInitProtocolDefault(rec, LaTrigCAN, c.rate);
        EXPECT_EQ(+rec.u64SampleRate, c.stored) << c.rate;
        EXPECT_EQ(+rec.i32TrigType, LaTrigCAN);
        EXPECT_EQ(+rec.u32Flags, kTrigFlagValid);
        EXPECT_EQ(+rec.u16Size, 1264);
        EXPECT_EQ(+rec.u16Format, 101);
        EXPECT_EQ(+rec.u64TrigPos, 0u);
    }
}

TEST(TrigRecord, PointerTypeIsAMetaType)
{
    const int id = qRegisterMetaType<LPTRIG>("LPTRIG");
    EXPECT_NE(id, 0);
    TRIG_RECORD rec = taggedRecord(1);
    // The variant carries the pointer, not the record, so the record has to outlive it.
    const QVariant v = QVariant::fromValue<LPTRIG>(&rec);
    EXPECT_EQ(v.value<LPTRIG>(), &rec);
}

TEST(LaTrigInfoArray, StartsWith53ZeroRecords)
{
    LaTrigInfoArray arr;
    EXPECT_EQ(arr.count(), 53);
    for (int i = 0; i < 53; ++i)
        EXPECT_TRUE(isZero(*arr.record(i)));
    EXPECT_EQ(arr.record(53), nullptr);
    EXPECT_EQ(arr.record(-1), nullptr);
}

TEST(LaTrigInfoArray, ReadAcceptsAnyCount)
{
    // Each case gives the count in the header, the records really present, the slots expected to
    // be filled and the expected result.
    struct Case { qint32 count; int written; int filled; bool ok; } cases[] = {
        {60, 60, 53, true},    // surplus read through and dropped
        {53, 53, 53, true},
        {5, 5, 5, true},       // the rest stays zeroed
        {0, 0, 0, true},
        {-3, 0, 0, true},      // nothing more is read
        {10, 4, 4, false},     // the stream ends early
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        QByteArray bytes = streamOf(c.count, c.written);
        // These four bytes show where reading stopped. In the case of 10 promised and 4 written
        // records they are also the start of a truncated fifth record, and slot 4 must still end
        // up zero.
        bytes.append("TAIL");
        QDataStream in(bytes);
        LaTrigInfoArray arr;
        *arr.record(52) = taggedRecord(200);   // read zeroes every slot first
        EXPECT_EQ(arr.read(in), c.ok);
        for (int i = 0; i < 53; ++i) {
            if (i < c.filled) {
                const TRIG_RECORD want = taggedRecord(quint8(1 + i));
                EXPECT_EQ(std::memcmp(arr.record(i), &want, kTrigRecordSize), 0) << "slot " << i;
            } else {
                EXPECT_TRUE(isZero(*arr.record(i))) << "slot " << i;
            }
        }
        if (c.ok) {
            char tail[4];
            ASSERT_EQ(in.readRawData(tail, 4), 4);   // positioned after the last record
            EXPECT_EQ(QByteArray(tail, 4), QByteArray("TAIL"));
        }
    }
}

TEST(LaTrigInfoArray, ReadOfAHugeCountOnAShortStreamStops)
{
    // Reading has to stop at the first record that is missing. Slot 2 is the first one the stream
    // cannot supply.
    QByteArray bytes = streamOf(0x7FFFFFFF, 2);
    QDataStream in(bytes);
    LaTrigInfoArray arr;
    EXPECT_FALSE(arr.read(in));
    EXPECT_TRUE(isZero(*arr.record(2)));
}

TEST(LaTrigInfoArray, SaveWritesCountAndRawRecordsBigEndianCount)
{
    LaTrigInfoArray arr;
    for (int i = 0; i < 53; ++i)
        arr.set(i, taggedRecord(quint8(i * 3)));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        arr.save(out);
    }
    ASSERT_EQ(bytes.size(), 4 + 53 * 1264);
    // QDataStream writes the count big-endian by default, so 53 becomes 00 00 00 35, although the
    // fields inside the raw records are little-endian.
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("00000035"));
    const TRIG_RECORD r7 = taggedRecord(21);
    EXPECT_EQ(std::memcmp(bytes.constData() + 4 + 7 * 1264, &r7, 1264), 0);

    QDataStream in(bytes);
    LaTrigInfoArray back;
    ASSERT_TRUE(back.load(in));
    EXPECT_EQ(std::memcmp(back.records(), arr.records(), 53 * 1264), 0);

    QByteArray empty;
    {
        QDataStream out(&empty, QIODevice::WriteOnly);
        LaTrigInfoArray::saveEmpty(out);
    }
    EXPECT_EQ(empty, QByteArray::fromHex("00000000"));
}

TEST(LaTrigInfoArray, RoundTripsThroughTheCaptureFileStream)
{
    LaTrigInfoArray arr;
    for (int i = 0; i < 53; ++i)
        arr.set(i, taggedRecord(quint8(i + 11)));
    QByteArray bytes;
    {
        cBinStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(-7);                  // a neighbouring value before the array
        arr.save(out);
        LaTrigInfoArray::saveEmpty(out);
        out.finish();
    }
    // The leading value, the array's count and the empty array's count take 4 bytes each, and the
    // stream adds nothing of its own.
    EXPECT_EQ(bytes.size(), 4 + 4 + 53 * 1264 + 4);

    cBinStream in(&bytes, QIODevice::ReadOnly);
    qint32 before = 0;
    in >> before;
    EXPECT_EQ(before, -7);
    LaTrigInfoArray back;
    ASSERT_TRUE(back.load(in));
    EXPECT_EQ(std::memcmp(back.records(), arr.records(), 53 * 1264), 0);
    // The array still holds the 53 records of the first load, so the zero checks below show that
    // loading a count of 0 clears old contents.
    ASSERT_TRUE(back.load(in));             // the empty array
    EXPECT_TRUE(isZero(*back.record(0)));
    EXPECT_TRUE(isZero(*back.record(52)));
}

TEST(LaTrigInfoArray, GetKeepsCallerRateAndCaptureBits)
{
    LaTrigInfoArray arr;
    TRIG_RECORD stored = taggedRecord(40);
    stored.u64SampleRate = 50000000;
    stored.u32Flags = 0x31;           // bits 1..3 clear
    ASSERT_TRUE(arr.set(LaTrigSPI, stored));

    TRIG_RECORD rec = taggedRecord(90);
    rec.u64SampleRate = 100000000;
    rec.u32Flags = 0x0E;
    ASSERT_TRUE(arr.get(LaTrigSPI, rec));
    EXPECT_EQ(+rec.u64SampleRate, 100000000u);
    // Bits 1 to 3 come from the caller and the rest from the stored record: 0x31 | 0x0E = 0x3F.
    EXPECT_EQ(+rec.u32Flags, 0x3Fu);
    TRIG_RECORD want = stored;
    want.u64SampleRate = 100000000;
    want.u32Flags = 0x3F;
    EXPECT_EQ(std::memcmp(&rec, &want, kTrigRecordSize), 0);

    // Stored capture bits do not leak into a caller whose bits are clear.
    stored.u32Flags = 0x0F;
    arr.set(LaTrigSPI, stored);
    rec.u32Flags = 0;
    arr.get(LaTrigSPI, rec);
    EXPECT_EQ(+rec.u32Flags, 0x01u);
}

TEST(LaTrigInfoArray, OutOfRangeSlotsAreRefused)
{
    LaTrigInfoArray arr;
    TRIG_RECORD rec = taggedRecord(5);
    const TRIG_RECORD before = rec;
    EXPECT_FALSE(arr.get(53, rec));
    EXPECT_FALSE(arr.get(-1, rec));
    // A refused get must leave the caller's record untouched.
    EXPECT_EQ(std::memcmp(&rec, &before, kTrigRecordSize), 0);
    EXPECT_FALSE(arr.set(53, rec));
    EXPECT_TRUE(arr.set(52, rec));
}

TEST(TimingClock, FollowsTheSampleRate)
{
    // Nonzero rates up to 300 MHz come back unchanged. Above that, a multiple of 250 MHz gives 250
    // MHz, otherwise a multiple of 300 MHz gives 300 MHz, otherwise the result is 333 MHz. The
    // rows at 10 and 20 GHz expect 333 MHz even though both are multiples of 250 MHz.
    struct Case { quint64 rate, clock; } cases[] = {
        {0, 10000},
        {1, 1},
        {100000000, 100000000},
        {200000000, 200000000},
        {250000000, 250000000},
        {300000000, 300000000},
        {400000000, 333000000},
        {500000000, 250000000},
        {600000000, 300000000},   // a multiple of 300 MHz but not of 250 MHz
        {1000000000, 250000000},
        {1500000000, 250000000},  // multiples of both: 250 MHz wins
        {1600000000, 333000000},
        {9999999999ull, 333000000},
        {10000000000ull, 333000000},
        {20000000000ull, 333000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimingClockOf(c.rate), c.clock) << c.rate;
}

TEST(TimingClock, CountsOfComputedValuesStayInRange)
{
    // Converting NaN, an infinity or an out-of-range double to an unsigned integer is undefined in
    // C++, so such inputs need explicit results: 0 for NaN and negatives, the maximum from 2^64
    // upwards. In-range values are truncated.
    struct Case {
        double x;
        quint64 count;
    } cases[] = {
        {0.0, 0},        {0.99, 0},         {1.5, 1},         {-0.5, 0},   {-2.06158e12, 0},
        {std::nan(""), 0}, {-HUGE_VAL, 0},  {HUGE_VAL, ~0ull}, {1.8446744073709552e19, ~0ull},
        {9007199254740992.0, 9007199254740992ull},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trigCountOf(c.x), c.count) << c.x;
}

TEST(TimingClock, SlowestRateForABitTimeIsTheSmallestThatFits)
{
    // Against the definition: trunc(clock / r + 0.5) <= max, in exact arithmetic.
    auto fits = [](quint64 clock, quint64 r, quint64 max) { return (2 * clock + r) / (2 * r) <= max; };
    for (quint64 max : {quint64(1), quint64(7), quint64(0x7FFF), quint64(0x1FFFFF)})
        for (quint64 clock : {quint64(0), quint64(1), quint64(2), quint64(1000), quint64(65535), quint64(200000000),
                              quint64(4194303), quint64(99999999999ull)}) {
            // For clock 1000 and max 7 the answer is 134: 2134 / 268 gives 7, while 133 gives 2133
            // / 266 = 8.
            const quint32 r = slowestRateForBitTime(clock, max);
            // The rounded quotient never grows as the rate rises, so if the largest 32-bit rate
            // does not fit, none does.
            if (!fits(clock, 0xFFFFFFFFull, max)) {
                EXPECT_EQ(r, 0u) << clock << " " << max << ": no 32-bit rate fits";
                continue;
            }
            // Stopping here on 0 keeps the next check from dividing by zero, and the r > 1 test
            // below does the same for r - 1.
            ASSERT_GT(r, 0u) << clock << " " << max;
            EXPECT_TRUE(fits(clock, r, max)) << clock << " " << max;
            if (r > 1)
                EXPECT_FALSE(fits(clock, r - 1, max)) << clock << " " << max;
        }
    // Checked apart from the loop because doubling this clock would overflow the 64-bit arithmetic
    // in fits.
    EXPECT_EQ(slowestRateForBitTime(~0ull, 0x7FFF), 0u) << "beyond 32-bit rates";
}
