// Pattern-vector and command-vector files checked line by line against runs
// worked out by hand (a second set of cases beside tests/la/generator).

#include "la/generator/GeneratorExport.h"
#include "la/store/WfmList.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <vector>

namespace {

// The writers' arguments gathered as these cases pass them.
struct GeneratorJob {
    // Each pointer may be null, and run then leaves that value out; GeneratorJob() asks for
    // nothing but the returned flag. The objects pointed to belong to the test.
    std::atomic<double> *progress = nullptr;
    const QAtomicInt *stop = nullptr;
    ConvertedRange *range = nullptr;
    QString *error = nullptr;
};

// Calls the writer with six arguments, which fits the pattern-vector and command-vector writers.
// The waveform writer also takes signal names, and a default for them would not apply through a
// function pointer.
template <class Writer>
bool run(Writer writer, const QString &path, const WFM_LIST &store, const GeneratorExportSettings &s,
         const GeneratorJob &job)
{
    GeneratorProgress progress{0.0};
    // The stop request is read once, before the writer starts, so a later change of job.stop does
    // not reach it. Progress likewise goes back to the job after the writer has returned.
    GeneratorStopFlag stop{quint8(job.stop && job.stop->loadRelaxed() ? 1 : 0)};
    ConvertedRange range;
    const bool ok = writer(path, &store, s, progress, stop, range);
    if (job.progress)
        job.progress->store(progress.load());
    // The range is handed back after a failure as well, whereas the error text is set on failure
    // alone.
    if (job.range)
        *job.range = range;
    if (job.error && !ok)
        *job.error = QStringLiteral("not written");
    return ok;
}

bool writePatternVectorFile(const QString &path, const WFM_LIST &store, const GeneratorExportSettings &s,
                            const GeneratorJob &job)
{
    return run(&WritePatternVectorFile, path, store, s, job);
}

bool writeCommandVectorFile(const QString &path, const WFM_LIST &store, const GeneratorExportSettings &s,
                            const GeneratorJob &job)
{
    return run(&WriteCommandVectorFile, path, store, s, job);
}

struct Sample {
    quint64 t;
    quint16 v;
};

// Empties the store first, so one store can serve several cases in a row. The two bytes of v are
// appended as they lie in memory, low byte first on a little-endian host, and the expected data
// columns depend on that order.
void fill(WFM_LIST &store, const std::vector<Sample> &samples)
{
    store.resetToRam();
    store.clearEntries();
    store.setWidthForStateBytes(2);
    for (const Sample &s : samples)
        store.append(s.t, reinterpret_cast<const quint8 *>(&s.v), 2);
}

// A file that cannot be opened gives an empty array, so a missing output shows up as a failed
// comparison.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text passed in brings its own line break. A count of 0 gives an empty array, which the cases
// without left-over vectors rely on.
QByteArray lines(int n, const char *line)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += line;
    return out;
}

// Everything up to the first vector for 16 channels at 100 MHz. The loop test replaces the
// frequency text, so "100MHz" must occur here just once.
const QByteArray kHead16 = "INPUTS NT_Function DATA;\nASSIGN DATA 15..0\n"
                           "RADIX AUTO;\nFREQUENCYMODE  ;\nFREQUENCY 100MHz;\nPATTERN\n";

// Start and end are in picoseconds, and one vector lasts 10000 of them. Repeat, idle threshold,
// timestamps and memory depth stay at their defaults until a test sets them.
GeneratorExportSettings settings100MHz(quint64 start, quint64 end)
{
    GeneratorExportSettings s;
    s.rangeStart = start;
    s.rangeEnd = end;
    s.workFrequency = 100000000;
    s.channelCount = 16;
    return s;
}

} // namespace

// Run lengths are whole periods counted from the output clock, not from the sample times. After 25
// vectors the clock is at 250000, and 252000 is less than one period on. From the same 250000 to
// 262000 is 1.2 periods, so 0x7777 gets one vector, and the 0.2 left over is dropped.
TEST(PatternVectorFile, RunsOfTheOutputClock)
{
    testenv::ScopedTestFolder folder;
    WFM_LIST store;
    fill(store, {{0, 0x0001}, {100000, 0x0003}, {250000, 0x8000}, {252000, 0x7777}, {262000, 0x0004}});
    const QString path = folder.file(QStringLiteral("a.NTV"));
    ConvertedRange range;
    std::atomic<double> progress{0};
    GeneratorJob job;
    job.range = &range;
    job.progress = &progress;
    ASSERT_TRUE(writePatternVectorFile(path, store, settings100MHz(0, 400000), job));
    // 10 vectors of 1 (0 .. 100 ns), 15 of 3, then 0x8000 lasts 0.2 periods: no vector,
    // the clock stays at 250 ns; 0x7777 from there lasts 1.2 periods: 1 vector.
    const QByteArray want = kHead16 + "8FFh 1h\n2FFh 1h\n900h 1h\n" + lines(4, "000h 1h\n") + lines(10, "000h 1h\n") +
                            lines(15, "000h 3h\n") + lines(1, "000h 7777h\n") + lines(5, "000h 4h\n") + ";";
    EXPECT_EQ(readAll(path), want);
    EXPECT_EQ(range.startIndex, 0u);
    EXPECT_EQ(range.endIndex, 4u);
    // The reported end is the time of the last sample converted, 262 ns, and not the range end of
    // 400 ns. The state of that sample appears in the trailer alone.
    EXPECT_EQ(range.endTimestamp, 262000u);
    EXPECT_EQ(progress.load(), 1.0);

    // Four channels: the data values keep their low four bits.
    GeneratorExportSettings four = settings100MHz(0, 400000);
    // 0x7777 cut to four bits is 7. The trailer value 4 already fits and stays as it was.
    four.channelCount = 4;
    ASSERT_TRUE(writePatternVectorFile(path, store, four, GeneratorJob()));
    const QByteArray text = readAll(path);
    EXPECT_TRUE(text.startsWith("INPUTS NT_Function DATA;\nASSIGN DATA 3..0\n"));
    EXPECT_TRUE(text.contains(lines(1, "000h 7h\n") + lines(5, "000h 4h\n") + ";"));
    EXPECT_FALSE(text.contains("8000h"));
}

TEST(PatternVectorFile, RangeEndRepeatAndInitialValue)
{
    testenv::ScopedTestFolder folder;
    WFM_LIST store;
    fill(store, {{0, 0x0005}, {100000, 0x0006}, {200000, 0x0007}, {300000, 0x0008}});
    const QString path = folder.file(QStringLiteral("b.NTV"));
    ConvertedRange range;
    GeneratorJob job;
    job.range = &range;
    // Both ends fall between samples: (200 - 150) / 10 gives five vectors before sample 2 and (250
    // - 200) / 10 five after it.
    GeneratorExportSettings s = settings100MHz(150000, 250000);
    s.repeatOutput = 1;
    ASSERT_TRUE(writePatternVectorFile(path, store, s, job));
    // Starts at sample 2 (the first at or after 150 ns) with the value in effect
    // before it (6); the run to sample 2 holds 6 for 5 vectors, then 7 until the
    // range end (5 vectors); sample 3 lies beyond the end and is the trailer's value.
    const QByteArray want = kHead16 + "8FFh 6h\n2FFh 6h\n900h 6h\n" + lines(4, "000h 6h\n") + lines(5, "000h 6h\n") +
                            lines(5, "000h 7h\n") + lines(5, "000h 8h\n") + "813h 8h\n200h 8h\n100h 8h\n" +
                            lines(2, "000h 8h\n") + ";";
    EXPECT_EQ(readAll(path), want);
    EXPECT_EQ(range.startIndex, 2u);
    EXPECT_EQ(range.startTimestamp, 200000u);
    // Sample 3 supplies the trailer's value but is not counted as converted, because its time lies
    // beyond the range end.
    EXPECT_EQ(range.endIndex, 2u);
}

// A run has to pass both the threshold and the eleven-vector limit: 11 vectors exceed the
// threshold of 10 and still stay plain. For 1011, K = 1000 gives U = 1000 / 8 = 125 and L = 125 -
// 2 = 123, which is 7Bh and so 200h and 47Bh.
TEST(PatternVectorFile, IdleRunsBecomeLoops)
{
    testenv::ScopedTestFolder folder;
    WFM_LIST store;
    struct Case {
        quint64 gapVectors;   // period 100 ns (10 MHz), threshold 1 us = 10 vectors
        // rest is K % 8, the plain vectors after the block: 4 for K = 4 and 0 for K = 1000. Both
        // values are unused in the plain case, which is told apart by its null loopPair.
        int groups, rest;
        const char *loopPair;
    } cases[] = {
        {15, 8, 4, "2FFh 1h\n4FEh 1h\n"},     // K = 4: U = 0, L = 0xFFFE
        {11, -1, 0, nullptr},                 // 11 vectors or fewer: plain
        {1011, 8, 0, "200h 1h\n47Bh 1h\n"},   // K = 1000: U = 125, L = 123
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gapVectors);
        fill(store, {{0, 1}, {c.gapVectors * 100000, 2}});
        const QString path = folder.file(QStringLiteral("c.NTV"));
        GeneratorExportSettings s = settings100MHz(0, c.gapVectors * 100000);
        s.workFrequency = 10000000;
        s.idleThresholdUs = 1;
        QString error;
        GeneratorJob job;
        job.error = &error;
        ASSERT_TRUE(writePatternVectorFile(path, store, s, job)) << error.toStdString() << " " << store.count();
        const QByteArray text = readAll(path);
        const QByteArray head = QByteArray(kHead16).replace("100MHz", "10MHz") + "8FFh 1h\n2FFh 1h\n900h 1h\n" +
                                lines(4, "000h 1h\n");
        ASSERT_TRUE(text.startsWith(head));
        QByteArray body = text.mid(head.size());
        // Removes the five trailer vectors and the one character ";", which leaves the lines of
        // the run itself.
        body.chop(int(lines(5, "000h 2h\n").size()) + 1);
        if (!c.loopPair) {
            EXPECT_EQ(body, lines(int(c.gapVectors), "000h 1h\n"));
            continue;
        }
        // Address of the loop: 7 lines before it, plus 24.
        EXPECT_EQ(body, lines(5, "000h 1h\n") + c.loopPair + lines(10 + c.groups - 8, "000h 1h\n") +
                            "81Fh 1h\n200h 1h\n300h 1h\n" + lines(c.rest, "000h 1h\n"));
    }
}

TEST(PatternVectorFile, MemoryDepthStopAndRefusals)
{
    testenv::ScopedTestFolder folder;
    WFM_LIST store;
    fill(store, {{0, 1}, {300000, 2}, {400000, 3}, {500000, 4}});
    const QString path = folder.file(QStringLiteral("d.NTV"));
    ConvertedRange range;
    GeneratorJob job;
    job.range = &range;
    GeneratorExportSettings s = settings100MHz(0, 500000);
    s.memoryDepth = 20;   // 95 %: 19 lines; the header has 7
    ASSERT_TRUE(writePatternVectorFile(path, store, s, job));
    QByteArray text = readAll(path);
    // Six header lines, seven header vectors, 19 - 7 = 12 vectors of the first run of 30, and five
    // trailer vectors. The closing ";" has no line break and is not counted. The trailer still
    // shows 4, because the walk goes on to the last sample after the limit is reached.
    EXPECT_EQ(text.count('\n'), 6 + 7 + 12 + 5);
    EXPECT_TRUE(text.endsWith(lines(5, "000h 4h\n") + ";"));

    // A stop request: a complete file that ends before the next transition.
    QAtomicInt stop(1);
    // job.range still points at the same object, but run overwrites it, so the 0 checked below
    // comes from this call.
    job.stop = &stop;
    ASSERT_TRUE(writePatternVectorFile(path, store, settings100MHz(0, 500000), job));
    text = readAll(path);
    EXPECT_TRUE(text.endsWith(lines(5, "000h 1h\n") + ";"));
    EXPECT_EQ(range.endIndex, 0u);

    // Nothing to write: no file.
    const QString none = folder.file(QStringLiteral("none.NTV"));
    // Three separate grounds for refusal: a range that begins after the last sample at 500 ns, a
    // working frequency of 0, and a store without entries. They share one path, so a single check
    // at the end covers them all.
    EXPECT_FALSE(writePatternVectorFile(none, store, settings100MHz(600000, 700000), GeneratorJob()));
    GeneratorExportSettings zero = settings100MHz(0, 100);
    zero.workFrequency = 0;
    EXPECT_FALSE(writePatternVectorFile(none, store, zero, GeneratorJob()));
    WFM_LIST empty;
    empty.resetToRam();
    EXPECT_FALSE(writePatternVectorFile(none, empty, settings100MHz(0, 100), GeneratorJob()));
    EXPECT_FALSE(QFile::exists(none));
}

// The runs are 100 / 10 = 10 vectors and (160 - 100) / 10 = 6. The last state, 0x0506, appears
// nowhere in the file, although its index is the reported end.
TEST(CommandVectorFile, HeaderRunsAndTrailer)
{
    testenv::ScopedTestFolder folder;
    WFM_LIST store;
    fill(store, {{0, 0x0102}, {100000, 0x0304}, {160000, 0x0506}});
    const QString path = folder.file(QStringLiteral("a.VRV"));
    ConvertedRange range;
    GeneratorJob job;
    job.range = &range;
    ASSERT_TRUE(writeCommandVectorFile(path, store, settings100MHz(0, 300000), job));
    // One column per byte with the low byte first, so 0x0102 reads 02h 01h.
    const QByteArray np1 = "\tNP\t0\t\t02h\t01h\r\n", np2 = "\tNP\t0\t\t04h\t03h\r\n";
    // The trailer carries the data text made last (the state before the last transition).
    const QByteArray want = QByteArray("INPUTS VR_CMD:-2,VR_PARA:-1,Data[7..0]:7..0,Data[15..8]:15..8;\r\n"
                                       "DataRate 100Mbps;\r\n"
                                       "VOLTAGE 2.5,3.3,3.3,3.3,3.3,3.3,3.3,1.6;\r\n"
                                       "PATTERN\r\n//VR_CMD, VR_PARA, ,Data[7..0],Data[15..8];\r\n") +
                            lines(10, np1) + lines(10, np1) + lines(6, np2) + lines(5, np2) + np2 +
                            "\tWE\t0\t\t04h\t03h\r\n;";
    EXPECT_EQ(readAll(path), want);
    EXPECT_EQ(range.endIndex, 2u);

    EXPECT_EQ(BuildDataFieldList(15, true), QStringLiteral(",Data[7..0]:7..0,Data[15..8]:15..8"));
    const QString wide = BuildDataFieldList(127, false);
    EXPECT_TRUE(wide.endsWith(QStringLiteral(",Data[127..120]")));
    EXPECT_EQ(wide.count(QStringLiteral(",Data[")), 16);
}

TEST(CommandVectorFile, RepeatLinesLoopsAndLeadIn)
{
    testenv::ScopedTestFolder folder;
    WFM_LIST store;
    const QString path = folder.file(QStringLiteral("b.VRV"));
    // The loop of 30 has K = 30 - 4 = 26: LC carries 26 / 8 = 3, and 26 % 8 = 2 plain lines follow
    // the LP. The loop of 4 has K = 0 and nothing left over, and 3 is below the shortest run that
    // loops even with a zero threshold.
    struct Case {
        const char *what;
        quint64 runs;
        bool timestamped;
        int idleUs;
        QByteArray body;   // between the lead-in and the trailer, data text "\t01h\t00h"
    } cases[] = {
        {"repeat of 5", 5, true, -1, "\tRP\t1\t\t01h\t00h\r\n"},
        {"repeat of 600004", 600004, true, -1, "\tRP\t524288\t\t01h\t00h\r\n\tRP\t75712\t\t01h\t00h\r\n"},
        {"4 timestamped: plain", 4, true, -1, lines(4, "\tNP\t0\t\t01h\t00h\r\n")},
        {"loop of 4", 4, false, 0,
         "\tNP\t0\t\t01h\t00h\r\n\tLC\t0\t\t01h\t00h\r\n" + lines(2, "\tNP\t0\t\t01h\t00h\r\n") + ":A0\r\n" +
             lines(7, "\tNP\t0\t\t01h\t00h\r\n") + "\tLP\tA0\t\t01h\t00h\r\n"},
        {"loop of 30", 30, false, 0,
         "\tNP\t0\t\t01h\t00h\r\n\tLC\t3\t\t01h\t00h\r\n" + lines(2, "\tNP\t0\t\t01h\t00h\r\n") + ":A0\r\n" +
             lines(7, "\tNP\t0\t\t01h\t00h\r\n") + "\tLP\tA0\t\t01h\t00h\r\n" + lines(2, "\tNP\t0\t\t01h\t00h\r\n")},
        {"3 never loops", 3, false, 0, lines(3, "\tNP\t0\t\t01h\t00h\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Sample 0 (value 1) from 0, sample 1 (value 2) after `runs` vectors of 10 ns.
        fill(store, {{0, 1}, {c.runs * 10000, 2}});
        GeneratorExportSettings s = settings100MHz(0, c.runs * 10000);
        s.timestamped = c.timestamped;
        s.idleThresholdUs = c.idleUs;
        ASSERT_TRUE(writeCommandVectorFile(path, store, s, GeneratorJob()));
        const QByteArray text = readAll(path);
        const QByteArray np = "\tNP\t0\t\t01h\t00h\r\n";
        // The first match is the lead-in, even when the run begins with the same NP line. The
        // assertion rejects -1, which means the lead-in was not found.
        const int head = text.indexOf(lines(10, np));
        ASSERT_GT(head, 0);
        QByteArray body = text.mid(head + lines(10, np).size());
        // Five NP lines, one more NP and the WE, all with value 1: the second sample ends the run
        // without its own value being written.
        const QByteArray trailer = lines(6, np) + "\tWE\t0\t\t01h\t00h\r\n;";
        ASSERT_TRUE(body.endsWith(trailer));
        body.chop(trailer.size());
        EXPECT_EQ(body, c.body);
    }

    // The lead-in holds the sample before the one in effect at the range start.
    fill(store, {{0, 7}, {100000, 8}, {200000, 9}});
    // Sample 1 is in effect at 150 ns, yet the lead-in shows sample 0. The pattern-vector header
    // differs here and holds the state in effect. With a range start of 0 there is no earlier
    // sample, and the lead-in holds sample 0 itself.
    ASSERT_TRUE(writeCommandVectorFile(path, store, settings100MHz(150000, 250000), GeneratorJob()));
    EXPECT_TRUE(readAll(path).contains(lines(10, "\tNP\t0\t\t07h\t00h\r\n")));

    // The store still has a third sample at 200 ns, beyond this range end, which the looped cases
    // above do not have.
    GeneratorExportSettings repeat = settings100MHz(0, 100000);
    repeat.repeatOutput = 1;
    ASSERT_TRUE(writeCommandVectorFile(path, store, repeat, GeneratorJob()));
    // The range ends at the second sample: the last data text made is its state (8).
    EXPECT_TRUE(readAll(path).endsWith(lines(5, "\tNP\t0\t\t08h\t00h\r\n") + "\tJP\t0\t\t08h\t00h\r\n" +
                                       "\tNP\t0\t\t08h\t00h\r\n\tWE\t0\t\t08h\t00h\r\n;"));
}
