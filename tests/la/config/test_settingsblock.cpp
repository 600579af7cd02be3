/*
 * Tests the capture settings block in both directions. sample() fills a LaCaptureSettings that is
 * written and read back with readLaSettings, while OldBlock emits the bytes of earlier versions by
 * hand, because the writer produces just the current layout. The layout has no field tags, so the
 * reader must take the same fields in the same order for each version; the atEnd checks catch a
 * field too few. Damaged blocks must fail without touching the caller's settings. The shorter
 * converted block and the separate oscilloscope section have tests of their own.
 */
#include "la/config/LaSettingsBlock.h"

#include "core/storage/cBinStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives the fields distinctive values, so that a swapped or skipped field shows up in expectSame.
LaCaptureSettings sample()
{
    LaCaptureSettings s;
    s.workMode = 0x110041A;
    s.threshold[0] = 1800;
    s.threshold[1] = 3300;
    s.memorySize = 512ll << 20;
    s.clockMode = 2;
    s.trigger.u16Size = kTrigRecordSize;
    s.trigger.i32TrigType = 9;
    s.trigger.u64SampleRate = 400000000;
    s.trigger.u64TrigPos = 30;
    s.trigger.abProtocol[100] = 0x5A;
    s.sampleRate = 400000000;
    s.capturedRate = 200000000;
    s.glitch.channels[1] = 0x82;
    s.glitch.value = 5;
    s.swFilter.enables[3] = 1;
    s.swFilter.enables[127] = 1;
    s.swFilter.type = 2;
    s.swFilter.width = 2.5;
    // Slots 9 and 52 are set; 52 is the last of the 53 slots, so a loop that ends one early is
    // noticed.
    s.savedTriggers.record(9)->i32TrigType = 9;
    s.savedTriggers.record(52)->u64TrigPos = 77;
    s.startTime = 1700000000123;
    s.trigTime = 111;
    s.stopTime = 222;
    s.stopWithTime = true;
    s.stopTimeMs = 1500;
    s.dsoRate = 250000000;
    s.dsoPairs = 1;
    // One pair means two entries, so this size has to match dsoPairs.
    s.dso.resize(2);
    for (int i = 0; i < 2; ++i) {
        DsoWaveEntry &e = s.dso[i];
        e.zeroCode = 1.5 + i;
        e.offset = -2;
        e.gain = 0.25;
        e.reserved = 1e-3;
        e.probe = 10;
        e.probeIsDivider = 1;
        e.flags = 6;
        e.triggerIndex = 2;
        e.sampleIntervalPs = 4000;
        e.brandId = i == 0 ? 3 : 5;
        e.viewFlags = 9;
        // Format 3 uses two bytes per sample, so both entries hold 5 samples: 10 bytes for the
        // first, 5 for the second.
        e.byteCount = e.brandId == 3 ? 10 : 5;
        e.samples = QByteArray(int(e.byteCount), char('a' + i));
    }
    s.dsoIdentity = "KEYSIGHT,DSOX1204G";
    s.portMapping = 3;
    return s;
}

// With settingsOnly the oscilloscope entries are left out, although s may hold some.
QByteArray written(const LaCaptureSettings &s, bool settingsOnly = false)
{
    QByteArray bytes;
    cBinStream out(&bytes, QIODevice::WriteOnly);
    writeLaSettings(out, s, settingsOnly);
    out.finish();
    return bytes;
}

// The plain records are compared as raw bytes, so fields that sample() never sets must match as
// well.
void expectSame(const LaCaptureSettings &a, const LaCaptureSettings &b)
{
    EXPECT_EQ(a.workMode, b.workMode);
    EXPECT_EQ(a.threshold[0], b.threshold[0]);
    EXPECT_EQ(a.threshold[1], b.threshold[1]);
    EXPECT_EQ(a.memorySize, b.memorySize);
    EXPECT_EQ(a.clockMode, b.clockMode);
    EXPECT_EQ(0, std::memcmp(&a.trigger, &b.trigger, sizeof a.trigger));
    EXPECT_EQ(a.sampleRate, b.sampleRate);
    EXPECT_EQ(a.capturedRate, b.capturedRate);
    EXPECT_EQ(0, std::memcmp(&a.glitch, &b.glitch, 24));
    EXPECT_EQ(0, std::memcmp(&a.swFilter, &b.swFilter, sizeof a.swFilter));
    EXPECT_EQ(0, std::memcmp(a.savedTriggers.records(), b.savedTriggers.records(), sizeof(TRIG_RECORD) * 53));
    EXPECT_EQ(a.startTime, b.startTime);
    EXPECT_EQ(a.trigTime, b.trigTime);
    EXPECT_EQ(a.stopTime, b.stopTime);
    EXPECT_EQ(a.stopWithTime, b.stopWithTime);
    EXPECT_EQ(a.stopTimeMs, b.stopTimeMs);
    EXPECT_EQ(a.dsoRate, b.dsoRate);
    EXPECT_EQ(a.dsoPairs, b.dsoPairs);
    EXPECT_TRUE(a.dso == b.dso);
    EXPECT_EQ(a.dsoIdentity, b.dsoIdentity);
    EXPECT_EQ(a.portMapping, b.portMapping);
}

// A block of an old version, written field by field as that version did.
struct OldBlock {
    qint32 marker = kLaSettingsMarker;
    // Has no default: set it before build(), which decides by it which fields are written.
    qint32 version;
    qint32 trigType = 5;
    qint32 dsoCount = 0;   // samples per entry (one pair)
    // Each condition names the version after which a field exists, and the order of the statements
    // is the order in the block. Moving one shifts everything behind it for the reader.
    QByteArray build() const
    {
        const qint32 v = version;
        QByteArray bytes;
        cBinStream o(&bytes, QIODevice::WriteOnly);
        o << marker << v << qint32(7) << qint32(1500);
        // Up to version 112 there is a single threshold; the test table then expects 1600 for the
        // second one.
        if (v > 112)
            o << qint32(2500);
        o << qint64(1 << 24);
        if (v != 100)
            o << qint32(1);
        alignas(8) TRIG_RECORD r;
        // The record goes out as raw bytes, so it is cleared first; otherwise unset fields would
        // carry whatever was on the stack.
        std::memset(&r, 0, sizeof r);
        r.i32TrigType = trigType;
        r.u64SampleRate = 100000000;
        o.writeRawData(reinterpret_cast<const char *>(&r), kTrigRecordSize);
        // Up to version 107 no captured rate is stored, and the reader is expected to use the rate
        // in the trigger record instead.
        if (v > 107)
            o << qint64(50000000);
        if (v > 101) {
            // The initializer sets only the first byte to 0xFF; the others are zero. That byte
            // comes back as glitch.channels[0].
            quint8 g[24] = {0xFF};
            g[16] = 3;
            o.writeRawData(reinterpret_cast<const char *>(g), 24);
        }
        if (v > 111) {
            SWFilterSettings sw;
            sw.enables[0] = 1;
            sw.width = 4;
            o.writeRawData(reinterpret_cast<const char *>(&sw), 160);
        }
        if (v > 102) {
            o << qint32(54);   // one record more than the slots: read and dropped
            for (int i = 0; i < 54; ++i) {
                alignas(8) TRIG_RECORD t;
                std::memset(&t, 0, sizeof t);
                // The position holds the record's own index, so slot 52 must read back as 52, and
                // the extra record 53 must be consumed without ending up in a slot.
                t.u64TrigPos = quint64(i);
                o.writeRawData(reinterpret_cast<const char *>(&t), kTrigRecordSize);
            }
        }
        if (v > 104)
            o << qint64(42);
        if (v > 109)
            o << qint64(43) << qint64(44);
        if (v > 106)
            o << true << qint32(900);
        // The pair count is the last of these three values and is 0 when dsoCount is 0; then no
        // entries and no samples follow.
        o << qint32(300000000) << qint32(1) << qint32(dsoCount ? 1 : 0);
        for (int i = 0; dsoCount && i < 2; ++i) {
            o << 1.0 << 2.0 << 3.0 << 4.0 << qint32(10) << qint32(1);
            // The sample count grew from 4 to 8 bytes with version 115; reading the wrong width
            // would misplace all later fields.
            if (v < 115)
                o << qint32(dsoCount);
            else
                o << qint64(dsoCount);
            o << qint64(8000) << qint16(2) << qint16(1);
            if (v > 110)
                o << qint32(2);
            if (v > 113)
                o << qint32(0);
        }
        // The samples come after the headers of both entries, not after each header, so the reader
        // has to keep the counts until it gets here.
        for (int i = 0; dsoCount && i < 2; ++i) {
            // Up to version 110 a sample takes two bytes, so a count of 3 means 6 bytes. The
            // letters p and q tell the two entries apart.
            const QByteArray samples(v <= 110 ? 2 * dsoCount : dsoCount, char('p' + i));
            o.writeRawData(samples.constData(), samples.size());
        }
        if (v > 110)
            o << "TEKTRONIX";
        if (v > 115)
            o << qint32(4);
        o.finish();
        return bytes;
    }
};

} // namespace

TEST(LaSettingsBlock, RoundTripKeepsEverySetting)
{
    const LaCaptureSettings s = sample();
    QByteArray bytes = written(s);
    cBinStream in(&bytes, QIODevice::ReadOnly);
    LaCaptureSettings back;
    QString error, info;
    qint64 progress = 0;
    ASSERT_TRUE(readLaSettings(in, back, &error, &progress, &info)) << error.toStdString();
    expectSame(s, back);
    // The reader must stop exactly where the writer did; leftover bytes would mean that the two
    // disagree on the layout.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(progress, 3000);
    EXPECT_EQ(info.toStdString(), ":Keysight KEYSIGHT,DSOX1204G") << "brand label of the last entry's format";
}

TEST(LaSettingsBlock, SettingsOnlyAndIdentityCut)
{
    LaCaptureSettings s = sample();
    // The identity is limited to 31 characters, so 40 are cut on the way through the block.
    s.dsoIdentity = QString(40, QLatin1Char('x'));
    QByteArray bytes = written(s, true);
    cBinStream in(&bytes, QIODevice::ReadOnly);
    LaCaptureSettings back;
    ASSERT_TRUE(readLaSettings(in, back));
    EXPECT_EQ(back.dsoPairs, 0);
    EXPECT_TRUE(back.dso.isEmpty());
    EXPECT_EQ(back.dsoIdentity, QString(31, QLatin1Char('x')));
}

TEST(LaSettingsBlock, OldVersionsReadWithTheirFields)
{
    struct Case {
        // A row gives the marker, the version and the trigger type as stored, then the values
        // expected after reading. Most rows sit next to a version limit, such as 112 and 113 for
        // the second threshold. Absent fields are expected at fixed values, for example -1 for the
        // port.
        qint32 marker;
        qint32 version;
        qint32 typeIn, typeOut;
        qint32 threshold1, clockMode;
        qint64 capturedRate;
        bool glitch, sw, saved;
        qint64 start, trig;
        qint32 stopMs, port;
    } cases[] = {
        {257, 100, 1, 2, 1600, 0, 100000000, false, false, false, 0, 0, 0, -1},
        {257, 103, 5, 7, 1600, 1, 100000000, true, false, true, 0, 0, 0, -1},
        {257, 108, 9, 10, 1600, 1, 50000000, true, false, true, 42, 0, 900, -1},
        {258, 108, 9, 9, 1600, 1, 50000000, true, false, true, 42, 0, 900, -1},
        {257, 109, 51, 50, 1600, 1, 50000000, true, false, true, 42, 0, 900, -1},
        {257, 112, 20, 20, 1600, 1, 50000000, true, true, true, 42, 43, 900, -1},
        {257, 113, 20, 20, 2500, 1, 50000000, true, true, true, 42, 43, 900, -1},
        {257, 116, 20, 20, 2500, 1, 50000000, true, true, true, 42, 43, 900, 4},
    };
    for (const Case &c : cases) {
        OldBlock b;
        b.marker = c.marker;
        b.version = c.version;
        b.trigType = c.typeIn;
        b.dsoCount = 3;
        QByteArray bytes = b.build();
        cBinStream in(&bytes, QIODevice::ReadOnly);
        LaCaptureSettings s;
        QString error, info;
        ASSERT_TRUE(readLaSettings(in, s, &error, nullptr, &info)) << c.version << " " << error.toStdString();
        EXPECT_TRUE(in.atEnd()) << c.version;
        // Marker 257 stands for an older numbering of trigger types, which the reader converts: 5
        // becomes 7, 9 becomes 10, 51 becomes 50. Marker 258 leaves 9 as it is.
        EXPECT_EQ(s.trigger.i32TrigType, c.typeOut) << c.version;
        EXPECT_EQ(s.threshold[1], c.threshold1) << c.version;
        EXPECT_EQ(s.clockMode, c.clockMode) << c.version;
        // The block has no separate field for this rate; 100000000 comes from u64SampleRate in the
        // trigger record.
        EXPECT_EQ(s.sampleRate, 100000000) << c.version;
        EXPECT_EQ(s.capturedRate, c.capturedRate) << c.version;
        EXPECT_EQ(s.glitch.channels[0], c.glitch ? 0xFF : 0) << c.version;
        EXPECT_EQ(s.swFilter.enables[0], c.sw ? 1 : 0) << c.version;
        EXPECT_EQ(s.swFilter.width, c.sw ? 4.0 : 0.0) << c.version;
        EXPECT_EQ(s.savedTriggers.record(52)->u64TrigPos, c.saved ? 52u : 0u) << c.version;
        EXPECT_EQ(s.startTime, c.start) << c.version;
        EXPECT_EQ(s.trigTime, c.trig) << c.version;
        EXPECT_EQ(s.stopTimeMs, c.stopMs) << c.version;
        EXPECT_EQ(s.portMapping, c.port) << c.version;
        ASSERT_EQ(s.dso.size(), 2) << c.version;
        // byteCount is in bytes after reading, whatever the block counts: 3 stored samples give 6
        // up to version 110 and 3 later.
        EXPECT_EQ(s.dso[1].byteCount, c.version <= 110 ? 6 : 3) << c.version;
        EXPECT_EQ(s.dso[1].samples, QByteArray(c.version <= 110 ? 6 : 3, 'q')) << c.version;
        EXPECT_EQ(s.dsoIdentity.toStdString(), c.version > 110 ? "TEKTRONIX" : "") << c.version;
        // The format number is stored from version 111 on, but the brand label appears only above
        // 115; versions 111 to 115 show the bare identity.
        EXPECT_EQ(info.toStdString(), c.version > 115 ? ":Agilent TEKTRONIX" : c.version > 110 ? "TEKTRONIX" : "") << c.version;
        // Written again in the current version, the block reads back the same
        // (the two-byte samples of the oldest blocks included).
        QByteArray again;
        {
            cBinStream out(&again, QIODevice::WriteOnly);
            writeLaSettings(out, s, false);
            out.finish();
        }
        cBinStream back(&again, QIODevice::ReadOnly);
        LaCaptureSettings t;
        ASSERT_TRUE(readLaSettings(back, t, &error)) << c.version << " " << error.toStdString();
        EXPECT_TRUE(back.atEnd()) << c.version;
        EXPECT_TRUE(t.dso == s.dso) << c.version;
        // A second pass must not convert the type again: a 9 that became 10 has to stay 10.
        EXPECT_EQ(t.trigger.i32TrigType, c.typeOut) << c.version;
    }
}

TEST(LaSettingsBlock, ConvertedShortBlock)
{
    struct Case {
        // Requested rates are raised to the next supported step, so 10001 becomes 20000 while
        // 10000 is kept. Anything above the top step is held at 200000000, and 0 stays 0.
        qint64 rate, stored;
    } cases[] = {{150000000, 200000000}, {0, 0}, {900000000, 200000000}, {10000, 10000}, {10001, 20000}};
    for (const Case &c : cases) {
        alignas(8) TRIG_RECORD t;
        std::memset(&t, 0, sizeof t);
        t.i32TrigType = 9;
        t.u64TrigPos = 10;
        QByteArray bytes;
        cBinStream out(&bytes, QIODevice::WriteOnly);
        writeLaSettingsV106(out, 100, c.rate, 0x10708, t);
        out.finish();
        cBinStream in(&bytes, QIODevice::ReadOnly);
        LaCaptureSettings s;
        ASSERT_TRUE(readLaSettings(in, s));
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(s.marker, 258);
        // Passed as 0x10708; only the low part 0x708, which is 1800, arrives as the threshold.
        EXPECT_EQ(s.threshold[0], 0x708);
        EXPECT_EQ(s.memorySize, 250000000);
        EXPECT_EQ(qint64(s.trigger.u64SampleRate), c.stored) << c.rate;
        // The record passed in holds 10, yet the block comes back with 50.
        EXPECT_EQ(s.trigger.u64TrigPos, 50u);
        EXPECT_EQ(s.trigger.i32TrigType, 9) << "marker 258 keeps the type";
        EXPECT_EQ(s.dsoRate, 500000000);
    }
}

// Cut and damaged blocks are refused and leave the settings as they were.
TEST(LaSettingsBlock, DamagedBlocksAreRefusedWhole)
{
    const QByteArray good = written(sample());
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    QByteArray badMarker = good;
    // Integers are stored with the high byte first, so byte 3 is the low byte of the marker and
    // byte 7 the low byte of the version.
    badMarker[3] = 9;
    QByteArray badVersion = good;
    badVersion[7] = char(200);
    QByteArray hugeSaved = good;
    {
        // the saved trigger count sits after 4+4+4+4+4+8+4+1264+8+24+160 bytes
        const int at = 4 + 4 + 4 + 4 + 4 + 8 + 4 + 1264 + 8 + 24 + 160;
        // Changes the highest byte of the count, turning 53 into 2130706485. The reader must
        // refuse this instead of looping or allocating for it.
        hugeSaved[at] = 0x7F;
    }
    QByteArray hugePairs = good;
    {
        // Continues past the count and its 53 records, the start time (8), trigger and stop time
        // (16), the flag (1), the stop delay (4) and two 4-byte values to reach the pair count.
        const int at = 4 + 4 + 4 + 4 + 4 + 8 + 4 + 1264 + 8 + 24 + 160 + 4 + 53 * 1264 + 8 + 16 + 1 + 4 + 4 + 4;
        hugePairs[at] = 0x00;
        hugePairs[at + 1] = 0x00;
        // The bytes become 00 00 10 01, so one pair turns into 4097.
        hugePairs[at + 2] = 0x10;
    }
    const Case cases[] = {
        {"empty", QByteArray()},
        {"cut in the record", good.left(100)},
        {"cut in the samples", good.left(good.size() - 40)},
        {"cut at the end", good.left(good.size() - 1)},
        {"marker", badMarker},
        {"version", badVersion},
        {"saved trigger count", hugeSaved},
        {"oscilloscope pairs", hugePairs},
    };
    for (const Case &c : cases) {
        QByteArray bytes = c.bytes;
        cBinStream in(&bytes, QIODevice::ReadOnly);
        LaCaptureSettings s;
        // workMode is stored near the start and portMapping at the very end. With the last byte
        // cut off, workMode has already been read, so it must not reach s before the whole block
        // has proved good.
        s.workMode = 4242;
        s.portMapping = 7;
        QString error;
        EXPECT_FALSE(readLaSettings(in, s, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(s.workMode, 4242) << c.what;
        EXPECT_EQ(s.portMapping, 7) << c.what;
    }
}

// The section holds only the oscilloscope entries and is read into an existing LaCaptureSettings.
// Unlike the settings block it stores sizes in bytes, so the 10 bytes of the format 3 entry are
// read back as 10.
TEST(LaSettingsBlock, OscilloscopeSection)
{
    const LaCaptureSettings s = sample();
    QByteArray bytes;
    cBinStream out(&bytes, QIODevice::WriteOnly);
    qint64 progress = 0;
    writeDsoWaveforms(out, s, &progress);
    out.finish();
    EXPECT_EQ(progress, 3000);
    cBinStream in(&bytes, QIODevice::ReadOnly);
    LaCaptureSettings back;
    ASSERT_TRUE(readDsoWaveforms(in, back));
    EXPECT_TRUE(in.atEnd());
    ASSERT_EQ(back.dso.size(), 2);
    EXPECT_EQ(back.dso[0], s.dso[0]) << "the section counts bytes: no doubling for format 3";
    EXPECT_EQ(back.dso[1], s.dso[1]);
    // No pairs: the previous entries stay.
    QByteArray none;
    cBinStream o2(&none, QIODevice::WriteOnly);
    // The section begins with the pair count, so a single zero is a complete, valid section.
    o2 << qint32(0);
    o2.finish();
    cBinStream in2(&none, QIODevice::ReadOnly);
    ASSERT_TRUE(readDsoWaveforms(in2, back));
    EXPECT_EQ(back.dso.size(), 2);
    // Cut samples are refused.
    QByteArray cut = bytes.left(bytes.size() - 2);
    // Two bytes are missing at the end, yet the first entry is complete; it must not be kept
    // either.
    cBinStream in3(&cut, QIODevice::ReadOnly);
    LaCaptureSettings other;
    EXPECT_FALSE(readDsoWaveforms(in3, other));
    EXPECT_TRUE(other.dso.isEmpty());
}
