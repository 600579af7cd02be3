// The connect report dialog: its form, columns that fit the table, rows and
// the row it selects.

#include "dso/ui/cStackConnectReportDlg.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

using namespace DsoStackV2;

// Feeds the dialog one complete and one failed connect attempt and checks the model's rows, the
// selected row and then, with the window shown at three sizes, the column widths.
TEST(ConnectReportDlg, FormRowsAndSelection)
{
    StackConnectRecord failed;
    failed.status = -1;
    failed.resource = QStringLiteral("TCPIP::10.0.0.9::INSTR");
    StackConnectRecord found;
    found.status = 0;
    found.resource = QStringLiteral("TCPIP::10.0.0.7::INSTR");
    found.identity = QStringLiteral("KEYSIGHT TECHNOLOGIES,DSO-X 3034T");
    const StackConnectRecord records[] = {found, failed};
    cStackConnectReportDlg d(records, 2);
    EXPECT_EQ(d.objectName(), QStringLiteral("cStackConnectReportDlg"));
    EXPECT_EQ(d.size(), QSize(701, 322));
    EXPECT_EQ(d.font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(d.font().pointSize(), 9);
    QTableView *view = d.findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_NE(view, nullptr);
    // Shown, the columns share the table's width 3 : 3 : 4 with nothing to
    // scroll sideways, also after the dialog is made narrower (a vertical
    // scroll bar appears) or wider.
    const auto expectFits = [view](const char *when) {
        SCOPED_TRACE(when);
        // Gives the event loop time to deliver the resize and lay out the table before it is
        // measured.
        QTest::qWait(100);
        const int w = view->viewport()->width();
        ASSERT_GT(w, 300);
        // Both narrow columns are cut to whole pixels and the third takes the rest. With a
        // viewport of 655 they are 196 and 196 wide, and 263 remain for the last.
        EXPECT_EQ(view->columnWidth(0), int(0.3 * w));
        EXPECT_EQ(view->columnWidth(1), int(0.3 * w));
        EXPECT_EQ(view->columnWidth(0) + view->columnWidth(1) + view->columnWidth(2), w);
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    };
    QStandardItemModel *m = d.model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("VISA Function Call"));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Return"));
    // The complete attempt fills rows 0 to 2, ending with the identity. The failed one adds the
    // single row 3, its viOpen.
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->item(2, 2)->text(), QStringLiteral("KEYSIGHT TECHNOLOGIES,DSO-X 3034T"));
    EXPECT_EQ(m->item(3, 0)->text(), QStringLiteral("viOpen"));
    EXPECT_EQ(m->item(3, 2)->text(), QStringLiteral("NOT_SUPPORTED_DEVICE"));
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    // The failed attempt comes last in the records, so the selection is not simply the last row.
    EXPECT_EQ(selected.first().row(), 2) << "the identity read of the last complete attempt";

    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    expectFits("at the form's size");
    // 150 pixels are too low for four rows, so the vertical scroll bar takes part of the width.
    // The columns must follow the viewport, not the dialog.
    d.resize(480, 150);
    expectFits("narrower");
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    d.resize(900, 400);
    expectFits("wider");
    d.hide();

    // No records at all: a null pointer with a count of 0 gives an empty report.
    cStackConnectReportDlg empty(nullptr, 0);
    EXPECT_EQ(empty.model()->rowCount(), 0);
}
