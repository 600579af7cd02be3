/*
 * Builds small in-memory WFM_LIST stores, runs the three generator writers over them and compares
 * the written bytes with lines, words and offsets worked out beforehand. Store lays down the
 * transitions, settings describes a 100 MHz job over a range in picoseconds, and ntv, vrv and vrw
 * run one writer into an Output, which then holds the result flag, the converted range and the
 * file read back. Bodies are cut out by fixed header and trailer line counts, so a change in
 * either length shifts the body checks too. The last test runs the pattern-vector conversion
 * through LaFileConvertThread and watches its signals.
 */
#include "la/generator/GeneratorExport.h"
#include "la/generator/LaFileConvertThread.h"
#include "la/store/WfmList.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr quint64 kPeriod = 10000;   // ps at 100 MHz

// A store of (time, value) transitions `bytes` wide.
struct Store {
    WFM_LIST w;
    explicit Store(int bytes = 2)
    {
        w.resetToRam();
        w.setWidthForStateBytes(bytes);
    }
    // Appends one transition and returns the store, so calls chain in time order. The value's
    // eight bytes are copied into a zeroed 16-byte buffer, low byte first on a little-endian host,
    // and w.u16SampleBytes of them are appended: with two bytes, 0x1234 goes in as 34 12.
    Store &at(quint64 time, quint64 value)
    {
        quint8 data[16] = {};
        std::memcpy(data, &value, 8);
        w.append(time, data, w.u16SampleBytes);
        return *this;
    }
};

// Both ends are in picoseconds. Fields not set here keep the defaults of GeneratorExportSettings,
// and tests that name no repeat or idle threshold rely on those defaults leaving both off.
GeneratorExportSettings settings(quint64 from, quint64 to)
{
    GeneratorExportSettings s;
    s.rangeStart = from;
    s.rangeEnd = to;
    s.workFrequency = 100000000;
    s.channelCount = 16;
    return s;
}

struct Output {
    // dir has to stay ahead of path: members are initialised in declaration order and the
    // constructor builds path from dir. The folder goes away with the Output, so two Outputs never
    // share a file.
    QTemporaryDir dir;
    QString path;
    GeneratorProgress progress{0.0};
    GeneratorStopFlag stop{0};
    ConvertedRange range;
    bool ok = false;
    QByteArray bytes;
    Output() : path(dir.filePath(QStringLiteral("out"))) {}

    // Splits at the separator and also appends what follows the last one, even when that is empty.
    // A file that ends in ";" without a line break therefore has ";" as its last item, which the
    // size sums in the tests count as one line.
    QList<QByteArray> lines(const char *end = "\n") const
    {
        QList<QByteArray> out;
        int from = 0;
        const QByteArray sep(end);
        for (int at; (at = bytes.indexOf(sep, from)) >= 0; from = at + sep.size())
            out.append(bytes.mid(from, at - from));
        out.append(bytes.mid(from));
        return out;
    }
};

// The stop value is stored before the writer starts, so 1 stands for a request already pending at
// the first step. The file is read back whatever the result, so tests check ok before they look at
// bytes.
void ntv(Output &r, const WFM_LIST &w, const GeneratorExportSettings &s, quint8 stop = 0)
{
    r.stop = stop;
    r.ok = WritePatternVectorFile(r.path, &w, s, r.progress, r.stop, r.range);
    r.bytes = testenv::readFile(r.path);
}

void vrv(Output &r, const WFM_LIST &w, const GeneratorExportSettings &s)
{
    r.ok = WriteCommandVectorFile(r.path, &w, s, r.progress, r.stop, r.range);
    r.bytes = testenv::readFile(r.path);
}

void vrw(Output &r, const WFM_LIST &w, const GeneratorExportSettings &s, const QVector<ExportSignalRecord> &sig = {})
{
    r.ok = WriteGeneratorWaveformFile(r.path, &w, s, r.progress, r.stop, r.range, sig);
    r.bytes = testenv::readFile(r.path);
}

// Assembles the number from its highest byte down, so the result does not depend on the host: 0C
// 00 00 00 gives 12. All four bytes from `at` on must lie inside b. A control word with the top
// bit set comes back negative, and the caller casts it to quint32 again before comparing.
qint32 le32(const QByteArray &b, int at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return qint32(v);
}
// The eight-byte counterpart, used for the 64-bit sizes at offsets 72 and 80 of the waveform
// header and for the packed data words.
qint64 le64(const QByteArray &b, int at)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return qint64(v);
}

// The body lines of a pattern-vector file: after the seven header vectors and
// the four lead-in vectors, before the trailer.
QList<QByteArray> ntvBody(const Output &r, int trailer)
{
    QList<QByteArray> l = r.lines();
    const int first = 6 + 7;   // six header lines, then three command and four plain vectors
    // `trailer` counts the vectors between the body and the closing ";": 10 with repeat output, 5
    // without. With repeat and eight body vectors the file has 6 + 7 + 8 + 10 + 1 = 32 lines, and
    // mid(13, 8) returns the body.
    return l.mid(first, l.size() - first - trailer - 1);
}

} // namespace

TEST(GeneratorPatternVectors, HeaderRunsAndTrailer)
{
    // 16 channels over two bytes, values masked to 16 bits; the first run holds
    // the state in effect at the range start.
    Store st(2);
    // Transitions at vectors 0, 5 and 8 give runs of 5 and 3. The range goes on to vector 10, but
    // the two vectors after the last transition are not written as a run.
    st.at(0, 0x1234).at(5 * kPeriod, 0xABCD).at(8 * kPeriod, 0x0001);
    GeneratorExportSettings s = settings(0, 10 * kPeriod);
    s.repeatOutput = 1;
    Output r;
    ntv(r, st.w, s);
    ASSERT_TRUE(r.ok);
    const QList<QByteArray> l = r.lines();
    EXPECT_EQ(l.at(0), "INPUTS NT_Function DATA;");
    EXPECT_EQ(l.at(1), "ASSIGN DATA 15..0");
    EXPECT_EQ(l.at(2), "RADIX AUTO;");
    EXPECT_EQ(l.at(3), "FREQUENCYMODE  ;");
    EXPECT_EQ(l.at(4), "FREQUENCY 100MHz;");
    EXPECT_EQ(l.at(5), "PATTERN");
    // The three command vectors and the four plain ones after them carry the state at the range
    // start as their data.
    EXPECT_EQ(l.at(6), "8FFh 1234h");
    EXPECT_EQ(l.at(7), "2FFh 1234h");
    EXPECT_EQ(l.at(8), "900h 1234h");
    for (int i = 9; i < 13; ++i)
        EXPECT_EQ(l.at(i), "000h 1234h");
    // Transition 0 at time 0: a run of 0; then 5 vectors of 1234 and 3 of
    // ABCD. Runs end at transitions: the last state goes to the trailer.
    QList<QByteArray> body;
    for (int i = 0; i < 5; ++i)
        body << "000h 1234h";
    for (int i = 0; i < 3; ++i)
        body << "000h ABCDh";
    EXPECT_EQ(ntvBody(r, 10), body);
    // Ten trailer vectors, because repeat output is on, and the closing ";". Data is printed
    // without leading zeros, so 0x0001 reads 1h.
    const QList<QByteArray> tail = l.mid(l.size() - 11);
    EXPECT_EQ(tail, (QList<QByteArray>{"000h 1h", "000h 1h", "000h 1h", "000h 1h", "000h 1h", "813h 1h", "200h 1h",
                                       "100h 1h", "000h 1h", "000h 1h", ";"}));
    EXPECT_FALSE(r.bytes.endsWith('\n'));
    EXPECT_EQ(r.range.startIndex, 0u);
    // endIndex is the index of the last transition converted, not a count: three transitions give
    // 2.
    EXPECT_EQ(r.range.endIndex, 2u);
    EXPECT_DOUBLE_EQ(r.progress.load(), 1.0);
}

// K is the run length minus 11. The block's count is U = K / 8, and K % 8 vectors follow it as
// plain lines. The file holds L = U - 2 in 16 bits, high byte after the digit 2 and low byte after
// the digit 4: U = 0 wraps to 0xFFFE and gives 2FFh and 4FEh, U = 10 gives L = 8 and so 200h and
// 408h.
TEST(GeneratorPatternVectors, IdleRunsBecomeLoopsOnlyAboveElevenVectors)
{
    struct Case {
        quint64 vectors;
        bool loop;
        QByteArray countHigh, countLow;
    } cases[] = {
        {11, false, "", ""},
        {12, true, "2FFh", "4FEh"},   // K = 1: U = 0, L = 0xFFFE
        {18, true, "2FFh", "4FEh"},
        {11 + 8 * 10, true, "200h", "408h"},   // K = 80: U = 10, L = 8
    };
    for (const Case &c : cases) {
        Store st(2);
        st.at(0, 0x5).at(c.vectors * kPeriod, 0x6);
        GeneratorExportSettings s = settings(0, c.vectors * kPeriod);
        // A zero threshold takes the idle time out of the decision, so the eleven-vector limit
        // alone separates the cases.
        s.idleThresholdUs = 0;
        Output r;
        ntv(r, st.w, s);
        ASSERT_TRUE(r.ok) << c.vectors;
        const QList<QByteArray> body = ntvBody(r, 5);
        if (!c.loop) {
            EXPECT_EQ(body.size(), int(c.vectors)) << c.vectors;
            EXPECT_EQ(body.count("000h 5h"), int(c.vectors)) << c.vectors;
            continue;
        }
        const quint64 k = c.vectors - 11;
        // The size is asserted because the checks below index up to 19. The fixed twenty lines are
        // five plain vectors, two with the count, ten plain and three that close the loop; a run
        // of 18 has K = 7 and so 27 lines.
        ASSERT_EQ(quint64(body.size()), 12 + 8 + k % 8) << c.vectors;
        EXPECT_TRUE(body.at(5).startsWith(c.countHigh)) << c.vectors << body.at(5).constData();
        EXPECT_TRUE(body.at(6).startsWith(c.countLow)) << c.vectors << body.at(6).constData();
        // The address is the vector index of the block's thirteenth line:
        // 7 header vectors before the block, plus 24.
        EXPECT_EQ(body.at(17), "81Fh 5h");
        // The address 7 + 24 = 31 is 1Fh and fits into the last two digits of 81Fh, so the two
        // vectors after it end in 00.
        EXPECT_EQ(body.at(18), "200h 5h");
        EXPECT_EQ(body.at(19), "300h 5h");
    }
}

TEST(GeneratorPatternVectors, MemoryLimitAndStopEndWithACompleteFile)
{
    Store st(2);
    for (quint64 i = 0; i < 100; ++i)
        st.at(i * 10 * kPeriod, i);
    {
        // Depth 400: plain runs are cut so that the file holds 380 vectors
        // before the trailer; the walk then goes on writing nothing.
        GeneratorExportSettings s = settings(0, 99 * 10 * kPeriod);
        // The limit is 95 % of the depth, here 380. Uncut, the 99 runs of ten would take 990
        // vectors after the seven of the header.
        s.memoryDepth = 400;
        Output r;
        ntv(r, st.w, s);
        ASSERT_TRUE(r.ok);
        // Takes off the six header lines, the five trailer vectors and the ";". The 380 left are 7
        // header vectors and 373 from the runs, so the cut falls inside a run of ten.
        EXPECT_EQ(r.lines().size() - 6 - 5 - 1, 380);
        // The walk still reaches the last transition, so the range does not show that the file was
        // cut.
        EXPECT_EQ(r.range.endIndex, 99u);
    }
    {
        // Loop blocks may pass the limit; the next step then ends the walk and
        // the range names the last transition converted. Runs of 100 vectors
        // with a zero threshold are blocks of 12 + 8 + 1 lines: the count goes
        // 7, 28, 49, 70, 91, 112 and the step after passing 95 stops.
        Store loops(2);
        for (quint64 i = 0; i < 100; ++i)
            loops.at(i * 100 * kPeriod, i);
        GeneratorExportSettings s = settings(0, 99 * 100 * kPeriod);
        s.memoryDepth = 100;
        s.idleThresholdUs = 0;
        Output r;
        ntv(r, loops.w, s);
        ASSERT_TRUE(r.ok);
        const QList<QByteArray> l = r.lines();
        EXPECT_EQ(l.back(), ";");
        // A run of 100 has K = 89, and 89 % 8 = 1 is the one vector after the block's twenty
        // lines. Five such blocks give 7 + 5 * 21 = 112, and the fifth one ends at transition 5,
        // the index expected below.
        EXPECT_EQ(l.size() - 6 - 5 - 1, 112);
        EXPECT_EQ(r.range.endIndex, 5u);
        EXPECT_EQ(r.range.endTimestamp, 5 * 100 * kPeriod);
    }
    {
        // A stop before the first step: header, lead-in and trailer only.
        Output r;
        ntv(r, st.w, settings(0, 99 * 10 * kPeriod), 1);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.lines().size(), 6 + 7 + 5 + 1);
        EXPECT_EQ(r.range.startIndex, 0u);
        EXPECT_EQ(r.range.endIndex, 0u);
    }
}

// All three writers go through the same refusals and share one progress, stop flag and range. An
// endIndex of 0 after each case shows that none of them reported a converted transition.
TEST(GeneratorFiles, FailuresWriteNothingAndKeepAnOldFile)
{
    Store empty(2);
    Store st(2);
    st.at(0, 1).at(kPeriod, 2);
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("kept.NTV"));
    // The first two cases aim at this file. Its old content survives only if a writer checks its
    // input before it replaces the target.
    ASSERT_TRUE(testenv::writeFile(existing, "old"));
    GeneratorProgress progress{0.0};
    GeneratorStopFlag stop{0};
    ConvertedRange range;
    GeneratorExportSettings noFrequency = settings(0, kPeriod);
    noFrequency.workFrequency = 0;
    struct Case {
        const char *what;
        const WFM_LIST *store;
        GeneratorExportSettings s;
        QString path;
    } cases[] = {
        {"empty store", &empty.w, settings(0, kPeriod), existing},
        {"no working frequency", &st.w, noFrequency, existing},
        {"folder that does not exist", &st.w, settings(0, kPeriod), dir.filePath(QStringLiteral("no/such/x.NTV"))},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(WritePatternVectorFile(c.path, c.store, c.s, progress, stop, range)) << c.what;
        EXPECT_FALSE(WriteCommandVectorFile(c.path, c.store, c.s, progress, stop, range)) << c.what;
        EXPECT_FALSE(WriteGeneratorWaveformFile(c.path, c.store, c.s, progress, stop, range, {})) << c.what;
        EXPECT_EQ(testenv::readFile(existing), "old") << c.what;
        EXPECT_EQ(range.endIndex, 0u) << c.what;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no/such/x.NTV"))));
}

// The first argument is the highest channel number, not the channel count: 15 gives two groups of
// eight, 127 gives sixteen. The flag adds the bit positions that the INPUTS line needs; the column
// comment below PATTERN uses the list without them.
TEST(GeneratorCommandVectors, DataFieldLists)
{
    EXPECT_EQ(BuildDataFieldList(15, true), QStringLiteral(",Data[7..0]:7..0,Data[15..8]:15..8"));
    EXPECT_EQ(BuildDataFieldList(15, false), QStringLiteral(",Data[7..0],Data[15..8]"));
    const QString wide = BuildDataFieldList(127, true);
    EXPECT_EQ(wide.count(QStringLiteral(",Data[")), 16);
    EXPECT_TRUE(wide.endsWith(QStringLiteral(",Data[127..120]:127..120")));
}

// With timestamps on, a run of five or more vectors becomes RP lines whose counts add up to the
// run minus 4, at most 524288 a line. 600004 gives 524288 + 75712 = 600000, and 5 gives a single
// count of 1. A run of 4 stays four NP lines.
TEST(GeneratorCommandVectors, RepeatLinesLoopBlocksAndTrailer)
{
    Store st(2);
    st.at(0, 0xA1).at(kPeriod * 5, 0xB2).at(kPeriod * (5 + 600004), 0xC3).at(kPeriod * (5 + 600004 + 4), 0xD4);
    GeneratorExportSettings s = settings(0, kPeriod * (5 + 600004 + 4));
    s.timestamped = 1;
    Output r;
    vrv(r, st.w, s);
    ASSERT_TRUE(r.ok);
    // Command-vector files end their lines with CR LF. Five header lines and ten lead-in lines put
    // the body at index 15.
    const QList<QByteArray> l = r.lines("\r\n");
    EXPECT_EQ(l.at(0), "INPUTS VR_CMD:-2,VR_PARA:-1,Data[7..0]:7..0,Data[15..8]:15..8;");
    EXPECT_EQ(l.at(1), "DataRate 100Mbps;");
    EXPECT_EQ(l.at(2), "VOLTAGE 2.5,3.3,3.3,3.3,3.3,3.3,3.3,1.6;");
    EXPECT_EQ(l.at(3), "PATTERN");
    EXPECT_EQ(l.at(4), "//VR_CMD, VR_PARA, ,Data[7..0],Data[15..8];");
    for (int i = 5; i < 15; ++i)
        EXPECT_EQ(l.at(i), "\tNP\t0\t\tA1h\t00h") << i;
    // Runs of 5, 600004 and 4 vectors (the first transition is at the range
    // start: a run of 0 before it).
    const QList<QByteArray> body = l.mid(15, 4 + 3);
    EXPECT_EQ(body.at(0), "\tRP\t1\t\tA1h\t00h");
    EXPECT_EQ(body.at(1), "\tRP\t524288\t\tB2h\t00h");
    EXPECT_EQ(body.at(2), "\tRP\t75712\t\tB2h\t00h");
    for (int i = 3; i < 7; ++i)
        EXPECT_EQ(body.at(i), "\tNP\t0\t\tC3h\t00h");
    // Trailer without repeat: five NP, NP, WE with the data text made last.
    const QList<QByteArray> tail = l.mid(l.size() - 8);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tail.at(i), "\tNP\t0\t\tC3h\t00h");
    EXPECT_EQ(tail.at(6), "\tWE\t0\t\tC3h\t00h");
    EXPECT_EQ(tail.at(7), ";");
    EXPECT_EQ(r.bytes.count("\tJP\t"), 0);
}

// Runs of 4, 3 and 4 vectors in a store one byte wide, so a line has a single data column. In this
// format K is the run minus 4, and LC carries K / 8.
TEST(GeneratorCommandVectors, LoopBlocksAndTheirLabels)
{
    Store st(1);
    st.at(0, 0x1).at(kPeriod * 4, 0x2).at(kPeriod * 7, 0x3).at(kPeriod * 11, 0x4);
    GeneratorExportSettings s = settings(0, kPeriod * 11);
    s.channelCount = 8;
    s.idleThresholdUs = 0;
    s.repeatOutput = 1;
    Output r;
    vrv(r, st.w, s);
    ASSERT_TRUE(r.ok);
    const QList<QByteArray> l = r.lines("\r\n");
    // The nine lines left out at the end are five NP, the JP of the repeat, one NP, the WE and the
    // ";". That is also why JP is looked up fourth from the end.
    const QList<QByteArray> body = l.mid(15, l.size() - 15 - 9);
    QList<QByteArray> want;
    // Run of 4 (K = 0): a loop block with U = 0.
    want << "\tNP\t0\t\t01h" << "\tLC\t0\t\t01h" << "\tNP\t0\t\t01h" << "\tNP\t0\t\t01h" << ":A0";
    for (int i = 0; i < 7; ++i)
        want << "\tNP\t0\t\t01h";
    // LP closes the loop by naming the label written before the seven NP lines. The label number
    // goes up with each loop block and not with each run, so the plain run of 3 between the two
    // blocks does not use one up.
    want << "\tLP\tA0\t\t01h";
    // Run of 3: plain lines, even with a zero threshold.
    want << "\tNP\t0\t\t02h" << "\tNP\t0\t\t02h" << "\tNP\t0\t\t02h";
    // Run of 4 again: the next label.
    want << "\tNP\t0\t\t03h" << "\tLC\t0\t\t03h" << "\tNP\t0\t\t03h" << "\tNP\t0\t\t03h" << ":A1";
    for (int i = 0; i < 7; ++i)
        want << "\tNP\t0\t\t03h";
    want << "\tLP\tA1\t\t03h";
    EXPECT_EQ(body, want);
    EXPECT_EQ(l.at(l.size() - 4), "\tJP\t0\t\t03h");
}

// A row gives one record per channel, in row order, except that the NoDecoder row gives none: 3 +
// 1 + 1 + 3 + 0 + 1 = 9.
TEST(GeneratorWaveform, SignalNamesFromLabelRows)
{
    QVector<GeneratorLabelRow> rows(6);
    rows[0] = {1, QStringLiteral("DATA"), {3, 4, 5}, {}, false};
    rows[1] = {0, QStringLiteral("CLK"), {0}, {}, false};
    rows[2] = {0, QStringLiteral("CLK"), {1}, {}, false};
    rows[3] = {2, QStringLiteral("SPI"), {6, 7, 8}, {QStringLiteral("MOSI"), QStringLiteral("MISO")}, true};
    rows[4] = {2, QStringLiteral("NoDecoder"), {9}, {}, false};
    rows[5] = {0, QStringLiteral("A_name_that_is_far_too_long_for_the_table"), {10}, {}, false};
    const QVector<ExportSignalRecord> r = BuildExportSignalNames(rows);
    ASSERT_EQ(r.size(), 9);
    // The position is 1 for a row with a single channel; in a longer row the first channel gets 2,
    // the last 9999 and one between them 12. SPI has two signal names for three channels, so the
    // third falls back to its channel number, SPI_8. The long name is cut to 29 characters.
    const QList<QPair<QByteArray, int>> want = {{"DATA_3", 2}, {"DATA_4", 12}, {"DATA_5", 9999},
                                                {"CLK", 1},    {"CLK_1", 1},   {"SPI_MOSI", 2},
                                                {"SPI_MISO", 12}, {"SPI_8", 9999}, {"A_name_that_is_far_too_long_f", 1}};
    for (int i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].name, want[i].first) << i;
        EXPECT_EQ(r[i].position, want[i].second) << i;
    }
    EXPECT_EQ(r[5].channel, 6);
}

// At 400 and 800 MHz the file names 200 MHz and packs several vectors into one 16-byte word: one
// halving gives two slots, two halvings give four. 300 MHz is written as it is, one vector a word.
TEST(GeneratorWaveform, HeaderSettingsAndLayoutsByWorkingFrequency)
{
    struct Case {
        quint64 frequency;
        double written;
        int halvings;
    } cases[] = {{300000000, 300000000.0, 0}, {400000000, 200000000.0, 1}, {800000000, 200000000.0, 2}};
    for (const Case &c : cases) {
        Store st(2);
        st.at(0, 0x0101).at(1000000, 0x0202).at(2000000, 0x0303);
        GeneratorExportSettings s = settings(0, 2000000);
        s.workFrequency = c.frequency;
        s.deviceCode = 77;
        Output r;
        vrw(r, st.w, s, {{1, "A", 1}});
        ASSERT_TRUE(r.ok) << c.frequency;
        const QByteArray &b = r.bytes;
        EXPECT_EQ(b.left(31), QByteArray(kGeneratorWaveformIdent)) << c.frequency;
        EXPECT_EQ(le32(b, 32), 256);
        // The single signal record starts at 904 and takes 100 bytes, so the commands start at
        // 1004. With no command bytes reserved the data starts at that same offset.
        EXPECT_EQ(le32(b, 48), 904);
        EXPECT_EQ(le32(b, 52), 100);
        EXPECT_EQ(le32(b, 56), 1004);
        EXPECT_EQ(le32(b, 60), 0);   // no repeat, no idle conversion
        const int dataAt = le32(b, 64);
        EXPECT_EQ(dataAt, 1004);
        // The settings block starts at offset 88, and the second number in each sum is the offset
        // inside it. The double is copied out with memcpy because its place in the byte array need
        // not be aligned for a double.
        double freq = 0;
        std::memcpy(&freq, b.constData() + 88 + 8, 8);
        EXPECT_EQ(freq, c.written) << c.frequency;
        EXPECT_EQ(le32(b, 88 + 580), 77);
        EXPECT_EQ(le32(b, 88 + 584), c.halvings) << c.frequency;
        EXPECT_EQ(le32(b, 904 + 84), 1);
        // This size counts the vectors as if unpacked, 16 bytes a slot. At 400 MHz it is twice the
        // data bytes really in the file, and the sum at offset 80 goes beyond the file's end.
        const qint64 e16 = le64(b, 72);
        EXPECT_EQ(le64(b, 80), dataAt + e16);
        const int slotCount = 1 << c.halvings;
        const double period = 1e12 / double(c.frequency);
        // Lead-in, two runs and the final vector (the packed layout rounds up to whole words).
        const quint64 vectors = (c.halvings ? 8 : 10) + quint64(1000000 / period + 0.5) * 2 + (c.halvings ? 0 : 1);
        // Rounds up to whole words. 300 MHz: 10 + 2 * 300 + 1 = 611 vectors in 611 words. 400 MHz:
        // 8 + 2 * 400 = 808 in 404 words. 800 MHz: 8 + 2 * 800 = 1608 in 402 words. The 0.5 above
        // keeps a quotient just below a whole number from losing a vector.
        const quint64 words = (vectors + quint64(slotCount) - 1) / quint64(slotCount);
        EXPECT_EQ(quint64(b.size() - dataAt), 16 * words) << c.frequency;
        EXPECT_EQ(e16, qint64(16 * words * quint64(slotCount))) << c.frequency;
        if (c.halvings == 1) {
            // Two slots: channel k of slot s is bit s + 2k; sample 0x0101
            // sets channels 0 and 8 in both slots.
            const QByteArray word = b.mid(dataAt, 16);
            // Channel 0 takes bits 0 and 1, channel 8 takes bits 16 and 17. Both slots are set
            // because the lead-in repeats the first state.
            EXPECT_EQ(le64(word, 0), qint64((3ull << 0) | (3ull << 16)));
            EXPECT_EQ(le64(word, 8), 0);
        }
    }
}

// A run of n vectors is one word with the top bit set and n - 3 in the low 24 bits; n = 2 gives
// -1, which reads FFFFFF there. A single vector has control 0. One word covers at most 0x80000
// vectors, so 0x80001 needs a full word and one with control 0.
TEST(GeneratorWaveform, TimestampedControlWords)
{
    struct Case {
        quint64 run;
        std::vector<quint32> controls;
    } cases[] = {
        {1, {0}},
        {2, {0x80000000u | 0xFFFFFFu}},
        {3, {0x80000000u}},
        {0x80001, {0x80000000u | (0x80000 - 3), 0}},
    };
    for (const Case &c : cases) {
        Store st(1);
        st.at(0, 0x11).at(c.run * kPeriod, 0x22).at(c.run * kPeriod + 5 * kPeriod, 0x33);
        GeneratorExportSettings s = settings(0, c.run * kPeriod);
        s.timestamped = 1;
        s.repeatOutput = 1;
        Output r;
        vrw(r, st.w, s);
        ASSERT_TRUE(r.ok) << c.run;
        const QByteArray &b = r.bytes;
        const int dataAt = le32(b, 64);
        EXPECT_EQ(le32(b, 60), 12);   // one reserved command: the repeat
        const int words = (b.size() - dataAt) / 16;
        ASSERT_EQ(words, 10 + int(c.controls.size()) + 1) << c.run;
        for (size_t i = 0; i < c.controls.size(); ++i) {
            // Ten lead-in words come first. A word has its data from byte 0 on and its control
            // value in the last four bytes.
            const int at = dataAt + 16 * (10 + int(i));
            EXPECT_EQ(quint8(b.at(at)), 0x11) << c.run;
            EXPECT_EQ(quint32(le32(b, at + 12)), c.controls[i]) << c.run << " word " << i;
        }
        const int commandAt = le32(b, 56);
        // A command is three 32-bit numbers. The repeat sits at the last word and names word 10,
        // the first one after the lead-in, so the lead-in lies outside the repeated part.
        EXPECT_EQ(le32(b, commandAt), words - 1);
        EXPECT_EQ(le32(b, commandAt + 4), 3);
        EXPECT_EQ(le32(b, commandAt + 8), 10);
    }
}

// One word can be held for at most 8388607 vectors, so a run of 5 more takes a second word. For
// 40000000, word 10 is one vector with the loop count 4; words 11 to 23 are the loop, a full hold
// plus 12 single vectors, 8388619 a pass; word 24 holds the remaining 40000000 - 1 - 33554476 =
// 6445523. That makes 15 words.
TEST(GeneratorWaveform, IdleHoldsAndLoops)
{
    struct Case {
        quint64 run;
        std::vector<std::array<qint32, 3>> commands;
        int words;
    } cases[] = {
        {100, {{{10, 7, 100}}}, 1},
        {8388607 + 5, {{{10, 7, 8388607}}, {{11, 7, 5}}}, 2},
        {40000000, {{{10, 1, 4}}, {{11, 7, 8388607}}, {{23, 2, 11}}, {{24, 7, 40000000 - 1 - 4 * 8388619}}}, 15},
    };
    for (const Case &c : cases) {
        Store st(1);
        st.at(0, 0x5A).at(c.run * kPeriod, 0xA5).at(c.run * kPeriod + kPeriod, 0x00);
        GeneratorExportSettings s = settings(0, c.run * kPeriod);
        s.idleThresholdUs = 0;
        Output r;
        vrw(r, st.w, s);
        ASSERT_TRUE(r.ok) << c.run;
        const QByteArray &b = r.bytes;
        // With idle conversion on, the command area has a fixed size of 7999 entries however few
        // are used, so the data offset has to be read from the header.
        EXPECT_EQ(le32(b, 60), 12 * 7999);
        const int commandAt = le32(b, 56);
        for (size_t i = 0; i < c.commands.size(); ++i)
            for (int f = 0; f < 3; ++f)
                EXPECT_EQ(le32(b, commandAt + 12 * int(i) + 4 * f), c.commands[i][size_t(f)]) << c.run << " " << i;
        EXPECT_EQ(le32(b, commandAt + 12 * int(c.commands.size())), 0);   // the rest stays zero
        EXPECT_EQ((b.size() - le32(b, 64)) / 16, 10 + c.words + 1) << c.run;
    }
}

TEST(GeneratorThread, ReportsTheRangeAndFinishesAfterAStop)
{
    Store st(1);
    for (quint64 i = 0; i < 2000; ++i)
        st.at(i * 1000 * kPeriod, i & 0xFF);
    QTemporaryDir dir;
    GeneratorStopFlag stop{1};
    GeneratorExportSettings s = settings(0, 1999 * 1000 * kPeriod);
    // The thread gets pointers to the store and the stop flag, so both are declared before it and
    // outlive it.
    LaFileConvertThread t(LaFileConvertThread::PatternVectors, dir.filePath(QStringLiteral("x.NTV")), &st.w, s, &stop);
    QSignalSpy progress(&t, &LaFileConvertThread::sig_UpdateSaveProgress);
    QSignalSpy info(&t, &LaFileConvertThread::sig_UpdateCvtInfo);
    QEventLoop loop;
    // The loop lives in the test's thread and finished comes from the worker, so quit is queued
    // and runs inside exec. A conversion that ends before exec is entered therefore cannot leave
    // the test waiting.
    QObject::connect(&t, &QThread::finished, &loop, &QEventLoop::quit);
    t.start();
    loop.exec();
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress.at(0).at(1).toInt(), 24);
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info.at(0).at(3).toULongLong(), 0u);   // stopped before the first step
    // A stop does not truncate the file: the trailer and its closing ";" are still written.
    EXPECT_TRUE(testenv::readFile(dir.filePath(QStringLiteral("x.NTV"))).endsWith(';'));
}
