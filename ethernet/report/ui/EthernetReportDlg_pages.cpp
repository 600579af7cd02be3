// The statistics pages: conversations and endpoints, capture file
// properties, protocol hierarchy, the summary line, the I/O graph, the
// refresh after an analysis and the CSV export of the current page.

#include "ethernet/report/ui/EthernetReportDlg.h"

#include "ethernet/report/EthIoGraphData.h"
#include "ethernet/report/EthReportCsv.h"
#include "ethernet/report/EthReportFormat.h"
#include "ui_EthernetReportDlg.h"
#include "widgets/kVMessageBox.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableView>
#include <QTextStream>
#include <QTreeWidget>

namespace {

const QString kFamilies[5] = {QStringLiteral("Ethernet"), QStringLiteral("IPv4"), QStringLiteral("IPv6"),
                              QStringLiteral("TCP"), QStringLiteral("UDP")};
const QChar kArrow(0x2192);

QString sixDecimals(quint64 ps)
{
    return formatSeconds(ps);
}

EthRptCell portCell(const QString &endpoint)
{
    QString address, port;
    EthernetReportDlg::splitEndpointText(endpoint, address, port);
    bool ok = false;
    const qint64 v = port.toLongLong(&ok);
    return EthRptCell(port, QVariant(ok ? v : qint64(0)));
}

EthRptCell addressCell(const QString &text, bool withPort)
{
    if (!withPort)
        return EthRptCell::fromText(text);
    QString address, port;
    EthernetReportDlg::splitEndpointText(text, address, port);
    return EthRptCell::fromText(address);
}

EthRptCell rateCell(quint64 bytes, quint64 first, quint64 last)
{
    if (last == first)
        return EthRptCell(QString(), QVariant(-1.0));
    const double rate = double(bytes) * 8.0 * 1e12 / double(last - first);
    return EthRptCell(QString::number(rate, 'f', 0), QVariant(rate));
}

EthRptCell unsignedCell(quint64 v)
{
    return EthRptCell(QString::number(v), QVariant(v));
}

} // namespace

// ---- conversations and endpoints ----------------------------------------------------------

void EthernetReportDlg::setupConversationPages()
{
    QTableView *conv[5] = {ui->m_pConvEthView, ui->m_pConvIp4View, ui->m_pConvIp6View, ui->m_pConvTcpView,
                           ui->m_pConvUdpView};
    QTableView *ep[5] = {ui->m_pEpEthView, ui->m_pEpIp4View, ui->m_pEpIp6View, ui->m_pEpTcpView, ui->m_pEpUdpView};
    for (int f = 0; f < 5; ++f) {
        setupConversationTable(conv[f], f);
        setupEndpointTable(ep[f], f);
    }
}

void EthernetReportDlg::setupConversationTable(QTableView *view, int family)
{
    EthernetReportTableModel *m = bindTableView(view);
    const bool ports = family >= 3;
    const auto pair = [this, family](int r) -> const EthAddressPairRow & {
        return m_result.addressPairs.at(m_conversationRows[family].at(r));
    };
    m->addColumn(QStringLiteral("Address A"), [pair, ports](int r) { return addressCell(pair(r).addressA, ports); });
    if (ports)
        m->addColumn(QStringLiteral("Port A"), [pair](int r) { return portCell(pair(r).addressA); }, true);
    m->addColumn(QStringLiteral("Address B"), [pair, ports](int r) { return addressCell(pair(r).addressB, ports); });
    if (ports)
        m->addColumn(QStringLiteral("Port B"), [pair](int r) { return portCell(pair(r).addressB); }, true);
    m->addColumn(QStringLiteral("Packets"),
                 [pair](int r) { return unsignedCell(quint64(pair(r).packetsAtoB) + pair(r).packetsBtoA); }, true);
    m->addColumn(QStringLiteral("Bytes"), [pair](int r) { return unsignedCell(pair(r).bytesAtoB + pair(r).bytesBtoA); },
                 true);
    m->addColumn(QStringLiteral("Packets A %1 B").arg(kArrow), [pair](int r) { return unsignedCell(pair(r).packetsAtoB); },
                 true);
    m->addColumn(QStringLiteral("Bytes A %1 B").arg(kArrow), [pair](int r) { return unsignedCell(pair(r).bytesAtoB); },
                 true);
    m->addColumn(QStringLiteral("Packets B %1 A").arg(kArrow), [pair](int r) { return unsignedCell(pair(r).packetsBtoA); },
                 true);
    m->addColumn(QStringLiteral("Bytes B %1 A").arg(kArrow), [pair](int r) { return unsignedCell(pair(r).bytesBtoA); },
                 true);
    m->addColumn(
        QStringLiteral("Rel Start"),
        [this, pair](int r) {
            const quint64 d = pair(r).firstTime - m_result.firstTime;
            return EthRptCell(sixDecimals(d), QVariant(qint64(d)));
        },
        true);
    m->addColumn(
        QStringLiteral("Duration"),
        [pair](int r) {
            const quint64 d = pair(r).lastTime - pair(r).firstTime;
            return EthRptCell(sixDecimals(d), QVariant(qint64(d)));
        },
        true);
    m->addColumn(QStringLiteral("Bits/s A %1 B").arg(kArrow),
                 [pair](int r) { return rateCell(pair(r).bytesAtoB, pair(r).firstTime, pair(r).lastTime); }, true);
    m->addColumn(QStringLiteral("Bits/s B %1 A").arg(kArrow),
                 [pair](int r) { return rateCell(pair(r).bytesBtoA, pair(r).firstTime, pair(r).lastTime); }, true);
    m->addColumn(QStringLiteral("Protocols"),
                 [pair](int r) { return EthRptCell::fromText(pair(r).protocols.join(QStringLiteral(", "))); });
    m->setRowCountFunction([this, family]() { return m_conversationRows[family].size(); });
    m->setReportRowFunction([pair](int r) { return int(pair(r).firstRow); });
}

void EthernetReportDlg::setupEndpointTable(QTableView *view, int family)
{
    EthernetReportTableModel *m = bindTableView(view);
    const bool ports = family >= 3;
    const auto ep = [this, family](int r) -> const EthEndpointRow & {
        return m_result.endpoints.at(m_endpointRows[family].at(r));
    };
    m->addColumn(QStringLiteral("Address"), [ep, ports](int r) { return addressCell(ep(r).address, ports); });
    if (ports)
        m->addColumn(QStringLiteral("Port"), [ep](int r) { return portCell(ep(r).address); }, true);
    m->addColumn(QStringLiteral("Packets"), [ep](int r) { return unsignedCell(quint64(ep(r).txPackets) + ep(r).rxPackets); },
                 true);
    m->addColumn(QStringLiteral("Bytes"), [ep](int r) { return unsignedCell(ep(r).txBytes + ep(r).rxBytes); }, true);
    m->addColumn(QStringLiteral("Tx Packets"), [ep](int r) { return unsignedCell(ep(r).txPackets); }, true);
    m->addColumn(QStringLiteral("Tx Bytes"), [ep](int r) { return unsignedCell(ep(r).txBytes); }, true);
    m->addColumn(QStringLiteral("Rx Packets"), [ep](int r) { return unsignedCell(ep(r).rxPackets); }, true);
    m->addColumn(QStringLiteral("Rx Bytes"), [ep](int r) { return unsignedCell(ep(r).rxBytes); }, true);
    m->addColumn(QStringLiteral("First Packet"), [ep](int r) { return EthRptCell::fromRow(ep(r).firstRow); }, true);
    m->setRowCountFunction([this, family]() { return m_endpointRows[family].size(); });
    m->setReportRowFunction([ep](int r) { return int(ep(r).firstRow); });
}

// ---- refresh ------------------------------------------------------------------------------

void EthernetReportDlg::refreshPages()
{
    for (const EthRptTableBinding &b : m_bindings) {
        b.model->resetModel();
        b.view->resizeColumnsToContents();
    }
    for (int i = 0; i < 5; ++i) {
        ui->m_pConvTabs->setTabText(i, QStringLiteral("%1 (%2)").arg(kFamilies[i]).arg(m_conversationRows[i].size()));
        ui->m_pEpTabs->setTabText(i, QStringLiteral("%1 (%2)").arg(kFamilies[i]).arg(m_endpointRows[i].size()));
    }
    ui->m_pPacketDetailTree->clear();
    ui->m_pPacketBytesEdit->clear();
    ui->m_pTpPayloadEdit->clear();
    OnPacketFilterApply();
    fillProtocolHierarchy();
    fillExpertTree();
    OnIoSettingsChanged();
    updateNavigationCounts();
    updateSummaryLine();
    OnFilterChanged();
}

// ---- capture file properties ----------------------------------------------------------------

void EthernetReportDlg::propertiesHtml()
{
    const EthAnalysisResult &r = m_result;
    if (r.packetCount == 0) {
        ui->m_pPropertiesBrowser->setHtml(QStringLiteral(
            "<body style='font-family:Arial;'><p>Not analysed yet -- click <b>Analysis</b>.</p></body>"));
        return;
    }
    const quint64 span = r.lastTime - r.firstTime;
    qint64 displayed = 0;
    qint64 displayedBytes = 0;
    quint64 dFirst = 0, dLast = 0;
    if (const EthRptTableBinding *b = findBinding(ui->m_pPacketView)) {
        const int rows = b->proxy->rowCount();
        for (int i = 0; i < rows; ++i) {
            const int source = b->proxy->mapToSource(b->proxy->index(i, 0)).row();
            if (source < 0 || source >= r.summaries.size())
                continue;
            const EthPacketSummary &s = r.summaries.at(source);
            if (displayed == 0 || s.timePs < dFirst)
                dFirst = s.timePs;
            if (displayed == 0 || s.timePs > dLast)
                dLast = s.timePs;
            displayedBytes += s.length;
            ++displayed;
        }
    }
    const quint64 dSpan = displayed ? dLast - dFirst : 0;
    int errors = 0, warnings = 0, notes = 0;
    for (const EthExpertItemRow &e : r.expertItems) {
        if (e.severity == QLatin1String("Error"))
            ++errors;
        else if (e.severity == QLatin1String("Warning"))
            ++warnings;
        else
            ++notes;
    }
    int answered = 0, problems = 0;
    for (const EthTransactionRow &t : r.transactions) {
        if (t.requestRow >= 1 && t.responseRow >= 1)
            ++answered;
        if (t.issue)
            ++problems;
    }
    const QString na = QStringLiteral("N/A");
    QString h;
    h += QStringLiteral("<h3>Capture</h3><table cellspacing='2' cellpadding='2'>");
    h += QStringLiteral("<tr><td>Source:</td><td>PA report (Ethernet frames)</td></tr>");
    h += QStringLiteral("<tr><td>Encapsulation:</td><td>Ethernet</td></tr>");
    h += QStringLiteral("</table><h3>Time</h3><table cellspacing='2' cellpadding='2'>");
    h += QStringLiteral("<tr><td>First packet:</td><td>%1 s</td></tr>").arg(formatSeconds(r.firstTime));
    h += QStringLiteral("<tr><td>Last packet:</td><td>%1 s</td></tr>").arg(formatSeconds(r.lastTime));
    h += QStringLiteral("<tr><td>Elapsed:</td><td>%1</td></tr>").arg(formatDuration(span));
    h += QStringLiteral("</table><h3>Statistics</h3><table border='1' cellspacing='0' cellpadding='3' "
                        "style='border-collapse:collapse;'>");
    h += QStringLiteral("<tr style='background:#E8E8E8;'><th align='left'>Measurement</th><th>Captured</th>"
                        "<th>Displayed</th></tr>");
    h += propertiesStatRow(QStringLiteral("Packets"), QString::number(r.packetCount),
                           QStringLiteral("%1 (%2%)").arg(displayed).arg(
                               QString::number(double(displayed) * 100.0 / r.packetCount, 'f', 1)));
    h += propertiesStatRow(QStringLiteral("Time span, s"), formatSeconds(span), displayed ? formatSeconds(dSpan) : na);
    h += propertiesStatRow(QStringLiteral("Average pps"), formatRatePerSecond(r.packetCount, span),
                           formatRatePerSecond(double(displayed), dSpan));
    h += propertiesStatRow(QStringLiteral("Average packet size, B"),
                           QString::number(double(r.totalBytes) / r.packetCount, 'f', 0),
                           displayed ? QString::number(double(displayedBytes) / displayed, 'f', 0) : na);
    h += propertiesStatRow(QStringLiteral("Bytes"), QString::number(r.totalBytes), QString::number(displayedBytes));
    h += propertiesStatRow(QStringLiteral("Average bytes/s"), formatRatePerSecond(double(r.totalBytes), span),
                           formatRatePerSecond(double(displayedBytes), dSpan));
    h += propertiesStatRow(QStringLiteral("Average bits/s"), formatRatePerSecond(double(r.totalBytes) * 8, span),
                           formatRatePerSecond(double(displayedBytes) * 8, dSpan));
    h += QStringLiteral("</table><h3>Expert Information</h3><table cellspacing='2' cellpadding='2'>");
    h += QStringLiteral("<tr><td style='background:#FFC8C8;'>Errors:</td><td>%1</td></tr>").arg(errors);
    h += QStringLiteral("<tr><td style='background:#FFF0AA;'>Warnings:</td><td>%1</td></tr>").arg(warnings);
    h += QStringLiteral("<tr><td style='background:#C8EBFF;'>Notes:</td><td>%1</td></tr>").arg(notes);
    h += QStringLiteral("</table><h3>Analysis</h3><table cellspacing='2' cellpadding='2'>");
    QStringList conversations;
    for (int i = 0; i < 5; ++i)
        conversations.append(QStringLiteral("%1 %2").arg(kFamilies[i]).arg(m_conversationRows[i].size()));
    h += QStringLiteral("<tr><td>Conversations:</td><td>%1</td></tr>").arg(conversations.join(QStringLiteral(", ")));
    h += QStringLiteral("<tr><td>Transactions:</td><td>%1 (%2 answered, %3 with a problem)</td></tr>")
             .arg(r.transactions.size())
             .arg(answered)
             .arg(problems);
    h += QStringLiteral("<tr><td>IP datagrams in fragments:</td><td>%1 (%2 reassembled)</td></tr>")
             .arg(r.ipFragments.size())
             .arg(r.reassembledDatagramCount);
    h += QStringLiteral("<tr><td>TCP streams:</td><td>%1</td></tr>").arg(r.tcpStreams.size());
    h += QStringLiteral("<tr><td>AVTP streams:</td><td>%1</td></tr>").arg(r.avtpStreams.size());
    h += QStringLiteral("<tr><td>SOME/IP messages:</td><td>%1 (%2 SD, %3 TP segments)</td></tr>")
             .arg(r.someIpMessageCount)
             .arg(r.someIpSdMessageCount)
             .arg(r.someIpTpSegmentCount);
    h += QStringLiteral("</table>");
    ui->m_pPropertiesBrowser->setHtml(QStringLiteral("<body style='font-family:Arial;'>") + h
                                      + QStringLiteral("</body>"));
}

// ---- protocol hierarchy --------------------------------------------------------------------

void EthernetReportDlg::fillProtocolHierarchy()
{
    QTreeWidget *tree = ui->m_pProtoTree;
    tree->setUpdatesEnabled(false);
    tree->clear();
    const EthAnalysisResult &r = m_result;
    qint64 topPackets = 0, topBytes = 0;
    QHash<QString, QPair<qint64, qint64>> childSums;
    for (auto it = r.protocolTree.constBegin(); it != r.protocolTree.constEnd(); ++it) {
        const int cut = it.key().lastIndexOf(kEthPathSeparator);
        if (cut < 0) {
            topPackets += it.value().packets;
            topBytes += it.value().bytes;
        } else {
            auto &sum = childSums[it.key().left(cut)];
            sum.first += it.value().packets;
            sum.second += it.value().bytes;
        }
    }
    const double span = double(r.lastTime - r.firstTime) / 1e12;
    QHash<QString, QTreeWidgetItem *> items;
    for (auto it = r.protocolTree.constBegin(); it != r.protocolTree.constEnd(); ++it) {
        const QString &key = it.key();
        const EthProtocolNode &n = it.value();
        const int cut = key.lastIndexOf(kEthPathSeparator);
        QTreeWidgetItem *parent = cut >= 0 ? items.value(key.left(cut)) : nullptr;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        items.insert(key, item);
        const auto sums = childSums.value(key);
        const qint64 endPackets = qMax<qint64>(0, n.packets - sums.first);
        const qint64 endBytes = qMax<qint64>(0, n.bytes - sums.second);
        item->setText(0, cut >= 0 ? key.mid(cut + 1) : key);
        item->setText(1, topPackets ? QString::number(double(n.packets) * 100.0 / topPackets, 'f', 1) : QString());
        item->setText(2, QString::number(n.packets));
        item->setText(3, topBytes ? QString::number(double(n.bytes) * 100.0 / topBytes, 'f', 1) : QString());
        item->setText(4, QString::number(n.bytes));
        item->setText(5, span > 0 ? QString::number(double(n.bytes) * 8.0 / span, 'f', 0) : QString());
        item->setText(6, QString::number(endPackets));
        item->setText(7, QString::number(endBytes));
        item->setText(8, span > 0 ? QString::number(double(endBytes) * 8.0 / span, 'f', 0) : QString());
        for (int c = 1; c <= 8; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, Qt::UserRole + 2, n.firstRow);
    }
    tree->expandAll();
    for (int c = 0; c < tree->columnCount(); ++c)
        tree->resizeColumnToContents(c);
    tree->setUpdatesEnabled(true);
}

// ---- summary line ------------------------------------------------------------------------

void EthernetReportDlg::updateSummaryLine()
{
    const EthAnalysisResult &r = m_result;
    if (r.packetCount == 0) {
        ui->m_pInfoLabel->setText(QStringLiteral("No packets were analysed."));
        return;
    }
    const EthRptTableBinding *b = findBinding(ui->m_pPacketView);
    const int displayed = b ? b->proxy->rowCount() : r.packetCount;
    int errors = 0, warnings = 0;
    for (const EthExpertItemRow &e : r.expertItems) {
        if (e.severity == QLatin1String("Error"))
            ++errors;
        else if (e.severity == QLatin1String("Warning"))
            ++warnings;
    }
    ui->m_pInfoLabel->setText(QString::fromUtf8("Packets: %1 \u00B7 Displayed: %2 (%3%) \u00B7 Duration: %4 \u00B7 "
                                                "Expert: %5 error(s), %6 warning(s)")
                                  .arg(r.packetCount)
                                  .arg(displayed)
                                  .arg(QString::number(double(displayed) * 100.0 / r.packetCount, 'f', 1))
                                  .arg(formatDuration(r.lastTime - r.firstTime))
                                  .arg(errors)
                                  .arg(warnings));
}

// ---- I/O graph ---------------------------------------------------------------------------

void EthernetReportDlg::OnIoSettingsChanged()
{
    if (m_result.summaries.isEmpty()) {
        ui->m_pIoGraph->clearData();
        return;
    }
    const double seconds = ui->m_pIoIntervalCombo->currentData().toDouble();
    const auto unit = EthIoUnit(qBound(0, ui->m_pIoUnitCombo->currentIndex(), 2));
    const EthIoSeries s = ethIoSeries(m_result, seconds, unit, ui->m_pIoIntervalCombo->currentText());
    ui->m_pIoGraph->setData(s.values, s.issues, s.intervalSeconds, s.axisLabel);
}

void EthernetReportDlg::OnIoIntervalClicked(int iInterval)
{
    const int row = ethIoFirstRowOfInterval(m_result, iInterval, ui->m_pIoIntervalCombo->currentData().toDouble());
    if (row > 0)
        selectPacketOfRow(row);
}

// ---- CSV export -------------------------------------------------------------------------

void EthernetReportDlg::OnExportClicked()
{
    QWidget *page = ui->m_pStack->currentWidget();
    const QString caption = QStringLiteral("Export CSV");
    const QString filter = QStringLiteral("CSV files (*.csv)");
    const QString fileName = askSaveFileName(caption, filter);
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KvBoxResponder::ask(this, QMessageBox::Warning, caption, QStringLiteral("Cannot write %1").arg(fileName));
        return;
    }
    QTextStream out(&file);
    startCsvStream(out);
    if (page == ui->m_pPropertiesPage) {
        writeTextLinesCsv(out, ui->m_pPropertiesBrowser->toPlainText());
    } else if (page == ui->m_pProtoPage) {
        exportTreeCsv(out, ui->m_pProtoTree);
    } else if (page == ui->m_pExpertPage) {
        exportTreeCsv(out, ui->m_pExpertTree);
    } else if (page == ui->m_pIoPage) {
        const auto unit = EthIoUnit(qBound(0, ui->m_pIoUnitCombo->currentIndex(), 2));
        writeIoGraphCsv(out, m_result, ui->m_pIoIntervalCombo->currentData().toDouble(), unit,
                        ui->m_pIoUnitCombo->currentText());
    } else {
        bool first = true;
        for (QTableView *view : tableViewsOnPage(page)) {
            if (!first)
                out << "\r\n";
            first = false;
            exportViewCsv(out, view);
        }
    }
    out.flush();
    file.close();
}

void EthernetReportDlg::exportTreeCsv(QTextStream &out, QTreeWidget *tree)
{
    QStringList header;
    for (int c = 0; c < tree->columnCount(); ++c)
        header.append(tree->headerItem()->text(c));
    out << csvLine(header, false);
    std::function<void(QTreeWidgetItem *, const QString &)> walk = [&](QTreeWidgetItem *item, const QString &path) {
        if (item->isHidden())
            return;
        const QString name = path.isEmpty() ? item->text(0) : path + QStringLiteral(" / ") + item->text(0);
        QStringList fields{name};
        for (int c = 1; c < tree->columnCount(); ++c)
            fields.append(item->text(c));
        out << csvLine(fields, true);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), name);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), QString());
}

void EthernetReportDlg::exportViewCsv(QTextStream &out, QTableView *view)
{
    if (view->model())
        writeModelCsv(out, *view->model());
}
