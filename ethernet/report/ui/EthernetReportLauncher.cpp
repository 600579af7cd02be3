#include "ethernet/report/ui/EthernetReportLauncher.h"

#include "ethernet/report/EthPacketStore.h"
#include "ethernet/report/ui/EthernetReportDlg.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QThread>

namespace {

const QString kTitle = QStringLiteral("Ethernet Report");
const QString kRunning = QStringLiteral("Please pause or stop the capture before analyzing the report.");

} // namespace

EthernetReportLauncher::EthernetReportLauncher(QWidget *page) : m_page(page) {}

EthernetReportLauncher::~EthernetReportLauncher()
{
    delete m_dialog.data();
    m_kept.discard();
}

EthernetReportDlg *EthernetReportLauncher::dialog() const { return m_dialog.data(); }

bool EthernetReportLauncher::mayOpen(QWidget *page, const EthReportPageState &state, const EthReportPageHooks &hooks,
                                     const QString &title, const QString &runningText, const QString &noPacketsText)
{
    if (state.captureRunning) {
        KvBoxResponder::ask(page, QMessageBox::Information, title, runningText);
        return false;
    }
    if (!state.packetCapable) {
        KvBoxResponder::ask(page, QMessageBox::Warning, title, noPacketsText);
        return false;
    }
    if ((state.table != 0 && state.table != 1) || !hooks.rows)
        return false;
    const std::unique_ptr<EthHandoffRows> rows = hooks.rows();
    if (!rows)
        return false;
    if (rows->rowCount() <= 0) {
        KvBoxResponder::ask(page, QMessageBox::Information, title, QStringLiteral("No report data to scan."));
        return false;
    }
    return true;
}

void EthernetReportLauncher::open(const EthReportPageState &state, const EthReportPageHooks &hooks)
{
    if (m_dialog) {
        m_dialog->showNormal();
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    if (!mayOpen(m_page, state, hooks, kTitle, kRunning,
                 QStringLiteral("Ethernet Report is only supported for protocols with PCAP support.")))
        return;
    auto *dlg = new EthernetReportDlg(reportProvider(hooks, kTitle), m_page);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setModal(false);
    dlg->setRowSelector(hooks.rowSelector);
    dlg->setPacketStoreFolder(EthPacketStore::prepareFolder(hooks.workingDirectory));
    dlg->showKeptReport(&m_kept, hooks.identity);
    m_dialog = dlg;
    dlg->show();
}

EthReportPacketProvider EthernetReportLauncher::reportProvider(const EthReportPageHooks &hooks, const QString &title)
{
    const auto running = hooks.captureRunning;
    const auto rowsOf = hooks.rows;
    return [running, rowsOf, title](QVector<EthernetReportPacket> &out, const EthProgressFunction &progress) {
        if (running && running()) {
            if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
                KvBoxResponder::ask(QApplication::activeWindow(), QMessageBox::Information, title, kRunning);
            return;
        }
        const std::unique_ptr<EthHandoffRows> rows = rowsOf ? rowsOf() : nullptr;
        if (!rows)
            return;
        ethCollectReportPackets(*rows, out, progress);
    };
}

bool EthernetReportLauncher::refuseWhileCapturing(const EthReportPageHooks &hooks, const QString &title)
{
    if (!hooks.captureRunning || !hooks.captureRunning())
        return false;
    KvBoxResponder::ask(QApplication::activeWindow(), QMessageBox::Information, title, kRunning);
    return true;
}

EthMediaPacketProvider EthernetReportLauncher::mediaProvider(const EthReportPageHooks &hooks)
{
    const auto rowsOf = hooks.rows;
    return [rowsOf](QVector<EthernetMediaPacket> &out, const EthProgressFunction &progress) {
        const std::unique_ptr<EthHandoffRows> rows = rowsOf ? rowsOf() : nullptr;
        if (!rows)
            return;
        ethCollectMediaPackets(*rows, out, progress);
    };
}
