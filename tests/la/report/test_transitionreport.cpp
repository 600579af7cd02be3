#include "la/report/LaTransitionReport.h"

#include "ReportFixtures.h"
#include "support/TestEnv.h"
#include "core/base/Helpers.h"
#include "core/settings/EnvSetting.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QFile>

#include <gtest/gtest.h>

using reporttest::Store;

namespace {

struct Labels {
    CHINFO l[3];
    Labels()
    {
        std::memset(static_cast<void *>(l), 0, sizeof(l));
        const qint32 c0[] = {0};
        const qint32 bus[] = {1, 2};
        l[0].setName("CLK");
        l[0].iLabelType = kLaRowChannel;
        l[0].setChannels(c0, 1);
        l[1].setName("BUS");
        l[1].iLabelType = kLaRowBus;
        l[1].setChannels(bus, 2);
        l[1].iValueType = 1;   // decimal
        l[2].setName("UART");
        l[2].iLabelType = kLaRowProtocol;
        l[2].setChannels(c0, 1);
    }
    ~Labels()
    {
        for (auto &x : l)
            x.clear();
    }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(LaTransitionReport, RowsAreTheChangesOfTheSelectedChannelsAndTheLastSample)
{
    // ch3 changes are not selected; the last sample is always a row.
    Store s{{0, 0}, {100, 8}, {200, 1}, {300, 1 | 8}, {400, 4}, {500, 4 | 8}, {600, 0}, {700, 8}};
    Labels L;
    struct Case {
        std::vector<int> labels;
        std::vector<qint64> samples;
    } cases[] = {
        {{0, -1}, {0, 2, 4, 7}},           // ch0 changes at 200 and 400; last sample 7
        {{1, -1}, {0, 4, 6, 7}},           // bus ch1..2: 400 (value 2), 600 (0)
        {{0, 1, -1}, {0, 2, 4, 6, 7}},
        {{2, -1}, {0}},                    // a protocol row alone: the single row 0
    };
    for (const auto &c : cases) {
        LaTransitionReport r;
        r.setSource(&s.w, L.l, c.labels.data(), 0, false);
        ASSERT_EQ(r.rowCount(), int(c.samples.size()));
        for (int i = 0; i < r.rowCount(); ++i)
            EXPECT_EQ(r.rowSample(i), c.samples[size_t(i)]) << i;
        EXPECT_EQ(r.columnCount(), int(c.labels.size()));
        EXPECT_FALSE(r.isBuilding());
    }
    Store one{{0, 1}};
    LaTransitionReport r;
    const int l0[] = {0, -1};
    r.setSource(&one.w, L.l, l0, 0, false);
    EXPECT_EQ(r.rowCount(), 1);
}

TEST(LaTransitionReport, CellsShowTimeAndLabelValues)
{
    Store s{{0, 0}, {25000, 1 | 4}, {40000, 2}};
    Labels L;
    const int labels[] = {0, 1, 2, -1};
    LaTransitionReport r;
    r.setSource(&s.w, L.l, labels, 0, false);
    EXPECT_EQ(r.headerData(0, Qt::Horizontal).toString(), "Timestamp");
    EXPECT_EQ(r.headerData(2, Qt::Horizontal).toString(), "BUS");
    EXPECT_EQ(r.index(1, 1).data().toString(), "1");
    EXPECT_EQ(r.index(1, 2).data().toString(), "2");   // ch2 = bit 1 of the bus
    EXPECT_EQ(r.index(2, 2).data().toString(), "1");
    EXPECT_FALSE(r.index(1, 3).data().isValid());       // protocol column: empty
    EXPECT_EQ(r.index(1, 0).data().toString(), formatTimePs2(25000, 9, true));
    EXPECT_EQ(r.index(2, 0).data(Qt::UserRole + 2).toULongLong(), 40000u);
    EXPECT_EQ(r.headerData(1, Qt::Vertical).toInt(), 2);
}

TEST(LaTransitionReport, CsvFileHasRowNumbersTimeAndWrappedValues)
{
    Store s{{0, 0}, {1000, 1}, {2000, 1 | 8}, {3000, 4}};
    Labels L;
    const int labels[] = {0, 1, -1};
    LaTransitionReport r;
    r.setSource(&s.w, L.l, labels, 0, false);
    RptSaveSetting o;
    o.u64Options = RptSaveSetting::OptRowNumbers | RptSaveSetting::OptTimeColumn;
    const QString path = testenv::rootFolder() + "/t.csv";
    ASSERT_TRUE(LaTransitionReport::saveCsv(&r, path, o, nullptr));
    EXPECT_EQ(readAll(path), QByteArray("Row No.,Timestamp,CLK,BUS"
                                        "\r\n1,0ns,=\"0\",=\"0\""
                                        "\r\n2,1ns,=\"1\",=\"0\""
                                        "\r\n3,3ns,=\"0\",=\"2\""));
    // Without the time column and as text: no wrapping, no time.
    o.u64Options = 0;
    ASSERT_TRUE(LaTransitionReport::saveTxt(&r, path, o, nullptr));
    EXPECT_EQ(readAll(path), QByteArray("CLK,BUS\r\n0,0\r\n1,0\r\n0,2"));
    // A report without rows writes nothing and says so.
    LaTransitionReport empty;
    EXPECT_FALSE(LaTransitionReport::saveCsv(&empty, testenv::rootFolder() + "/e.csv", o, nullptr));
    EXPECT_EQ(empty.saveStatus(), LaTransitionReport::SaveNothing);
    EXPECT_FALSE(QFile::exists(testenv::rootFolder() + "/e.csv"));
    // A folder that does not exist: status 1.
    EXPECT_FALSE(LaTransitionReport::saveCsv(&r, testenv::rootFolder() + "/no/such/x.csv", o, nullptr));
    EXPECT_EQ(r.saveStatus(), LaTransitionReport::SaveOpenFailed);
}

TEST(LaTransitionReport, RowAtCursorIsTheNearestRow)
{
    Store s;
    reporttest::addClock(s, 0, 100, 1000);   // rows at 0, 1000, ..., 100000
    Labels L;
    const int labels[] = {0, -1};
    LaTransitionReport r;
    r.setSource(&s.w, L.l, labels, 0, false);
    CURSOR_INFO c;
    c.reset();
    struct Case {
        quint64 pos;
        qint64 row;
    } cases[] = {{0, 0}, {1400, 1}, {1600, 2}, {57000, 57}, {99999999, 100}};
    for (const auto &k : cases) {
        c.ui64CursorPos[0] = k.pos;
        EXPECT_EQ(reportRowAtCursor(&r, &c, 'A'), k.row) << k.pos;
    }
    EXPECT_EQ(reportRowAtCursor(&r, &c, '?'), 0);
}

TEST(LaTransitionReport, TimeColumnFollowsTheTimestampOption)
{
    Store s{{0, 0}, {25000, 1}, {40000, 0}};
    Labels L;
    const int labels[] = {0, -1};
    LaTransitionReport r;
    r.setSource(&s.w, L.l, labels, 0, false);
    struct Case {
        int option;
        qint64 rate;
        const char *row1;
    } cases[] = {
        {2, 100000000, "2"},      // sample count at 100 MHz: 25 ns is 2 periods (cut)
        {2, 200000000, "5"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(EnvSetting::setValue(EnvSetting::DisplayReportTimestamp, c.option));
        r.setAbsoluteTime(nullptr, c.rate);
        EXPECT_EQ(r.index(1, 0).data().toString(), c.row1) << c.option << " " << c.rate;
    }
    // Absolute time without a start time falls back to the relative form.
    ASSERT_TRUE(EnvSetting::setValue(EnvSetting::DisplayReportTimestamp, 1));
    r.setAbsoluteTime(nullptr, 0);
    EXPECT_EQ(r.index(1, 0).data().toString(), formatTimePs2(25000, 9, true));
    const qint64 start = 1700000000000;
    r.setAbsoluteTime(&start, 0);
    EXPECT_TRUE(r.index(0, 0).data().toString().contains("("));   // the date on the first row
    ASSERT_TRUE(EnvSetting::setValue(EnvSetting::DisplayReportTimestamp, 0));
}
