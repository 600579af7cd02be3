// The bounded window a record table shows: which rows it holds, how it moves,
// what its persistent indexes do, how it grows, and the scroll bar scaling
// for more rows than an int counts.

#include "pa/framework/PARecordWindow.h"

#include <QAbstractTableModel>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Rows whose cells name their row; rows are appended by grow().
class Rows : public QAbstractTableModel {
public:
    explicit Rows(int n) : m_rows(n) {}
    int rowCount(const QModelIndex &p = QModelIndex()) const override { return p.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &p = QModelIndex()) const override { return p.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("r%1c%2").arg(i.row()).arg(i.column())) : QVariant();
    }
    void grow(int n)
    {
        beginInsertRows(QModelIndex(), m_rows, m_rows + n - 1);
        m_rows += n;
        endInsertRows();
    }

private:
    int m_rows;
};

struct Window {
    explicit Window(int rows, int capacity = 256) : source(rows)
    {
        window.SetCapacity(capacity);
        window.setSourceModel(&source);
    }
    QString cell(int windowRow, int column = 1) const { return window.index(windowRow, column).data().toString(); }
    Rows source;
    PARecordWindow window;
};

TEST(RecordWindow, HoldsAtMostItsCapacityAndNumbersDisplayRows)
{
    Window w(10000);
    EXPECT_EQ(w.window.rowCount(), 256);
    EXPECT_EQ(w.window.TotalRows(), 10000);
    EXPECT_EQ(w.window.columnCount(), 3);
    ASSERT_TRUE(w.window.MoveTo(5000));
    EXPECT_EQ(w.cell(0), QStringLiteral("r5000c1"));
    EXPECT_EQ(w.cell(255, 2), QStringLiteral("r5255c2"));
    EXPECT_FALSE(w.window.index(256, 0).isValid());
    EXPECT_EQ(w.window.headerData(0, Qt::Vertical).toLongLong(), 5001);
    EXPECT_EQ(w.window.DisplayRowOf(w.window.index(7, 0)), 5007);
    EXPECT_EQ(w.window.DisplayRowOf(w.source.index(42, 0)), 42);
    EXPECT_EQ(w.window.WindowRowOf(5255), 255);
    EXPECT_EQ(w.window.WindowRowOf(5256), -1);
    EXPECT_EQ(w.window.WindowRowOf(4999), -1);
    // Kept inside the rows: the last window ends at the last row.
    w.window.MoveTo(1000000);
    EXPECT_EQ(w.window.FirstRow(), 10000 - 256);
    w.window.MoveTo(-5);
    EXPECT_EQ(w.window.FirstRow(), 0);
    // A table smaller than the window: all rows, never moved.
    Window small(100);
    EXPECT_EQ(small.window.rowCount(), 100);
    EXPECT_FALSE(small.window.MoveTo(50));
}

TEST(RecordWindow, PersistentIndexesFollowTheirRowsAndLapseOutside)
{
    Window w(10000);
    w.window.MoveTo(1000);
    QPersistentModelIndex kept(w.window.index(200, 1));   // display row 1200
    QPersistentModelIndex lost(w.window.index(10, 0));    // display row 1010
    QSignalSpy moved(&w.window, &PARecordWindow::windowMoved);
    ASSERT_TRUE(w.window.MoveTo(1100));
    EXPECT_EQ(moved.count(), 1);
    ASSERT_TRUE(kept.isValid());
    EXPECT_EQ(kept.row(), 100);
    EXPECT_EQ(kept.column(), 1);
    EXPECT_EQ(kept.data().toString(), QStringLiteral("r1200c1"));
    EXPECT_FALSE(lost.isValid());
    EXPECT_FALSE(w.window.MoveTo(1100));   // no move, no announcement
    EXPECT_EQ(moved.count(), 1);
}

TEST(RecordWindow, CoverKeepsTheMarginAroundTheVisibleRows)
{
    Window w(100000, 1024);   // margin 256
    ASSERT_EQ(w.window.Margin(), 256);
    struct Case {
        qint64 first, top;
        int page;
        bool needs;
    } cases[] = {
        {0, 0, 40, false},          // the first window needs no margin above
        {0, 700, 40, false},        // 1024 - 740 = 284 rows below
        {0, 740, 40, true},         // 244 rows below: too few
        {5000, 5300, 40, false},    // 300 above, 684 below
        {5000, 5200, 40, true},     // 200 above
        {5000, 4000, 40, true},     // outside
        {98976, 99960, 40, false},  // the last window needs no margin below
    };
    for (const Case &c : cases) {
        w.window.MoveTo(c.first);
        ASSERT_EQ(w.window.FirstRow(), c.first);
        EXPECT_EQ(w.window.NeedsMove(c.top, c.page), c.needs) << c.first << " " << c.top;
        w.window.Cover(c.top, c.page);
        // After a cover the rows are inside, with the margin where the rows allow.
        EXPECT_FALSE(w.window.NeedsMove(c.top, c.page)) << c.first << " " << c.top;
    }
    EXPECT_EQ(PARecordWindow::StartFor(5000, 40, 100000, 1024), 5000 - 492);
    EXPECT_EQ(PARecordWindow::StartFor(10, 40, 100000, 1024), 0);
    EXPECT_EQ(PARecordWindow::StartFor(99990, 40, 100000, 1024), 100000 - 1024);
    EXPECT_EQ(PARecordWindow::StartFor(99990, 40, 500, 1024), 0);
}

TEST(RecordWindow, GrowthFillsTheLastWindowAndLeavesAnEarlierOneAlone)
{
    Window w(100);
    QSignalSpy inserted(&w.window, &QAbstractItemModel::rowsInserted);
    QSignalSpy total(&w.window, &PARecordWindow::totalChanged);
    w.source.grow(200);   // 300 rows: the window fills to its capacity
    EXPECT_EQ(w.window.rowCount(), 256);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 100);
    EXPECT_EQ(inserted[0][2].toInt(), 255);
    EXPECT_EQ(total.count(), 1);
    // Scrolled up: the rows shown stay, only the total grows.
    w.window.MoveTo(10);
    QPersistentModelIndex current(w.window.index(5, 0));
    w.source.grow(1000);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(w.window.TotalRows(), 1300);
    EXPECT_EQ(w.window.FirstRow(), 10);
    EXPECT_EQ(current.row(), 5);
    EXPECT_EQ(w.cell(5), QStringLiteral("r15c1"));
}

TEST(RecordWindow, ASourceResetForgetsTheCurrentRecord)
{
    Window w(1000);
    w.window.MoveTo(500);
    w.window.SetCurrentRecord(600);
    EXPECT_EQ(w.window.CurrentDisplayRow(), 600);
    w.source.grow(1);   // no reset
    EXPECT_EQ(w.window.CurrentRecord(), 600);
    QSignalSpy reset(&w.window, &QAbstractItemModel::modelReset);
    w.window.setSourceModel(&w.source);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(w.window.CurrentRecord(), -1);
    EXPECT_EQ(w.window.FirstRow(), 0);
}

TEST(RecordWindow, TheScrollBarScalesBeyondItsIntRange)
{
    const qint64 limit = PARecordWindow::kBarLimit;
    for (qint64 maxTop : {qint64(0), qint64(99999960), limit, limit + 1, qint64(3000000000), qint64(1) << 40}) {
        const int barMax = PARecordWindow::BarMaximum(maxTop);
        EXPECT_EQ(barMax, int(qMin(maxTop, limit))) << maxTop;
        // The ends map to the ends.
        EXPECT_EQ(PARecordWindow::BarValueOf(0, maxTop), 0);
        EXPECT_EQ(PARecordWindow::BarValueOf(maxTop, maxTop), barMax) << maxTop;
        EXPECT_EQ(PARecordWindow::TopOfBarValue(barMax, maxTop), maxTop) << maxTop;
        EXPECT_EQ(PARecordWindow::TopOfBarValue(0, maxTop), 0);
        // A bar value's top row shows that value again, and the mapping keeps the order.
        qint64 previous = -1;
        for (int v : {1, 2, 12345, barMax / 3, barMax / 2, barMax - 1}) {
            if (v <= 0 || v > barMax)
                continue;
            const qint64 top = PARecordWindow::TopOfBarValue(v, maxTop);
            EXPECT_EQ(PARecordWindow::BarValueOf(top, maxTop), v) << maxTop << " " << v;
            EXPECT_GT(top, previous);
            previous = top;
        }
        // Outside the rows: the nearest end.
        EXPECT_EQ(PARecordWindow::BarValueOf(maxTop + 10, maxTop), barMax);
        EXPECT_EQ(PARecordWindow::BarValueOf(-3, maxTop), 0);
    }
    // Scaled, a bar step stands for many rows.
    EXPECT_EQ(PARecordWindow::TopOfBarValue(1, qint64(1) << 40), qint64(1) << 10);
}

} // namespace
