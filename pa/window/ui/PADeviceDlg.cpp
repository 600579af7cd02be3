#include "pa/window/ui/PADeviceDlg.h"

#include "core/device/DrvLib.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "ui_PADeviceDlg.h"

#include <QThread>

namespace {
bool hiddenDemoModel(qint32 code) { return (code >= 120 && code <= 122) || (code >= 320 && code <= 334); }
} // namespace

PADeviceDlg::PADeviceDlg(int mode, VirtualSubWindow *page, QWidget *parent)
    : QDialog(parent), ui(new Ui::PADeviceDlg), iMode(mode), pPage(page)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(size());
    on_reflashButton_clicked();
    connect(ui->deviceTable, &QTableWidget::itemSelectionChanged, this, &PADeviceDlg::on_SelectRow);
    if (ui->deviceTable->rowCount() > 0)
        ui->deviceTable->selectRow(iSelectRow >= 0 ? iSelectRow : 0);
    tmRefresh.setInterval(3000);
    connect(&tmRefresh, &QTimer::timeout, this, &PADeviceDlg::on_reflashButton_clicked);
    tmRefresh.start();
}

PADeviceDlg::~PADeviceDlg() { delete ui; }

int PADeviceDlg::selectedRow() const
{
    const QList<QTableWidgetItem *> items = ui->deviceTable->selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
}

QString PADeviceDlg::connectButtonText() const { return ui->connectButton->text(); }

void PADeviceDlg::on_reflashButton_clicked()
{
    const int keep = selectedRow();
    lstDevices.clear();
    const int n = qMax(0, DrvLib::countDevicesWithDemo());
    ui->deviceTable->setRowCount(n);
    int row = 0;
    for (int j = 0; j < n; ++j) {
        Entry e;
        e.info.clear();
        if (!DrvLib::deviceInfo(j, &e.info, 0))
            continue;
        if (e.info.iModelCode == 304 || e.info.iModelCode == 305)
            continue;
        QString serial;
        if (e.info.isDemo()) {
            if (hiddenDemoModel(e.info.iModelCode))
                continue;
            serial = QStringLiteral("Demo Mode");
        } else {
            serial = QString::fromLatin1(e.info.szSerial, int(qstrnlen(e.info.szSerial, sizeof e.info.szSerial)));
        }
        QString status = QStringLiteral("Ready");
        if (DrvLib::paIsDevUsed(e.info.iDevIndex)) {
            status = QStringLiteral("In use");
            e.inUse = 1;
            if (iSelectRow == -1)
                iSelectRow = row;
        }
        const QString name =
            QString::fromLatin1(e.info.szModelName, int(qstrnlen(e.info.szModelName, sizeof e.info.szModelName)));
        ui->deviceTable->setItem(row, 0, new QTableWidgetItem(name));
        ui->deviceTable->setItem(row, 1, new QTableWidgetItem(serial));
        ui->deviceTable->setItem(row, 2, new QTableWidgetItem(status));
        lstDevices.push_back(e);
        ++row;
    }
    ui->deviceTable->setRowCount(row);
    if (keep >= 0 && keep < row)
        ui->deviceTable->selectRow(keep);
    ui->connectButton->setText(pPage && pPage->deviceSlot(0) != VirtualSubWindow::kNoDevice ? tr("Disconnect")
                                                                                             : tr("Connect"));
    on_SelectRow();
}

void PADeviceDlg::on_SelectRow()
{
    const int row = selectedRow();
    if (row < 0 || row >= lstDevices.size())
        return;
    ui->connectButton->setText(lstDevices[row].inUse ? tr("Disconnect") : tr("Connect"));
}

void PADeviceDlg::on_deviceTable_itemDoubleClicked(QTableWidgetItem *) { on_connectButton_clicked(); }

void PADeviceDlg::on_connectButton_clicked()
{
    const int row = selectedRow();
    if (row < 0 || row >= lstDevices.size() || !pPage)
        return;
    Entry &r = lstDevices[row];
    if (iMode == 0)
        pPage->setProtocolId(17826842);
    if (DrvLib::paIsDevUsed(r.info.iDevIndex) && pPage->deviceSlot(0) != VirtualSubWindow::kNoDevice) {
        pPage->disconnectDevice(0);
        pPage->updateConnectionBadge(false, true, 0);
        pPage->stopDeviceCheckTimer();
        QThread::msleep(1000);
        r.inUse = 0;
        on_SelectRow();
        on_reflashButton_clicked();
        return;
    }
    if (pPage->connectSlot(0, r.info.iDevIndex, r.info.iModelCode, DrvLib::deviceFamily())) {
        const quint32 slot = pPage->deviceSlot(0);
        DrvLib::paSetWatchDog(slot, true);
        const QString serial =
            QString::fromLatin1(r.info.szSerial, int(qstrnlen(r.info.szSerial, sizeof r.info.szSerial)));
        if (r.info.isDemo())
            pPage->setDemoDevice(QString::fromLatin1(r.info.szModelName,
                                                     int(qstrnlen(r.info.szModelName, sizeof r.info.szModelName))));
        else
            pPage->setConnectedDevice(0, serial, r.info.iUsbSpeed, r.info.iDevFigure);
        r.inUse = 1;
        if (DrvLib::paSelectProtocol(slot, qint32(pPage->protocolId()))) {
            auto *pa = qobject_cast<PASubWindow *>(pPage);
            if (iMode == 0 || !pa) {
                pPage->InitPage();
                pPage->startDeviceCheckTimer();
                DrvLib::paSetSampleRate(slot, 200000000);
                DrvLib::paSetTimeOutValue(slot, 500);
                accept();
                return;
            }
            pa->ApplyProtocolSelection(qint32(pa->protocolId()));
            pa->InitPage();
            pa->startDeviceCheckTimer();
            hide();
            PAProtocolDlg protocols(pa);
            if (protocols.exec() == QDialog::Accepted) {
                // The page keeps the settings the dialog accepted (a second
                // initialisation would replace them by the defaults).
                pa->startDeviceCheckTimer();
                accept();
            } else {
                reject();
            }
            return;
        }
    }
    on_reflashButton_clicked();
}
