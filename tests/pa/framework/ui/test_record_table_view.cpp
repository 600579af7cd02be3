// The record table view over a window of its rows, through the real widget:
// keys across the window's edges, far jumps, the wheel and the row bar, the
// chosen record outside the window, growth while scrolled up, and the
// current row kept in sight when the view gets smaller.

#include "pa/framework/PARecordWindow.h"
#include "pa/framework/ui/PARecordTableView.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QAbstractItemDelegate>
#include <QStringListModel>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// A one-column list whose rows name themselves; rows are appended by grow().
class Rows : public QStringListModel {
public:
    explicit Rows(int n) { grow(n); }
    void grow(int n)
    {
        QStringList names = stringList();
        const int first = names.size();
        for (int i = first; i < first + n; ++i)
            names << QStringLiteral("row %1").arg(i);
        if (first == 0) {
            setStringList(names);
            return;
        }
        insertRows(first, n);
        for (int i = first; i < first + n; ++i)
            setData(index(i), names[i]);
    }
};

struct Table {
    explicit Table(int rows) : source(rows)
    {
        window.SetCapacity(256);   // margin 64: a few pages of the view below
        window.setSourceModel(&source);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.verticalHeader()->setMinimumSectionSize(20);
        view.verticalHeader()->setDefaultSectionSize(20);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.setRecordWindow(&window);
        view.resize(500, 300);
        view.show();
        QApplication::processEvents();
    }
    ~Table() { view.setRecordWindow(nullptr); }
    void key(Qt::Key k)
    {
        QTest::keyClick(&view, k);
        QApplication::processEvents();   // the window moves after the event
    }
    QString currentText() const { return view.currentIndex().data().toString(); }
    // The current row is drawn inside the viewport.
    bool currentVisible() const
    {
        const QRect r = view.visualRect(view.currentIndex());
        return r.isValid() && view.viewport()->rect().contains(r.center());
    }
    Rows source;
    PARecordWindow window;
    PARecordTableView view;
};

TEST(RecordTableView, KeysCrossTheWindowEdgesRowByRowAndPageByPage)
{
    Table t(100000);
    const int page = t.view.pageRows();
    ASSERT_GT(page, 5);
    ASSERT_LT(page, t.window.Margin());
    ASSERT_TRUE(t.view.setCurrentRow(0));
    // Down through several windows: every row in turn, always in sight.
    for (int i = 1; i <= 700; ++i) {
        t.key(Qt::Key_Down);
        ASSERT_EQ(t.view.currentRow(), i);
        ASSERT_EQ(t.currentText(), QStringLiteral("row %1").arg(i));
        ASSERT_TRUE(t.currentVisible()) << i;
    }
    EXPECT_GT(t.window.FirstRow(), 0);
    // Page by page, down and back up.
    qint64 row = t.view.currentRow();
    for (int i = 0; i < 30; ++i) {
        t.key(Qt::Key_PageDown);
        ASSERT_GT(t.view.currentRow(), row);
        row = t.view.currentRow();
        ASSERT_TRUE(t.currentVisible()) << i;
    }
    for (int i = 0; i < 200 && row > 0; ++i) {
        t.key(Qt::Key_PageUp);
        ASSERT_LT(t.view.currentRow(), row);
        row = t.view.currentRow();
        ASSERT_TRUE(t.currentVisible()) << i;
    }
    EXPECT_EQ(row, 0);
    // End and Home reach the table's ends, far outside the window.
    t.key(Qt::Key_End);
    EXPECT_EQ(t.view.currentRow(), 99999);
    EXPECT_EQ(t.currentText(), QStringLiteral("row 99999"));
    EXPECT_TRUE(t.currentVisible());
    EXPECT_EQ(t.view.topRow(), t.view.maxTopRow());
    EXPECT_EQ(t.view.recordScrollBar()->value(), t.view.recordScrollBar()->maximum());
    t.key(Qt::Key_Up);
    EXPECT_EQ(t.view.currentRow(), 99998);
    t.key(Qt::Key_Home);
    EXPECT_EQ(t.view.currentRow(), 0);
    EXPECT_EQ(t.view.topRow(), 0);
    EXPECT_EQ(t.view.recordScrollBar()->value(), 0);
}

TEST(RecordTableView, AFarJumpSelectsTheRowAndTheChoiceOutlivesTheWindow)
{
    Table t(100000);
    ASSERT_TRUE(t.view.setCurrentRow(73210));
    EXPECT_EQ(t.currentText(), QStringLiteral("row 73210"));
    EXPECT_TRUE(t.currentVisible());
    EXPECT_EQ(t.view.selectionModel()->selectedRows().size(), 1);
    EXPECT_FALSE(t.view.setCurrentRow(100000));
    EXPECT_FALSE(t.view.setCurrentRow(-1));
    // Scrolled far away by the bar, the view has no current index but the record stays chosen...
    t.view.recordScrollBar()->setValue(100);
    EXPECT_EQ(t.view.topRow(), 100);
    EXPECT_EQ(t.window.WindowRowOf(73210), -1);
    EXPECT_FALSE(t.view.currentIndex().isValid());
    EXPECT_EQ(t.view.currentRow(), 73210);
    // ...and is selected again when the window comes back to it.
    t.view.scrollToRow(73200);
    EXPECT_EQ(t.currentText(), QStringLiteral("row 73210"));
    EXPECT_EQ(t.view.selectionModel()->selectedRows().size(), 1);
    // A key with the record out of sight moves from the record.
    t.view.setTopRow(5);
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.view.currentRow(), 73211);
    EXPECT_TRUE(t.currentVisible());
}

TEST(RecordTableView, TheWheelAndTheRowBarMoveByRows)
{
    Table t(100000);
    const int lines = QApplication::wheelScrollLines();
    t.view.setTopRow(5000);
    QWheelEvent down(QPointF(50, 50), t.view.viewport()->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, -240),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(t.view.viewport(), &down);
    EXPECT_EQ(t.view.topRow(), 5000 + 2 * lines);
    // Half notches add up.
    for (int i = 0; i < 2; ++i) {
        QWheelEvent half(QPointF(50, 50), t.view.viewport()->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, 60),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(t.view.viewport(), &half);
    }
    EXPECT_EQ(t.view.topRow(), 5000 + lines);
    QScrollBar *bar = t.view.recordScrollBar();
    EXPECT_EQ(bar->value(), 5000 + lines);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(t.view.topRow(), 5001 + lines);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(t.view.topRow(), 5001 + lines - t.view.pageRows());
    // The rows drawn are the rows the top row names, numbered from 1.
    EXPECT_EQ(t.view.indexAt(QPoint(5, 2)).data().toString(), QStringLiteral("row %1").arg(t.view.topRow()));
    EXPECT_EQ(t.view.verticalHeader()->model()->headerData(t.view.rowAt(2), Qt::Vertical).toLongLong(),
              t.view.topRow() + 1);
    // At the bar's end the last row is drawn at the bottom.
    bar->setValue(bar->maximum());
    EXPECT_EQ(t.view.topRow(), t.view.maxTopRow());
    const int bottom = t.view.viewport()->height() - 2;
    EXPECT_EQ(t.view.indexAt(QPoint(5, bottom)).data().toString(), QStringLiteral("row 99999"));
}

TEST(RecordTableView, GrowthWhileScrolledUpKeepsTheRowsShownAndFollowingReachesTheNewest)
{
    Table t(1000);
    ASSERT_TRUE(t.view.setCurrentRow(300));
    const qint64 top = t.view.topRow();
    const int barMax = t.view.recordScrollBar()->maximum();
    t.source.grow(50000);
    QApplication::processEvents();
    EXPECT_EQ(t.view.topRow(), top);
    EXPECT_EQ(t.view.currentRow(), 300);
    EXPECT_EQ(t.currentText(), QStringLiteral("row 300"));
    EXPECT_GT(t.view.recordScrollBar()->maximum(), barMax);
    EXPECT_EQ(t.view.recordScrollBar()->value(), top);
    EXPECT_LE(t.window.rowCount(), t.window.Capacity());
    // Following: each growth shows the newest row at the bottom.
    for (int i = 0; i < 3; ++i) {
        t.source.grow(10000);
        t.view.scrollToLastRow();
        QApplication::processEvents();
        const QModelIndex last = t.view.indexAt(QPoint(5, t.view.pageRows() * 20 - 2));
        EXPECT_EQ(last.data().toString(), QStringLiteral("row %1").arg(t.source.rowCount() - 1));
    }
    EXPECT_EQ(t.view.currentRow(), 300);
}

} // namespace

TEST(RecordTableView, AViewMadeSmallerKeepsTheCurrentRowInSightOnlyWhenItWasInSight)
{
    // The current row near the bottom of the page, or scrolled out of sight
    // by the user; then the view loses most of its height.
    const struct {
        const char *name;
        qint64 topAfterChoice;   // -1: where the choice left it
        bool keptInSight;
    } cases[] = {{"in sight", -1, true}, {"scrolled away", 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Table t(5000);
        ASSERT_TRUE(t.view.setCurrentRow(3000));
        t.view.scrollToRow(3000 - t.view.pageRows() / 2 - 3);   // the row in the lower half
        if (c.topAfterChoice >= 0)
            t.view.setTopRow(c.topAfterChoice);
        const qint64 top = t.view.topRow();
        t.view.resize(500, 100);
        QApplication::processEvents();
        EXPECT_EQ(t.view.currentRow(), 3000);
        if (c.keptInSight) {
            EXPECT_LE(t.view.topRow(), 3000);
            EXPECT_GT(t.view.topRow() + t.view.pageRows(), 3000);
            EXPECT_TRUE(t.currentVisible());
            EXPECT_EQ(t.currentText(), QStringLiteral("row 3000"));
        } else {
            EXPECT_EQ(t.view.topRow(), top);
        }
    }
}

TEST(RecordTableView, ACellOfSeveralLinesShowsThemAllOnItsOneLine)
{
    // A DALI answer's description is "level = 118", a line feed and
    // "(0x76h)": on a row one line high the view showed "level = 118..."
    // and hid the rest. Its lines now stand side by side; the model's text
    // (exports, details) keeps them as they are.
    Table t(4);
    const QString answer = QStringLiteral("level = 118\n(0x76h)");
    t.source.setData(t.source.index(1), answer);
    QApplication::processEvents();
    const QModelIndex cell = t.view.model()->index(1, 0);
    ASSERT_EQ(cell.data().toString(), answer);
    QStyleOptionViewItem option;
    option.initFrom(&t.view);
    option.font = t.view.font();
    option.fontMetrics = QFontMetrics(t.view.font());
    const QSize hint = t.view.itemDelegate()->sizeHint(option, cell);
    const QFontMetrics fm(t.view.font());
    EXPECT_LT(hint.height(), 2 * fm.height()) << "the cell still asks for two lines";
    EXPECT_GE(hint.width(), fm.horizontalAdvance(QStringLiteral("level = 118  (0x76h)")));
    // The column fitted to its cells shows the whole text.
    t.view.resizeColumnToContents(0);
    EXPECT_GE(t.view.columnWidth(0), fm.horizontalAdvance(QStringLiteral("level = 118  (0x76h)")));
}
