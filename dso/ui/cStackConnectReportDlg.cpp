#include "dso/ui/cStackConnectReportDlg.h"

#include "ui_cStackConnectReportDlg.h"

#include <QStandardItemModel>

using namespace DsoStackV2;

cStackConnectReportDlg::cStackConnectReportDlg(const StackConnectRecord *records, int count, QWidget *parent)
    : QDialog(parent), ui(new Ui::cStackConnectReportDlg), m_model(new QStandardItemModel(0, 3, this))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_model->setHorizontalHeaderLabels({tr("VISA Function Call"), tr("Command"), tr("Return")});
    ui->tableView->setModel(m_model);
    const int w = width() - 30;
    ui->tableView->setColumnWidth(0, int(0.3 * w));
    ui->tableView->setColumnWidth(1, int(0.3 * w));
    ui->tableView->setColumnWidth(2, int(0.4 * w));

    QList<StackConnectRecord> list;
    for (int i = 0; records && i < count; ++i)
        list << records[i];
    const ConnectReport report = buildConnectReport(list);
    for (const ConnectReportRow &r : report.rows)
        m_model->appendRow({new QStandardItem(r.call), new QStandardItem(r.command), new QStandardItem(r.result)});
    // A long answer (an identity, a resource) wraps within its column
    // instead of being cut: each row grows to its text.
    ui->tableView->setWordWrap(true);
    ui->tableView->setTextElideMode(Qt::ElideNone);
    ui->tableView->resizeRowsToContents();
    if (report.selectedRow >= 0)
        ui->tableView->selectRow(report.selectedRow);
}

cStackConnectReportDlg::~cStackConnectReportDlg()
{
    delete ui;
}
