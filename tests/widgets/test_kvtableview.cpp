/*
 * Checks a table view that shows a short window of rows cut from a source model that may be
 * enormous. A counting model hands out predictable cell texts and notes which rows it is asked
 * for, so the tests can prove how little of the source is touched. A fixture shows the view over
 * that model; the tests then move the scroll bar, send keys or call the view, and compare the
 * window, the current source row and the scroll position. The final test paints single cells
 * through the delegate into images and reads back pixels.
 */
#include "widgets/KvTableView.h"

#include "core/settings/EnvSetting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <set>

namespace {

// A model of any length that records which rows were asked for.
class CountingModel : public QAbstractTableModel
{
public:
    explicit CountingModel(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex &p = QModelIndex()) const override { return p.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &p = QModelIndex()) const override { return p.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        ++dataCalls;
        // Rows collect in an ordered set, so the tests read the lowest and highest row asked for
        // from its two ends, and repeated requests for one row count once. dataCalls counts every
        // request instead.
        rows.insert(index.row());
        if (role == Qt::DisplayRole)
            return QStringLiteral("r%1c%2").arg(index.row()).arg(index.column());
        if (role == KvDrawItemDelegate::TimeRole)
            return qlonglong(index.row()) * 100;
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Vertical)
            rows.insert(section);
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    }
    // Announces the new length as a layout change, not as inserted rows; the test that uses it
    // then calls on_ReCalculateMaxRow() itself before it looks at the scroll bar.
    void grow(int rows)
    {
        emit layoutAboutToBeChanged();
        m_rows = rows;
        emit layoutChanged();
    }
    void reset() const
    {
        rows.clear();
        dataCalls = 0;
    }

    mutable std::set<int> rows;
    mutable qint64 dataCalls = 0;

private:
    int m_rows;
};

struct Fixture {
    explicit Fixture(int rows) : model(rows)
    {
        view.resize(400, 300);
        view.setSourceModel(&model);
        view.show();
        QApplication::processEvents(); // the posted re-calculation after the resize
    }
    void paint()
    {
        view.grab();
    }
    int V() const { return view.visibleRows(); }
    QScrollBar *sb() const { return view.verticalScrollBar(); }

    // The model is declared before the view, so it is built first and destroyed last; the view
    // never holds a pointer to a dead model.
    CountingModel model;
    KvTableView view;
};

void press(QWidget *w, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

} // namespace

TEST(KvTableView, HundredMillionRowsTouchOnlyTheVisibleWindow)
{
    Fixture f(100000000);
    // Showing the view in the fixture already asked for cells; clearing the record here leaves
    // only what this one paint needs.
    f.model.reset();
    f.paint();
    const int V = f.V();
    ASSERT_GT(V, 3);
    EXPECT_LE(f.view.windowModel()->rowCount(), V + 1);
    EXPECT_GT(f.model.dataCalls, 0);
    ASSERT_FALSE(f.model.rows.empty());
    EXPECT_LE(*f.model.rows.rbegin(), V + 1);
    EXPECT_LE(f.model.rows.size(), size_t(V + 2));
    EXPECT_TRUE(f.sb()->isVisible());
    EXPECT_EQ(f.sb()->maximum(), 100000000 - V + 1);

    f.model.reset();
    f.sb()->setValue(50000000);
    f.paint();
    ASSERT_FALSE(f.model.rows.empty());
    EXPECT_GE(*f.model.rows.begin(), 50000000 - 1);
    EXPECT_LE(*f.model.rows.rbegin(), 50000000 + V + 1);
    EXPECT_LE(f.model.rows.size(), size_t(V + 3));
    // Each visible cell is asked for a bounded number of roles, not the whole table.
    EXPECT_LT(f.model.dataCalls, qint64(V + 3) * 3 * 20);
    EXPECT_EQ(f.view.verticalHeader()->model()->headerData(0, Qt::Vertical).toInt(), 50000001);
}

TEST(KvTableView, SmallSourceNeedsNoScrollBar)
{
    Fixture f(3);
    EXPECT_FALSE(f.sb()->isVisible());
    EXPECT_EQ(f.view.windowModel()->firstRow(), 0);
    EXPECT_EQ(f.view.windowModel()->rowCount(), 3);
}

TEST(KvTableView, ScrollRangeEndsWithTheLastRowShown)
{
    Fixture f(100);
    const int V = f.V();
    ASSERT_LT(V + 1, 100);
    // With V = 10 the maximum is 91: the window then holds rows 91 to 99, which is V - 1 = 9 rows,
    // and its last line is r99c0.
    EXPECT_EQ(f.sb()->maximum(), 100 - V + 1);
    f.sb()->setValue(f.sb()->maximum());
    const KvLimitItemModel *w = f.view.windowModel();
    EXPECT_EQ(w->firstRow(), 100 - V + 1);
    EXPECT_EQ(w->rowCount(), V - 1);
    EXPECT_EQ(w->data(w->index(w->rowCount() - 1, 0), Qt::DisplayRole).toString(), QStringLiteral("r99c0"));
}

TEST(KvTableView, CurrentCellFollowsItsSourceRow)
{
    Fixture f(1000);
    f.view.scrollTo(f.model.index(50, 1));
    EXPECT_EQ(f.view.currentSourceIndex().row(), 50);
    EXPECT_EQ(f.view.currentSourceIndex().column(), 1);
    // Row 50 lies outside a window that starts at 500, so the inner table has no current cell, yet
    // the view still knows the row: with the window at 45 it comes back at 50 - 45 = 5.
    f.sb()->setValue(500);
    EXPECT_FALSE(f.view.innerTable()->currentIndex().isValid());
    f.sb()->setValue(45);
    EXPECT_EQ(f.view.innerTable()->currentIndex().row(), 5);
    EXPECT_EQ(f.view.currentSourceIndex().row(), 50);
}

TEST(KvTableView, CopyJoinsTheCellsOfTheRow)
{
    Fixture f(20);
    f.view.on_CopyActionTriggered();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("r0c0,r0c1,r0c2"));
    f.view.scrollTo(f.model.index(7, 2));
    f.view.on_CopyActionTriggered();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("r7c0,r7c1,r7c2"));
}

TEST(KvTableView, KeysScrollTheWindowAtItsEdges)
{
    Fixture f(1000);
    const int V = f.V();
    QTableView *inner = f.view.innerTable();
    f.view.scrollTo(f.model.index(V - 1, 0));
    ASSERT_EQ(inner->currentIndex().row(), V - 1);
    press(inner, Qt::Key_Down);
    EXPECT_EQ(f.sb()->value(), 1);
    EXPECT_EQ(f.view.currentSourceIndex().row(), V - 1);
    EXPECT_EQ(inner->currentIndex().row(), V - 2);
    press(inner, Qt::Key_Down); // now inside the window: the cell moves, not the window
    EXPECT_EQ(f.sb()->value(), 1);
    EXPECT_EQ(f.view.currentSourceIndex().row(), V);

    press(inner, Qt::Key_End);
    EXPECT_EQ(f.sb()->value(), f.sb()->maximum());
    f.view.scrollTo(f.model.index(990, 0));
    press(inner, Qt::Key_PageDown);
    press(inner, Qt::Key_PageDown);
    EXPECT_EQ(f.view.currentSourceIndex().row(), 999);
    press(inner, Qt::Key_Home);
    EXPECT_EQ(f.sb()->value(), 0);
}

TEST(KvTableView, FollowsNewRowsUntilTheUserScrolls)
{
    Fixture f(10);
    EXPECT_FALSE(f.view.isUserScrolled());
    for (int rows = 20; rows <= 200; rows += 60) {
        f.model.grow(rows);
        f.view.on_ReCalculateMaxRow();
        if (!f.view.isUserScrolled())
            f.view.scrollToBottom();
    }
    EXPECT_EQ(f.sb()->value(), f.sb()->maximum());
    EXPECT_FALSE(f.view.isUserScrolled());
    // Selecting a row or moving the bar counts as scrolling by the user, while scrollToBottom()
    // clears that state; the loop above relies on this to keep following as rows go 20, 80, 140,
    // 200.
    f.view.selectRow(3);
    EXPECT_TRUE(f.view.isUserScrolled());
    f.view.scrollToBottom();
    EXPECT_FALSE(f.view.isUserScrolled());
    f.sb()->setValue(0);
    EXPECT_TRUE(f.view.isUserScrolled());
}

TEST(KvTableView, ColumnWidthSignalOnlyForUserChanges)
{
    Fixture f(10);
    int changes = 0;
    QObject::connect(&f.view, &KvTableView::sig_ColumnWidthChanged, [&] { ++changes; });
    f.view.setColumnWidth(0, 150);
    EXPECT_EQ(changes, 0);
    // Resizing through the header takes the path of a user's drag, while setColumnWidth() is the
    // program's own change and stays silent.
    f.view.horizontalHeader()->resizeSection(1, 90);
    EXPECT_EQ(changes, 1);
}

TEST(KvDrawItemDelegate, MarkerSitsAtTheCursorTimeInsideTheRow)
{
    Fixture f(10); // row r has the time r * 100
    quint8 exist[26] = {};
    quint64 pos[26] = {};
    exist[0] = 1; // cursor A halfway between rows 2 and 3
    pos[0] = 250;
    // The marks hold pointers to both arrays, so a later change to pos reaches the delegate
    // without building it again.
    KvCursorMarks marks{exist, pos};
    KvDrawItemDelegate delegate(&f.view, &marks);
    const QRgb markerColour = KvDrawItemDelegate::cursorColor(0).darker(130).rgb();

    auto paintCell = [&](int row, bool optionOn) {
        EnvSetting::setValue(EnvSetting::ShowCursorPositionInReport, optionOn ? 1 : 0);
        QImage img(120, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        QStyleOptionViewItem opt;
        opt.rect = QRect(0, 0, 120, 40);
        delegate.paint(&p, opt, f.view.windowModel()->index(row, 0));
        return img;
    };

    const QImage on = paintCell(2, true);
    // Time 250 is halfway from row 2 (200) to row 3 (300), so in a cell 40 pixels high the marker
    // is centred on y = 20 and has not reached y = 3.
    EXPECT_EQ(on.pixel(118, 20), markerColour);
    EXPECT_NE(on.pixel(118, 3), markerColour);
    const QImage other = paintCell(4, true); // the cursor is not inside row 4
    EXPECT_NE(other.pixel(118, 20), markerColour);
    EXPECT_EQ(other.pixel(118, 20), qRgb(220, 220, 220));
    const QImage off = paintCell(2, false);
    EXPECT_EQ(off.pixel(118, 20), qRgb(255, 255, 255));

    // Before the first row's time: at the top of row 0.
    pos[0] = 0;
    exist[0] = 1;
    const QImage top = paintCell(0, true);
    EXPECT_EQ(top.pixel(118, 1), markerColour);

    // The painter comes back as it was.
    QImage img(50, 50, QImage::Format_RGB32);
    QPainter p(&img);
    QFont probe(QStringLiteral("Arial"), 21);
    p.setFont(probe);
    EnvSetting::setValue(EnvSetting::ShowCursorPositionInReport, 1);
    QStyleOptionViewItem opt;
    opt.rect = QRect(0, 0, 50, 20);
    delegate.paint(&p, opt, f.view.windowModel()->index(1, 0));
    EXPECT_FALSE(p.hasClipping());
    EXPECT_EQ(p.font().pointSize(), 21);
}
