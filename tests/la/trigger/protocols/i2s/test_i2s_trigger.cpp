// The I2S trigger's record and firmware buffer from its settings.

#include "la/trigger/protocols/i2s/I2STrig.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace I2STrig;

namespace {

// The zero fill leaves Rec::Stored at 0, so a 1 there later shows that settings were written. Rate
// and type are filled in so that a test can check that SaveRecord leaves them alone.
std::unique_ptr<TRIG_RECORD> blank()
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->u64SampleRate = 200000000;
    r->i32TrigType = LaTrigI2S;
    return r;
}

// Copies the bytes out, since the FwTrigBuffer ends with this call. A test that has no interest in
// the channels leaves used null.
std::vector<quint8> buffer(const TRIG_RECORD& rec, QList<int>* used = nullptr)
{
    FwTrigBuffer b;
    EXPECT_TRUE(BuildFwBuffer(rec, &b, used));
    return std::vector<quint8>(b.data(), b.data() + b.size());
}

// The dialog's defaults (Default button).
Settings defaults()
{
    // Both care masks are 0xFF, so all eight bits of the default 8-bit word count in the
    // comparison with 0. Fields not set here keep the values a new Settings starts with.
    Settings s;
    s.valueA = 0;
    s.careA = 0xFF;
    s.valueB = 0;
    s.careB = 0xFF;
    return s;
}

// i + 4 must not pass the end of b: the highest offset used, 46, ends exactly at the end of the 50
// bytes.
qint32 at32(const std::vector<quint8>& b, int i) { return qFromLittleEndian<qint32>(b.data() + i); }

} // namespace

TEST(I2STrigger, DefaultsGiveTheDocumentedBuffer)
{
    auto rec = blank();
    SaveRecord(*rec, defaults());
    QList<int> used;
    const std::vector<quint8> b = buffer(*rec, &used);
    // The channel masks start at bytes 0, 2 and 4, and the 30-byte block at byte 20. In the block,
    // 24 to 29 are timing codes, 34 and 42 the two limits, 38 and 46 their masks. The care mask of
    // an 8-bit word moves to the top of its 32-bit field, 0xFF000000, which in little-endian order
    // puts the FF in bytes 41 and 49.
    const std::vector<quint8> expected = {0x01, 0x00, 0x02, 0x00, 0x04, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0x80, 0x00, 0x00, 0x07, 0x13, 0xFF, 0x57, 0x47, 0x1F, 0x1F, 0x20, 0x00, 0x00,
                                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0x00, 0x00, 0xFF};
    EXPECT_EQ(b, expected);
    EXPECT_EQ(used, (QList<int>{0, 1, 2}));
    EXPECT_EQ(rec->u64SampleRate, 200000000u) << "the header stays";
    EXPECT_EQ(rec->i32TrigType, LaTrigI2S);
    EXPECT_EQ(rec->bytes()[Rec::Stored], 1);
    EXPECT_EQ(0, std::memcmp(rec->bytes() + Rec::Block, b.data() + 20, 30)) << "the record keeps the block";
}

TEST(I2STrigger, LimitsAndMasksFromTheSettings)
{
    // In the data match rows with Value, a mask is the care pattern moved to the top: 0xF0 gives
    // 0xF0000000. With Voltage and Decibel it covers the bits below the word: 0x0000FFFF for 16
    // bits, 0 for 32. 1000 mV of a 2000 mV full scale is 0x3FFF, placed as 0x3FFF0000. Mute at 20
    // dB gives the pair -3276 and +3276, top halves 0xF334 and 0x0CCC. A range entered high first
    // comes out low first. Clip at 0x80 gives -127 and +127, as +128 does not fit in 8 bits.
    struct Case {
        const char* name;
        int method, comparison, unit, bits;
        double a, b;
        quint32 valueA, careA, valueB, careB;
        quint32 limitA, maskA, limitB, maskB;
        quint8 byte30low, code;
    } cases[] = {
        {"data match, voltage", DataMatch, Equal, Voltage, 16, 1000, 0, 0, 0, 0, 0, 0x3FFF0000, 0x0000FFFF, 0x3FFF0000,
         0x0000FFFF, 0, 0},
        {"mute, dB", Mute, Equal, Decibel, 16, 20, 0, 0, 0, 0, 0, 0xF3340000, 0x0000FFFF, 0x0CCC0000, 0x0000FFFF, 0, 4},
        {"rising edge, voltage", RisingEdge, Equal, Voltage, 8, 500, 0, 0, 0, 0, 0, 0x1F000000, 0x00FFFFFF, 0x1F000000,
         0x00FFFFFF, 1, 0},
        {"glitch, dB 0", Glitch, Equal, Decibel, 16, 0, 0, 0, 0, 0, 0, 0, 0x0000FFFF, 0, 0x0000FFFF, 3, 0},
        {"in range swapped", DataMatch, InRange, Value, 16, 0, 0, 0x0200, 0xFFFF, 0x0100, 0xFFFF, 0x01000000, 0xFFFF0000,
         0x02000000, 0xFFFF0000, 0, 4},
        {">= code 3", DataMatch, AtLeast, Value, 8, 0, 0, 0x10, 0xF0, 0, 0, 0x10000000, 0xF0000000, 0x10000000,
         0xF0000000, 0, 3},
        {"<= code 2", DataMatch, AtMost, Value, 8, 0, 0, 0x10, 0xFF, 0, 0, 0x10000000, 0xFF000000, 0x10000000,
         0xFF000000, 0, 2},
        {"clip, value, most negative", Clip, NotEqual, Value, 8, 0, 0, 0x80, 0xFF, 0, 0, 0x81000000, 0xFF000000,
         0x7F000000, 0, 0, 5},
        {"falling edge 32 bits", FallingEdge, Equal, Voltage, 32, 1000, 0, 0, 0, 0, 0, 0x3FFFFFFF, 0, 0x3FFFFFFF, 0, 2, 0},
    };
    for (const Case& c : cases) {
        Settings s = defaults();
        s.method = c.method;
        s.comparison = c.comparison;
        s.unit = c.unit;
        s.bits = c.bits;
        s.numberA = c.a;
        s.numberB = c.b;
        s.valueA = c.valueA;
        s.careA = c.careA;
        s.valueB = c.valueB;
        s.careB = c.careB;
        auto rec = blank();
        SaveRecord(*rec, s);
        const std::vector<quint8> b = buffer(*rec);
        EXPECT_EQ(quint32(at32(b, 34)), c.limitA) << c.name;
        EXPECT_EQ(quint32(at32(b, 38)), c.maskA) << c.name;
        EXPECT_EQ(quint32(at32(b, 42)), c.limitB) << c.name;
        EXPECT_EQ(quint32(at32(b, 46)), c.maskB) << c.name;
        // The low two bits tell the edge methods apart: 1 rising, 2 falling, 3 glitch, 0 for the
        // others in the table. The bits above carry the channel choice and are masked off.
        EXPECT_EQ(b[30] & 3, c.byte30low) << c.name;
        EXPECT_EQ(b[33], c.code) << c.name;
        EXPECT_EQ(b[23], c.bits - 1) << c.name;
    }
}

TEST(I2STrigger, DurationModesAndChannels)
{
    // The field holds the count less 1 in 16 bits, so 2 is stored as 1 and 65536 as 0xFFFF. Counts
    // outside 1 to 65536 are stored as 0, the same as a count of 1.
    const struct {
        qint64 duration;
        quint16 stored;
    } durations[] = {{0, 0}, {1, 0}, {2, 1}, {65536, 0xFFFF}, {70000, 0}};
    for (const auto& d : durations) {
        Settings s = defaults();
        s.duration = d.duration;
        auto rec = blank();
        SaveRecord(*rec, s);
        EXPECT_EQ(qFromLittleEndian<quint16>(buffer(*rec).data() + 31), d.stored) << d.duration;
    }
    Settings s = defaults();
    s.method = TimingViolation;
    s.channelSelect = Right;
    s.sck = 3;
    s.ws = 9;
    s.sd = 15;
    auto rec = blank();
    SaveRecord(*rec, s);
    const std::vector<quint8> b = buffer(*rec);
    // Byte 20 tells the kind of trigger: 0x20 here, 0x80 for a data match. In byte 30 the right
    // channel gives 0x30, where both channels give 0x20.
    EXPECT_EQ(b[20], 0x20);
    EXPECT_EQ(b[30], 0x30);
    EXPECT_EQ(qFromLittleEndian<quint16>(b.data() + 0), 0x0008);
    EXPECT_EQ(qFromLittleEndian<quint16>(b.data() + 2), 0x0200);
    EXPECT_EQ(qFromLittleEndian<quint16>(b.data() + 4), 0x8000);

    auto def = blank();
    const quint16 channels[3] = {4, 5, 6};
    // This default differs from the dialog's: byte 20 is 0x40, not 0x80. Channels 4, 5 and 6
    // become the masks 0x10, 0x20 and 0x40.
    SetDefaultRecordForChannels(*def, channels);
    const std::vector<quint8> d = buffer(*def);
    EXPECT_EQ(std::vector<quint8>(d.begin(), d.begin() + 6), (std::vector<quint8>{0x10, 0, 0x20, 0, 0x40, 0}));
    EXPECT_EQ(d[20], 0x40);
    EXPECT_EQ(def->bytes()[Rec::Stored], 1);
    EXPECT_EQ(d.size(), size_t(kBufferLength));
}

TEST(I2STrigger, TimingCodesComeFromTheFullLimits)
{
    // A code counts steps of 5 ns, rounded up, less 1: 6 ns takes two steps and gives 1. A limit
    // of 0 has the code 0xFF, so 254, for 1275 ns, is the highest code a real limit can have.
    EXPECT_EQ(TimingCode(0), 0xFF);
    EXPECT_EQ(TimingCode(1), 0);
    EXPECT_EQ(TimingCode(5), 0);
    EXPECT_EQ(TimingCode(6), 1);
    EXPECT_EQ(TimingCode(360), 71);
    EXPECT_EQ(TimingCode(1275), 254);
    EXPECT_TRUE(TimingProblem(PresetTiming(Master)).isEmpty());
    Timing wide;
    wide.ns[PeriodMax] = 1276;
    EXPECT_FALSE(TimingProblem(wide).isEmpty());
    wide.ns[PeriodMax] = -1;
    EXPECT_FALSE(TimingProblem(wide).isEmpty());

    Settings s = defaults();
    s.method = TimingViolation;
    s.preset = Custom;
    s.custom.ns[PeriodMin] = 600;
    s.custom.ns[PeriodMax] = 1275;
    s.custom.ns[LowDutyMin] = 256;
    s.custom.ns[HighDutyMin] = 250;
    s.custom.ns[SetupTime] = 0;
    s.custom.ns[HoldTime] = 40;
    auto rec = blank();
    SaveRecord(*rec, s);
    const std::vector<quint8> b = buffer(*rec);
    EXPECT_EQ(b[24], TimingCode(40)) << "hold";
    EXPECT_EQ(b[25], 0xFF) << "setup";
    EXPECT_EQ(b[26], 254) << "period max 1275 ns";
    EXPECT_EQ(b[27], 119) << "period min 600 ns";
    EXPECT_EQ(b[28], 49) << "high duty 250 ns";
    // 256 ns rounds up to 52 steps, code 51. Taken from the record's byte, which is cut to 255, it
    // would be 50.
    EXPECT_EQ(b[29], 51) << "low duty 256 ns";
    EXPECT_EQ(rec->bytes()[Rec::Timing], 255) << "the byte holds at most 255";
    EXPECT_EQ(rec->bytes()[Rec::Timing + 3], 250);
    const Settings back = LoadRecord(*rec);
    EXPECT_EQ(back.preset, Custom);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back.custom.ns[i], s.custom.ns[i]) << i;

    // A record of the byte layout alone (no full values) shows its bytes.
    quint8* r = rec->bytes();
    // Without the mark LoadRecord falls back to the single bytes, so the 600 ns entered above
    // comes back as 255.
    r[Rec::FullTimingMark] = 0;
    EXPECT_EQ(LoadRecord(*rec).custom.ns[PeriodMin], 255);

    // The presets store their codes in the timing bytes and show their limits.
    Settings slave = defaults();
    // Slave's setup time of 60 ns is 12 steps, code 11, and its hold time of 0 has the code 0xFF.
    // Unlike Custom, whose timing bytes are nanoseconds, a preset keeps codes there, so LoadRecord
    // must not show the 11 as a time.
    slave.preset = Slave;
    auto sr = blank();
    SaveRecord(*sr, slave);
    const std::vector<quint8> sb = buffer(*sr);
    EXPECT_EQ(sb[24], 0xFF);
    EXPECT_EQ(sb[25], 11);
    EXPECT_EQ(0, std::memcmp(sr->bytes() + Rec::Timing, sb.data() + 24, 6));
    EXPECT_EQ(LoadRecord(*sr).custom.ns[SetupTime], 60);
}

TEST(I2STrigger, LevelToSampleCode)
{
    // Unit 0 is a voltage: half of full scale is half of 32767, cut to 16383. Unit 1 is decibels
    // below full scale, with the sign ignored: 20 dB is a tenth, 3276.
    EXPECT_EQ(LevelToSampleCode(0, 1000, 16, 2000), 16383);
    EXPECT_EQ(LevelToSampleCode(0, 1000, 16, 0), 16383) << "a full scale of 0 counts as 2000";
    EXPECT_EQ(LevelToSampleCode(1, 20, 16, 2000), 3276);
    EXPECT_EQ(LevelToSampleCode(1, -20, 16, 2000), 3276);
    // 0 dB gives 0 and not full scale, while 0.0001 dB at 8 bits gives 126, just under 127. Only
    // an exact 0 is the special case.
    EXPECT_EQ(LevelToSampleCode(1, 0, 16, 2000), 0);
    EXPECT_EQ(LevelToSampleCode(1, 0.0001, 8, 2000), 126);
}
