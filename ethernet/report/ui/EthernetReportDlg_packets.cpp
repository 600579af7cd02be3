// The Packets page: the packet list, the display filter box, the packet
// detail with its hex dump, and the jumps to a packet from any table, tree
// or the I/O graph.

#include "ethernet/report/ui/EthernetReportDlg.h"

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthPacketHtml.h"
#include "ethernet/report/EthReportFormat.h"
#include "ui_EthernetReportDlg.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <QTreeWidget>

namespace {

QString secondsText(quint64 ps)
{
    return formatSeconds(ps);
}

} // namespace

void EthernetReportDlg::setupPacketList()
{
    EthernetReportTableModel *model = bindTableView(ui->m_pPacketView);
    ui->m_pPacketView->setToolTip(QStringLiteral("Double-click a packet to select it in the PA report"));
    const auto summary = [this](int row) -> const EthPacketSummary & { return m_result.summaries.at(row); };
    model->addColumn(QStringLiteral("No."), [summary](int r) { return EthRptCell::fromInteger(summary(r).row); }, true);
    model->addColumn(
        QStringLiteral("Time"),
        [this, summary](int r) {
            const quint64 d = summary(r).timePs - m_result.firstTime;
            return EthRptCell(secondsText(d), QVariant(qint64(d)));
        },
        true);
    model->addColumn(QStringLiteral("Source"), [summary](int r) { return EthRptCell::fromText(summary(r).source); });
    model->addColumn(QStringLiteral("Destination"),
                     [summary](int r) { return EthRptCell::fromText(summary(r).destination); });
    model->addColumn(QStringLiteral("Protocol"), [summary](int r) { return EthRptCell::fromText(summary(r).protocol); });
    model->addColumn(QStringLiteral("Length"), [summary](int r) { return EthRptCell::fromInteger(summary(r).length); },
                     true);
    model->addColumn(QStringLiteral("Info"), [summary](int r) { return EthRptCell::fromText(summary(r).info); });
    model->setRowCountFunction([this]() { return m_result.summaries.size(); });
    model->setIssuePredicate([summary](int r) { return summary(r).severity > 1; });
    model->setReportRowFunction([summary](int r) { return int(summary(r).row); });
    model->setBackgroundFunction([summary](int r) { return packetRowBackground(summary(r).colorClass); });
    model->setForegroundFunction([summary](int r) { return packetRowForeground(summary(r).colorClass); });
    ui->m_pPacketView->setSortingEnabled(true);
}

bool EthernetReportDlg::packetMatchesDisplayFilter(int row) const
{
    if (row < 0 || row >= m_packets.size())
        return false;
    const EthernetReportPacket &p = m_packets.at(row);
    DisplayFilterPacket packet;
    packet.dstMac = macValueFromText(p.destination);
    packet.srcMac = macValueFromText(p.source);
    packet.typeOrLength = p.etherType;
    packet.payload = p.payload;
    return m_displayFilter.matches(packet);
}

bool EthernetReportDlg::packetMatchesSearch(int row) const
{
    if (row < 0 || row >= m_result.summaries.size())
        return false;
    const EthPacketSummary &s = m_result.summaries.at(row);
    const QStringMatcher &m = m_packetSearch;
    return m.indexIn(s.info) >= 0 || m.indexIn(s.protocol) >= 0 || m.indexIn(s.source) >= 0
           || m.indexIn(s.destination) >= 0 || m.indexIn(s.protocolPath) >= 0;
}

void EthernetReportDlg::OnPacketFilterApply()
{
    const EthRptTableBinding *b = findBinding(ui->m_pPacketView);
    const QString text = ui->m_pPacketFilterEdit->text().trimmed();
    QLineEdit *edit = ui->m_pPacketFilterEdit;
    if (!text.isEmpty()) {
        QString error;
        if (m_displayFilter.compile(text, error)) {
            m_packetFilterMode = 1;
            QPalette pal = edit->palette();
            pal.setColor(QPalette::All, QPalette::Base, QColor(175, 255, 175));
            edit->setPalette(pal);
            ui->m_pPacketFilterStatus->setText(QStringLiteral("Filter expression"));
            ui->m_pPacketFilterStatus->setToolTip(QString());
            if (b)
                b->proxy->setRowPredicate([this](int row) { return packetMatchesDisplayFilter(row); });
        } else {
            m_packetFilterMode = 2;
            m_packetSearchText = text;
            m_packetSearch = QStringMatcher(text, Qt::CaseInsensitive);
            QPalette pal = edit->palette();
            pal.setColor(QPalette::All, QPalette::Base, QColor(255, 255, 175));
            edit->setPalette(pal);
            ui->m_pPacketFilterStatus->setText(QStringLiteral("Text search"));
            ui->m_pPacketFilterStatus->setToolTip(QStringLiteral("Not a filter expression: ") + error);
            if (b)
                b->proxy->setRowPredicate([this](int row) { return packetMatchesSearch(row); });
        }
    } else {
        m_packetFilterMode = 0;
        edit->setPalette(QPalette());
        ui->m_pPacketFilterStatus->clear();
        ui->m_pPacketFilterStatus->setToolTip(QString());
        if (b)
            b->proxy->setRowPredicate(nullptr);
    }
    const QModelIndex current = ui->m_pPacketView->currentIndex();
    showPacketDetail(current.isValid() && b ? b->proxy->mapToSource(current).row() : -1);
    propertiesHtml();
    updateSummaryLine();
}

void EthernetReportDlg::OnPacketFilterClear()
{
    ui->m_pPacketFilterEdit->clear();
    OnPacketFilterApply();
}

void EthernetReportDlg::OnPacketCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    const EthRptTableBinding *b = findBinding(ui->m_pPacketView);
    if (!b || !current.isValid())
        return;
    showPacketDetail(b->proxy->mapToSource(current).row());
}

void EthernetReportDlg::showPacketDetail(int row)
{
    QTreeWidget *tree = ui->m_pPacketDetailTree;
    tree->clear();
    ui->m_pPacketBytesEdit->clear();
    if (row < 0 || row >= m_packets.size() || row >= m_result.summaries.size())
        return;
    const EthernetReportPacket &p = m_packets.at(row);
    const EthPacketSummary &s = m_result.summaries.at(row);
    EthPacketDissector d;
    d.dissect(p.destination, p.source, p.etherType, p.payload);

    auto *frame = new QTreeWidgetItem(tree, {QStringLiteral("Frame %1: %2 bytes captured").arg(s.row).arg(s.length)});
    new QTreeWidgetItem(frame, {QStringLiteral("Arrival time: %1 s").arg(formatSeconds(s.timePs))});
    new QTreeWidgetItem(frame, {QStringLiteral("Time since the first packet: %1 s")
                                    .arg(formatSeconds(s.timePs - m_result.firstTime))});
    new QTreeWidgetItem(frame, {QStringLiteral("Frame number (report row): %1").arg(s.row)});
    new QTreeWidgetItem(frame, {QStringLiteral("Frame length: %1 bytes (FCS not included)").arg(s.length)});
    new QTreeWidgetItem(frame, {QStringLiteral("[Protocols in frame: %1]").arg(s.protocolPath)});

    QList<const EthExpertItemRow *> items;
    for (const EthExpertItemRow &e : m_result.expertItems) {
        if (e.row == int(s.row))
            items.append(&e);
    }
    auto severityColor = [](const QString &sev) {
        if (sev == QLatin1String("Error"))
            return QColor(255, 200, 200);
        if (sev == QLatin1String("Warning"))
            return QColor(255, 240, 170);
        return QColor(200, 235, 255);
    };
    if (!items.isEmpty()) {
        auto *group = new QTreeWidgetItem(tree, {QStringLiteral("[Expert Info: %1 item(s)]").arg(items.size())});
        for (const EthExpertItemRow *e : items) {
            auto *child = new QTreeWidgetItem(
                group, {QStringLiteral("[%1/%2] %3").arg(expertSeverityLabel(e->severity), e->group, e->summary)});
            child->setBackground(0, severityColor(e->severity));
            child->setIcon(0, QIcon(e->severity == QLatin1String("Error") ? QStringLiteral(":/icon/res/RYX_Close_Red.png")
                                                                          : QStringLiteral(":/icon/res/Warning.png")));
        }
        group->setBackground(0, severityColor(items.first()->severity));
        group->setExpanded(true);
    }

    static const QRegularExpression rowPattern(QStringLiteral("<tr[^>]*>(.*)</tr>"),
                                               QRegularExpression::InvertedGreedinessOption
                                                   | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cellPattern(QStringLiteral("<td[^>]*>(.*)</td>"),
                                                QRegularExpression::InvertedGreedinessOption
                                                    | QRegularExpression::DotMatchesEverythingOption);
    // The dissector marks a warning value by its own colour in the cell's tag.
    static const QRegularExpression warningMarkup(QStringLiteral("<td[^>]*color:\\s*#C0392B[^>]*>"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const QString html = EthPacketHtml(d);
    QTreeWidgetItem *section = nullptr;
    QRegularExpressionMatchIterator rows = rowPattern.globalMatch(html);
    while (rows.hasNext()) {
        const QString inner = rows.next().captured(1);
        if (!inner.contains(QLatin1String("<th")) && !inner.contains(QLatin1String("colspan"))) {
            QStringList cells;
            QRegularExpressionMatchIterator it = cellPattern.globalMatch(inner);
            while (it.hasNext())
                cells.append(htmlToPlainText(it.next().captured(1)));
            if (cells.isEmpty())
                continue;
            const QString text = cells.size() == 1 ? cells.first() : cells.at(0) + QStringLiteral(": ") + cells.at(1);
            auto *item = section ? new QTreeWidgetItem(section, {text}) : new QTreeWidgetItem(tree, {text});
            if (cells.first().startsWith(QLatin1String("Warning")) || warningMarkup.match(inner).hasMatch())
                item->setForeground(0, QColor(180, 0, 0));
            continue;
        }
        // The table's own heading ("Field", "Value") is no line of the detail.
        if (inner.contains(QLatin1String("<th")) && !inner.contains(QLatin1String("colspan")))
            continue;
        const QString r = htmlToPlainText(inner);
        if (inner.contains(QLatin1String("<b>"))) {
            QString title = r;
            if (r == QLatin1String("Ethernet"))
                title = QStringLiteral("Ethernet II, Src: %1, Dst: %2").arg(d.source, d.destination);
            else if (r == QLatin1String("IPv4"))
                title = QStringLiteral("Internet Protocol Version 4, Src: %1, Dst: %2")
                            .arg(d.ipv4.sourceText, d.ipv4.destinationText);
            else if (r == QLatin1String("IPv6"))
                title = QStringLiteral("Internet Protocol Version 6, Src: %1, Dst: %2")
                            .arg(d.ipv6.sourceText, d.ipv6.destinationText);
            else if (r == QLatin1String("UDP"))
                title = QStringLiteral("User Datagram Protocol, Src Port: %1, Dst Port: %2")
                            .arg(d.udp.sourcePort)
                            .arg(d.udp.destinationPort);
            else if (r == QLatin1String("TCP"))
                title = QStringLiteral("Transmission Control Protocol, Src Port: %1, Dst Port: %2, Seq: %3, Len: %4")
                            .arg(d.tcp.sourcePort)
                            .arg(d.tcp.destinationPort)
                            .arg(d.tcp.sequence)
                            .arg(d.transportPayloadLength > 0 ? d.transportPayloadLength : 0);
            section = new QTreeWidgetItem(tree, {title});
            section->setExpanded(true);
        } else if (!r.isEmpty()) {
            auto *note = section ? new QTreeWidgetItem(section, {r}) : new QTreeWidgetItem(tree, {r});
            QFont f = note->font(0);
            f.setItalic(true);
            note->setFont(0, f);
        }
    }

    QByteArray bytes = macBytesFromText(p.destination) + macBytesFromText(p.source);
    bytes += char(p.etherType >> 8);
    bytes += char(p.etherType & 0xFF);
    bytes += p.payload;
    ui->m_pPacketBytesEdit->setPlainText(hexDumpText(bytes, 65536));
}

void EthernetReportDlg::selectPacketOfRow(int reportRow)
{
    if (reportRow < 1)
        return;
    const EthRptTableBinding *b = findBinding(ui->m_pPacketView);
    const auto it = m_packetIndexByRow.constFind(reportRow);
    if (it != m_packetIndexByRow.constEnd() && b) {
        showPage(ui->m_pPacketsPage);
        QModelIndex at = b->proxy->mapFromSource(b->model->index(it.value(), 0));
        if (!at.isValid()) {
            ui->m_pPacketFilterEdit->clear();
            OnPacketFilterApply();
            at = b->proxy->mapFromSource(b->model->index(it.value(), 0));
        }
        ui->m_pPacketView->setCurrentIndex(at);
        if (at.isValid())
            ui->m_pPacketView->scrollTo(at, QAbstractItemView::PositionAtCenter);
    }
    if (m_rowSelector)
        m_rowSelector(reportRow);
}

void EthernetReportDlg::OnViewDoubleClicked(const QModelIndex &index)
{
    const EthRptTableBinding *b = findBinding(sender());
    if (!b || !index.isValid())
        return;
    const QModelIndex source = b->proxy->mapToSource(index);
    const int row = source.row();
    if (b->view == ui->m_pPacketView) {
        if (m_rowSelector)
            m_rowSelector(b->model->reportRowOf(row));
        return;
    }
    const QString header = b->model->headerData(source.column(), Qt::Horizontal).toString();
    bool rowColumn = header.contains(QLatin1String("Row"));
    if (!rowColumn) {
        int from = 0;
        while (!rowColumn) {
            const int at = header.indexOf(QLatin1String("Packet"), from);
            if (at < 0)
                break;
            rowColumn = !header.midRef(at).startsWith(QLatin1String("Packets"));
            from = at + 1;
        }
    }
    int reportRow = 0;
    if (rowColumn) {
        reportRow = int(b->model->data(source, Qt::UserRole).toLongLong());
        if (reportRow < 1)
            reportRow = b->model->reportRowOf(row);
    } else {
        reportRow = b->model->reportRowOf(row);
    }
    selectPacketOfRow(reportRow);
}

void EthernetReportDlg::OnTreeDoubleClicked(QTreeWidgetItem *pItem, int)
{
    if (!pItem)
        return;
    selectPacketOfRow(pItem->data(0, Qt::UserRole + 2).toInt());
}

void EthernetReportDlg::OnTpCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    const EthRptTableBinding *b = findBinding(ui->m_pTpView);
    const int row = b && current.isValid() ? b->proxy->mapToSource(current).row() : -1;
    if (row < 0 || row >= m_result.someIpTpRows.size()) {
        ui->m_pTpPayloadEdit->clear();
        return;
    }
    const EthSomeIpTpRow &tp = m_result.someIpTpRows.at(row);
    ui->m_pTpPayloadEdit->setPlainText(QStringLiteral("%1 bytes reassembled (%2)\n\n").arg(tp.payload.size()).arg(tp.status)
                                       + hexDumpText(tp.payload, 65536));
}
