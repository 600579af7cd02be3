#include "dso/ui/DsoActivityDlg.h"

#include "ui_DsoActivityDlg.h"

#include "core/settings/SettingsPaths.h"
#include "dso/DsoCommandLog.h"
#include "widgets/kVMessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

using namespace DsoStackV2;

DsoActivityDlg::DsoActivityDlg(QWidget *parent) : QDialog(parent), ui(new Ui::DsoActivityDlg), m_timer(new QTimer(this))
{
    ui->setupUi(this);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DsoActivityDlg"));
    setStyleSheet(QStringLiteral("QDialog#DsoActivityDlg * { font-family: Arial; }"));
    setWindowFlags((windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint) & ~Qt::WindowContextHelpButtonHint);
    ui->twHistory->setColumnWidth(0, 110);
    ui->twHistory->setColumnWidth(1, 190);
    ui->twHistory->setColumnWidth(2, 50);
    connect(ui->bnInterrupt, &QPushButton::clicked, this, &DsoActivityDlg::onInterrupt);
    connect(ui->bnClear, &QPushButton::clicked, this, &DsoActivityDlg::onClear);
    connect(ui->bnExport, &QPushButton::clicked, this, &DsoActivityDlg::onExport);
    connect(m_timer, &QTimer::timeout, this, &DsoActivityDlg::onRefresh);
    m_timer->start(100);
    updateRouteLine();
    DsoActivity::instance().setObserver(this);
    onRefresh();
}

DsoActivityDlg::~DsoActivityDlg()
{
    // Waits for a notice a worker is giving this monitor right now.
    DsoActivity::instance().clearObserver(this);
    delete ui;
}

DsoActivityDlg *DsoActivityDlg::open(QWidget *from)
{
    QWidget *top = from ? from->window() : nullptr;
    if (top) {
        if (auto *dlg = top->findChild<DsoActivityDlg *>(QStringLiteral("DsoActivityMonitor"))) {
            dlg->show();
            dlg->raise();
            dlg->activateWindow();
            return dlg;
        }
    }
    auto *dlg = new DsoActivityDlg(top);
    dlg->setObjectName(QStringLiteral("DsoActivityMonitor"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
    return dlg;
}

void DsoActivityDlg::activityChanged()
{
    // A call begins on the stack's worker: the labels follow on the GUI thread.
    QMetaObject::invokeMethod(this, [this]() {
        updateNow();
        ui->lbStage->repaint();
        ui->lbCommand->repaint();
        ui->lbElapsed->repaint();
    }, Qt::QueuedConnection);
}

void DsoActivityDlg::onRefresh()
{
    updateRouteLine();
    updateNow();
    updateHistory();
    ui->lbInterruptState->setText(DsoActivity::instance().isInterrupted() ? tr("interrupt set") : QString());
}

void DsoActivityDlg::updateRouteLine()
{
    const QString route = stackRouteName();
    if (useV2()) {
        ui->lbRoute->setText(tr("Route: %1").arg(route));
        ui->lbRoute->setStyleSheet(QStringLiteral("color: #1d5d1d; font-family: Arial;"));
    } else {
        ui->lbRoute->setText(tr("Route: %1 - this monitor only sees the generic stack, so it stays empty on this route.").arg(route));
        ui->lbRoute->setStyleSheet(QStringLiteral("color: #b06c00; font-family: Arial;"));
    }
}

void DsoActivityDlg::updateNow()
{
    DsoActivity &a = DsoActivity::instance();
    if (a.isBusy()) {
        const DsoActivityRow row = a.current();
        const qint64 ms = a.currentElapsedMs();
        ui->lbStage->setText(row.stage.isEmpty() ? row.resource : QStringLiteral("%1  -  %2").arg(row.stage, row.resource));
        ui->lbCommand->setText(row.command);
        ui->lbElapsed->setText(ms < 1000 ? tr("%1 ms").arg(qMax<qint64>(ms, 0))
                                         : tr("waiting %1.%2 s").arg(ms / 1000).arg((ms % 1000) / 100));
        return;
    }
    const QString stage = a.stage();
    ui->lbStage->setText(stage.isEmpty() ? tr("idle") : tr("%1 - idle").arg(stage));
    ui->lbCommand->setText(QStringLiteral("-"));
    ui->lbElapsed->clear();
}

void DsoActivityDlg::updateHistory()
{
    DsoActivity &a = DsoActivity::instance();
    // The change counter also moves once the history holds its 200 rows.
    const quint64 changes = a.changeCount();
    const QList<DsoActivityRow> rows = a.history();
    if (rows.size() == m_shownRows && changes == m_shownChanges)
        return;
    QScrollBar *bar = ui->twHistory->verticalScrollBar();
    const bool follow = m_shownRows < 0 || !bar->isVisible() || bar->value() >= bar->maximum();
    m_shownRows = rows.size();
    m_shownChanges = changes;
    ui->twHistory->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const DsoActivityRow &r = rows.at(i);
        const QString cells[4] = {r.stage, r.command, QString::number(r.elapsedMs), r.result};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == 3 && !r.ok)
                item->setForeground(QColor(192, 0, 0));
            ui->twHistory->setItem(i, c, item);
        }
    }
    if (follow)
        ui->twHistory->scrollToBottom();
}

void DsoActivityDlg::onInterrupt()
{
    DsoActivity::instance().requestInterrupt();
    ui->lbInterruptState->setText(tr("interrupt set"));
    ui->lbInterruptState->repaint();
}

void DsoActivityDlg::onClear()
{
    DsoActivity::instance().clearHistory();
    m_shownRows = -1;
    m_shownChanges = 0;
    updateHistory();
}

void DsoActivityDlg::onExport()
{
    const QString title = tr("Export DSO Activity");
    if (DsoActivity::instance().history().isEmpty()) {
        KvBoxResponder::ask(this, QMessageBox::Information, title, tr("The list is empty, nothing to export."));
        return;
    }
    const QString proposed = proposedFilePath(defaultActivityCsvName());
    const QString path = QFileDialog::getSaveFileName(this, title, proposed, tr("CSV files (*.csv);;All files (*.*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (DsoActivity::instance().exportCsv(path, &error))
        KvBoxResponder::ask(this, QMessageBox::Information, title, tr("Exported to:") + QLatin1Char('\n') + path);
    else
        KvBoxResponder::ask(this, QMessageBox::Warning, title, error);
}
