// The report window: construction, navigation, the shared statistics filter,
// the table bindings and the analysis control (Analysis button, poll timer,
// kept report, hand-over, teardown).

#include "ethernet/report/ui/EthernetReportDlg.h"

#include "core/settings/SettingsPaths.h"
#include "ethernet/report/BackgroundJobRunner.h"
#include "ethernet/report/EthPacketStore.h"
#include "ui_EthernetReportDlg.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableView>
#include <QStyle>
#include <QTreeWidget>

namespace {

EthernetReportDlg::SaveFileChooser &saveFileChooser()
{
    static EthernetReportDlg::SaveFileChooser chooser;
    return chooser;
}

const QString kMiddleDot(QChar(0x00B7));

} // namespace

void EthernetReportDlg::setSaveFileChooser(SaveFileChooser chooser)
{
    saveFileChooser() = std::move(chooser);
}

QString EthernetReportDlg::askSaveFileName(const QString &caption, const QString &filter)
{
    if (saveFileChooser())
        return saveFileChooser()(this, caption, filter);
    return QFileDialog::getSaveFileName(this, caption, proposedFileFolder(), filter);
}

EthernetReportDlg::EthernetReportDlg(EthReportPacketProvider provider, QWidget *parent)
    : QDialog(parent), ui(new Ui::EthernetReportDlg), m_provider(std::move(provider))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("EthernetReportDlg"));
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);

    // Arial everywhere but the two byte views.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w == ui->m_pPacketBytesEdit || w == ui->m_pTpPayloadEdit)
            continue;
        if (w->parentWidget() == ui->m_pPacketBytesEdit || w->parentWidget() == ui->m_pTpPayloadEdit)
            continue;
        QFont f = w->font();
        f.setFamily(QStringLiteral("Arial"));
        w->setFont(f);
    }

    ui->m_pMainSplitter->setSizes({250, 930});
    ui->m_pMainSplitter->setStretchFactor(0, 0);
    ui->m_pMainSplitter->setStretchFactor(1, 1);
    ui->m_pPacketSplitter->setSizes({330, 220, 140});

    ui->m_pProtoTree->setColumnCount(9);
    ui->m_pProtoTree->setHeaderLabels({QStringLiteral("Protocol"), QStringLiteral("Percent Packets"),
                                       QStringLiteral("Packets"), QStringLiteral("Percent Bytes"),
                                       QStringLiteral("Bytes"), QStringLiteral("Bits/s"), QStringLiteral("End Packets"),
                                       QStringLiteral("End Bytes"), QStringLiteral("End Bits/s")});
    ui->m_pProtoTree->header()->setStretchLastSection(false);
    ui->m_pExpertTree->setColumnCount(4);
    ui->m_pExpertTree->setHeaderLabels({QStringLiteral("Severity / Summary"), QStringLiteral("Group"),
                                        QStringLiteral("Packet"), QStringLiteral("Count")});
    ui->m_pPacketDetailTree->setColumnCount(1);

    const struct {
        const char *text;
        double seconds;
    } intervals[] = {{"1 ms", 0.001}, {"10 ms", 0.01}, {"100 ms", 0.1}, {"1 s", 1.0}, {"10 s", 10.0}};
    for (const auto &i : intervals)
        ui->m_pIoIntervalCombo->addItem(QString::fromLatin1(i.text), i.seconds);
    ui->m_pIoIntervalCombo->setCurrentIndex(2);
    ui->m_pIoUnitCombo->addItems({QStringLiteral("Packets"), QStringLiteral("Bytes"), QStringLiteral("Bits")});
    ui->m_pIoIntervalCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui->m_pIoUnitCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    ui->m_pPacketFilterEdit->setPlaceholderText(
        QStringLiteral("e.g.  eth.type == 0x22f0   or   data contains \"GET\"   or any text"));
    ui->m_pPacketFilterEdit->setToolTip(displayFilterFieldHelp().join(QLatin1Char('\n')));

    setupNavigationTree();
    // The navigation is as wide as its longest entry needs (Arial varies
    // between systems), the pages take the rest.
    {
        QTreeWidget *nav = ui->m_pNavTree;
        const int need = static_cast<QAbstractItemView *>(nav)->sizeHintForColumn(0) + 2 * nav->frameWidth() +
                         nav->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
        ui->m_pMainSplitter->setSizes({qMax(250, need), 930});
    }
    setupPacketList();
    setupConversationPages();
    setupAnalysisTables();

    ui->m_pExportBtn->setEnabled(false);
    m_analysisTimer.setInterval(100);
    m_analysisTimer.setSingleShot(false);
    connect(&m_analysisTimer, &QTimer::timeout, this, &EthernetReportDlg::OnAnalysisTimer);
    connect(ui->m_pAnalyzeBtn, &QPushButton::clicked, this, &EthernetReportDlg::OnAnalyzeClicked);
    connect(ui->m_pExportBtn, &QPushButton::clicked, this, &EthernetReportDlg::OnExportClicked);
    connect(ui->m_pFilterEdit, &QLineEdit::textChanged, this, &EthernetReportDlg::OnFilterChanged);
    connect(ui->m_pIssuesOnlyCheck, &QCheckBox::toggled, this, &EthernetReportDlg::OnFilterChanged);
    connect(ui->m_pNavTree, &QTreeWidget::itemSelectionChanged, this, &EthernetReportDlg::OnNavSelectionChanged);
    connect(ui->m_pProtoTree, &QTreeWidget::itemDoubleClicked, this, &EthernetReportDlg::OnTreeDoubleClicked);
    connect(ui->m_pExpertTree, &QTreeWidget::itemDoubleClicked, this, &EthernetReportDlg::OnTreeDoubleClicked);
    connect(ui->m_pPacketView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &EthernetReportDlg::OnPacketCurrentChanged);
    connect(ui->m_pPacketFilterEdit, &QLineEdit::returnPressed, this, &EthernetReportDlg::OnPacketFilterApply);
    connect(ui->m_pPacketFilterApplyBtn, &QPushButton::clicked, this, &EthernetReportDlg::OnPacketFilterApply);
    connect(ui->m_pPacketFilterClearBtn, &QPushButton::clicked, this, &EthernetReportDlg::OnPacketFilterClear);
    if (ui->m_pTpView->selectionModel())
        connect(ui->m_pTpView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &EthernetReportDlg::OnTpCurrentChanged);
    connect(ui->m_pIoIntervalCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EthernetReportDlg::OnIoSettingsChanged);
    connect(ui->m_pIoUnitCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EthernetReportDlg::OnIoSettingsChanged);
    connect(ui->m_pIoGraph, &EthRptIoGraphWidget::sigIntervalClicked, this, &EthernetReportDlg::OnIoIntervalClicked);
    connect(ui->m_pCloseBtn, &QPushButton::clicked, this, &QDialog::accept);

    showPage(ui->m_pPacketsPage);
    propertiesHtml();
}

EthernetReportDlg::~EthernetReportDlg()
{
    // Ends the analysis work without waiting: the worker holds its own
    // reference and stops at its next check.
    if (m_job) {
        m_job->cancelRequested.store(1);
        if (m_job->finished.load()) {
            auto bundle = std::make_unique<EthReportDataBundle>();
            bundle->packets.swap(m_job->packets);
            bundle->result = m_job->result;
            m_job->result = EthAnalysisResult();
            discardInBackground(std::move(bundle));
        }
        m_job.reset();
    }
    m_analysisTimer.stop();
    // No child reaches the dialog any more while the widgets are destroyed.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // The views let go of the models before the data goes.
    for (const EthRptTableBinding &b : m_bindings)
        b.view->setModel(nullptr);
    ui.reset();
    discardInBackground(takeData());
}

std::unique_ptr<EthReportDataBundle> EthernetReportDlg::takeData()
{
    auto bundle = std::make_unique<EthReportDataBundle>();
    bundle->packets.swap(m_packets);
    bundle->result = m_result;
    m_result = EthAnalysisResult();
    bundle->packetIndexByRow.swap(m_packetIndexByRow);
    return bundle;
}

void EthernetReportDlg::setRowSelector(EthRowSelector selector)
{
    m_rowSelector = std::move(selector);
}

void EthernetReportDlg::setPacketStoreFolder(const QString &folder)
{
    m_storeFolder = folder;
}

// ---- navigation ----------------------------------------------------------------------

void EthernetReportDlg::setupNavigationTree()
{
    struct Entry {
        const char *text;
        bool child;
        QWidget *page;
        const char *icon;
    };
    const Entry entries[] = {
        {"Packets", false, ui->m_pPacketsPage, ":/icon/res/RYX_Rpt.png"},
        {"Statistics", false, nullptr, ":/icon/res/RYX_ShowStatResult.png"},
        {"Capture File Properties", true, ui->m_pPropertiesPage, nullptr},
        {"Protocol Hierarchy", true, ui->m_pProtoPage, nullptr},
        {"Conversations", true, ui->m_pConvPage, nullptr},
        {"Endpoints", true, ui->m_pEndpointPage, nullptr},
        {"I/O Graph", true, ui->m_pIoPage, nullptr},
        {"Analysis", false, nullptr, ":/icon/res/RYX_RPT_BUS.png"},
        {"Expert Information", true, ui->m_pExpertPage, nullptr},
        {"Transactions", true, ui->m_pTransPage, nullptr},
        {"IP Fragments", true, ui->m_pFragPage, nullptr},
        {"TCP Streams", true, ui->m_pTcpPage, nullptr},
        {"SOME/IP Services", true, ui->m_pSomeIpPage, nullptr},
        {"SOME/IP Service Discovery", true, ui->m_pSdPage, nullptr},
        {"SOME/IP-TP", true, ui->m_pTpPage, nullptr},
        {"AVTP Streams", true, ui->m_pAvtpPage, nullptr},
    };
    QTreeWidget *tree = ui->m_pNavTree;
    tree->clear();
    QTreeWidgetItem *group = nullptr;
    for (const Entry &e : entries) {
        const QString text = QString::fromLatin1(e.text);
        QTreeWidgetItem *item = (e.child && group) ? new QTreeWidgetItem(group) : new QTreeWidgetItem(tree);
        item->setText(0, text);
        item->setData(0, Qt::UserRole, e.page ? ui->m_pStack->indexOf(e.page) : -1);
        item->setData(0, Qt::UserRole + 1, text);
        if (e.icon)
            item->setIcon(0, QIcon(QString::fromLatin1(e.icon)));
        if (!e.page) {
            QFont f = item->font(0);
            f.setWeight(75);
            item->setFont(0, f);
            group = item;
        } else if (!e.child) {
            group = nullptr;
        }
    }
    tree->expandAll();
}

void EthernetReportDlg::OnNavSelectionChanged()
{
    QTreeWidgetItem *item = ui->m_pNavTree->currentItem();
    if (!item)
        return;
    int index = item->data(0, Qt::UserRole).toInt();
    if (index < 0 && item->childCount() > 0)
        index = item->child(0)->data(0, Qt::UserRole).toInt();
    if (index < 0)
        return;
    ui->m_pStack->setCurrentIndex(index);
}

void EthernetReportDlg::showPage(QWidget *page)
{
    const int index = ui->m_pStack->indexOf(page);
    if (index < 0)
        return;
    ui->m_pStack->setCurrentIndex(index);
    QTreeWidget *tree = ui->m_pNavTree;
    const QSignalBlocker block(tree);
    QTreeWidgetItemIterator it(tree);
    while (*it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == index) {
            tree->setCurrentItem(*it);
            break;
        }
        ++it;
    }
}

// ---- the shared statistics filter ----------------------------------------------------------

void EthernetReportDlg::OnFilterChanged()
{
    const QString text = ui->m_pFilterEdit->text().trimmed();
    const bool issuesOnly = ui->m_pIssuesOnlyCheck->isChecked();
    for (const EthRptTableBinding &b : m_bindings)
        b.proxy->setFilter(b.view == ui->m_pPacketView ? QString() : text, issuesOnly);
    for (QTreeWidget *tree : {ui->m_pProtoTree, ui->m_pExpertTree}) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            filterTreeItem(tree->topLevelItem(i), text);
    }
    updateSummaryLine();
}

bool EthernetReportDlg::filterTreeItem(QTreeWidgetItem *item, const QString &text)
{
    bool childVisible = false;
    for (int i = 0; i < item->childCount(); ++i)
        childVisible = filterTreeItem(item->child(i), text) || childVisible;
    bool visible = text.isEmpty() || childVisible;
    for (int c = 0; !visible && c < item->columnCount(); ++c)
        visible = item->text(c).contains(text, Qt::CaseInsensitive);
    item->setHidden(!visible);
    return visible;
}

// ---- table bindings ---------------------------------------------------------------------------

EthernetReportTableModel *EthernetReportDlg::bindTableView(QTableView *view)
{
    auto *model = new EthernetReportTableModel(this);
    auto *proxy = new EthernetReportFilterProxy(this);
    proxy->setSourceModel(model);
    view->setModel(proxy);
    view->sortByColumn(-1, Qt::AscendingOrder);
    view->horizontalHeader()->setResizeContentsPrecision(500);
    view->setToolTip(QStringLiteral("Double-click a row to show its packet; click a column header to sort"));
    connect(view, &QTableView::doubleClicked, this, &EthernetReportDlg::OnViewDoubleClicked);
    m_bindings.append(EthRptTableBinding{view, model, proxy});
    return model;
}

const EthRptTableBinding *EthernetReportDlg::findBinding(const QObject *view) const
{
    for (const EthRptTableBinding &b : m_bindings) {
        if (b.view == view)
            return &b;
    }
    return nullptr;
}

QList<QTableView *> EthernetReportDlg::tableViewsOnPage(QWidget *page) const
{
    QList<QTableView *> views;
    for (const EthRptTableBinding &b : m_bindings) {
        if (page && page->isAncestorOf(b.view) && b.view->isVisibleTo(page))
            views.append(b.view);
    }
    return views;
}

// ---- analysis control --------------------------------------------------------------------------

void EthernetReportDlg::processPendingEvents()
{
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void EthernetReportDlg::OnAnalyzeClicked()
{
    if (!m_provider || m_job)
        return;
    ui->m_pAnalyzeBtn->setEnabled(false);
    ui->m_pExportBtn->setEnabled(false);
    ui->m_pProgressBar->setRange(0, 100);
    ui->m_pProgressBar->setValue(0);
    ui->m_pProgressBar->setVisible(true);
    ui->m_pInfoLabel->setText(QStringLiteral("Reading the report..."));
    processPendingEvents();

    discardInBackground(takeData());
    for (QVector<int> &rows : m_conversationRows)
        rows.clear();
    for (QVector<int> &rows : m_endpointRows)
        rows.clear();
    for (const EthRptTableBinding &b : m_bindings)
        b.model->resetModel();
    if (m_kept)
        m_kept->discard();

    auto job = std::make_shared<EthRptAnalysisJob>();
    QPointer<EthernetReportDlg> self(this);
    m_provider(job->packets, [self](int done, int total) {
        if (!self)
            return;
        self->ui->m_pProgressBar->setValue(total <= 0 ? 0 : int(qint64(done) * 50 / total));
        self->processPendingEvents();
    });
    if (!self)
        return;
    job->key = m_keyFunction ? m_keyFunction() : QString();
    if (!job->key.isEmpty())
        job->storeFolder = m_storeFolder;
    job->readingDone.store(1);
    ui->m_pInfoLabel->setText(QStringLiteral("Analyzing... (the main window can be used meanwhile)"));
    ui->m_pProgressBar->setValue(50);
    startJob(job);
}

void EthernetReportDlg::startJob(std::shared_ptr<EthRptAnalysisJob> job)
{
    m_job = job;
    BackgroundJobRunner::run([job]() { job->run(); });
    m_analysisTimer.start();
}

void EthernetReportDlg::OnAnalysisTimer()
{
    if (!m_job) {
        m_analysisTimer.stop();
        return;
    }
    if (!m_job->finished.load()) {
        const int total = m_job->progressTotal.load();
        const int base = total <= 0 ? 0 : int(qint64(m_job->progressDone.load()) * 50 / total);
        const bool reading = m_job->readingDone.load() != 0;
        if (reading && ui->m_pInfoLabel->text().startsWith(QLatin1String("Reading")))
            ui->m_pInfoLabel->setText(QStringLiteral("Analyzing... (the main window can be used meanwhile)"));
        ui->m_pProgressBar->setValue(reading ? base + 50 : base);
        return;
    }
    m_analysisTimer.stop();
    const bool hadKeptFolder = !m_job->keptFolder.isEmpty();
    const bool readFailed = m_job->readFailed.load() != 0;
    m_packets.swap(m_job->packets);
    m_result = m_job->result;
    m_job->result = EthAnalysisResult();
    const QString key = m_job->key;
    m_job.reset();
    if (m_kept && !readFailed) {
        m_kept->key = key;
        m_kept->packets = m_packets;
        m_kept->result = m_result;
    }
    rebuildViews();
    ui->m_pProgressBar->setVisible(false);
    ui->m_pAnalyzeBtn->setEnabled(true);
    if (readFailed) {
        ui->m_pInfoLabel->setText(QStringLiteral("The packets kept in %1 could not be read -- click \"Analysis\" to "
                                                 "read the report.")
                                      .arg(QDir::toNativeSeparators(m_storeFolder)));
    } else if (hadKeptFolder) {
        ui->m_pInfoLabel->setText(ui->m_pInfoLabel->text()
                                  + QStringLiteral(" %1 Analysed from the packets kept in %2")
                                        .arg(kMiddleDot, QDir::toNativeSeparators(m_storeFolder)));
    }
}

void EthernetReportDlg::showKeptReport(EthKeptReport *kept, EthReportKeyFunction keyFunction)
{
    m_kept = kept;
    m_keyFunction = std::move(keyFunction);
    if (!kept)
        return;
    const QString key = m_keyFunction ? m_keyFunction() : QString();
    if (!kept->key.isEmpty() && kept->key == key) {
        m_packets = kept->packets;
        m_result = kept->result;
        rebuildViews();
        ui->m_pInfoLabel->setText(ui->m_pInfoLabel->text()
                                  + QStringLiteral(" %1 Kept from the last analysis -- click \"Analysis\" to read the "
                                                   "report again")
                                        .arg(kMiddleDot));
        return;
    }
    kept->discard();
    if (!key.isEmpty() && !m_storeFolder.isEmpty() && EthPacketStore::storedKey(m_storeFolder) == key) {
        auto job = std::make_shared<EthRptAnalysisJob>();
        job->key = key;
        job->keptFolder = m_storeFolder;
        ui->m_pAnalyzeBtn->setEnabled(false);
        ui->m_pExportBtn->setEnabled(false);
        ui->m_pProgressBar->setRange(0, 100);
        ui->m_pProgressBar->setValue(0);
        ui->m_pProgressBar->setVisible(true);
        ui->m_pInfoLabel->setText(
            QStringLiteral("Reading the packets kept in %1 ... (the main window can be used meanwhile)")
                .arg(QDir::toNativeSeparators(m_storeFolder)));
        startJob(job);
    }
}

void EthernetReportDlg::rebuildViews()
{
    m_packetIndexByRow.clear();
    m_packetIndexByRow.reserve(m_result.summaries.size());
    for (int i = 0; i < m_result.summaries.size(); ++i)
        m_packetIndexByRow.insert(int(m_result.summaries.at(i).row), i);
    static const QString families[5] = {QStringLiteral("Ethernet"), QStringLiteral("IPv4"), QStringLiteral("IPv6"),
                                        QStringLiteral("TCP"), QStringLiteral("UDP")};
    for (int k = 0; k < 5; ++k) {
        m_conversationRows[k].clear();
        m_endpointRows[k].clear();
    }
    for (int j = 0; j < m_result.addressPairs.size(); ++j) {
        for (int k = 0; k < 5; ++k) {
            if (m_result.addressPairs.at(j).type == families[k])
                m_conversationRows[k].append(j);
        }
    }
    for (int j = 0; j < m_result.endpoints.size(); ++j) {
        for (int k = 0; k < 5; ++k) {
            if (m_result.endpoints.at(j).type == families[k])
                m_endpointRows[k].append(j);
        }
    }
    refreshPages();
    ui->m_pExportBtn->setEnabled(m_result.packetCount > 0);
    showPage(ui->m_pPacketsPage);
    if (!m_result.summaries.isEmpty() && ui->m_pPacketView->model())
        ui->m_pPacketView->setCurrentIndex(ui->m_pPacketView->model()->index(0, 0));
}

// ---- text helpers --------------------------------------------------------------------------

QString EthernetReportDlg::expertSeverityLabel(const QString &severity)
{
    return severity == QLatin1String("Info") ? QStringLiteral("Note") : severity;
}

QString EthernetReportDlg::ttlText(quint32 ttl)
{
    return ttl == 0xFFFFFF ? QStringLiteral("infinite") : QString::number(ttl);
}

QString EthernetReportDlg::htmlToPlainText(const QString &html)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString t = html;
    t.remove(tags);
    t.replace(QLatin1String("&lt;"), QLatin1String("<"));
    t.replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&quot;"), QLatin1String("\""));
    t.replace(QLatin1String("&#39;"), QLatin1String("'"));
    t.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    t.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return t.trimmed();
}

namespace {

// The first 12 hexadecimal digits of a text, other characters dropped.
int macDigits(const QString &text, char *out)
{
    int n = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')) {
            out[n++] = char(u);
            if (n == 12)
                break;
        }
    }
    return n;
}

} // namespace

quint64 EthernetReportDlg::macValueFromText(const QString &text)
{
    char digits[12];
    const int n = macDigits(text, digits);
    quint64 v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = digits[i];
        v = (v << 4) | quint64(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
}

QByteArray EthernetReportDlg::macBytesFromText(const QString &text)
{
    char digits[12];
    const int n = macDigits(text, digits);
    QByteArray bytes = QByteArray::fromHex(QByteArray(digits, n));
    bytes.resize(6);
    for (int i = n / 2; i < 6; ++i)
        bytes[i] = 0;
    return bytes;
}

QColor EthernetReportDlg::packetRowBackground(int colorClass)
{
    switch (colorClass) {
    case 1: return QColor(255, 255, 255);
    case 2: return QColor(250, 240, 215);
    case 3: return QColor(252, 224, 255);
    case 4: return QColor(18, 39, 46);
    case 5: return QColor(255, 243, 214);
    case 6: return QColor(228, 255, 199);
    case 7: return QColor(160, 160, 160);
    case 8: return QColor(164, 0, 0);
    case 9: return QColor(231, 230, 255);
    case 10: return QColor(218, 238, 255);
    case 11: return QColor(18, 39, 46);
    default: return QColor();
    }
}

QColor EthernetReportDlg::packetRowForeground(int colorClass)
{
    switch (colorClass) {
    case 1: return QColor(186, 189, 182);
    case 4: return QColor(183, 247, 116);
    case 8: return QColor(255, 252, 156);
    case 11: return QColor(247, 135, 135);
    default: return QColor();
    }
}

QString EthernetReportDlg::formatRatePerSecond(double value, quint64 spanPs)
{
    if (spanPs == 0)
        return QStringLiteral("N/A");
    return QString::number(value * 1e12 / double(spanPs), 'f', 1);
}

QString EthernetReportDlg::propertiesStatRow(const QString &label, const QString &captured, const QString &displayed)
{
    return QStringLiteral("<tr><td>%1</td><td align='right'>%2</td><td align='right'>%3</td></tr>")
        .arg(label, captured, displayed);
}

void EthernetReportDlg::splitEndpointText(const QString &text, QString &address, QString &port)
{
    int separator = -1;
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1String("]:"));
        if (close >= 0)
            separator = close + 1;
    } else {
        separator = text.lastIndexOf(QLatin1Char(':'));
    }
    if (separator <= 0) {
        address = text;
        port.clear();
        return;
    }
    address = text.left(separator);
    if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')))
        address = address.mid(1, address.size() - 2);
    port = text.mid(separator + 1);
}
