// The analysis pages: the Expert Information tree, the tables of the
// trackers (transactions, IP fragments, TCP streams, SOME/IP services,
// service discovery, SOME/IP-TP, AVTP streams) and the row counts of the
// navigation tree.

#include "ethernet/report/ui/EthernetReportDlg.h"

#include "ethernet/dissect/EthTexts.h"
#include "ethernet/report/EthReportFormat.h"
#include "ui_EthernetReportDlg.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QMap>
#include <QTableView>
#include <QTreeWidget>

namespace {

EthRptCell hexId(quint16 v)
{
    return EthRptCell(hexWordText(v), QVariant(qint64(v)));
}

EthRptCell serviceCell(quint16 service)
{
    return EthRptCell(someIpServiceText(service), QVariant(qint64(service)));
}

EthRptCell methodCell(quint16 service, quint16 method)
{
    return EthRptCell(someIpMethodText(service, method), QVariant(qint64(method)));
}

EthRptCell ttlCell(quint32 ttl)
{
    return EthRptCell(EthernetReportDlg::ttlText(ttl), QVariant(qint64(ttl)));
}

EthRptCell unsignedInteger(quint64 v)
{
    return EthRptCell(QString::number(v), QVariant(qulonglong(v)));
}

EthRptCell bytesOfTotal(quint64 received, qint64 total)
{
    return EthRptCell(QStringLiteral("%1 / %2").arg(received).arg(total < 0 ? QStringLiteral("?") : QString::number(total)),
                      QVariant(qulonglong(received)));
}

EthRptCell span(quint64 first, quint64 last)
{
    return EthRptCell::fromDuration(last - first);
}

} // namespace

void EthernetReportDlg::setupAnalysisTables()
{
    const EthAnalysisResult &r = m_result;
    constexpr bool R = true;

    // Transactions.
    EthernetReportTableModel *m = bindTableView(ui->m_pTransView);
    auto trans = [&r](int i) -> const EthTransactionRow & { return r.transactions.at(i); };
    m->addColumn(QStringLiteral("Protocol"), [trans](int i) { return EthRptCell::fromText(trans(i).protocol); });
    m->addColumn(QStringLiteral("Req Row"), [trans](int i) { return EthRptCell::fromRow(trans(i).requestRow); }, R);
    m->addColumn(QStringLiteral("Resp Row"), [trans](int i) { return EthRptCell::fromRow(trans(i).responseRow); }, R);
    m->addColumn(QStringLiteral("Time (s)"), [trans](int i) {
        const EthTransactionRow &t = trans(i);
        return EthRptCell::fromSeconds(t.requestRow > 0 ? t.requestTime : t.responseTime);
    }, R);
    m->addColumn(QStringLiteral("Latency"), [trans](int i) {
        const EthTransactionRow &t = trans(i);
        return EthRptCell::fromOptionalDuration(t.requestRow > 0 && t.responseRow > 0, t.responseTime - t.requestTime);
    }, R);
    m->addColumn(QStringLiteral("Client"), [trans](int i) { return EthRptCell::fromText(trans(i).client); });
    m->addColumn(QStringLiteral("Server"), [trans](int i) { return EthRptCell::fromText(trans(i).server); });
    m->addColumn(QStringLiteral("Detail"), [trans](int i) { return EthRptCell::fromText(trans(i).detail); });
    m->addColumn(QStringLiteral("Status"), [trans](int i) { return EthRptCell::fromText(trans(i).status); });
    m->setRowCountFunction([&r]() { return r.transactions.size(); });
    m->setIssuePredicate([trans](int i) { return trans(i).issue != 0; });
    m->setReportRowFunction([trans](int i) {
        const EthTransactionRow &t = trans(i);
        return t.requestRow > 0 ? t.requestRow : int(t.responseRow);
    });

    // IP Fragments.
    m = bindTableView(ui->m_pFragView);
    auto frag = [&r](int i) -> const EthIpFragmentRow & { return r.ipFragments.at(i); };
    m->addColumn(QStringLiteral("First Row"), [frag](int i) { return EthRptCell::fromRow(frag(i).firstRow); }, R);
    m->addColumn(QStringLiteral("Last Row"), [frag](int i) { return EthRptCell::fromRow(frag(i).lastRow); }, R);
    m->addColumn(QStringLiteral("First Time (s)"), [frag](int i) { return EthRptCell::fromSeconds(frag(i).firstTime); }, R);
    m->addColumn(QStringLiteral("Duration"), [frag](int i) { return span(frag(i).firstTime, frag(i).lastTime); }, R);
    m->addColumn(QStringLiteral("Family"), [frag](int i) { return EthRptCell::fromText(frag(i).family); });
    m->addColumn(QStringLiteral("Flow"), [frag](int i) { return EthRptCell::fromText(frag(i).flow); });
    m->addColumn(QStringLiteral("Protocol"), [frag](int i) {
        const quint8 p = frag(i).protocol;
        return EthRptCell(QStringLiteral("%1 (%2)").arg(p).arg(ipProtocolName(p)), QVariant(qint64(p)));
    });
    m->addColumn(QStringLiteral("Ident"), [frag](int i) {
        const quint32 id = frag(i).ident;
        return EthRptCell(QStringLiteral("0x") + QString::number(id, 16).toUpper().rightJustified(id > 0xFFFF ? 8 : 4,
                                                                                                   QLatin1Char('0')),
                          QVariant(qulonglong(id)));
    });
    m->addColumn(QStringLiteral("Fragments"), [frag](int i) { return EthRptCell::fromInteger(frag(i).fragments); }, R);
    m->addColumn(QStringLiteral("Bytes (got / total)"),
                 [frag](int i) { return bytesOfTotal(quint64(frag(i).bytesReceived), frag(i).totalLength); }, R);
    m->addColumn(QStringLiteral("State"), [frag](int i) { return EthRptCell::fromText(frag(i).status); });
    m->setRowCountFunction([&r]() { return r.ipFragments.size(); });
    m->setIssuePredicate([frag](int i) { return frag(i).issue != 0; });
    m->setReportRowFunction([frag](int i) { return frag(i).firstRow; });

    // TCP Streams.
    m = bindTableView(ui->m_pTcpView);
    auto tcp = [&r](int i) -> const EthStreamRow & { return r.tcpStreams.at(i); };
    m->addColumn(QStringLiteral("First Row"), [tcp](int i) { return EthRptCell::fromRow(tcp(i).firstRow); }, R);
    m->addColumn(QStringLiteral("Last Row"), [tcp](int i) { return EthRptCell::fromRow(tcp(i).lastRow); }, R);
    m->addColumn(QStringLiteral("First Time (s)"), [tcp](int i) { return EthRptCell::fromSeconds(tcp(i).firstTime); }, R);
    m->addColumn(QStringLiteral("Duration"), [tcp](int i) { return span(tcp(i).firstTime, tcp(i).lastTime); }, R);
    m->addColumn(QStringLiteral("Flow"), [tcp](int i) { return EthRptCell::fromText(tcp(i).flow); });
    m->addColumn(QStringLiteral("Protocol"), [tcp](int i) { return EthRptCell::fromText(tcp(i).protocol); });
    m->addColumn(QStringLiteral("Segments"), [tcp](int i) { return EthRptCell::fromInteger(tcp(i).segments); }, R);
    m->addColumn(QStringLiteral("SOME/IP Msgs"), [tcp](int i) {
        return tcp(i).protocol == QLatin1String("SOME/IP") ? EthRptCell::fromInteger(tcp(i).someIpMessages)
                                                          : EthRptCell(QString(), QVariant(qint64(-1)));
    }, R);
    m->addColumn(QStringLiteral("Bytes"), [tcp](int i) { return EthRptCell::fromInteger(tcp(i).bytes); }, R);
    m->addColumn(QStringLiteral("Retrans."), [tcp](int i) { return EthRptCell::fromInteger(tcp(i).retransmissions); }, R);
    m->addColumn(QStringLiteral("Out-of-order"), [tcp](int i) { return EthRptCell::fromInteger(tcp(i).outOfOrder); }, R);
    m->addColumn(QStringLiteral("Missing Bytes"), [tcp](int i) { return EthRptCell::fromInteger(tcp(i).missingBytes); },
                 R);
    m->addColumn(QStringLiteral("SYN/FIN/RST"), [tcp](int i) {
        return EthRptCell::fromText(QStringLiteral("%1/%2/%3").arg(tcp(i).syn).arg(tcp(i).fin).arg(tcp(i).rst));
    });
    m->addColumn(QStringLiteral("State"), [tcp](int i) { return EthRptCell::fromText(tcp(i).status); });
    m->setRowCountFunction([&r]() { return r.tcpStreams.size(); });
    m->setIssuePredicate([tcp](int i) { return tcp(i).issue != 0; });
    m->setReportRowFunction([tcp](int i) { return int(tcp(i).firstRow); });

    // SOME/IP Services.
    m = bindTableView(ui->m_pSomeIpView);
    auto svc = [&r](int i) -> const EthSomeIpServiceRow & { return r.someIpServices.at(i); };
    m->addColumn(QStringLiteral("Service"), [svc](int i) { return serviceCell(svc(i).serviceId); });
    m->addColumn(QStringLiteral("Method / Event"), [svc](int i) { return methodCell(svc(i).serviceId, svc(i).methodId); });
    m->addColumn(QStringLiteral("Kind"), [svc](int i) {
        return EthRptCell::fromText((svc(i).methodId & 0x8000) ? QStringLiteral("Event") : QStringLiteral("Method"));
    });
    m->addColumn(QStringLiteral("Category"),
                 [svc](int i) { return EthRptCell::fromText(someIpServiceCategory(svc(i).serviceId)); });
    m->addColumn(QStringLiteral("First Row"), [svc](int i) { return EthRptCell::fromRow(svc(i).firstRow); }, R);
    const struct {
        const char *header;
        qint32 EthSomeIpServiceRow::*field;
    } counts[] = {{"Requests", &EthSomeIpServiceRow::requests},       {"Fire&Forget", &EthSomeIpServiceRow::fireAndForget},
                  {"Responses", &EthSomeIpServiceRow::responses},     {"Errors", &EthSomeIpServiceRow::errors},
                  {"No Response", &EthSomeIpServiceRow::noResponse},  {"Orphans", &EthSomeIpServiceRow::orphans},
                  {"Notifications", &EthSomeIpServiceRow::notifications}, {"Warnings", &EthSomeIpServiceRow::warnings}};
    for (const auto &c : counts) {
        const auto field = c.field;
        m->addColumn(QString::fromLatin1(c.header), [svc, field](int i) { return EthRptCell::fromInteger(svc(i).*field); },
                     R);
    }
    m->addColumn(QStringLiteral("Avg Latency"), [svc](int i) {
        const EthSomeIpServiceRow &s = svc(i);
        return EthRptCell::fromOptionalDuration(s.latencyCount > 0, s.latencyCount > 0 ? s.latencySum / quint64(s.latencyCount) : 0);
    }, R);
    m->addColumn(QStringLiteral("Min Latency"),
                 [svc](int i) { return EthRptCell::fromOptionalDuration(svc(i).latencyCount > 0, svc(i).latencyMin); }, R);
    m->addColumn(QStringLiteral("Max Latency"),
                 [svc](int i) { return EthRptCell::fromOptionalDuration(svc(i).latencyCount > 0, svc(i).latencyMax); }, R);
    m->addColumn(QStringLiteral("Avg Period"), [svc](int i) {
        const EthSomeIpServiceRow &s = svc(i);
        return EthRptCell::fromOptionalDuration(s.periodCount > 0, s.periodCount > 0 ? s.periodSum / quint64(s.periodCount) : 0);
    }, R);
    m->addColumn(QStringLiteral("Min Period"),
                 [svc](int i) { return EthRptCell::fromOptionalDuration(svc(i).periodCount > 0, svc(i).periodMin); }, R);
    m->addColumn(QStringLiteral("Max Period"),
                 [svc](int i) { return EthRptCell::fromOptionalDuration(svc(i).periodCount > 0, svc(i).periodMax); }, R);
    m->setRowCountFunction([&r]() { return r.someIpServices.size(); });
    m->setIssuePredicate([svc](int i) {
        const EthSomeIpServiceRow &s = svc(i);
        return s.errors > 0 || s.noResponse > 0 || s.orphans > 0 || s.warnings > 0;
    });
    m->setReportRowFunction([svc](int i) { return int(svc(i).firstRow); });

    // SOME/IP Service Discovery: service entries.
    m = bindTableView(ui->m_pSdServiceView);
    auto sd = [&r](int i) -> const EthSessionRow & { return r.sdServices.at(i); };
    m->addColumn(QStringLiteral("Kind"), [sd](int i) { return EthRptCell::fromText(sd(i).kind); });
    m->addColumn(QStringLiteral("Source"), [sd](int i) { return EthRptCell::fromText(sd(i).source); });
    m->addColumn(QStringLiteral("Service"), [sd](int i) { return serviceCell(sd(i).serviceId); });
    m->addColumn(QStringLiteral("Instance"), [sd](int i) { return hexId(sd(i).instanceId); });
    m->addColumn(QStringLiteral("Major"), [sd](int i) { return EthRptCell::fromInteger(sd(i).majorVersion); }, R);
    m->addColumn(QStringLiteral("Minor"), [sd](int i) { return unsignedInteger(sd(i).minorVersion); }, R);
    m->addColumn(QStringLiteral("TTL (s)"), [sd](int i) { return ttlCell(sd(i).ttl); }, R);
    m->addColumn(QStringLiteral("Entries"), [sd](int i) { return EthRptCell::fromInteger(sd(i).entries); }, R);
    m->addColumn(QStringLiteral("First Row"), [sd](int i) { return EthRptCell::fromRow(sd(i).firstRow); }, R);
    m->addColumn(QStringLiteral("Last Row"), [sd](int i) { return EthRptCell::fromRow(sd(i).lastRow); }, R);
    m->addColumn(QStringLiteral("First Time (s)"), [sd](int i) { return EthRptCell::fromSeconds(sd(i).firstTime); }, R);
    m->addColumn(QStringLiteral("Last Time (s)"), [sd](int i) { return EthRptCell::fromSeconds(sd(i).lastTime); }, R);
    m->addColumn(QStringLiteral("Endpoints"), [sd](int i) { return EthRptCell::fromText(sd(i).endpoints); });
    m->addColumn(QStringLiteral("State"), [sd](int i) { return EthRptCell::fromText(sd(i).state); });
    m->setRowCountFunction([&r]() { return r.sdServices.size(); });
    m->setIssuePredicate([sd](int i) { return sd(i).issue != 0; });
    m->setReportRowFunction([sd](int i) { return int(sd(i).firstRow); });

    // SOME/IP Service Discovery: eventgroup subscriptions.
    m = bindTableView(ui->m_pSdSubView);
    auto sub = [&r](int i) -> const EthSessionEventRow & { return r.sdSubscriptions.at(i); };
    m->addColumn(QStringLiteral("Subscriber"), [sub](int i) { return EthRptCell::fromText(sub(i).subscriber); });
    m->addColumn(QStringLiteral("Server"), [sub](int i) { return EthRptCell::fromText(sub(i).server); });
    m->addColumn(QStringLiteral("Service"), [sub](int i) { return serviceCell(sub(i).serviceId); });
    m->addColumn(QStringLiteral("Instance"), [sub](int i) { return hexId(sub(i).instanceId); });
    m->addColumn(QStringLiteral("Major"), [sub](int i) { return EthRptCell::fromInteger(sub(i).majorVersion); }, R);
    m->addColumn(QStringLiteral("Eventgroup"), [sub](int i) { return hexId(sub(i).eventgroupId); });
    m->addColumn(QStringLiteral("Counter"), [sub](int i) { return EthRptCell::fromInteger(sub(i).counter); }, R);
    m->addColumn(QStringLiteral("TTL (s)"), [sub](int i) { return ttlCell(sub(i).ttl); }, R);
    m->addColumn(QStringLiteral("First Row"), [sub](int i) { return EthRptCell::fromRow(sub(i).firstRow); }, R);
    m->addColumn(QStringLiteral("Last Row"), [sub](int i) { return EthRptCell::fromRow(sub(i).lastRow); }, R);
    m->addColumn(QStringLiteral("First Time (s)"), [sub](int i) { return EthRptCell::fromSeconds(sub(i).firstTime); }, R);
    m->addColumn(QStringLiteral("Last Time (s)"), [sub](int i) { return EthRptCell::fromSeconds(sub(i).lastTime); }, R);
    m->addColumn(QStringLiteral("State"), [sub](int i) { return EthRptCell::fromText(sub(i).state); });
    m->setRowCountFunction([&r]() { return r.sdSubscriptions.size(); });
    m->setIssuePredicate([sub](int i) { return sub(i).issue != 0; });
    m->setReportRowFunction([sub](int i) { return int(sub(i).firstRow); });

    // SOME/IP-TP.
    m = bindTableView(ui->m_pTpView);
    auto tp = [&r](int i) -> const EthSomeIpTpRow & { return r.someIpTpRows.at(i); };
    m->addColumn(QStringLiteral("First Row"), [tp](int i) { return EthRptCell::fromRow(tp(i).firstRow); }, R);
    m->addColumn(QStringLiteral("Last Row"), [tp](int i) { return EthRptCell::fromRow(tp(i).lastRow); }, R);
    m->addColumn(QStringLiteral("First Time (s)"), [tp](int i) { return EthRptCell::fromSeconds(tp(i).firstTime); }, R);
    m->addColumn(QStringLiteral("Duration"), [tp](int i) { return span(tp(i).firstTime, tp(i).lastTime); }, R);
    m->addColumn(QStringLiteral("Proto"), [tp](int i) { return EthRptCell::fromText(tp(i).transport); });
    m->addColumn(QStringLiteral("Flow"), [tp](int i) { return EthRptCell::fromText(tp(i).flow); });
    m->addColumn(QStringLiteral("Service"), [tp](int i) { return serviceCell(tp(i).serviceId); });
    m->addColumn(QStringLiteral("Method"), [tp](int i) { return methodCell(tp(i).serviceId, tp(i).methodId); });
    m->addColumn(QStringLiteral("Client ID"), [tp](int i) { return hexId(tp(i).clientId); });
    m->addColumn(QStringLiteral("Session ID"), [tp](int i) { return hexId(tp(i).sessionId); });
    m->addColumn(QStringLiteral("Msg Type"),
                 [tp](int i) { return EthRptCell(hexByteText(tp(i).messageType), QVariant(qint64(tp(i).messageType))); });
    m->addColumn(QStringLiteral("Segments"), [tp](int i) { return EthRptCell::fromInteger(tp(i).segments); }, R);
    m->addColumn(QStringLiteral("Bytes (got / total)"),
                 [tp](int i) { return bytesOfTotal(tp(i).bytesReceived, tp(i).totalLength); }, R);
    m->addColumn(QStringLiteral("State"), [tp](int i) { return EthRptCell::fromText(tp(i).status); });
    m->setRowCountFunction([&r]() { return r.someIpTpRows.size(); });
    m->setIssuePredicate([tp](int i) { return tp(i).issue != 0; });
    m->setReportRowFunction([tp](int i) { return int(tp(i).firstRow); });

    // AVTP Streams.
    m = bindTableView(ui->m_pAvtpView);
    auto avtp = [&r](int i) -> const EthAvtpStreamRow & { return r.avtpStreams.at(i); };
    m->addColumn(QStringLiteral("Stream"), [avtp](int i) { return EthRptCell::fromText(avtp(i).stream); });
    m->addColumn(QStringLiteral("Subtype"), [avtp](int i) { return EthRptCell::fromText(avtp(i).subtype); });
    m->addColumn(QStringLiteral("Format"), [avtp](int i) { return EthRptCell::fromText(avtp(i).format); });
    m->addColumn(QStringLiteral("Destination"), [avtp](int i) { return EthRptCell::fromText(avtp(i).destination); });
    m->addColumn(QStringLiteral("Packets"), [avtp](int i) { return EthRptCell::fromInteger(avtp(i).packets); }, R);
    m->addColumn(QStringLiteral("Bytes"), [avtp](int i) { return unsignedInteger(avtp(i).bytes); }, R);
    m->addColumn(QStringLiteral("Rate (pkt/s)"), [avtp](int i) {
        const EthAvtpStreamRow &a = avtp(i);
        const quint64 d = a.lastTime - a.firstTime;
        if (a.packets < 2 || d == 0)
            return EthRptCell(QString(), QVariant(-1.0));
        const double rate = double(a.packets - 1) * 1e12 / double(d);
        return EthRptCell(QString::number(rate, 'f', 1), QVariant(rate));
    }, R);
    m->addColumn(QStringLiteral("Lost (seq)"), [avtp](int i) { return EthRptCell::fromInteger(avtp(i).lost); }, R);
    m->addColumn(QStringLiteral("Repeated"), [avtp](int i) { return EthRptCell::fromInteger(avtp(i).repeated); }, R);
    m->addColumn(QStringLiteral("Reordered"), [avtp](int i) { return EthRptCell::fromInteger(avtp(i).reordered); }, R);
    m->addColumn(QStringLiteral("First Row"), [avtp](int i) { return EthRptCell::fromRow(avtp(i).firstRow); }, R);
    m->addColumn(QStringLiteral("Last Row"), [avtp](int i) { return EthRptCell::fromRow(avtp(i).lastRow); }, R);
    m->addColumn(QStringLiteral("First Time (s)"), [avtp](int i) { return EthRptCell::fromSeconds(avtp(i).firstTime); }, R);
    m->addColumn(QStringLiteral("Duration"), [avtp](int i) { return span(avtp(i).firstTime, avtp(i).lastTime); }, R);
    m->setRowCountFunction([&r]() { return r.avtpStreams.size(); });
    m->setIssuePredicate([avtp](int i) { return avtp(i).issue != 0; });
    m->setReportRowFunction([avtp](int i) { return int(avtp(i).firstRow); });
}

void EthernetReportDlg::fillExpertTree()
{
    QTreeWidget *tree = ui->m_pExpertTree;
    tree->setUpdatesEnabled(false);
    tree->clear();
    const struct {
        const char *severity;
        const char *icon;
        QColor background;
    } levels[] = {{"Error", ":/icon/res/RYX_Close_Red.png", QColor(255, 200, 200)},
                  {"Warning", ":/icon/res/Warning.png", QColor(255, 240, 170)},
                  {"Info", ":/icon/res/RYX_Question.png", QColor(200, 235, 255)}};
    const QList<EthExpertItemRow> &items = m_result.expertItems;
    for (const auto &level : levels) {
        const QString severity = QString::fromLatin1(level.severity);
        QMap<QString, QVector<int>> groups;
        int total = 0;
        for (int i = 0; i < items.size(); ++i) {
            if (items.at(i).severity == severity) {
                groups[items.at(i).group].append(i);
                ++total;
            }
        }
        if (total == 0)
            continue;
        auto *top = new QTreeWidgetItem(tree);
        top->setText(0, expertSeverityLabel(severity));
        top->setIcon(0, QIcon(QString::fromLatin1(level.icon)));
        top->setText(3, QString::number(total));
        for (int c = 0; c < tree->columnCount(); ++c)
            top->setBackground(c, level.background);
        QFont bold = tree->font();
        bold.setWeight(75);
        top->setFont(0, bold);
        for (auto g = groups.constBegin(); g != groups.constEnd(); ++g) {
            auto *group = new QTreeWidgetItem(top);
            group->setText(0, g.key());
            group->setText(1, g.key());
            group->setText(3, QString::number(g.value().size()));
            for (int index : g.value()) {
                const EthExpertItemRow &e = items.at(index);
                auto *item = new QTreeWidgetItem(group);
                item->setText(0, e.summary);
                item->setText(1, e.group);
                item->setText(2, e.row > 0 ? QString::number(e.row) : QString());
                item->setToolTip(0, e.subject + QStringLiteral(": ") + e.summary);
                item->setData(0, Qt::UserRole + 2, e.row);
            }
        }
        top->setExpanded(true);
    }
    for (int c = 1; c <= 3 && c < tree->columnCount(); ++c)
        tree->resizeColumnToContents(c);
    tree->setColumnWidth(0, qMax(tree->columnWidth(0), 400));
    tree->setUpdatesEnabled(true);
}

void EthernetReportDlg::updateNavigationCounts()
{
    const EthAnalysisResult &r = m_result;
    const auto index = [this](QWidget *page) { return ui->m_pStack->indexOf(page); };
    const QMap<int, int> counts{{index(ui->m_pPacketsPage), r.summaries.size()},
                                {index(ui->m_pExpertPage), r.expertItems.size()},
                                {index(ui->m_pTransPage), r.transactions.size()},
                                {index(ui->m_pFragPage), r.ipFragments.size()},
                                {index(ui->m_pTcpPage), r.tcpStreams.size()},
                                {index(ui->m_pSomeIpPage), r.someIpServices.size()},
                                {index(ui->m_pSdPage), r.sdServices.size() + r.sdSubscriptions.size()},
                                {index(ui->m_pTpPage), r.someIpTpRows.size()},
                                {index(ui->m_pAvtpPage), r.avtpStreams.size()}};
    QTreeWidgetItemIterator it(ui->m_pNavTree);
    while (*it) {
        const int page = (*it)->data(0, Qt::UserRole).toInt();
        const QString name = (*it)->data(0, Qt::UserRole + 1).toString();
        const auto count = counts.constFind(page);
        (*it)->setText(0, r.packetCount > 0 && page >= 0 && count != counts.constEnd()
                              ? QStringLiteral("%1 (%2)").arg(name).arg(count.value())
                              : name);
        ++it;
    }
}
