#include "la/report/LaMeasReport.h"
#include "la/report/LaRptSaveThread.h"
#include "la/report/LaTransitionReport.h"

#include "ReportFixtures.h"
#include "core/storage/cBinStream.h"
#include "core/base/Helpers.h"
#include "la/waveform/LaWaveformRecords.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using reporttest::Store;

namespace {

struct Page {
    CHINFO l[2];
    CURSOR_INFO cursors;
    Store s;
    Page()
    {
        std::memset(static_cast<void *>(l), 0, sizeof(l));
        const qint32 c0[] = {0}, c1[] = {1};
        l[0].setName("CLK");
        l[0].setChannels(c0, 1);
        l[1].setName("EN");
        l[1].setChannels(c1, 1);
        cursors.reset();
        reporttest::addClock(s, 0, 8, 1000);   // changes at 1000..8000
    }
    ~Page()
    {
        l[0].clear();
        l[1].clear();
    }
};

// A transition report of one clock channel with `changes` changes 10 ps apart.
struct ClockReport {
    Store s;
    CHINFO l[1];
    LaTransitionReport r;
    explicit ClockReport(int changes)
    {
        reporttest::addClock(s, 0, changes, 10);
        std::memset(static_cast<void *>(l), 0, sizeof(l));
        const qint32 c0[] = {0};
        l[0].setName("CLK");
        l[0].setChannels(c0, 1);
        const int labels[] = {0, -1};
        r.setSource(&s.w, l, labels, 0, false);
    }
    ~ClockReport() { l[0].clear(); }
};

} // namespace

TEST(LaMeasReport, NewReportAndChoosingAType)
{
    Page p;
    LaMeasReport r;
    r.setSource(p.l, 2, &p.cursors);
    r.setCapture(&p.s.w);
    EXPECT_EQ(r.rowCount(), 201);
    EXPECT_EQ(r.index(0, 0).data().toString(), "Click to Add...");
    EXPECT_EQ(r.index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    EXPECT_EQ(r.flags(r.index(200, 0)), Qt::NoItemFlags);
    QSignalSpy enable(&r, &LaMeasReport::sig_UserInfoEnable);
    r.setData(r.index(0, 0), 11);
    EXPECT_EQ(r.index(0, 1).data().toString(), "CLK");
    EXPECT_EQ(r.index(0, 2).data().toString(), "EN");
    EXPECT_EQ(r.index(0, 3).data().toString(), "Begin");
    EXPECT_EQ(enable.count(), 1);
    EXPECT_TRUE(r.isTimerActive());
    EXPECT_EQ(r.index(0, 5).data().toString(), "Analyzing...");
    r.setData(r.index(1, 0), 1);
    r.setData(r.index(2, 0), 3);
    r.setData(r.index(2, 3), 1);   // from cursor A (0 ps)
    ASSERT_TRUE(r.waitForCalculation(10000));
    EXPECT_TRUE(r.isResultValid(1));
    EXPECT_EQ(r.index(1, 7).data().toString(), formatTimePs(2000, 3, false));
    EXPECT_EQ(r.index(2, 3).data().toString(), "Cursor A");
    EXPECT_EQ(r.index(2, 8).data().toString(), "8");
    EXPECT_EQ(r.index(0, 5).data().toString(), "---");   // EN never changes
    EXPECT_EQ(r.index(1, 5).data(LaMeasReport::PositionRole).toLongLong(), 1000);
    // Setting a cell to its current value keeps the result.
    r.setData(r.index(1, 3), 0);
    EXPECT_TRUE(r.isResultValid(1));
    // Moving a cursor invalidates only rows bound to cursors.
    r.invalidateCursorRows();
    EXPECT_TRUE(r.isResultValid(1));
    EXPECT_FALSE(r.isResultValid(2));
}

TEST(LaMeasReport, SettingsRoundTripAndOldLayouts)
{
    Page p;
    LaMeasReport a;
    a.setSource(p.l, 2, &p.cursors);
    a.setData(a.index(0, 0), 9);
    a.setData(a.index(0, 4), 3);
    a.setUserInfo(0, "note");
    QByteArray bytes;
    {
        cBinStream s(&bytes, QIODevice::WriteOnly);
        a.saveSettings(s);
    }
    LaMeasReport b;
    b.setSource(p.l, 2, &p.cursors);
    {
        cBinStream s(&bytes, QIODevice::ReadOnly);
        ASSERT_TRUE(b.loadSettings(s));
        ASSERT_EQ(b.lastSettingsTag(), LaMeasReport::TagCurrent);
        ASSERT_TRUE(b.loadUserInfo(s));
    }
    EXPECT_EQ(b.rowCount(), 201);
    EXPECT_EQ(b.index(0, 0).data().toString(), "Positive Pulse Width");
    EXPECT_EQ(b.index(0, 4).data().toString(), "Cursor C");
    EXPECT_EQ(b.userInfo(0), "note");
    // A stored count beyond the capacity is refused and changes nothing.
    QByteArray bad;
    {
        cBinStream s(&bad, QIODevice::WriteOnly);
        s << qint32(LaMeasReport::TagCurrent) << qint32(5000);
    }
    cBinStream s(&bad, QIODevice::ReadOnly);
    EXPECT_FALSE(b.loadSettings(s));
    EXPECT_EQ(b.index(0, 0).data().toString(), "Positive Pulse Width");
}

TEST(LaMeasReport, CsvHasOneLinePerRowWithoutAFinalLineEnd)
{
    Page p;
    LaMeasReport r;
    r.setSource(p.l, 2, &p.cursors);
    r.setCapture(&p.s.w);
    r.setData(r.index(0, 0), 3);
    ASSERT_TRUE(r.waitForCalculation(10000));
    const QString path = testenv::rootFolder() + "/m.csv";
    double progress = 0;
    ASSERT_TRUE(r.saveCsv(path, &progress));
    const QByteArray all = testenv::readFile(path);
    const QList<QByteArray> lines = all.split('\n');
    EXPECT_EQ(lines.size(), 201);
    EXPECT_TRUE(lines[0].startsWith("Measurement Type,Label Name A"));
    EXPECT_EQ(lines[1], "Edge Count,CLK,,Begin,End,---,---,---,8,\r");
    EXPECT_EQ(lines[2], ",,,,,,,,,\r");
    EXPECT_FALSE(all.endsWith('\n'));
    EXPECT_NEAR(progress, 1.0, 1e-9);
}

TEST(LaRptSaveThread, SplitsIntoNumberedFilesAndPicksTheWriterByName)
{
    ClockReport clock(69999);   // 70,000 rows
    LaTransitionReport &r = clock.r;
    ASSERT_EQ(r.rowCount(), 70000);
    RptSaveSetting o;
    o.strFileName = testenv::rootFolder() + "/split/name.CSV";
    QDir().mkpath(testenv::rootFolder() + "/split");
    o.fSaveSplit = true;
    LaRptSaveThread t(nullptr, LaReportKind::Transition, &r, o);
    QList<int> flags;
    QObject::connect(&t, &LaRptSaveThread::sig_UpdateSaveProgress, [&](double, int f) { flags << f; });
    t.saveAll();
    EXPECT_EQ(flags, (QList<int>{12, 12, 12}));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QFile::exists(testenv::rootFolder() + QStringLiteral("/split/name_%1.CSV").arg(i)));
    EXPECT_FALSE(QFile::exists(testenv::rootFolder() + "/split/name_3.CSV"));
    const QByteArray f0 = testenv::readFile(testenv::rootFolder() + "/split/name_0.CSV");
    EXPECT_EQ(f0.count('\n'), 32000);
    EXPECT_TRUE(f0.contains("=\""));   // CSV writer chosen for .CSV
    const QByteArray f2 = testenv::readFile(testenv::rootFolder() + "/split/name_2.CSV");
    EXPECT_EQ(f2.count('\n'), 70000 - 64000);
    // The synchronous form and the text writer.
    RptSaveSetting one;
    one.strFileName = testenv::rootFolder() + "/one.txt";
    int status = -1;
    EXPECT_TRUE(saveLaReport(LaReportKind::Transition, &r, one, &status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(testenv::readFile(one.strFileName).contains("=\""));
    // A kind without a writer writes nothing.
    RptSaveSetting custom;
    custom.strFileName = testenv::rootFolder() + "/c.csv";
    EXPECT_FALSE(saveLaReport(LaReportKind::Customised, &r, custom, &status));
    EXPECT_FALSE(QFile::exists(custom.strFileName));
    EXPECT_EQ(SplitFileName("a.b.csv", 2), "a.b_2.csv");
}

TEST(LaRptSaveThread, RangesAndTheMeasurementReport)
{
    ClockReport clock(99);   // 100 rows
    LaTransitionReport &r = clock.r;
    // A range of report rows (range kind 1): rows 10..19 in one file.
    RptSaveSetting o;
    o.strFileName = testenv::rootFolder() + "/range.txt";
    o.fSaveRange = o.fRowRange = true;
    o.iRangeKind = 1;
    o.iRangeFrom = 10;
    o.iRangeTo = 19;
    o.u64Options = RptSaveSetting::OptRowNumbers;
    LaRptSaveThread t(nullptr, LaReportKind::Transition, &r, o);
    t.saveAll();
    EXPECT_EQ(t.lastStatus(), 0);
    const QList<QByteArray> lines = testenv::readFile(o.strFileName).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith("10,")) << lines[1].constData();   // the sample before row 10's time, row 10
    // The measurement report writes all its rows whatever the range.
    Page p;
    LaMeasReport m;
    m.setSource(p.l, 2, &p.cursors);
    RptSaveSetting mo = o;
    mo.strFileName = testenv::rootFolder() + "/meas.csv";
    LaRptSaveThread mt(nullptr, LaReportKind::Measurement, &m, mo);
    mt.saveAll();
    EXPECT_EQ(mt.lastStatus(), 0);
    EXPECT_EQ(testenv::readFile(mo.strFileName).count('\n'), 200);
}

TEST(LaMeasReport, OlderSettingsLayouts)
{
    // Tag 0x160419: 88-byte rows (definition, then the done flag); tag
    // 0x220629: 136-byte rows and no user-info block.
    LaMeasItem row;
    std::memset(&row, 0, sizeof(row));
    row.iType = 10;
    row.iFrom = 1;
    std::strcpy(row.szLabelA, "EN");
    struct Case {
        qint32 tag;
        int bytes;
    } cases[] = {{LaMeasReport::TagOld, kLaMeasItemOldBytes}, {LaMeasReport::TagPrevious, int(sizeof(LaMeasItem))}};
    for (const auto &c : cases) {
        QByteArray bytes;
        {
            cBinStream s(&bytes, QIODevice::WriteOnly);
            s << c.tag << qint32(1);
            QByteArray raw(c.bytes, 0);
            std::memcpy(raw.data(), &row, kLaMeasItemDefinitionBytes);
            raw[kLaMeasItemDefinitionBytes] = 1;   // a stored done flag is not trusted
            s.writeRawData(raw.constData(), raw.size());
        }
        LaMeasReport r;
        r.setUserInfo(0, "kept");
        cBinStream s(&bytes, QIODevice::ReadOnly);
        ASSERT_TRUE(r.loadSettings(s)) << c.tag;
        EXPECT_EQ(r.lastSettingsTag(), c.tag);
        EXPECT_EQ(r.measRowCount(), 1);
        EXPECT_EQ(r.item(0).iType, 10);
        EXPECT_STREQ(r.item(0).szLabelA, "EN");
        EXPECT_EQ(r.item(0).fDone, 0);
        EXPECT_EQ(r.index(0, 3).data().toString(), "Cursor A");
        EXPECT_EQ(r.userInfo(0), "kept");
    }
}

TEST(LaMeasReport, ARequestDuringACalculationStopsItAndRetries)
{
    Page p;
    reporttest::Store big;
    // Long enough that the first run is still working when the second request
    // comes a moment later, short enough that the retry finishes on a loaded
    // machine under the sanitizers.
    reporttest::addClock(big, 0, 300000, 10);
    LaMeasReport r;
    r.setSource(p.l, 2, &p.cursors);
    r.setCapture(&big.w);
    for (int i = 0; i < 20; ++i)
        r.setData(r.index(i, 0), 1);
    r.StartCalcThread();
    ASSERT_TRUE(r.isCalculating());
    QSignalSpy stop(&r, &LaMeasReport::sigForceStop);
    r.StartCalcThread();   // the timer fires again while the first run works
    EXPECT_EQ(stop.count(), 1);
    EXPECT_TRUE(r.isTimerActive());   // tried again one interval later
    ASSERT_TRUE(r.waitForCalculation(120000));
    EXPECT_TRUE(r.isResultValid(0));
    EXPECT_TRUE(r.isResultValid(19));
}
