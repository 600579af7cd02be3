// The result window of a protocol-analyzer page: its row count announcements,
// moves and buttons, the typed row number, the kinds' names and contents, the
// kept window state, and the picture label's aspect ratio.

#include "pa/framework/ui/cRecordList.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QToolButton *button(cRecordList &list, const char *name) { return list.toolbar()->findChild<QToolButton *>(name); }

} // namespace

TEST(RecordList, RowCountChangesAnnounceInsertedRowsOrAReset)
{
    cRecordList list(QStringLiteral("Search List"), 0, PAResultKind::Search, nullptr, nullptr);
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
    struct Step {
        int n;
        int inserted, resets;   // announcements of this step
        int rows;
    } steps[] = {{5, 1, 0, 5}, {5, 0, 0, 5}, {3, 0, 1, 3}, {0, 0, 1, 0}, {0, 0, 1, 0}, {2, 1, 0, 2}, {-1, 0, 1, 0}};
    for (const Step &s : steps) {
        inserted.clear();
        resets.clear();
        list.SetRowCount(s.n);
        EXPECT_EQ(inserted.size(), s.inserted) << s.n;
        EXPECT_EQ(resets.size(), s.resets) << s.n;
        EXPECT_EQ(list.RowCount(), s.rows);
        // A list with rows has a current row (row 0 when none was chosen).
        EXPECT_EQ(list.CurrentRow() >= 0, s.rows > 0) << s.n;
    }
    EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString(), "Line No.");
    EXPECT_EQ(list.ColumnTitle(0), "List No.");
}

TEST(RecordList, MovesButtonsAndTypedRowNumbers)
{
    cRecordList list(QStringLiteral("Search List"), 0, PAResultKind::Search, nullptr, nullptr);
    QSignalSpy gotos(&list, &cRecordList::sigGotoRecord);
    list.SetRowCount(10);
    list.onClickBtnBottom();
    EXPECT_EQ(list.CurrentRow(), 9);
    EXPECT_FALSE(button(list, "m_btnNext")->isEnabled());
    EXPECT_FALSE(button(list, "m_btnBottom")->isEnabled());
    EXPECT_TRUE(button(list, "m_btnTop")->isEnabled());
    list.onClickBtnTop();
    EXPECT_FALSE(button(list, "m_btnPrevious")->isEnabled());
    list.onClickBtnNext();
    EXPECT_EQ(list.CurrentRow(), 1);
    EXPECT_TRUE(gotos.isEmpty());   // only a double-click brings the record into view

    QLineEdit *edit = list.toolbar()->currentEdit();
    struct Typed {
        const char *text;
        int row;       // current row after typing
        bool marked;   // red border
    } typed[] = {{"3", 2, false}, {"0", 2, true}, {"11", 2, true}, {"", 2, true}, {"10", 9, false}};
    for (const Typed &t : typed) {
        // The whole number as the user leaves it in the edit.
        edit->setText(QString::fromLatin1(t.text));
        emit edit->textEdited(edit->text());
        EXPECT_EQ(list.CurrentRow(), t.row) << t.text;
        EXPECT_EQ(edit->styleSheet().contains("red"), t.marked) << t.text;
    }
    // The edit has room for four digits while it shows up to three, and one
    // more than it shows beyond.
    const QFontMetrics fm(QFont(QStringLiteral("Arial"), 9));
    list.toolbar()->SetCurrent(12);
    EXPECT_EQ(edit->width(), fm.horizontalAdvance("9999"));
    list.toolbar()->SetCurrent(123456);
    EXPECT_EQ(edit->width(), fm.horizontalAdvance("1234569"));

    // Bookmark operations carry the kind, the table and the row.
    cRecordList second(QStringLiteral("Bookmark List 2"), 1, PAResultKind::Bookmark, nullptr, nullptr);
    QSignalSpy ops(&second, &cRecordList::sigBMKOper);
    second.SetRowCount(4);
    second.onClickBtnDelAllBMK();
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0], (QList<QVariant>{3, PAResultKind::Bookmark, 0, 1}));
    EXPECT_TRUE(button(second, "m_btnAddBMK")->isHidden());
    EXPECT_TRUE(button(second, "m_btnAddAllBMK")->isHidden());
}

TEST(RecordList, KindsNamesPictureContentAndWindowState)
{
    struct Kind {
        int kind;
        const char *title, *object;
    } kinds[] = {{0, "Search List", "SearchLstWidget"},    {1, "Trigger List", "TriggerLstWidget"},
                 {2, "Statistics List", "StatistLstWidget"}, {3, "Bookmark List", "BookmarkLstWidget"},
                 {4, "Pie", "PieWidget"},                   {5, "Histogram", "HistogramWidget"},
                 {6, "Measurement List", "MeasurementLstWidget"}};
    for (const Kind &k : kinds) {
        EXPECT_EQ(PAResultKind::title(k.kind), k.title);
        cRecordList list(PAResultKind::title(k.kind), 0, k.kind, nullptr, nullptr);
        EXPECT_EQ(list.objectName(), k.object);
        // The picture kind shows its picture, the histogram nothing, the rest a list.
        EXPECT_EQ(list.pictureLabel() != nullptr, k.kind == 4);
        EXPECT_EQ(!list.view()->isHidden(), k.kind != 4 && k.kind != 5) << k.kind;
    }
    cRecordList pie(QStringLiteral("Pie"), 0, PAResultKind::Pie, nullptr, nullptr);
    const QImage picture = pie.pictureLabel()->fullPixmap().toImage();
    ASSERT_EQ(picture.size(), QSize(100, 100));
    EXPECT_EQ(QColor(picture.pixel(30, 30)), QColor(Qt::red));   // on the line
    EXPECT_EQ(qAlpha(picture.pixel(80, 20)), 0);                // off it
    EXPECT_EQ(pie.pictureLabel()->heightForWidth(300), 300);

    // Window state: SetShown keeps the choice, ApplyFileState exchanges it
    // with the saved pair.
    cRecordList list(QStringLiteral("Search List"), 0, PAResultKind::Search, nullptr, nullptr);
    list.SetShown(true);
    list.SetState(7, true);
    list.ApplyFileState(true);   // saved := (7, shown)
    list.SetState(2, false);
    list.RestoreShown();
    EXPECT_FALSE(list.isVisibleTo(nullptr) && list.StateShown());
    list.ApplyFileState(false);   // state := saved
    EXPECT_EQ(list.StateRow(), 7);
    EXPECT_TRUE(list.StateShown());
}

// A column that a protocol with fewer result columns took away comes back at
// the width its protocol gives it (not the header's default); one that
// stayed keeps the width the user gave it.
TEST(RecordList, AColumnThatCameBackGetsItsWidthAgain)
{
    cRecordList list(QStringLiteral("Bookmark List"), 0, PAResultKind::Bookmark, nullptr, nullptr);
    const QString time = QStringLiteral("Timestamp (h:m:s.ms.us.ns dur)");
    list.SetColumnCount(3);
    list.SetColumn(1, 0, time, 333);
    list.SetColumn(2, 1, QStringLiteral("Data"), 120);
    list.Reset(true);
    ASSERT_EQ(list.view()->columnWidth(1), 333);
    list.view()->setColumnWidth(2, 77);   // the user's
    list.SetColumnCount(3);
    list.SetColumn(1, 0, time, 333);
    list.SetColumn(2, 1, QStringLiteral("Data"), 120);
    list.Reset(true);
    EXPECT_EQ(list.view()->columnWidth(2), 77);
    // A chart protocol: the row numbers alone; then a table protocol again.
    list.SetColumnCount(1);
    list.Reset(true);
    list.SetColumnCount(3);
    list.SetColumn(1, 0, time, 333);
    list.SetColumn(2, 1, QStringLiteral("Data"), 120);
    list.Reset(true);
    EXPECT_EQ(list.view()->columnWidth(1), 333);
    EXPECT_EQ(list.view()->columnWidth(2), 120);
}
