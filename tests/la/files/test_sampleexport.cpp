// Sample exports on small hand-made stores: the binary words, the timestamp
// records, the Matlab arrays (read back by Octave when it is installed) and the
// Value Change Dump lines, plus the range and the stop rules.

#include "la/files/SampleExport.h"
#include "SmallStore.h"
#include "la/store/WfmList.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace la::files;

namespace {

using Store = SmallStore;

ExportRow row(int kind, const char *name, std::vector<int> ch) { return ExportRow{kind, name, std::move(ch)}; }

ExportJob jobFor(const Store &s, qint64 rate)
{
    ExportJob j;
    j.store = &s.w;
    j.sampleRate = rate;
    return j;
}

} // namespace

TEST(SampleExport, RangeTakesTheSampleInEffectAtTheStartAndTheFirstAtOrAfterTheEnd)
{
    Store s({{0, 0}, {100, 1}, {200, 2}, {300, 3}});
    const struct {
        qint64 start, end, first, last;
    } cases[] = {
        {-1, -1, 0, 3}, {0, 0, 0, 3}, {150, 250, 1, 3}, {150, 200, 1, 2},
        {250, 260, 2, 3}, {201, 1000, 2, 3}, {100, 150, 0, 2}, {300, -1, 2, 3},
    };
    for (const auto &c : cases) {
        const ExportRange r = exportRange(s.w, c.start, c.end);
        EXPECT_EQ(r.first, c.first) << c.start << ".." << c.end;
        EXPECT_EQ(r.last, c.last) << c.start << ".." << c.end;
    }
    WFM_LIST empty;
    empty.resetToRam();
    EXPECT_TRUE(exportRange(empty, -1, -1).isEmpty());
}

TEST(SampleExport, BinaryWordsRepeatForTheLengthOfEachSample)
{
    testenv::ScopedTestFolder folder;
    // 5000 ps period; the first sample lasts 12000 ps: two words; the second 5000: one.
    Store s({{1000, 0x1234}, {13000, 0xABCD}, {18000, 0x0001}});
    ExportJob j = jobFor(s, 200000000);
    ASSERT_TRUE(saveBinFile(j, "a.bin"));
    EXPECT_EQ(testenv::readFile("a.bin"), QByteArray::fromHex("34123412cdab"));
    j.stateMode = true;
    ASSERT_TRUE(saveBinFile(j, "s.bin"));
    EXPECT_EQ(testenv::readFile("s.bin"), QByteArray::fromHex("3412cdab"));
    // A single stored sample: no word.
    j.stateMode = false;
    j.startTs = 500;
    j.endTs = 500;
    ASSERT_EQ(exportRange(s.w, 500, 500).last, 0);
    ASSERT_TRUE(saveBinFile(j, "one.bin"));
    EXPECT_TRUE(QFile::exists("one.bin"));
    EXPECT_EQ(testenv::readFile("one.bin").size(), 0);
    EXPECT_EQ(estimateBinFileSize(s.w, 0, 1000000, 100000000, false), 200u);   // 100 periods x 2 bytes
}

TEST(SampleExport, TimestampRecordsCarryTheOffsetTimeAndPaddedData)
{
    testenv::ScopedTestFolder folder;
    Store s({{1000, 0x0102}, {3000, 0x0304}});
    ExportJob j = jobFor(s, 0);
    j.timeOffsetPs = 2000;
    ASSERT_TRUE(saveTimestampBinFile(j, "t.bin", 32));
    EXPECT_EQ(testenv::readFile("t.bin"),
              QByteArray::fromHex("18fcffffffffffff02010000" "e803000000000000" "04030000"));
    EXPECT_FALSE(saveTimestampBinFile(j, "bad.bin", 24));
    EXPECT_FALSE(QFile::exists("bad.bin"));
}

TEST(SampleExport, EmptyStoreOrUnusableRateWritesNothing)
{
    testenv::ScopedTestFolder folder;
    WFM_LIST empty;
    empty.resetToRam();
    ExportJob j;
    j.store = &empty;
    j.sampleRate = 1000000;
    QString err;
    j.error = &err;
    EXPECT_FALSE(saveVcdFile(j, "e.vcd"));
    EXPECT_FALSE(saveBinFile(j, "e.bin"));
    EXPECT_FALSE(err.isEmpty());
    Store s({{0, 1}, {10, 2}});
    ExportJob z = jobFor(s, 0);
    EXPECT_FALSE(saveBinFile(z, "z.bin"));
    EXPECT_FALSE(saveVcdFile(z, "z.vcd"));
    EXPECT_FALSE(saveMatlabFile(z, "z.m"));
    EXPECT_FALSE(QFile::exists("e.vcd") || QFile::exists("e.bin") || QFile::exists("z.bin") ||
                 QFile::exists("z.vcd") || QFile::exists("z.m"));
    // A folder that does not exist: refused with a reason.
    EXPECT_FALSE(saveVcdFile(jobFor(s, 1000000), "no/such/folder/x.vcd"));
}

TEST(SampleExport, VcdWritesChangedRowsInSamplePeriods)
{
    testenv::ScopedTestFolder folder;
    // 200 MHz: 5 ns units. Sample 2 changes only channel 5, which no row uses.
    Store s({{0, 0x0001}, {1000000, 0x0010}, {1005000, 0x0030}, {2000000, 0x0000}, {3000000, 0x0001}});
    ExportJob j = jobFor(s, 200000000);
    j.rows = {row(ExportRowChannel, "D0", {0}), row(ExportRowBus, "the bus", {4, 2}), row(7, "SCOPE", {0}),
              row(ExportRowProtocol, "P", {0, 1})};
    j.endTs = 2500000;
    ASSERT_TRUE(saveVcdFile(j, "a.vcd"));
    const QByteArray want = "$version\r\n\tTavik LA\r\n$end\r\n\r\n"
                            "$timescale 5 ns $end\r\n\r\n"
                            "$scope module TavikLA $end\r\n"
                            "$var reg 1 L0 D0 $end\r\n"
                            "$var reg 2 L1 the_bus $end\r\n"   // a blank would end the name
                            "$var reg 2 L3 P $end\r\n"
                            "$upscope $end\r\n\r\n$enddefinitions $end\r\n"
                            "#0\r\n1L0\r\nb00 L1\r\nb01 L3\r\n"
                            "#200\r\n0L0\r\nb01 L1\r\nb00 L3\r\n"
                            "#400\r\nb00 L1\r\n"
                            "#500\r\n";   // the range end; the value of L (3000000) is not written
    EXPECT_EQ(testenv::readFile("a.vcd"), want);
}

TEST(SampleExport, VcdTimescaleIsTheExactSamplePeriod)
{
    testenv::ScopedTestFolder folder;
    // The second sample 12 periods after the first (at 3 Hz and 3 kHz, whose
    // periods are no whole number of picoseconds, 12 x the period cut to ps).
    const struct {
        qint64 rate;
        const char *scale;
        const char *second;   // its time line
    } cases[] = {{1000000000, "1000 ps", "#12"}, {2000000000, "500 ps", "#12"}, {800000000, "1250 ps", "#12"},
                 {400000000, "2500 ps", "#12"},  {200000000, "5 ns", "#12"},     {1000000, "1000 ns", "#12"},
                 {50000, "20 us", "#12"},       {10, "100 ms", "#12"},          {3, "1 ps", "#3999999999996"},
                 {3000, "1 ps", "#3999999996"}};
    for (const auto &c : cases) {
        const quint64 period = samplePeriodPs(c.rate);
        Store s({{0, 0}, {12 * period, 1}, {13 * period, 0}});
        ExportJob j = jobFor(s, c.rate);
        j.rows = {row(ExportRowChannel, "D0", {0})};
        ASSERT_TRUE(saveVcdFile(j, "t.vcd"));
        const QByteArray text = testenv::readFile("t.vcd");
        EXPECT_TRUE(text.contains(QByteArray("$timescale ") + c.scale + " $end")) << c.rate << "\n" << text.constData();
        EXPECT_TRUE(text.contains(QByteArray(c.second) + "\r\n1L0\r\n")) << c.rate << "\n" << text.constData();
    }
    QByteArray scale;
    quint64 step = 0;
    EXPECT_FALSE(vcdTimescale(0, &scale, &step));
}

TEST(SampleExport, StoppedExportKeepsThePreviousFileUnlessTheUnfinishedOneIsKept)
{
    testenv::ScopedTestFolder folder;
    Store s({{0, 1}, {5000, 2}, {10000, 3}, {15000, 0}});
    ASSERT_TRUE(testenv::writeFile("x.vcd", "previous"));
    volatile quint8 stop = 1;
    int progress = -1;
    ExportJob j = jobFor(s, 200000000);
    j.rows = {row(ExportRowChannel, "D0", {0})};
    j.stop = &stop;
    j.progress = &progress;
    for (auto fn : {&saveVcdFile, &saveBinFile, &saveMatlabFile}) {
        EXPECT_TRUE(fn(j, "x.vcd"));   // a stopped export still counts as done
        EXPECT_EQ(testenv::readFile("x.vcd"), QByteArray("previous"));
    }
    EXPECT_EQ(progress, 0);
    j.keepUnfinished = [] { return true; };
    EXPECT_TRUE(saveMatlabFile(j, "x.vcd"));
    EXPECT_EQ(testenv::readFile("x.vcd"), QByteArray("D0=["));   // stopped after the first name
    stop = 0;
    EXPECT_TRUE(saveMatlabFile(j, "x.vcd"));
    EXPECT_EQ(progress, 10000);
    EXPECT_EQ(QDir(".").entryList(QDir::Files | QDir::Hidden).filter("x.vcd").size(), 1);   // no temporary left
}

TEST(SampleExport, MatlabArraysHoldOneValuePerPeriod)
{
    testenv::ScopedTestFolder folder;
    // Bus of channels 3, 1, 0 on bits 0 and 3: 0b101 = 5.
    Store s({{1000, 0x0009}, {11000, 0x0002}, {16000, 0x0000}, {21000, 0x0001}});
    ExportJob j = jobFor(s, 200000000);
    j.rows = {row(ExportRowChannel, "ch0", {0}), row(ExportRowBus, "bus", {3, 1, 0}),
              row(ExportRowProtocol, "proto", {0})};
    ASSERT_TRUE(saveMatlabFile(j, "m.m"));
    EXPECT_EQ(testenv::readFile("m.m"), QByteArray("ch0=[1, 1, 0, ];\r\n"
                                                   "bus=[5, 5, 2, ];\r\n"
                                                   "proto=[];\r\n"));
    j.startTs = 500;
    j.endTs = 500;   // F = L: names only
    ASSERT_TRUE(saveMatlabFile(j, "one.m"));
    EXPECT_EQ(testenv::readFile("one.m"), QByteArray("ch0=[];\r\nbus=[];\r\nproto=[];\r\n"));
    EXPECT_EQ(estimateMatlabFileSize(s.w, j.rows, 1000, 11000, 200000000, false),
              3u + 2 * 3 + 3u + 2 * 3 + 5u + 2 * 3);

    if (QStandardPaths::findExecutable("octave-cli").isEmpty())
        GTEST_SKIP() << "octave-cli is not installed";
    QProcess p;
    p.start("octave-cli", {"--no-gui", "--quiet", "--norc", "--eval",
                           "source('m.m'); printf('%d,', ch0); printf('|'); printf('%d,', bus); printf('|%d', "
                           "numel(proto));"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("1,1,0,|5,5,2,|0"));
}

TEST(SampleExport, SecondsTextOfPicoseconds)
{
    const struct {
        qint64 ps;
        const char *text;
    } cases[] = {
        {0, "0.,"},
        {1500, "0.0000000015,"},
        {2500000000000LL, "2.5,"},
        {-1000000, "-0.000001,"},
        {1000000000000LL, "1.,"},
        {999999999999LL, "0.999999999999,"},
        {-12345000000000000LL, "-12345.,"},
        {std::numeric_limits<qint64>::min(), "-9223372.036854775808,"},
    };
    for (const auto &c : cases) {
        char buf[64];
        const int n = FormatPsAsSeconds(buf, sizeof buf, c.ps);
        EXPECT_EQ(std::string(buf, size_t(n)), c.text) << c.ps;
    }
    char small[4];
    EXPECT_EQ(FormatPsAsSeconds(small, sizeof small, 1500), 3);
    EXPECT_STREQ(small, "0.0");
}

TEST(SampleExport, VcdEstimateIsCloseToTheFileWritten)
{
    testenv::ScopedTestFolder folder;
    struct Case {
        const char *what;
        int kind;       // 0: Gray counter over 16 channel rows; 1: sparse changes, a bus and a protocol row
        qint64 samples;
        qint64 startTs, endTs;
    } cases[] = {
        {"counter, whole", 0, 200000, -1, -1},
        {"counter, range", 0, 200000, 400000000, 2000000000},
        {"sparse, whole", 1, 150000, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WFM_LIST w;
        w.resetToRam();
        quint64 t = 0;
        quint32 lcg = 12345;
        for (qint64 i = 0; i < c.samples; ++i) {
            quint16 v;
            if (c.kind == 0) {
                v = quint16(i ^ (i >> 1));
                t += 20000;
            } else {
                lcg = lcg * 1103515245u + 12345u;
                v = quint16(lcg >> 16);
                t += 5000 * (1 + (lcg >> 28));
            }
            const quint8 d[2] = {quint8(v), quint8(v >> 8)};
            w.append(t, d, 2);
        }
        ExportJob j;
        j.store = &w;
        j.sampleRate = 200000000;
        j.startTs = c.startTs;
        j.endTs = c.endTs;
        if (c.kind == 0) {
            for (int ch = 0; ch < 16; ++ch)
                j.rows.push_back(row(ExportRowChannel, "D", {ch}));
        } else {
            j.rows = {row(ExportRowChannel, "CLK", {0}), row(ExportRowBus, "DATA", {1, 2, 3, 4, 5, 6, 7, 8}),
                      row(ExportRowProtocol, "UART", {9}), row(4, "scope", {4096})};
        }
        const QString path = folder.file(QStringLiteral("est.vcd"));
        ASSERT_TRUE(saveVcdFile(j, path));
        const double real = double(QFileInfo(path).size());
        const double est = double(estimateVcdFileSize(w, j.rows, c.startTs, c.endTs, j.sampleRate));
        EXPECT_GT(real, 100000.0);
        EXPECT_NEAR(est / real, 1.0, 0.1) << est << " vs " << real;
    }
    WFM_LIST empty;
    empty.resetToRam();
    EXPECT_EQ(estimateVcdFileSize(empty, {row(ExportRowChannel, "D0", {0})}, -1, -1, 200000000), 0u);
}
