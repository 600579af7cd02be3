/*
 * Compares figures shown by the report dialog with those that tshark or capinfos print for the
 * same capture. A check runs the tool through run or tshark and parses its text into maps or
 * lists. It then reads the dialog's side out of widgets found by object name, or out of a CSV
 * written from the dialog's result, and compares the two through gtest. The helpers bring
 * addresses, endpoints and directions to one spelling first, because the maps match by key text.
 * The checks do not depend on one another, but the packet list check types into the dialog and
 * leaves its last filter applied.
 */
#include "support/EthReportOutside.h"

#include "ethernet/report/EthReportCsv.h"
#include "ethernet/report/ui/EthernetReportDlg.h"
#include "support/PcapReader.h"

#include <QBuffer>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextStream>
#include <QTextTable>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace ethoutside {

namespace {

// Goes in front of the arguments of each tshark run. With -n addresses and ports stay numeric, as
// the report's cells are compared with them as text. The -o settings keep fragments and TCP
// segments as separate frames, so counts are per captured frame.
const QStringList kTsharkOptions = {QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("ip.defragment:FALSE"),
                                    QStringLiteral("-o"), QStringLiteral("ipv6.defragment:FALSE"),
                                    QStringLiteral("-o"), QStringLiteral("tcp.desegment_tcp_streams:FALSE")};

bool haveTool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Returns standard output only. A program that cannot start, or that runs longer than 120000 ms
// (two minutes), gives an empty string, which the callers meet as a parsed result with nothing in
// it.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString tshark(const QString &file, const QStringList &args)
{
    return run(QStringLiteral("tshark"), kTsharkOptions + args + QStringList{QStringLiteral("-r"), file});
}

// Every ":" "-" of a MAC text away, lower case: one form for both.
QString macKey(QString t)
{
    // 02:00:AC:5E:00:03 and 02-00-ac-5e-00-03 both become 0200ac5e0003.
    return t.remove(QLatin1Char(':')).remove(QLatin1Char('-')).toLower();
}

// "2001:db8::1:40300" (tshark) and "[2001:db8::1]:40300" (ours) to one form.
QString endpointKey(const QString &t)
{
    QString address, port;
    if (t.startsWith(QLatin1Char('['))) {
        EthernetReportDlg::splitEndpointText(t, address, port);
    } else {
        const int cut = t.lastIndexOf(QLatin1Char(':'));
        address = t.left(cut);
        port = t.mid(cut + 1);
    }
    return address + QLatin1Char('/') + port;
}


QAbstractItemModel *modelOf(EthernetReportDlg &dlg, const char *view)
{
    QTableView *v = dlg.findChild<QTableView *>(QString::fromLatin1(view));
    // EXPECT records the failure and goes on, so a view that is not found ends as a null model,
    // which rowsOf turns into an empty list.
    EXPECT_NE(v, nullptr) << view;
    return v ? v->model() : nullptr;
}

// Rows of a table as header text -> cell text.
QList<QMap<QString, QString>> rowsOf(EthernetReportDlg &dlg, const char *view)
{
    QList<QMap<QString, QString>> out;
    QAbstractItemModel *m = modelOf(dlg, view);
    for (int r = 0; m && r < m->rowCount(); ++r) {
        // Keyed by header text, so the checks do not depend on column order; they do depend on the
        // exact wording of the headers.
        QMap<QString, QString> row;
        for (int c = 0; c < m->columnCount(); ++c)
            row.insert(m->headerData(c, Qt::Horizontal).toString(), m->index(r, c).data().toString());
        out.append(row);
    }
    return out;
}

// The cells of the tables of a rich-text page, row by row.
QList<QStringList> documentTableRows(QTextDocument *doc)
{
    QList<QStringList> rows;
    // Visits the direct children of the root frame, so a table nested in a cell of another table
    // gets no rows of its own here.
    for (QTextFrame *f : doc->rootFrame()->childFrames()) {
        auto *t = qobject_cast<QTextTable *>(f);
        if (!t)
            continue;
        // Each row gets as many cells as its table has columns, which is what lets a caller tell
        // tables apart by row size.
        for (int r = 0; r < t->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < t->columns(); ++c) {
                QTextCursor cur = t->cellAt(r, c).firstCursorPosition();
                cur.setPosition(t->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells.append(cur.selectedText().trimmed());
            }
            rows.append(cells);
        }
    }
    return rows;
}


// One conversation, where A is the end with the lesser key and B the other. tsharkConversations
// fills in the frames only and the per-frame sums fill in the bytes only; a Pair read from the
// dialog carries both.
struct Pair {
    qint64 framesAtoB = 0, framesBtoA = 0;
    qint64 bytesAtoB = 0, bytesBtoA = 0;
};

// tshark -z conv,<kind>: frames per direction, keyed by the unordered pair
// (lesser key first), oriented from that lesser key.
QMap<QString, Pair> tsharkConversations(const QString &text, const QString &title,
                                        const std::function<QString(const QString &)> &key)
{
    QMap<QString, Pair> out;
    bool in = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // The text may hold several statistics one after another, so lines count only from the
        // wanted title on. The ruler line printed above the title is passed over for the same
        // reason.
        if (line.startsWith(title)) {
            in = true;
            continue;
        }
        if (!in)
            continue;
        // The ruler that closes the section. Reading past it would mix the next protocol's
        // conversations into this map.
        if (line.startsWith(QLatin1String("====")))
            break;
        // After simplified(), "X <-> Y 3 180 bytes 5 300 bytes 8 ..." has 3 at index 3 and 5 at
        // index 6. The "<->" test drops the column headings, and the size test keeps the indexes
        // in range.
        const QStringList t = line.simplified().split(QLatin1Char(' '));
        if (t.size() < 10 || t.at(1) != QLatin1String("<->"))
            continue;
        const QString a = key(t.at(0)), b = key(t.at(2));
        Pair p;
        // "<-" counts frames from B to A, "->" from A to B; each byte count has a unit.
        const qint64 toA = t.at(3).toLongLong(), toB = t.at(6).toLongLong();
        // With "<-" 3 and "->" 5, a line whose first end has the lesser key gives 5 frames A to B
        // and 3 back. If the first end has the greater key, the ends change places and the result
        // is 3 A to B and 5 back.
        if (a <= b) {
            p.framesAtoB = toB;
            p.framesBtoA = toA;
            out.insert(a + QLatin1Char('|') + b, p);
        } else {
            p.framesAtoB = toA;
            p.framesBtoA = toB;
            out.insert(b + QLatin1Char('|') + a, p);
        }
    }
    return out;
}

} // namespace

// With a tool absent, run returns empty text and the checks that need it fail, so a test can ask
// here first whether to run them.
bool toolsPresent() { return haveTool("tshark") && haveTool("capinfos"); }

void checkCapturedColumnAgainstCapinfos(EthernetReportDlg &dlg, const QString &pcap)
{
    // -S prints the first and last packet times as seconds since 1970, and -M prints plain numbers
    // without scaled units. The text comparisons below need both.
    const QString text = run(QStringLiteral("capinfos"),
                             {QStringLiteral("-c"), QStringLiteral("-u"), QStringLiteral("-a"), QStringLiteral("-e"),
                              QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("-y"), QStringLiteral("-i"),
                              QStringLiteral("-z"), QStringLiteral("-S"), QStringLiteral("-M"), pcap});
    QMap<QString, QString> info;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Only the first colon separates label from value. The value is then cut at its first
        // space, so "Data size: 1234 bytes" is stored as 1234 and can be compared without its
        // unit.
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            info.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed().section(QLatin1Char(' '), 0, 0));
    }
    ASSERT_TRUE(info.contains(QStringLiteral("Number of packets"))) << text.toStdString();
    QMap<QString, QStringList> stats;
    QString first, last;
    for (const QStringList &row :
         documentTableRows(dlg.findChild<QTextBrowser *>(QStringLiteral("m_pPropertiesBrowser"))->document())) {
        // Three cells mean a statistics row: the label, then two values, of which value(0) is the
        // one compared below. The packet times are picked by their label instead, from rows of two
        // or more cells.
        if (row.size() == 3)
            stats.insert(row.at(0), row.mid(1));
        if (row.size() >= 2 && row.at(0) == QLatin1String("First packet:"))
            first = row.at(1);
        if (row.size() >= 2 && row.at(0) == QLatin1String("Last packet:"))
            last = row.at(1);
    }
    // These three are compared as text, so the number of decimals has to agree as well as the
    // value.
    EXPECT_EQ(stats.value(QStringLiteral("Packets")).value(0), info.value(QStringLiteral("Number of packets")));
    EXPECT_EQ(stats.value(QStringLiteral("Bytes")).value(0), info.value(QStringLiteral("Data size")));
    EXPECT_EQ(stats.value(QStringLiteral("Time span, s")).value(0), info.value(QStringLiteral("Capture duration")));
    // The report's times count from the earliest whole second of the capture.
    const qint64 base = testenv::pcapBaseSeconds(pcap);
    // Adds the base to the whole seconds and carries the fraction over as text, so no digit is
    // lost to floating point. With base 1700000000, "12.345678 s" becomes 1700000012.345678.
    auto epoch = [base](const QString &seconds) {
        const QString s = seconds.section(QLatin1Char(' '), 0, 0);
        return QStringLiteral("%1.%2").arg(base + s.section(QLatin1Char('.'), 0, 0).toLongLong()).arg(s.section(QLatin1Char('.'), 1));
    };
    EXPECT_EQ(epoch(first), info.value(QStringLiteral("First packet time")));
    EXPECT_EQ(epoch(last), info.value(QStringLiteral("Last packet time")));
    // Rates: ours with one decimal (the size with none), capinfos' with two.
    const struct {
        const char *ours;
        const char *theirs;
        // Half a unit of the last digit the report shows, plus a small margin: 0.05 for one
        // decimal, 0.5 for none. Ours at 12.3 passes against 12.34 (off by 0.04) and fails against
        // 12.36 (off by 0.06).
        double tolerance;
    } rates[] = {{"Average pps", "Average packet rate", 0.051},
                 {"Average bytes/s", "Data byte rate", 0.051},
                 {"Average bits/s", "Data bit rate", 0.051},
                 {"Average packet size, B", "Average packet size", 0.51}};
    for (const auto &r : rates) {
        const double ours = stats.value(QString::fromLatin1(r.ours)).value(0).toDouble();
        const double theirs = info.value(QString::fromLatin1(r.theirs)).toDouble();
        EXPECT_GT(theirs, 0) << r.theirs;
        EXPECT_NEAR(ours, theirs, r.tolerance) << r.ours;
    }
}

void checkConversationsAgainstTshark(EthernetReportDlg &dlg, const QString &pcap)
{
    // One run prints all four tables; tsharkConversations picks one out of this text by its title.
    // -q keeps the per-packet lines out.
    const QString conv = tshark(pcap, {QStringLiteral("-q"), QStringLiteral("-z"), QStringLiteral("conv,eth"),
                                 QStringLiteral("-z"), QStringLiteral("conv,ip"), QStringLiteral("-z"),
                                 QStringLiteral("conv,tcp"), QStringLiteral("-z"), QStringLiteral("conv,udp")});
    // Bytes per direction, summed from the frame fields.
    const QString fields = tshark(pcap, {QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-E"),
                                   QStringLiteral("separator=;"), QStringLiteral("-e"), QStringLiteral("frame.len"),
                                   QStringLiteral("-e"), QStringLiteral("eth.src"), QStringLiteral("-e"),
                                   QStringLiteral("eth.dst"), QStringLiteral("-e"), QStringLiteral("ip.src"),
                                   QStringLiteral("-e"), QStringLiteral("ip.dst"), QStringLiteral("-e"),
                                   QStringLiteral("ipv6.src"), QStringLiteral("-e"), QStringLiteral("ipv6.dst"),
                                   QStringLiteral("-e"), QStringLiteral("tcp.srcport"), QStringLiteral("-e"),
                                   QStringLiteral("tcp.dstport"), QStringLiteral("-e"), QStringLiteral("udp.srcport"),
                                   QStringLiteral("-e"), QStringLiteral("udp.dstport")});
    QMap<QString, QMap<QString, Pair>> bytes;   // kind -> pair -> bytes
    // Adds one frame to the sum of its conversation. An empty address means the frame does not
    // carry that protocol, so it is left out of that kind.
    auto addBytes = [&bytes](const QString &kind, const QString &src, const QString &dst, qint64 len) {
        if (src.isEmpty() || dst.isEmpty())
            return;
        // The same lesser-key-first order as in tsharkConversations, without which the keys would
        // not meet. A frame whose two ends are equal counts as A to B.
        const bool forward = src <= dst;
        Pair &p = bytes[kind][forward ? src + QLatin1Char('|') + dst : dst + QLatin1Char('|') + src];
        (forward ? p.bytesAtoB : p.bytesBtoA) += len;
    };
    for (const QString &line : fields.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The positions follow the -e options: 0 length, 1-2 MAC, 3-4 IPv4, 5-6 IPv6, 7-8 TCP
        // ports, 9-10 UDP ports. Empty parts are kept, so an absent field does not shift the ones
        // after it. A field added to the command has to go at the end or these indexes move.
        const QStringList f = line.split(QLatin1Char(';'));
        if (f.size() < 11)
            continue;
        const qint64 len = f.at(0).toLongLong();
        // A frame with an ICMP error quotes a second header; the first value is the frame's own.
        auto first = [](const QString &v) { return v.section(QLatin1Char(','), 0, 0); };
        addBytes(QStringLiteral("Ethernet"), macKey(f.at(1)), macKey(f.at(2)), len);
        const QString ipSrc = first(f.at(3)), ipDst = first(f.at(4));
        addBytes(QStringLiteral("IPv4"), ipSrc, ipDst, len);
        // TCP and UDP conversations are one list for both IP versions, so the address is the IPv4
        // one if there is one and the IPv6 one otherwise.
        const QString srcIp = ipSrc.isEmpty() ? first(f.at(5)) : ipSrc;
        const QString dstIp = ipDst.isEmpty() ? first(f.at(6)) : ipDst;
        if (!f.at(7).isEmpty())
            addBytes(QStringLiteral("TCP"), srcIp + QLatin1Char('/') + first(f.at(7)),
                     dstIp + QLatin1Char('/') + first(f.at(8)), len);
        if (!f.at(9).isEmpty())
            addBytes(QStringLiteral("UDP"), srcIp + QLatin1Char('/') + first(f.at(9)),
                     dstIp + QLatin1Char('/') + first(f.at(10)), len);
    }
    // What ties the two sides together for one kind: the title in tshark's text, the object name
    // of the dialog's view, and the function that brings an address to the common form.
    const struct {
        const char *kind;
        const char *title;
        const char *view;
        std::function<QString(const QString &)> key;
    } kinds[] = {
        {"Ethernet", "Ethernet Conversations", "m_pConvEthView", macKey},
        {"IPv4", "IPv4 Conversations", "m_pConvIp4View", [](const QString &t) { return t; }},
        {"TCP", "TCP Conversations", "m_pConvTcpView", endpointKey},
        {"UDP", "UDP Conversations", "m_pConvUdpView", endpointKey},
    };
    // The two flows sent in fragments: their datagrams will be counted with
    // their own lengths once fragments are reassembled.
    const QString kIncompleteFlow = QStringLiteral("2001:db8::1/5000|2001:db8::2/5002");
    // Entries must be written like the map keys, lesser end first, or contains() will not find
    // them.
    const QSet<QString> fragmented = {QStringLiteral("192.168.2.1/6000|192.168.2.2/6001"), kIncompleteFlow};
    for (const auto &k : kinds) {
        const QMap<QString, Pair> theirs = tsharkConversations(conv, QString::fromLatin1(k.title), k.key);
        // ASSERT leaves the whole function here. An empty map means that the section was not
        // found, and the loops below would have nothing to compare.
        ASSERT_FALSE(theirs.isEmpty()) << k.title;
        QMap<QString, Pair> ours;
        // The TCP and UDP views have the port in a column of its own, so the key is joined here
        // with the same slash that endpointKey puts in. k.key is then needed for tshark's side
        // only.
        const bool ports = QByteArray(k.kind) == "TCP" || QByteArray(k.kind) == "UDP";
        for (const auto &row : rowsOf(dlg, k.view)) {
            QString a = row.value(QStringLiteral("Address A")), b = row.value(QStringLiteral("Address B"));
            if (ports) {
                a += QLatin1Char('/') + row.value(QStringLiteral("Port A"));
                b += QLatin1Char('/') + row.value(QStringLiteral("Port B"));
            }
            if (!ports) {
                a = k.key(a);
                b = k.key(b);
            }
            Pair p;
            // The headers contain the character U+2192, a right arrow. A header that does not
            // match gives an empty cell text and thus a count of 0.
            const QString arrow(QChar(0x2192));
            p.framesAtoB = row.value(QStringLiteral("Packets A %1 B").arg(arrow)).toLongLong();
            p.framesBtoA = row.value(QStringLiteral("Packets B %1 A").arg(arrow)).toLongLong();
            p.bytesAtoB = row.value(QStringLiteral("Bytes A %1 B").arg(arrow)).toLongLong();
            p.bytesBtoA = row.value(QStringLiteral("Bytes B %1 A").arg(arrow)).toLongLong();
            if (a > b) {
                std::swap(a, b);
                std::swap(p.framesAtoB, p.framesBtoA);
                std::swap(p.bytesAtoB, p.bytesBtoA);
            }
            ours.insert(a + QLatin1Char('|') + b, p);
        }
        // The IPv6 set never completes (a gap at bytes 22-23): its first
        // fragment stays a fragment, which tshark without reassembly takes
        // for a UDP datagram.
        QMap<QString, Pair> expected = theirs;
        // The flow is taken out only after it was seen in tshark's list and found absent from
        // ours, so the exception fails as soon as either side treats the fragment differently.
        if (QByteArray(k.kind) == "UDP") {
            EXPECT_TRUE(expected.contains(kIncompleteFlow));
            EXPECT_FALSE(ours.contains(kIncompleteFlow));
            expected.remove(kIncompleteFlow);
        }
        // QMap returns its keys sorted, so row order in the view does not matter. A conversation
        // missing from one side shows up here, before the counts are compared.
        EXPECT_EQ(ours.keys(), expected.keys()) << k.kind;
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            const Pair o = ours.value(it.key());
            EXPECT_EQ(o.framesAtoB, it.value().framesAtoB) << k.kind << " " << it.key().toStdString();
            EXPECT_EQ(o.framesBtoA, it.value().framesBtoA) << k.kind << " " << it.key().toStdString();
            // The frame counts above still hold for such a flow; only its bytes are skipped.
            // kIncompleteFlow has already been removed, so in practice this applies to the IPv4
            // flow.
            if (fragmented.contains(it.key()))
                continue;
            // The bytes come from the per-frame sums, because tsharkConversations leaves its byte
            // fields at zero.
            const Pair b = bytes.value(QString::fromLatin1(k.kind)).value(it.key());
            EXPECT_EQ(o.bytesAtoB, b.bytesAtoB) << k.kind << " " << it.key().toStdString();
            EXPECT_EQ(o.bytesBtoA, b.bytesBtoA) << k.kind << " " << it.key().toStdString();
        }
    }
}

void checkIpEndpointsAgainstTshark(EthernetReportDlg &dlg, const QString &pcap)
{
    const QString text = tshark(pcap, {QStringLiteral("-q"), QStringLiteral("-z"), QStringLiteral("endpoints,ip")});
    QMap<QString, QStringList> theirs;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // An endpoint line has exactly seven words: the address, then packets and bytes in total,
        // sent and received. Requiring an IPv4 address in front drops titles and headings. The
        // list built from the dialog below has to keep this order of six values.
        const QStringList t = line.simplified().split(QLatin1Char(' '));
        static const QRegularExpression ip(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
        if (t.size() == 7 && ip.match(t.at(0)).hasMatch())
            theirs.insert(t.at(0), t.mid(1));
    }
    ASSERT_FALSE(theirs.isEmpty());
    QMap<QString, QStringList> ours;
    for (const auto &row : rowsOf(dlg, "m_pEpIp4View"))
        ours.insert(row.value(QStringLiteral("Address")),
                    {row.value(QStringLiteral("Packets")), row.value(QStringLiteral("Bytes")),
                     row.value(QStringLiteral("Tx Packets")), row.value(QStringLiteral("Tx Bytes")),
                     row.value(QStringLiteral("Rx Packets")), row.value(QStringLiteral("Rx Bytes"))});
    // Compares the set of addresses and all six figures at once, as text.
    EXPECT_EQ(ours, theirs);
}

void checkHierarchyAgainstTshark(EthernetReportDlg &dlg, const QString &pcap)
{
    const QString text = tshark(pcap, {QStringLiteral("-q"), QStringLiteral("-z"), QStringLiteral("io,phs")});
    // Indentation gives the level: "eth", "  ip", "    icmp".
    QMap<QString, QPair<qint64, qint64>> theirs;
    QStringList path;
    static const QRegularExpression line(QStringLiteral("^( *)(\\S+)\\s+frames:(\\d+) bytes:(\\d+)"));
    for (const QString &l : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch())
            continue;
        // Two spaces of indent make one level, and the path is cut to that level before the name
        // is added. After "eth", "  ip", "    icmp" the path is eth:ip:icmp; a following "  arp"
        // has level 1, cuts it back to eth and gives eth:arp.
        const int level = m.captured(1).size() / 2;
        path = path.mid(0, level);
        path.append(m.captured(2));
        theirs.insert(path.join(QLatin1Char(':')), {m.captured(3).toLongLong(), m.captured(4).toLongLong()});
    }
    QMap<QString, QPair<qint64, qint64>> ours;
    // A std::function rather than auto, so that the lambda can call itself. It builds the same
    // colon-joined paths as above, with columns 2 and 4 of the tree standing against tshark's
    // frames and bytes.
    std::function<void(QTreeWidgetItem *, const QString &)> walk = [&](QTreeWidgetItem *item, const QString &at) {
        const QString p = at.isEmpty() ? item->text(0) : at + QLatin1Char(':') + item->text(0);
        ours.insert(p, {item->text(2).toLongLong(), item->text(4).toLongLong()});
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), p);
    };
    QTreeWidget *tree = dlg.findChild<QTreeWidget *>(QStringLiteral("m_pProtoTree"));
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), QString());
    // The two sides name protocols differently, so only the paths paired here are compared; other
    // nodes on either side are ignored.
    const struct {
        const char *theirs;
        const char *ours;
    } nodes[] = {{"eth", "Ethernet"},          {"eth:ip", "Ethernet:IPv4"},     {"eth:ipv6", "Ethernet:IPv6"},
                 {"eth:arp", "Ethernet:ARP"},  {"eth:ip:icmp", "Ethernet:IPv4:ICMP"},
                 {"eth:vlan", "Ethernet:VLAN"}, {"eth:vlan:ip", "Ethernet:VLAN:IPv4"}};
    for (const auto &n : nodes) {
        // A path missing on both sides would compare as equal zero pairs, so tshark has to have it
        // first.
        ASSERT_TRUE(theirs.contains(QString::fromLatin1(n.theirs))) << n.theirs;
        EXPECT_EQ(ours.value(QString::fromLatin1(n.ours)), theirs.value(QString::fromLatin1(n.theirs))) << n.ours;
    }
}

void checkIoGraphAgainstTshark(EthernetReportDlg &dlg, const QString &pcap)
{
    const QString text = tshark(pcap, {QStringLiteral("-q"), QStringLiteral("-z"), QStringLiteral("io,stat,0.1")});
    // Takes a line such as "| 0.1 <> 0.2 | 3 | 180 |" apart into the start of the interval, the
    // frames and the bytes. The end is matched as any word, so it need not be a number.
    static const QRegularExpression row(QStringLiteral("^\\|\\s*([0-9.]+)\\s*<>\\s*\\S+\\s*\\|\\s*(\\d+)\\s*\\|\\s*(\\d+)\\s*\\|"));
    QMap<QString, QPair<QString, QString>> theirs;
    for (const QString &l : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = row.match(l);
        // Intervals without frames are dropped, so the maps agree only if the CSV leaves them out
        // as well. The start is rewritten with six decimals, 0.1 as 0.100000, to match the first
        // CSV column.
        if (m.hasMatch() && m.captured(2) != QLatin1String("0"))
            theirs.insert(QString::number(m.captured(1).toDouble(), 'f', 6), {m.captured(2), m.captured(3)});
    }
    // Guards against a pattern that matches little or nothing, which would leave the comparison
    // nearly empty.
    ASSERT_GT(theirs.size(), 10);
    QMap<QString, QPair<QString, QString>> ours;
    for (EthIoUnit unit : {EthIoUnit::Packets, EthIoUnit::Bytes}) {
        QByteArray csv;
        QBuffer buffer(&csv);
        buffer.open(QIODevice::WriteOnly);
        QTextStream out(&buffer);
        writeIoGraphCsv(out, dlg.result(), 0.1, unit, ethIoUnitText(unit));
        // QTextStream holds text back in a buffer of its own; without the flush csv could be read
        // before the last lines reach it.
        out.flush();
        const QStringList lines = QString::fromUtf8(csv).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The first line is the heading. The file is written once for each unit, so the first pass
        // creates the entry of an interval with its packets and the second adds the bytes to the
        // same entry.
        for (const QString &l : lines.mid(1)) {
            auto &v = ours[l.section(QLatin1Char(','), 0, 0)];
            (unit == EthIoUnit::Packets ? v.first : v.second) = l.section(QLatin1Char(','), 1);
        }
    }
    EXPECT_EQ(ours, theirs);
}

// tshark numbers frames from 1 and rowOfFrame holds rows from 0, so one is taken off to look up
// and one added to show. If rowOfFrame.at(2) is 7, frame 3 becomes "8". The vector needs an entry
// for each frame that matches, as at() throws beyond its end.
void checkPacketListAgainstTshark(EthernetReportDlg &dlg, const QString &pcap, const std::vector<qint64> &rowOfFrame)
{
    // Each expression has to be valid on both sides and match at least one packet of the capture,
    // or a check below fails.
    const char *expressions[] = {
        "arp",
        "eth.type == 0x22f0",
        "ip.addr == 192.168.2.2",
        "udp.port == 53",
        "tcp.port == 80 || tcp.port == 443",
        "ipv6",
        "vlan",
        "eth.src == 02:00:ac:5e:00:03",
        "icmp || icmpv6",
        "llc",
        "!ip && !ipv6 && !arp",
        "ip.proto == 2",
    };
    // Fetched once and read again after each filter, which relies on the view keeping the same
    // model object.
    QAbstractItemModel *list = modelOf(dlg, "m_pPacketView");
    for (const char *e : expressions) {
        const QString expression = QString::fromLatin1(e);
        QStringList theirs = tshark(pcap, {QStringLiteral("-Y"), expression, QStringLiteral("-T"), QStringLiteral("fields"),
                                     QStringLiteral("-e"), QStringLiteral("frame.number")})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The report numbers a packet by its row in the table it came from.
        if (!rowOfFrame.empty())
            for (QString &n : theirs)
                n = QString::number(rowOfFrame.at(size_t(n.toInt() - 1)) + 1);
        // Goes through the line edit and the Apply button as a user would. The rows are read
        // straight after the click, so the filter has to be in force when mouseClick returns.
        dlg.findChild<QLineEdit *>(QStringLiteral("m_pPacketFilterEdit"))->setText(expression);
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("m_pPacketFilterApplyBtn")), Qt::LeftButton);
        EXPECT_EQ(dlg.packetFilterMode(), 1) << e;
        QStringList ours;
        for (int r = 0; r < list->rowCount(); ++r)
            ours.append(list->index(r, 0).data().toString());
        // Two empty lists would be equal and prove nothing about the expression.
        EXPECT_FALSE(theirs.isEmpty()) << e;
        // The lists are compared in order, so the packets must also stand in the order of the
        // capture.
        EXPECT_EQ(ours, theirs) << e;
    }
}

} // namespace ethoutside
