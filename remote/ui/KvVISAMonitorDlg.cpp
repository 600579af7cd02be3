/*
 * Drives the process's one KvVISA server from a dialog: it starts or stops a network host, fills a
 * command box from templates, sends the command and shows the results. The button and template
 * slots are wired by name in setupUi, so their names must match the form's widgets. The tables
 * display models the engine hands out, so an answer reaches the view through the model and not
 * through the read buffer.
 */
#include "remote/ui/KvVISAMonitorDlg.h"
#include "ui_KvVISAMonitorDlg.h"

#include "remote/KvVISA.h"
#include "remote/RemoteCommandTree.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QStandardItemModel>

namespace {
constexpr int kMaxCommands = 10;
} // namespace

KvVISAMonitorDlg::KvVISAMonitorDlg(QWidget *parent) : QDialog(parent), ui(new Ui::KvVISAMonitorDlg)
{
    ui->setupUi(this);
    // Closing deletes the dialog, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    fillIpList();
    ui->cbCommand->setMaxCount(kMaxCommands);
    ui->raTcpServer->setChecked(true);
    ui->tabWidget->setCurrentIndex(0);
    // The engine has to be set before the calls below, which do nothing while it is null.
    m_engine = KvVISA::instance();
    attachResultView();
    attachHistoryView();
    buildTemplateList();
    updateHostControls();
    // The visible dialog: host, template and command with Query, and the results.
    ui->tabWidget->removeTab(2);
    // Tab 2 goes first, since removing tab 1 would shift it down. Removed pages are not deleted,
    // so the widgets on them stay valid for the code that uses them.
    ui->tabWidget->removeTab(1);
    ui->btnWrite->hide();
    ui->btnRead->hide();
}

KvVISAMonitorDlg::~KvVISAMonitorDlg()
{
    delete ui;
}

// Offers the IPv4 addresses of this machine that have a netmask, leaving out 127.0.0.1.
void KvVISAMonitorDlg::fillIpList()
{
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && ip != QHostAddress(QHostAddress::LocalHost)
                && !entry.netmask().isNull())
                ui->cbIP->addItem(ip.toString());
        }
    }
}

// Only fills in the controls; no server is started. Another host type leaves the host choice as it
// was.
void KvVISAMonitorDlg::setHostConfig(quint32 hostType, const QString &address, quint16 port)
{
    if (hostType == RemoteHostTcp)
        ui->raTcpServer->setChecked(true);
    else if (hostType == RemoteHostRpc)
        ui->ragRPCServer->setChecked(true);
    const int at = ui->cbIP->findText(address, Qt::MatchExactly);
    ui->cbIP->setCurrentIndex(at >= 0 ? at : 0);
    ui->spPort->setValue(qBound(ui->spPort->minimum(), int(port), ui->spPort->maximum()));
}

void KvVISAMonitorDlg::addCommands(const QStringList &commands)
{
    ui->cbCommand->addItems(commands);
}

QString KvVISAMonitorDlg::templateText(const char *keyword)
{
    return QString::fromLatin1(keyword).replace(QLatin1String("\\d+"), QLatin1String("x"));
}

// The table must list a branch before its children: prefix keeps the latest text seen at each
// level, and the levels up to the node's own are joined. A branch A at level 0 followed by a leaf
// B at level 1 gives the path A:B, stored as item data behind the indented entry.
void KvVISAMonitorDlg::buildTemplateList()
{
    if (!m_engine)
        return;
    // Clearing and filling the box changes its current index and fires
    // on_cbTemplate_currentIndexChanged; the flag keeps that from overwriting the command.
    m_templatesFilled = false;
    ui->cbTemplate->clear();
    QString prefix[5];
    const RemoteCommandNode *table = m_engine->commandTable();
    const int count = m_engine->commandCount();
    for (int i = 0; i < count; ++i) {
        const RemoteCommandNode &node = table[i];
        // prefix has five slots, so a level outside 0 to 4 must not get past this test.
        if ((node.uiAttrib & RemoteAttribHidden) || node.iLevel < 0 || node.iLevel > 4)
            continue;
        QString own = templateText(node.szKeyword);
        if (node.uiFnpIndex == RemoteBranchIndex)
            own += QLatin1Char(':');
        prefix[node.iLevel] = own;
        QString path;
        for (int level = 0; level <= node.iLevel; ++level)
            path += prefix[level];
        ui->cbTemplate->addItem(QString(4 * node.iLevel, QLatin1Char(' ')) + own, path);
    }
    if (ui->cbTemplate->count() > 0)
        ui->cbCommand->setEditText(ui->cbTemplate->itemData(0).toString());
    m_templatesFilled = true;
}

void KvVISAMonitorDlg::on_cbTemplate_currentIndexChanged(int index)
{
    if (m_templatesFilled && index >= 0)
        ui->cbCommand->setEditText(ui->cbTemplate->itemData(index).toString());
}

void KvVISAMonitorDlg::attachResultView()
{
    if (!m_engine)
        return;
    QStandardItemModel *model = m_engine->resultModel();
    ui->tvResult->setModel(model);
    ui->tvResult->setColumnWidth(0, 150);
    ui->tvResult->setColumnWidth(1, 250);
    ui->tvResult->setColumnWidth(2, 250);
    // setModel gives the view a new selection model, so this connection must come after it.
    connect(ui->tvResult->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &KvVISAMonitorDlg::on_ResultSelectionChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, &KvVISAMonitorDlg::on_ScrollResultToBottom);
}

void KvVISAMonitorDlg::attachHistoryView()
{
    if (!m_engine)
        return;
    QStandardItemModel *model = m_engine->historyModel();
    ui->tvLog->setModel(model);
    ui->tvLog->setColumnWidth(0, 150);
    ui->tvLog->horizontalHeader()->setStretchLastSection(true);
    connect(model, &QAbstractItemModel::rowsInserted, this, &KvVISAMonitorDlg::on_ScrollHistoryToBottom);
}

void KvVISAMonitorDlg::on_ScrollResultToBottom()
{
    if (ui->tabWidget->currentIndex() == 0)
        ui->tvResult->scrollToBottom();
}

void KvVISAMonitorDlg::on_ScrollHistoryToBottom()
{
    if (ui->tabWidget->currentIndex() == 1)
        ui->tvLog->scrollToBottom();
}

// Column 1 supplies the command text, so picking a cell in a row readies that command to be sent
// again.
void KvVISAMonitorDlg::on_ResultSelectionChanged(const QModelIndex &current, const QModelIndex &)
{
    if (current.isValid())
        ui->cbCommand->setEditText(current.sibling(current.row(), 1).data().toString());
}

void KvVISAMonitorDlg::on_btnClearResult_clicked()
{
    if (m_engine && ui->tabWidget->currentIndex() == 0)
        m_engine->clearResults();
}

void KvVISAMonitorDlg::on_btnClearLog_clicked()
{
    if (m_engine && ui->tabWidget->currentIndex() == 1)
        m_engine->clearHistory();
}

void KvVISAMonitorDlg::on_btnWrite_clicked()
{
    if (!m_engine)
        return;
    // Kept in a named variable so that constData stays valid during ViWrite. The command is
    // remembered whatever ViWrite returns.
    const QByteArray line = ui->cbCommand->currentText().toUtf8();
    quint32 job = 0;
    m_engine->ViWrite(&job, line.constData());
    rememberCommand();
}

void KvVISAMonitorDlg::rememberCommand()
{
    // Copied first, because removing entries below can change the edit text.
    const QString text = ui->cbCommand->currentText();
    // At most ten, newest first (a repeated command is listed again).
    while (ui->cbCommand->count() >= kMaxCommands)
        ui->cbCommand->removeItem(ui->cbCommand->count() - 1);
    ui->cbCommand->insertItem(0, text);
    ui->cbCommand->setCurrentIndex(0);
    QStringList commands;
    for (int i = 0; i < ui->cbCommand->count() && i < kMaxCommands; ++i)
        commands << ui->cbCommand->itemText(i);
    emit saveCommand(commands);
}

void KvVISAMonitorDlg::on_btnRead_clicked()
{
    if (!m_engine)
        return;
    // Asking for 255 leaves one byte for the terminator: a count of 255 puts it at buffer[255],
    // the last place.
    char buffer[256] = {};
    qint64 count = 0;
    if (m_engine->ViRead(0, buffer, 255, &count) == 0 && count >= 0 && count < 256)
        buffer[count] = 0;
    // The answer is shown in the result table already.
}

// The command has to be written before its answer can be read.
void KvVISAMonitorDlg::on_btnQuery_clicked()
{
    on_btnWrite_clicked();
    on_btnRead_clicked();
}

// Reads the state back from the engine, so it has to run after a server is started or stopped. A
// running local server does not count: the host controls stay enabled and the button says Start.
void KvVISAMonitorDlg::updateHostControls()
{
    if (!m_engine)
        return;
    const bool rpc = m_engine->isListening(RemoteHostRpc);
    const bool tcp = !rpc && m_engine->isListening(RemoteHostTcp);
    if (rpc)
        ui->ragRPCServer->setChecked(true);
    else if (tcp)
        ui->raTcpServer->setChecked(true);
    const bool free = !rpc && !tcp;
    for (QWidget *w : {static_cast<QWidget *>(ui->raTcpServer), static_cast<QWidget *>(ui->ragRPCServer),
                       static_cast<QWidget *>(ui->lbIP), static_cast<QWidget *>(ui->cbIP),
                       static_cast<QWidget *>(ui->lbPort), static_cast<QWidget *>(ui->spPort)})
        w->setEnabled(free);
    ui->btnStartStop->setEnabled(true);
    ui->btnStartStop->setText(free ? tr("Start") : tr("Stop"));
}

void KvVISAMonitorDlg::showStartError(const QString &detail)
{
    QString text = tr("Unable to establish KvVISA host server on the specified port on this PC.");
    if (!detail.isEmpty())
        text += QStringLiteral(" %1").arg(detail);
    // Window-modal, not a nested loop: the dialog stays responsive behind it.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("KvVISA Error"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("KvVISAErrorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// While a network host runs, updateHostControls has checked its radio button and locked the
// choice, so a click lands in that host's stop branch. The local server is stopped before a
// network host starts and is started again after one stops. saveConfig is emitted only after a
// successful start.
void KvVISAMonitorDlg::on_btnStartStop_clicked()
{
    if (!m_engine)
        return;
    const quint16 port = quint16(ui->spPort->value());
    if (ui->ragRPCServer->isChecked()) {
        if (!m_engine->isListening(RemoteHostRpc)) {
            m_engine->stopServer(RemoteHostLocal);
            if (m_engine->startRpcServer(port)) {
                updateHostControls();
                emit saveConfig(RemoteHostRpc, ui->cbIP->currentText(), port);
            } else {
                showStartError(m_engine->serverError(RemoteHostRpc));
            }
        } else {
            m_engine->stopServer(RemoteHostRpc);
            m_engine->startLocalServer();
            updateHostControls();
        }
    } else if (ui->raTcpServer->isChecked()) {
        if (!m_engine->isListening(RemoteHostTcp)) {
            m_engine->stopServer(RemoteHostLocal);
            const QString address = ui->cbIP->currentText();
            if (m_engine->startTcpServer(address, port)) {
                updateHostControls();
                emit saveConfig(RemoteHostTcp, address, port);
            } else {
                showStartError(QString());
            }
        } else {
            m_engine->stopServer(RemoteHostTcp);
            m_engine->startLocalServer();
            updateHostControls();
        }
    }
}
