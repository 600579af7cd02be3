// The connect report dialog: its form, column widths, rows and the row it
// selects.

#include "dso/ui/cStackConnectReportDlg.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

using namespace DsoStackV2;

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
    EXPECT_EQ(view->columnWidth(0), 201);
    EXPECT_EQ(view->columnWidth(1), 201);
    EXPECT_EQ(view->columnWidth(2), 268);
    QStandardItemModel *m = d.model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("VISA Function Call"));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Return"));
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->item(2, 2)->text(), QStringLiteral("KEYSIGHT TECHNOLOGIES,DSO-X 3034T"));
    EXPECT_EQ(m->item(3, 0)->text(), QStringLiteral("viOpen"));
    EXPECT_EQ(m->item(3, 2)->text(), QStringLiteral("NOT_SUPPORTED_DEVICE"));
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 2) << "the identity read of the last complete attempt";

    cStackConnectReportDlg empty(nullptr, 0);
    EXPECT_EQ(empty.model()->rowCount(), 0);
}
