#pragma once
// The table a dedicated driver shows when it could not open an oscilloscope:
// for every instrument it tried, the VISA calls of the attempt with their
// commands and results, up to the call that failed. The driver sets the
// title and runs it modally.

#include "dso/DsoConnectReport.h"

#include <QDialog>

class QStandardItemModel;

namespace Ui {
class cStackConnectReportDlg;
}

class cStackConnectReportDlg : public QDialog
{
    Q_OBJECT

public:
    cStackConnectReportDlg(const DsoStackV2::StackConnectRecord *records, int count, QWidget *parent = nullptr);
    ~cStackConnectReportDlg() override;

    QStandardItemModel *model() const { return m_model; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitColumns();

    Ui::cStackConnectReportDlg *ui;
    QStandardItemModel *m_model;
    int m_fittedWidth = -1;
};
