/*
 * Checks the conversion of logger recordings by a round trip: sections built in memory are
 * serialised with writeLoggerRecording, put on disk, converted, read back and compared with the
 * source arrays. A job goes into convertLoggerRecording with a LoggerConvertShared, which carries
 * the stop request in and the error code, file count and progress out, while the returned result
 * lists the written files. The damage test cuts or alters a small valid recording and expects the
 * matching code. Conversion runs on the test's own thread except in the progress test, where a
 * second thread converts while the test polls the shared state.
 */
#include "la/files/LaLoggerConvert.h"

#include "la/files/CaptureFile.h"
#include "la/files/LaPageBody.h"
#include "la/files/LaWaveformBlock.h"
#include "la/store/WfmList.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <functional>
#include <set>
#include <thread>

using namespace la::files;

namespace {

// The source data a converted file is compared with. times[s] and samples[s] describe the same
// section, so both vectors must grow together, and samples[s] holds times[s].size() *
// head.sampleBytes bytes. Set head.sampleBytes before adding sections, because addSection uses the
// width it finds at that moment.
struct Recording {
    LoggerRecording head;
    std::vector<std::vector<qint64>> times;
    std::vector<QByteArray> samples;

    // Section s: n samples every `step` ps from `start`; sample i of section s
    // is the bytes (s, i, i >> 8, ...) cut to the sample width.
    void addSection(int n, qint64 start, qint64 step)
    {
        const int s = int(times.size());
        std::vector<qint64> t;
        QByteArray b;
        for (int i = 0; i < n; ++i) {
            t.push_back(start + i * step);
            // The first byte holds the section in its upper four bits and i & 15 below, so a
            // sample from a wrong section or a neighbouring index shows up. With two bytes, sample
            // 300 of section 1 is 0x1C, 0x2C: 16 + 12, then 300 & 0xFF. Section numbers above 15
            // would no longer fit the upper bits.
            for (int k = 0; k < head.sampleBytes; ++k)
                b.append(char(k == 0 ? s * 16 + (i & 15) : (i >> (8 * (k - 1))) & 0xFF));
        }
        times.push_back(t);
        samples.push_back(b);
    }
    QByteArray bytes() const
    {
        QByteArray out;
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(writeLoggerRecording(buf, head, times, samples));
        return out;
    }
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only if the complete array was accepted. The QFile closes when the function returns, so
    // the data is flushed before the path is opened for reading.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A converted file read back the way the page reads it.
struct ReadBack {
    CaptureFileHeader header;
    qint64 flags = 0;
    WaveformBlockHead block;
    WFM_LIST store;
};

// Fills `out` by reference because ASSERT needs a void function. A failure ends only this helper;
// the calling test goes on with a partly filled ReadBack.
void readConverted(const QString &path, ReadBack &out)
{
    CaptureFileReader r;
    ASSERT_EQ(r.open(path), CaptureFileStatus::Ok) << r.errorString().toStdString();
    out.header = r.header();
    cBinStream &s = *r.bodyStream();
    qint64 date = 0;
    // The parts follow one another in a single stream, so the order of the three reads is fixed:
    // body head, block head, then samples, which also need the version found in the block head.
    ASSERT_TRUE(readPageBodyHead(s, date, out.flags));
    QString error;
    ASSERT_EQ(readWaveformBlockHead(s, out.block, &error), BlockStatus::Ok) << error.toStdString();
    SampleIo io;
    io.error = &error;
    ASSERT_EQ(readSampleSection(s, out.store, out.block.version, io), BlockStatus::Ok) << error.toStdString();
}

void expectSection(const ReadBack &got, const Recording &rec, int section, qint64 n)
{
    // Fatal, because the loop below reads the store up to n. For a cut file n is smaller than the
    // source section, and only that leading part is compared.
    ASSERT_EQ(got.store.count(), n);
    const std::vector<qint64> &t = rec.times[size_t(section)];
    const int w = rec.head.sampleBytes;
    for (qint64 i = 0; i < n; ++i) {
        // Times come back relative to the section's first sample: 5000000, 5000003 in the
        // recording read as 0, 3.
        ASSERT_EQ(qint64(got.store.timeAt(i)), t[size_t(i)] - t[0]) << i;
        // The store's samples can be wider than the recording's, so the buffer takes the store's
        // width. The first w bytes must be the source sample and the rest zero: with w = 3 and a
        // store width of 4, v[3] is 0.
        QByteArray v(got.store.u16SampleBytes, '\0');
        got.store.readSample(i, v.data());
        ASSERT_EQ(v.left(w), rec.samples[size_t(section)].mid(int(i) * w, w)) << i;
        ASSERT_EQ(v.mid(w), QByteArray(v.size() - w, '\0')) << i;
    }
}

} // namespace

TEST(LoggerConvert, SelectedSectionsBecomeCaptureFilesNamedByRow)
{
    testenv::ScopedTestFolder folder;
    Recording rec;
    rec.head.sampleBytes = 2;
    rec.head.channels = 16;
    rec.addSection(5, 1000, 10);
    rec.addSection(70000, 5000000, 3);   // more than one reading piece
    rec.addSection(3, 9000000, 1000);
    const QString log = folder.path() + "/run.1.log";
    ASSERT_TRUE(writeFile(log, rec.bytes()));
    LoggerRecording table;
    ASSERT_EQ(readLoggerRecording(log, table), kLoggerOk);
    ASSERT_EQ(table.sections.size(), 3u);
    EXPECT_EQ(table.sections[1].count, 70000);
    EXPECT_EQ(table.sections[2].firstPs, 9000000);
    // The time of the last sample itself, 9000000 + 2 * 1000, not the end of the step after it.
    EXPECT_EQ(table.sections[2].lastPs, 9002000);

    QDir(folder.path()).mkdir("out");
    LoggerConvertJob job;
    job.logFile = log;
    job.outDir = folder.path() + "/out";
    // The dot in the base name must survive: .PLW is appended to "run.1" and does not replace the
    // part after the dot.
    job.outBase = "run.1";
    job.selected = {0, 1, 2};
    // Row 0 gets the plain base name and later rows a numbered suffix, so choosing row 1 for
    // loading must give back the _001 file.
    job.loadIndex = 1;
    LoggerConvertShared shared;
    const LoggerConvertResult r = convertLoggerRecording(job, shared);
    EXPECT_EQ(shared.error.load(), kLoggerOk) << r.detail.toStdString();
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(shared.fileCount.load(), 3);
    const QString dir = folder.path() + "/out/";
    EXPECT_EQ(r.written, (QStringList{dir + "run.1.PLW", dir + "run.1_001.PLW", dir + "run.1_002.PLW"}));
    EXPECT_EQ(r.loadFile, dir + "run.1_001.PLW");
    EXPECT_EQ(shared.fileLoadProgress(), 10000);

    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        ReadBack got;
        readConverted(r.written[s], got);
        EXPECT_EQ(got.header.pageKind, 1);
        EXPECT_EQ(got.flags, kConvertedPageFlags);
        ASSERT_EQ(got.block.rows.count(), 16);
        EXPECT_EQ(got.block.rows[3].name(), QStringLiteral("CH-03"));
        ASSERT_EQ(got.block.rows[3].iChCount, 1);
        // One row per channel, in channel order: row 3 lists channel 3 alone.
        EXPECT_EQ(got.block.rows[3].piChList[0], 3);
        expectSection(got, rec, s, qint64(rec.times[size_t(s)].size()));
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 3) << "no temporary files are left";
}

TEST(LoggerConvert, OddSampleWidthsWidenAndLongSectionsAreCut)
{
    testenv::ScopedTestFolder folder;
    Recording rec;
    // Three bytes give 24 bits, enough for the 20 channels, but the store is expected to hold such
    // samples in 4 bytes.
    rec.head.sampleBytes = 3;
    rec.head.channels = 20;
    rec.addSection(40, 0, 7);
    const QString log = folder.path() + "/w3.log";
    ASSERT_TRUE(writeFile(log, rec.bytes()));
    LoggerConvertJob job;
    job.logFile = log;
    // outBase stays unset here, so the output takes its name from the recording: w3.log gives
    // w3.PLW.
    job.outDir = folder.path();
    job.selected = {0};
    // With 40 samples against a limit of 25 the file keeps the first 25, and the rest does not go
    // into a second file. That is no error: only `complete` tells the caller that data was left
    // out.
    job.maxSamplesPerFile = 25;
    LoggerConvertShared shared;
    const LoggerConvertResult r = convertLoggerRecording(job, shared);
    ASSERT_EQ(shared.error.load(), kLoggerOk) << r.detail.toStdString();
    EXPECT_FALSE(r.complete) << "the section was cut";
    EXPECT_TRUE(r.loadFile.isEmpty()) << "no row was chosen for loading";
    ASSERT_EQ(r.written, QStringList{folder.path() + "/w3.PLW"});
    ReadBack got;
    readConverted(r.written[0], got);
    EXPECT_EQ(got.store.u16SampleBytes, 4);
    EXPECT_EQ(got.block.rows.count(), 20);
    expectSection(got, rec, 0, 25);
}

TEST(LoggerConvert, StopLeavesNoFileAndKeepsAnOldOne)
{
    testenv::ScopedTestFolder folder;
    Recording rec;
    rec.addSection(10, 0, 5);
    const QString log = folder.path() + "/s.log";
    ASSERT_TRUE(writeFile(log, rec.bytes()));
    // Sits at the exact path the conversion would write, so replacing or truncating it before the
    // output is finished would show in its content.
    ASSERT_TRUE(writeFile(folder.path() + "/s.PLW", "old"));
    LoggerConvertJob job;
    job.logFile = log;
    job.outDir = folder.path();
    job.selected = {0};
    job.loadIndex = 0;
    LoggerConvertShared shared;
    // Requested before the call, so the outcome does not depend on timing. A stop is not an error
    // either: the code stays kLoggerOk and `complete` is false.
    shared.forceStop.storeRelease(1);
    const LoggerConvertResult r = convertLoggerRecording(job, shared);
    EXPECT_EQ(shared.error.load(), kLoggerOk);
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(r.written.isEmpty());
    EXPECT_TRUE(r.loadFile.isEmpty());
    QFile old(folder.path() + "/s.PLW");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

TEST(LoggerConvert, DamagedRecordingsAreRefusedWithTheirCode)
{
    testenv::ScopedTestFolder folder;
    Recording rec;
    rec.head.sampleBytes = 2;
    rec.addSection(4, 100, 10);   // times 32..63, samples 64..71
    rec.addSection(2, 500, 10);   // 72..91
    const QByteArray good = rec.bytes();
    // The 176 bytes are a header up to 31, two sections up to 91, a 4-byte section count at 92,
    // 32-byte table entries at 96 and 128, and a 16-byte trailer at 160. A sample takes 8 bytes of
    // time and 2 of data, so the sections need 40 and 20 bytes.
    const int tableAt = 92;
    ASSERT_EQ(good.size(), tableAt + 4 + 2 * 32 + 16);

    // Takes the array by value, so the edit lands in a copy and `good` stays intact for the next
    // case.
    auto set32 = [](QByteArray b, int at, qint32 v) {
        qToLittleEndian(v, reinterpret_cast<uchar *>(b.data() + at));
        return b;
    };
    auto set64 = [](QByteArray b, int at, qint64 v) {
        qToLittleEndian(v, reinterpret_cast<uchar *>(b.data() + at));
        return b;
    };
    // Inside an entry the section offset is at +0, the sample count at +8, the first time at +16
    // and the last at +24. The trailer is the 8-byte table offset followed by the tail magic.
    const int entry0 = tableAt + 4, entry1 = entry0 + 32, trailer = good.size() - 16;
    // Offset 64 for section 1 falls into section 0's samples; five samples in section 0 would end
    // at byte 82, past section 1's start at 72; 2^60 samples of 10 bytes overflow a qint64, so a
    // size check cannot rely on the plain product. Section 0's times are 100, 110, 120, 130: 105
    // in third place goes back, 100 in second place repeats, and 200 in last place passes the
    // table's 130.
    struct Case {
        const char *what;
        QByteArray bytes;
        int code;
    } cases[] = {
        {"empty file", QByteArray(), kLoggerDamaged},
        {"cut inside the header", good.left(20), kLoggerDamaged},
        {"cut after the header", good.left(32), kLoggerDamaged},
        {"cut inside a section", good.left(60), kLoggerDamaged},
        {"cut before the table", good.left(tableAt), kLoggerDamaged},
        {"cut inside the table", good.left(entry1 + 8), kLoggerDamaged},
        {"cut before the trailer", good.left(trailer), kLoggerDamaged},
        {"cut inside the trailer", good.left(trailer + 8), kLoggerDamaged},
        {"wrong head magic", QByteArray(good).replace(0, 8, "PLLOGREX"), kLoggerDamaged},
        {"wrong tail magic", QByteArray(good).replace(good.size() - 8, 8, "PLLOGENX"), kLoggerDamaged},
        {"newer format", set32(good, 8, 2), kLoggerNewerFormat},
        {"format 0", set32(good, 8, 0), kLoggerDamaged},
        {"no sample bytes", set32(good, 12, 0), kLoggerDamaged},
        {"samples too wide", set32(good, 12, 33), kLoggerDamaged},
        {"more channels than bits", set32(good, 16, 17), kLoggerDamaged},
        {"no channels", set32(good, 16, 0), kLoggerDamaged},
        {"no sample rate", set64(good, 24, 0), kLoggerDamaged},
        {"table offset past the end", set64(good, trailer, good.size()), kLoggerDamaged},
        {"table offset in the header", set64(good, trailer, 8), kLoggerDamaged},
        {"table offset negative", set64(good, trailer, -1), kLoggerDamaged},
        {"section count negative", set32(good, tableAt, -1), kLoggerDamaged},
        {"section count too large", set32(good, tableAt, 3), kLoggerDamaged},
        {"section count huge", set32(good, tableAt, 0x7FFFFFFF), kLoggerDamaged},
        {"section inside the header", set64(good, entry0, 16), kLoggerDamaged},
        {"sections overlap", set64(good, entry1, 64), kLoggerDamaged},
        {"section past the table", set64(good, entry1, tableAt + 8), kLoggerDamaged},
        {"more samples than the file holds", set64(good, entry0 + 8, 5), kLoggerDamaged},
        {"sample count huge", set64(good, entry1 + 8, qint64(1) << 60), kLoggerDamaged},
        {"sample count negative", set64(good, entry0 + 8, -1), kLoggerDamaged},
        {"last time before the first", set64(good, entry0 + 24, 50), kLoggerDamaged},
        {"table times disagree with the samples", set64(good, entry0 + 16, 90), kLoggerDamaged},
        {"timestamps going back", set64(good, 32 + 16, 105), kLoggerDamaged},
        {"timestamps repeated", set64(good, 32 + 8, 100), kLoggerDamaged},
        {"last timestamp past the table's", set64(good, 32 + 24, 200), kLoggerDamaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString log = folder.path() + "/bad.log";
        ASSERT_TRUE(writeFile(log, c.bytes));
        // A file left by the previous case would otherwise decide the existence check below.
        QDir(folder.path()).remove("bad.PLW");
        LoggerConvertJob job;
        job.logFile = log;
        job.outDir = folder.path();
        // bad.PLW belongs to row 0, yet it must also be absent when only section 1's table entry
        // is damaged: a bad table is refused as a whole, before a file is made.
        job.selected = {0, 1};
        job.loadIndex = 0;
        LoggerConvertShared shared;
        const LoggerConvertResult r = convertLoggerRecording(job, shared);
        EXPECT_EQ(shared.error.load(), c.code) << r.detail.toStdString();
        EXPECT_FALSE(r.detail.isEmpty());
        EXPECT_TRUE(r.loadFile.isEmpty());
        EXPECT_FALSE(QFile::exists(folder.path() + "/bad.PLW")) << "a damaged section leaves no file";
    }
    // The untouched recording converts.
    ASSERT_TRUE(writeFile(folder.path() + "/ok.log", good));
    // Shows that the refusals above come from the altered bytes and not from the recording they
    // start from.
    LoggerConvertJob job;
    job.logFile = folder.path() + "/ok.log";
    job.outDir = folder.path();
    job.selected = {0, 1};
    LoggerConvertShared shared;
    EXPECT_TRUE(convertLoggerRecording(job, shared).complete);
    EXPECT_EQ(shared.error.load(), kLoggerOk);
}

TEST(LoggerConvert, MissingRecordingAndRowsOutsideTheTable)
{
    testenv::ScopedTestFolder folder;
    LoggerConvertJob job;
    job.logFile = folder.path() + "/none.log";
    job.outDir = folder.path();
    job.selected = {0};
    LoggerConvertShared shared;
    EXPECT_FALSE(convertLoggerRecording(job, shared).complete);
    // A recording that does not exist reports the same code as a damaged one.
    EXPECT_EQ(shared.error.load(), kLoggerDamaged);

    Recording rec;
    rec.addSection(3, 0, 1);
    job.logFile = folder.path() + "/one.log";
    ASSERT_TRUE(writeFile(job.logFile, rec.bytes()));
    // A row past the table is left out without an error code and without holding back row 0.
    job.selected = {0, 5};
    // A fresh state, because the first one still holds the error of the missing recording.
    LoggerConvertShared again;
    const LoggerConvertResult r = convertLoggerRecording(job, again);
    EXPECT_EQ(again.error.load(), kLoggerOk);
    EXPECT_FALSE(r.complete) << "row 5 does not exist";
    EXPECT_EQ(r.written.size(), 1);
}

TEST(LoggerConvert, OutputNamesAndDurationTexts)
{
    // Row 0 keeps the base name whatever the format. For other rows the first %d, with its width
    // and zero fill, takes the row number and %% becomes %, while %s and a second %d stay as text.
    // An empty format adds nothing.
    struct Name {
        const char *format;
        int row;
        const char *name;
    } names[] = {
        {"_%03d", 0, "cap"},        {"_%03d", 1, "cap_001"},   {"_%03d", 1234, "cap_1234"},
        {"-%d", 7, "cap-7"},        {"(%2d)", 3, "cap( 3)"},   {"%%_%d", 2, "cap%_2"},
        {"_%s%d", 4, "cap_%s4"},    {"_%d_%d", 5, "cap_5_%d"}, {"", 9, "cap"},
    };
    for (const Name &n : names)
        EXPECT_EQ(loggerOutputName("cap", n.format, n.row), QString(n.name)) << n.format << " " << n.row;

    // Milliseconds are cut, not rounded. 3725000 ms is 3725 s, or 1 h, 2 min and 5 s. Hours run
    // past 24 and may take three digits.
    struct Hms {
        qint64 ms;
        const char *text;
    } hms[] = {
        {0, "00:00:00"},       {999, "00:00:00"},          {1000, "00:00:01"},
        {3725000, "01:02:05"}, {360000000, "100:00:00"},   {86399999, "23:59:59"},
    };
    for (const Hms &h : hms)
        EXPECT_EQ(FormatHms(h.ms), QString(h.text)) << h.ms;
}

// The conversion window's bar follows the bytes that have reached the file:
// it moves while the file is written and is full only once the finished file
// has replaced its target, never while packed pieces are still on their way.
TEST(LoggerConvert, TheFileProgressFollowsTheWriterAndIsFullOnlyWithTheFileInPlace)
{
    testenv::ScopedTestFolder folder;
    Recording rec;
    rec.head.sampleBytes = 2;
    const int n = 8 << 20;   // 80 MB of times and samples: several packed blocks
    std::vector<qint64> t(static_cast<size_t>(n));
    QByteArray b(2 * n, '\0');
    quint32 x = 12345;
    for (int i = 0; i < n; ++i) {
        t[size_t(i)] = 1000 + qint64(i) * 10;
        // A linear congruential generator, wrapping at 32 bits, gives repeatable noise that packs
        // poorly, so the output stays large and intermediate progress can be seen. The samples use
        // its upper bytes because the low bits repeat in short cycles.
        x = x * 1664525u + 1013904223u;
        b[2 * i] = char(x >> 24);
        b[2 * i + 1] = char(x >> 16);
    }
    rec.times.push_back(std::move(t));
    rec.samples.push_back(b);
    const QString log = folder.path() + "/long.log";
    ASSERT_TRUE(writeFile(log, rec.bytes()));
    const QString target = folder.path() + "/long.PLW";

    LoggerConvertJob job;
    job.logFile = log;
    job.outDir = folder.path();
    job.selected = {0};
    LoggerConvertShared shared;
    std::atomic<bool> finished{false};
    LoggerConvertResult result;
    std::thread worker([&] {
        result = convertLoggerRecording(job, shared);
        // Set after `result` is assigned, so the polling loop ends only when the conversion has
        // returned.
        finished.store(true);
    });
    std::set<int> whileWriting;
    bool fullTooEarly = false;
    while (!finished.load()) {
        if (shared.progress.load() < 5000)
            continue;
        // The progress is read before the target is looked up. In the other order the file could
        // appear between the two steps and a correct run would count as full too early.
        const int f = shared.fileLoadProgress();
        if (f == 10000 && !QFileInfo::exists(target))
            fullTooEarly = true;
        else if (f > 0 && f < 10000)
            whileWriting.insert(f);
    }
    // Joined before the first ASSERT: a fatal failure returns from the test, and destroying a
    // thread that is still joinable ends the process. The join also makes `result` readable here.
    worker.join();
    ASSERT_EQ(shared.error.load(), kLoggerOk) << result.detail.toStdString();
    ASSERT_EQ(result.written, QStringList{target});
    EXPECT_FALSE(fullTooEarly) << "the bar was full before the file was complete";
    EXPECT_FALSE(whileWriting.empty()) << "the bar moves while the file is written";
    // The writer's bytes reach what the bar expects: it runs up to nearly full
    // from them, not from a guess.
    EXPECT_GE(shared.fileBytesWritten.load(), shared.fileBytesExpected.load() * 99 / 100);
    // With the check above, the bytes written must land between 99 and 100 percent of the expected
    // count.
    EXPECT_LE(shared.fileBytesWritten.load(), shared.fileBytesExpected.load());
    EXPECT_EQ(shared.fileLoadProgress(), 10000);
}
