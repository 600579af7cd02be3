// The chart's series: the point buffer and the 64 KB blocks of its store
// file, the block summaries behind drawing and the range queries, store
// failures, and the chart section of the capture file (written, read back,
// and refused when damaged).

#include "core/storage/cBinStream.h"
#include "pa/framework/KvGraphicSection.h"
#include "pa/framework/KvGraphicSeries.h"
#include "platform/TempFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <cmath>
#include <csignal>
#include <cstring>
#include <thread>

namespace {

constexpr int N = KvGraphicSeries::BlockPoints;

// Points at 1000 ps steps from `t0`, values from `value(i)`.
template <typename F> void fill(KvGraphicSeries &s, qint64 count, F value, quint64 t0 = 1000, quint64 step = 1000)
{
    for (qint64 i = 0; i < count; ++i)
        ASSERT_TRUE(s.AddPoint({t0 + quint64(i) * step, value(i)}));
}

double identity(qint64 i) { return double(i); }

// The y range a path covers (its bounding box), as values.
struct PathValues {
    double high, low;
};

PathValues valuesOf(const QPainterPath &path, int top, int height, double low, double high)
{
    const QRectF box = path.boundingRect();
    const double scale = height / (high - low);
    const double offset = low * scale + top + height;
    return {(offset + 0.5 - box.top()) / scale, (offset + 0.5 - box.bottom()) / scale};
}

} // namespace

TEST(ChartSeries, TheFourThousandNinetySixthPointWritesTheFirstBlock)
{
    KvGraphicSeries s(QStringLiteral("PWM #1"));
    ASSERT_TRUE(s.IsUsable()) << s.StoreError().toStdString();
    EXPECT_EQ(s.Maximum(), -1e20);
    EXPECT_EQ(s.Minimum(), 1e20);
    EXPECT_FALSE(s.HasData());
    fill(s, N - 1, identity);
    EXPECT_EQ(QFileInfo(s.StorePath()).size(), 0);
    EXPECT_EQ(s.BufferedCount(), N - 1);
    ASSERT_TRUE(s.AddPoint({quint64(N) * 1000, 7.5}));
    EXPECT_EQ(s.BufferedCount(), 0);
    EXPECT_EQ(s.StoredBlocks(), 1);
    EXPECT_EQ(QFileInfo(s.StorePath()).size(), 65536);
    ASSERT_TRUE(s.AddPoint({quint64(N + 1) * 1000, -2}));
    EXPECT_EQ(s.BufferedCount(), 1);
    EXPECT_EQ(s.TotalCount(), N + 1);
    EXPECT_EQ(QFileInfo(s.StorePath()).size(), 65536);
    EXPECT_EQ(s.FirstTime(), 1000u);
    EXPECT_EQ(s.LastTime(), quint64(N + 1) * 1000);
    EXPECT_EQ(s.Maximum(), double(N - 2));
    EXPECT_EQ(s.Minimum(), -2);

    // The block in the file: 16 bytes a point, little-endian time and value.
    QFile f(s.StorePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    EXPECT_EQ(qFromLittleEndian<quint64>(b.constData() + 16 * 5), 6000u);
    double v;
    std::memcpy(&v, b.constData() + 16 * (N - 1) + 8, 8);
    EXPECT_EQ(v, 7.5);
}

TEST(ChartSeries, StoreFilesLiveInAPrivateFolderAndGoWithTheSeries)
{
    const QString folder = platform::privateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                  QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
    QString path;
    {
        KvGraphicSeries s(QStringLiteral("a"));
        path = s.StorePath();
        EXPECT_TRUE(path.startsWith(folder + QStringLiteral("/GraphicStore.tmp")));
        EXPECT_TRUE(QFile::exists(path));
        KvGraphicSeries other(QStringLiteral("b"));
        EXPECT_NE(other.StorePath(), path);
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(platform::privateTempFolder(), folder);
}

TEST(ChartSeries, AStoreThatCannotBeMadeLeavesTheSeriesUnusable)
{
    KvGraphicSeries s(QStringLiteral("x"), QStringLiteral("/nonexistent-folder/for/chart"));
    EXPECT_FALSE(s.IsUsable());
    EXPECT_FALSE(s.StoreError().isEmpty());
    EXPECT_FALSE(s.AddPoint({1, 1}));
    EXPECT_EQ(s.TotalCount(), 0);
}

TEST(ChartSeries, ClearStartsAgainFromAnEmptyStore)
{
    KvGraphicSeries s(QStringLiteral("x"));
    fill(s, 2 * N + 10, identity);
    s.Clear();
    EXPECT_EQ(s.TotalCount(), 0);
    EXPECT_EQ(s.StoredBlocks(), 0);
    EXPECT_FALSE(s.HasData());
    EXPECT_EQ(QFileInfo(s.StorePath()).size(), 0);
    fill(s, N, [](qint64) { return 3.0; }, 5);
    EXPECT_EQ(s.FirstTime(), 5u);
    EXPECT_EQ(s.Maximum(), 3.0);
    EXPECT_EQ(QFileInfo(s.StorePath()).size(), 65536);
}

TEST(ChartSeries, LastPointsFromBufferBlocksAndSummaries)
{
    KvGraphicSeries s(QStringLiteral("x"));
    // A spike older than every window asked below must not count.
    fill(s, 3 * N + 100, [](qint64 i) { return i == 10 ? 1e6 : double(i); });
    const qint64 total = 3 * N + 100;
    struct Case {
        quint64 n;
        quint64 start;
        double max, min;
    } cases[] = {
        {0, quint64(total) * 1000, double(total - 1), double(total - 1)},   // 0 counts as 1
        {50, quint64(total - 50 + 1) * 1000, double(total - 1), double(total - 50)},
        {100, quint64(total - 100 + 1) * 1000, double(total - 1), double(total - 100)},
        {5000, quint64(total - 5000 + 1) * 1000, double(total - 1), double(total - 5000)},
        {2 * N + 100, quint64(N + 1) * 1000, double(total - 1), double(N)},
        {quint64(total) + 1, 1000, 1e6, 0},   // more than there are: the whole series
    };
    for (const Case &c : cases) {
        quint64 end = 0, start = 0;
        double max = 0, min = 0;
        s.RangeOfLastPoints(c.n, end, start, max, min);
        EXPECT_EQ(end, quint64(total) * 1000) << c.n;
        EXPECT_EQ(start, c.start) << c.n;
        EXPECT_EQ(max, c.max) << c.n;
        EXPECT_EQ(min, c.min) << c.n;
    }
    // At most one block is read per query.
    const qint64 before = s.BlockReads();
    quint64 e, st;
    double mx, mn;
    s.RangeOfLastPoints(3 * N - 7, e, st, mx, mn);
    EXPECT_LE(s.BlockReads() - before, 1);
}

TEST(ChartSeries, LastPeriodWithTheOnePointBeforeIt)
{
    KvGraphicSeries s(QStringLiteral("x"));
    fill(s, 3 * N + 100, [](qint64 i) { return i == 10 ? -1e6 : double(i); });
    const qint64 total = 3 * N + 100;   // point i at (i + 1) * 1000 ps, value i
    struct Case {
        quint64 period;
        double max, min;
    } cases[] = {
        {50 * 1000, double(total - 1), double(total - 51)},   // inside the buffer
        {1000 * 1000, double(total - 1), double(total - 1001)},
        {2 * N * 1000 + 500, double(total - 1), double(total - 1 - 2 * N - 1)},
        {quint64(total) * 1000, 3.0 * N + 99, -1e6},   // longer than the series: its extremes
    };
    for (const Case &c : cases) {
        double max = 0, min = 0;
        s.RangeOfLastPeriod(c.period, max, min);
        EXPECT_EQ(max, c.max) << c.period;
        EXPECT_EQ(min, c.min) << c.period;
    }
}

TEST(ChartSeries, DrawingMergesWholeBlocksFromTheirSummaries)
{
    KvGraphicSeries s(QStringLiteral("x"));
    // A spike deep inside block 5 and a dip inside block 40.
    fill(s, 64 * N + 10, [](qint64 i) { return i == 5 * N + 777 ? 100.0 : i == 40 * N + 3 ? -100.0 : 1.0; });
    ASSERT_TRUE(s.SetDrawWindow(1000, quint64(64 * N + 10) * 1000, -200, 200));
    const qint64 before = s.BlockReads();
    const int width = 20, height = 400;
    const QPainterPath path = s.DrawPath(0, 0, width, height);
    // 64 blocks in 20 columns: the blocks inside one column are not read.
    EXPECT_LE(s.BlockReads() - before, 2 * width + 2);
    EXPECT_LE(path.elementCount(), 4 * (width + 2) + 1);
    const PathValues v = valuesOf(path, 0, height, -200, 200);
    EXPECT_NEAR(v.high, 100.0, 1.0);
    EXPECT_NEAR(v.low, -100.0, 1.0);
}

TEST(ChartSeries, RepaintCostFollowsThePlotWidth)
{
    // 256 blocks, a plot 32 pixels wide: the reads stay near the width,
    // whatever the length of the series.
    KvGraphicSeries s(QStringLiteral("x"));
    fill(s, 256 * N, [](qint64 i) { return double(i % 1000); });
    ASSERT_TRUE(s.SetDrawWindow(1000, quint64(256 * N) * 1000, 0, 1000));
    const qint64 before = s.BlockReads();
    const QPainterPath path = s.DrawPath(0, 0, 32, 100);
    EXPECT_LE(s.BlockReads() - before, 2 * 32 + 2);
    EXPECT_GT(path.elementCount(), 4 * 16);
    // A window over the first blocks reads nothing after it.
    ASSERT_TRUE(s.SetDrawWindow(1000, quint64(2 * N) * 1000, 0, 1000));
    const qint64 mid = s.BlockReads();
    s.DrawPath(0, 0, 32, 100);
    EXPECT_LE(s.BlockReads() - mid, 4);
}

TEST(ChartSeries, DrawWindowEdges)
{
    KvGraphicSeries s(QStringLiteral("x"));
    // Two blocks with a gap between them, then buffered points.
    fill(s, N, identity, 1000, 1000);
    fill(s, N + 10, identity, 100000000, 1000);
    const int width = 100, height = 50;
    // After every point: nothing.
    ASSERT_TRUE(s.SetDrawWindow(200000000, 300000000, 0, 10));
    EXPECT_TRUE(s.DrawPath(0, 0, width, height).isEmpty());
    // Between the blocks: the line starts at the later block's first point.
    const quint64 start = 50000000, end = 100000000 + 20 * 1000;
    ASSERT_TRUE(s.SetDrawWindow(start, end, 0, 10));
    const QPainterPath p = s.DrawPath(0, 0, width, height);
    ASSERT_FALSE(p.isEmpty());
    EXPECT_EQ(p.elementAt(0).x, std::trunc(double(100000000 - start) * width / double(end - start)));
    EXPECT_FALSE(s.SetDrawWindow(5, 5, 1, 1));
    EXPECT_TRUE(s.DrawPath(0, 0, width, height).isEmpty());
}

TEST(ChartSeries, OneThreadAppendsWhileAnotherDrawsAndAsks)
{
    KvGraphicSeries s(QStringLiteral("x"));
    constexpr int total = 12 * N + 300;
    std::thread capture([&] {
        for (int i = 0; i < total; ++i)
            s.AddPoint({quint64(i + 1) * 1000, double(i % 500)});
    });
    qint64 seen = 0;
    while (seen < total) {
        seen = s.TotalCount();
        quint64 end, start;
        double max, min;
        s.RangeOfLastPoints(5000, end, start, max, min);
        EXPECT_LE(start, end);
        s.RangeOfLastPeriod(3000000, max, min);
        if (s.HasData() && s.SetDrawWindow(s.FirstTime(), s.LastTime(), 0, 500))
            s.DrawPath(0, 0, 300, 100);
    }
    capture.join();
    EXPECT_EQ(s.StoredBlocks(), 12);
    EXPECT_EQ(s.BufferedCount(), 300);
    EXPECT_EQ(s.Maximum(), 499);
}

TEST(ChartSeries, AShortenedStoreIsReportedAndDrawingGoesOn)
{
    KvGraphicSeries s(QStringLiteral("PWM #2"));
    fill(s, 3 * N + 5, identity);
    ASSERT_TRUE(QFile::resize(s.StorePath(), 1000));
    ASSERT_TRUE(s.SetDrawWindow(1000, quint64(3 * N + 5) * 1000, 0, 4 * N));
    s.DrawPath(0, 0, 200, 100);
    EXPECT_TRUE(s.StoreError().contains(QStringLiteral("could not read"))) << s.StoreError().toStdString();
    quint64 end, start;
    double max, min;
    s.RangeOfLastPoints(2 * N, end, start, max, min);
    EXPECT_EQ(max, double(3 * N + 4));
    // Saving refuses to promise points it cannot read.
    QByteArray bytes;
    cBinStream out(&bytes, QIODevice::WriteOnly);
    EXPECT_FALSE(s.Serialize(out, true));
}

// In a child process: the file size limit makes the second block's write fail.
bool failedWriteKeepsStoredPoints()
{
    KvGraphicSeries s(QStringLiteral("PWM #3"));
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = 65536;
    setrlimit(RLIMIT_FSIZE, &limit);
    bool ok = true;
    for (int i = 0; i < N; ++i)
        ok = s.AddPoint({quint64(i + 1), double(i)}) && ok;
    for (int i = N; i < 2 * N - 1; ++i)
        ok = s.AddPoint({quint64(i + 1), 1e9}) && ok;
    const bool refused = !s.AddPoint({quint64(2 * N), 1e9});
    const bool later = !s.AddPoint({quint64(2 * N + 1), 1e9});
    const bool kept = s.TotalCount() == N && s.StoredBlocks() == 1 && s.Maximum() == N - 1 &&
                      s.LastTime() == quint64(N) && QFileInfo(s.StorePath()).size() == 65536;
    const bool said = s.StoreError().contains(QStringLiteral("could not write"));
    return ok && refused && later && kept && said;
}

TEST(ChartSeriesDeathTest, AFailedBlockWriteKeepsTheStoredPointsAndIsReported)
{
    EXPECT_EXIT(std::_Exit(failedWriteKeepsStoredPoints() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// ---- the chart section ----------------------------------------------------------------

namespace {

struct Section {
    QByteArray bytes;
    QBuffer *device = nullptr;
};

KvGraphicViewRecord viewRecord(int series, const QString &unit)
{
    KvGraphicViewRecord r;
    r.mode = 2;
    r.lastPoints = 500;
    r.lastPeriod = 5000000000;
    r.windowStart = 10;
    r.windowEnd = 99999;
    r.userMinimum = -3.5;
    r.userMaximum = 12.25;
    r.userRange = true;
    r.seriesCount = series;
    r.timeUnit = QStringLiteral("ps");
    r.valueUnit = unit;
    return r;
}

// Raw helpers to write damaged sections.
void raw32(cBinStream &s, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    s.writeRawData(b, 4);
}

void header(cBinStream &s, qint32 views, qint32 series)
{
    s << qint64(0x29993275) << qint64(256) << qint32(256);
    raw32(s, 0);
    raw32(s, 0);
    raw32(s, views);
    raw32(s, series);
}

void viewRecords(cBinStream &s, int n, qint32 seriesEach)
{
    s << qint32(257);
    for (int i = 0; i < n; ++i) {
        const QByteArray r = viewRecord(seriesEach, QStringLiteral("%")).Encode();
        s.writeRawData(r.constData(), r.size());
    }
}

void seriesRecord(cBinStream &s, qint32 position, qint64 count, int pointsWritten)
{
    s << qint32(258) << position;
    char rec[72] = "S";
    qToLittleEndian(count, rec + 64);
    s.writeRawData(rec, 72);
    for (int i = 0; i < pointsWritten; ++i) {
        const KvGraphicPoint p{quint64(i + 1), double(i)};
        s.writeRawData(reinterpret_cast<const char *>(&p), 16);
    }
}

bool readBack(QByteArray &bytes, KvGraphicSectionData &out, bool blocks = false, QString *error = nullptr)
{
    cBinStream in(&bytes, QIODevice::ReadOnly);
    in.setBlockMode(blocks);
    return KvGraphicReadSection(in, out, QString(), error);
}

} // namespace

TEST(ChartSection, WrittenAndReadBackInBothStreamModes)
{
    KvGraphicSeries a(QStringLiteral("PWM #1")), b(QStringLiteral("A name longer than sixty-three characters is cut "
                                                                 "where the record ends, here"));
    fill(a, 2 * N + 17, [](qint64 i) { return double(i) * 0.5; });
    fill(b, 3, [](qint64 i) { return -double(i); });
    KvGraphicHeader h;
    h.mainViewMode = 1;
    h.mainViewIndex = 0;
    std::vector<KvGraphicViewRecord> views{viewRecord(2, QStringLiteral("KHz"))};
    KvGraphicSectionSeries sa{0, {{QColor(237, 28, 36), 3, 2}, false}, &a};
    KvGraphicSectionSeries sb{0, {{QColor(0, 162, 232), 0, 1}, true}, &b};
    for (bool blocks : {false, true}) {
        QByteArray bytes;
        {
            cBinStream out(&bytes, QIODevice::WriteOnly);
            out.setBlockMode(blocks);
            ASSERT_TRUE(KvGraphicWriteSection(out, h, views, {sa, sb}));
            out.finish();
        }
        KvGraphicSectionData d;
        ASSERT_TRUE(readBack(bytes, d, blocks));
        EXPECT_EQ(d.header.mainViewMode, 1);
        EXPECT_EQ(d.header.views, 1);
        EXPECT_EQ(d.header.series, 2);
        ASSERT_EQ(d.views.size(), 1u);
        const KvGraphicViewRecord &v = d.views[0];
        EXPECT_EQ(v.mode, 2);
        EXPECT_EQ(v.lastPoints, 500);
        EXPECT_EQ(v.lastPeriod, 5000000000);
        EXPECT_EQ(v.windowEnd, 99999u);
        EXPECT_EQ(v.userMaximum, 12.25);
        EXPECT_TRUE(v.userRange);
        EXPECT_EQ(v.valueUnit, QStringLiteral("KHz"));
        ASSERT_EQ(d.styles.size(), 2u);
        EXPECT_EQ(d.styles[0].style.colour, QColor(237, 28, 36));
        EXPECT_EQ(d.styles[0].style.styleWord, 3);
        EXPECT_EQ(d.styles[0].style.width, 2);
        EXPECT_TRUE(d.styles[1].hidden);
        ASSERT_EQ(d.pending[0].size(), 2u);
        KvGraphicSeries &ra = *d.pending[0][0];
        EXPECT_EQ(ra.Name(), QStringLiteral("PWM #1"));
        EXPECT_EQ(ra.TotalCount(), 2 * N + 17);
        EXPECT_EQ(ra.StoredBlocks(), 2);
        EXPECT_EQ(ra.Maximum(), a.Maximum());
        EXPECT_EQ(ra.LastTime(), a.LastTime());
        EXPECT_EQ(d.pending[0][1]->Name().size(), 63);
        EXPECT_EQ(d.pending[0][1]->Minimum(), -2);
    }
}

TEST(ChartSection, StyleRecordLayout)
{
    KvGraphicStyleRecord r{{QColor(255, 127, 39), 7, 3}, true};
    EXPECT_EQ(r.Encode(), QByteArray::fromHex("01000000ffffffff7f7f2727000000000700000003000000010000" "00"));
}

TEST(ChartSection, DamagedSectionsAreRefused)
{
    struct Case {
        const char *what;
        std::function<void(cBinStream &)> write;
    } cases[] = {
        {"another version", [](cBinStream &s) { s << qint64(0x29993275) << qint64(257) << qint32(272); }},
        {"nine views", [](cBinStream &s) { header(s, 9, 0); }},
        {"more series than eight per view", [](cBinStream &s) { header(s, 1, 9); }},
        {"a negative view count", [](cBinStream &s) { header(s, -1, 0); }},
        {"view records before the header", [](cBinStream &s) {
             s << qint64(0x29993275) << qint64(256);
             viewRecords(s, 1, 0);
         }},
        {"a series before the header", [](cBinStream &s) {
             s << qint64(0x29993275) << qint64(256);
             seriesRecord(s, 0, 1, 1);
         }},
        {"view records cut short", [](cBinStream &s) {
             header(s, 3, 0);
             s << qint32(257);
             s.writeRawData(QByteArray(200, 0).constData(), 200);
         }},
        {"a view of nine series", [](cBinStream &s) {
             header(s, 1, 8);
             viewRecords(s, 1, 9);
         }},
        {"view position 8", [](cBinStream &s) {
             header(s, 1, 1);
             viewRecords(s, 1, 1);
             seriesRecord(s, 8, 1, 1);
         }},
        {"a ninth series in one view", [](cBinStream &s) {
             header(s, 1, 8);
             viewRecords(s, 1, 8);
             for (int i = 0; i < 9; ++i)
                 seriesRecord(s, 0, 1, 1);
         }},
        {"more points than bytes", [](cBinStream &s) {
             header(s, 1, 1);
             viewRecords(s, 1, 1);
             seriesRecord(s, 0, qint64(1) << 40, 2);
         }},
        {"a negative point count", [](cBinStream &s) {
             header(s, 1, 1);
             viewRecords(s, 1, 1);
             seriesRecord(s, 0, -1, 0);
         }},
        {"more styles than series", [](cBinStream &s) {
             header(s, 1, 0);
             viewRecords(s, 1, 0);
             s << qint32(259);
             s.writeRawData(QByteArray(28, 0).constData(), 28);
         }},
    };
    for (const Case &c : cases) {
        QByteArray bytes;
        {
            cBinStream out(&bytes, QIODevice::WriteOnly);
            c.write(out);
            out.finish();
        }
        KvGraphicSectionData d;
        QString error;
        EXPECT_FALSE(readBack(bytes, d, false, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(ChartSection, UnknownTagsAreSkippedAndTheEndTagIsOptional)
{
    QByteArray bytes;
    {
        cBinStream out(&bytes, QIODevice::WriteOnly);
        header(out, 1, 1);
        out << qint32(999);
        viewRecords(out, 1, 1);
        out << qint32(300);
        seriesRecord(out, 0, 3, 3);
        out.finish();
    }
    KvGraphicSectionData d;
    ASSERT_TRUE(readBack(bytes, d));
    ASSERT_EQ(d.pending[0].size(), 1u);
    EXPECT_EQ(d.pending[0][0]->TotalCount(), 3);
    EXPECT_EQ(d.pending[0][0]->Name(), QStringLiteral("S"));
}
