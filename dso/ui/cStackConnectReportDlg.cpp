#include "dso/ui/cStackConnectReportDlg.h"

#include "ui_cStackConnectReportDlg.h"

#include <QEvent>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

using namespace DsoStackV2;

cStackConnectReportDlg::cStackConnectReportDlg(const StackConnectRecord *records, int count, QWidget *parent)
    : QDialog(parent), ui(new Ui::cStackConnectReportDlg), m_model(new QStandardItemModel(0, 3, this))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_model->setHorizontalHeaderLabels({tr("VISA Function Call"), tr("Command"), tr("Return")});
    ui->tableView->setModel(m_model);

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
    // The columns share what the table shows (3 : 3 : 4), whatever the row
    // numbers and a vertical scroll bar take: the last one fills the rest,
    // the first two follow each change of the table's width, and no
    // horizontal scroll bar appears.
    ui->tableView->horizontalHeader()->setStretchLastSection(true);
    ui->tableView->viewport()->installEventFilter(this);
    fitColumns();
    if (report.selectedRow >= 0)
        ui->tableView->selectRow(report.selectedRow);
}

void cStackConnectReportDlg::fitColumns()
{
    QTableView *view = ui->tableView;
    const int w = view->viewport()->width();
    if (w <= 0 || w == m_fittedWidth)
        return;
    m_fittedWidth = w;
    const int narrow = int(0.3 * w);
    view->setColumnWidth(0, narrow);
    view->setColumnWidth(1, narrow);
    view->resizeRowsToContents();
}

bool cStackConnectReportDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->tableView->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QDialog::eventFilter(watched, event);
}

cStackConnectReportDlg::~cStackConnectReportDlg()
{
    delete ui;
}
