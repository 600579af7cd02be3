#pragma once
// PADeviceDlg ("Device List"): the instruments the driver reports, real ones
// and demonstration models, with their serial numbers and whether they are in
// use; connects the chosen one to a page or disconnects it. A protocol-analyzer
// page continues a connection into the protocol selection dialog. The list
// refreshes itself every 3 seconds.

#include "core/device/DevModelInfo.h"

#include <QDialog>
#include <QTimer>
#include <QVector>

class QModelIndex;
class QTableWidgetItem;
class VirtualSubWindow;

namespace Ui { class PADeviceDlg; }

class PADeviceDlg : public QDialog
{
    Q_OBJECT
public:
    struct Entry {
        DevModelInfo info;
        int inUse = 0;
    };
    // mode 1: a protocol-analyzer page, 0: a logic-analyzer page.
    PADeviceDlg(int mode, VirtualSubWindow *page, QWidget *parent = nullptr);
    ~PADeviceDlg() override;

    const QVector<Entry> &devices() const { return lstDevices; }
    int selectedRow() const;
    QString connectButtonText() const;

public slots:
    void on_reflashButton_clicked();
    void on_connectButton_clicked();
    void on_deviceTable_itemDoubleClicked(QTableWidgetItem *item);
    void on_cancelButton_clicked() { reject(); }
    void on_deviceTable_doubleClicked(const QModelIndex &) {}
    void on_SelectRow();

private:
    Ui::PADeviceDlg *ui;
    QVector<Entry> lstDevices;
    int iMode;
    int iSelectRow = -1;
    VirtualSubWindow *pPage;
    QTimer tmRefresh;
};
