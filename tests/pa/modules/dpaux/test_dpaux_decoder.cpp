// The DP AUX decoder on the event words of its contract: transaction rows,
// request/reply pairing, AUX_PHY_WAKE and HPD events, the DPCD, EDID and
// sideband description rows of the demonstration capture, and the
// statistics counted from the rows.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/dpaux/DPAUXModule.h"
#include "pa/modules/dpaux/SidebandSyntax.h"
#include "pa/modules/common/ModuleOps.h"
#include "pa/modules/common/StatTreeShape.h"
#include "sim/pa/DpAuxWords.h"
#include "pa/modules/dpaux/DpAuxTestWords.h"
#include "support/engine/StatReadSchedule.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include <ostream>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace pa::modules::dpaux;
using namespace simpa;

namespace {

constexpr uint64_t kUs = 1000000;

struct Fixture : ModuleContext<cDP_AUXParam> {
    Fixture() : ModuleContext(DPAUXProtocolId) {}
    cDP_AUXStat *stat() { return static_cast<cDP_AUXStat *>(ctx.stat); }
    // Feeds the timed words in blocks of `block` words, then the end of the capture.
    void capture(std::vector<std::pair<uint64_t, uint32_t>> timed, size_t block = 4096)
    {
        const std::vector<uint32_t> words = dpauxtest::ClockedWords(std::move(timed), param()->GetSampleRate(), true);
        for (size_t i = 0; i < words.size() || i == 0; i += block) {
            const size_t n = std::min(block, words.size() - i);
            PAFeed(&ctx, words.data() + i, qint32(n * 4), i == 0 ? 3 : 2);
        }
        PAFeed(&ctx, nullptr, 0, 0);
    }
    void captureItems(const std::vector<DpAuxItem> &items, size_t block = 4096) { capture(dpauxtest::TimedWords(items), block); }
    qint64 rows() const { return store.Count(); }
    QString cell(qint64 r, int c) const { return row(r).cells[c].toString(); }
    // The rows whose Command is set, as "SYNC|Command|Address|Len|Data".
    QStringList transactionRows() const
    {
        QStringList out;
        for (qint64 r = 0; r < rows(); ++r)
            if (!cell(r, DPAUXCell::Sync).isEmpty())
                out << QStringList{cell(r, 0), cell(r, 1), cell(r, 2), cell(r, 3), cell(r, 4)}.join(QLatin1Char('|'));
        return out;
    }
};

DpAuxItem txn(DpAuxItem::Kind kind, uint64_t startUs, std::vector<uint8_t> bytes)
{
    DpAuxItem it;
    it.kind = kind;
    it.startPs = startUs * kUs;
    it.endPs = it.startPs + bytes.size() * 8 * kUs + 4 * kUs;
    it.bytes = std::move(bytes);
    return it;
}
DpAuxItem edge(DpAuxItem::Kind kind, uint64_t atUs)
{
    DpAuxItem it;
    it.kind = kind;
    it.startPs = it.endPs = atUs * kUs;
    return it;
}

} // namespace

// Which cells a request fills grows with its bytes; an I2C request never
// fills Address or Len; the reply's Command depends on the request it answers.
TEST(DpAuxDecoder, TransactionRowsByLength)
{
    struct Case {
        std::vector<uint8_t> request, reply;
        const char *requestRow, *replyRow;
    } cases[] = {
        {{0x90}, {}, "Request|Native Read (9)|||", nullptr},
        {{0x90, 0x01}, {}, "Request|Native Read (9)|||", nullptr},
        {{0x90, 0x02, 0x02}, {}, "Request|Native Read (9)|00202h||", nullptr},
        {{0x90, 0x02, 0x02, 0x05}, {0x00, 0x01, 0x02}, "Request|Native Read (9)|00202h|6|", "Reply|AUX ACK|||01 02 "},
        {{0x80, 0x06, 0x00, 0x00, 0x0A}, {0x20}, "Request|Native Write (8)|00600h|1|0A ", "Reply|AUX DEFER|||"},
        {{0xA1, 0x00, 0x10, 0x00}, {0x10}, "Request|Unknown (10)|10010h|1|", "Reply|AUX NACK|||"},
        {{0x50, 0x00, 0x50, 0x0F}, {0x80}, "Request|MOT I2C Read (5)|||00 50 0F ", "Reply|I2C DEFER|||"},
        {{0x40, 0x00, 0x37}, {0x40}, "Request|MOT I2C Write (4)|||00 37 ", "Reply|I2C NACK|||"},
        {{0x00, 0x00, 0x50, 0x00, 0x00}, {0x10}, "Request|I2C Write (0)|||00 50 00 00 ", "Reply|AUX NACK|||"},
        {{0x30, 0x00, 0x50}, {0x00}, "Request|Unknown (3)|||00 50 ", "Reply|I2C ACK|||"},
    };
    for (const Case &c : cases) {
        Fixture f;
        std::vector<DpAuxItem> items{txn(DpAuxItem::Request, 100, c.request)};
        if (!c.reply.empty())
            items.push_back(txn(DpAuxItem::Reply, 300, c.reply));
        f.captureItems(items);
        const QStringList got = f.transactionRows();
        QStringList want{QLatin1String(c.requestRow)};
        if (c.replyRow)
            want << QLatin1String(c.replyRow);
        EXPECT_EQ(got, want) << c.requestRow;
    }
}

// A transaction within 400 us of the previous one's end is its reply; one
// 400 us or more later is a request again.
TEST(DpAuxDecoder, PairingFollowsTheSilenceBetweenTransactions)
{
    Fixture f;
    const std::vector<uint8_t> read{0x90, 0x00, 0x00, 0x00};   // ends at 100 + 36 us
    f.captureItems({txn(DpAuxItem::Request, 100, read), txn(DpAuxItem::Request, 236, read),
                    txn(DpAuxItem::Request, 400 + 136 + 300, read), txn(DpAuxItem::Request, 836 + 36 + 400, read),
                    txn(DpAuxItem::Reply, 1272 + 36 + 399, {0x00, 0x14})});
    const QStringList rows = f.transactionRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[0].startsWith(QLatin1String("Request|")));
    EXPECT_TRUE(rows[1].startsWith(QLatin1String("Reply|"))) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith(QLatin1String("Request|")));   // after a 300 us gap it would be a reply, but the pair is done
    EXPECT_TRUE(rows[3].startsWith(QLatin1String("Request|")));   // 400 us after: a request although a reply was due
    EXPECT_TRUE(rows[4].startsWith(QLatin1String("Reply|")));
}

// Two AUX_PHY_WAKE pulses give the two rows at their own times; a pulse
// followed by AUX bytes gives none.
TEST(DpAuxDecoder, WakePairsAndCancelledWakes)
{
    Fixture f;
    DpAuxItem w1 = edge(DpAuxItem::Wake, 50), w2 = edge(DpAuxItem::Wake, 70), w3 = edge(DpAuxItem::Wake, 1000);
    f.captureItems({w1, w2, w3, txn(DpAuxItem::Request, 1100, {0x90, 0x00, 0x00, 0x00})});
    ASSERT_GE(f.rows(), 3);
    EXPECT_EQ(f.cell(0, DPAUXCell::Command), QStringLiteral("AUX_PHY_WAKE Signal"));
    EXPECT_EQ(f.row(0).time, qint64(50 * kUs));
    EXPECT_EQ(f.row(0).flags, 2);
    EXPECT_EQ(f.cell(1, DPAUXCell::Command), QStringLiteral("AUX_PHY_WAKE_ACK Signal"));
    EXPECT_EQ(f.row(1).time, qint64(70 * kUs));
    EXPECT_EQ(f.row(1).flags, 4);
    EXPECT_EQ(f.cell(2, DPAUXCell::Command), QStringLiteral("Native Read (9)"));
    EXPECT_EQ(f.rows(), 3);
}

// HPD low phases: a short pulse is a re-plug, 250 us to 2 ms an IRQ_HPD at
// the falling edge, 2 ms or more an unplug at the falling edge and a plug at
// the rising one; low from the capture's start gives the unplug at time 0.
TEST(DpAuxDecoder, HotPlugEventsByLowTime)
{
    struct Case {
        bool lowAtStart;
        uint64_t fallUs, riseUs;
        std::vector<std::pair<QString, uint64_t>> rows;   // Command, time in us
        std::vector<int> flags;
    } cases[] = {
        {false, 1000, 1300, {{QStringLiteral("IRQ_HPD Event(300us)"), 1000}}, {13}},
        {false, 1000, 2500, {{QStringLiteral("IRQ_HPD Event(1.5ms)"), 1000}}, {13}},
        {false, 1000, 1250, {{QStringLiteral("Hot Plug/Re-plug Event"), 1250}}, {9}},
        {false, 1000, 4000, {{QStringLiteral("Hot Unplug Event"), 1000}, {QStringLiteral("Hot Plug/Re-plug Event"), 4000}}, {6, 9}},
        {true, 0, 2500, {{QStringLiteral("Hot Unplug Event"), 0}, {QStringLiteral("Hot Plug/Re-plug Event"), 2500}}, {6, 9}},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.param()->Blob()[DPAUXParamField::HpdEnable] = 1;
        std::vector<DpAuxItem> items;
        if (!c.lowAtStart)
            items.push_back(edge(DpAuxItem::HpdLow, c.fallUs));
        items.push_back(edge(DpAuxItem::HpdHigh, c.riseUs));
        f.captureItems(items);
        ASSERT_EQ(f.rows(), qint64(c.rows.size())) << c.riseUs;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(f.cell(qint64(i), DPAUXCell::Command), c.rows[i].first) << c.riseUs;
            EXPECT_EQ(f.row(qint64(i)).time, qint64(c.rows[i].second * kUs)) << c.riseUs;
            EXPECT_EQ(f.row(qint64(i)).flags, c.flags[i]) << c.riseUs;
        }
    }
    // Without the HPD option the edges give no rows.
    Fixture off;
    off.captureItems({edge(DpAuxItem::HpdLow, 100), edge(DpAuxItem::HpdHigh, 400)});
    EXPECT_EQ(off.rows(), 0);
}

// Rows an HPD row must precede are held back: behind a long silence (the
// unplug is reported before the rows after the edge age out) and behind a
// burst of more rows than the holding list's usual length.
TEST(DpAuxDecoder, HpdRowsStayInTimeOrder)
{
    auto fast = [](uint64_t atUs, const std::vector<uint8_t> &bytes) {
        std::vector<std::pair<uint64_t, uint32_t>> w{{atUs * kUs, DpAuxEventWord(DpAuxStart)}};
        for (size_t i = 0; i < bytes.size(); ++i)
            w.push_back({atUs * kUs + (i + 1) * 100000, DpAuxEventWord(DpAuxValid, bytes[i])});
        w.push_back({atUs * kUs + (bytes.size() + 1) * 100000, DpAuxEventWord(DpAuxEnd)});
        return w;
    };
    {
        Fixture f;
        f.param()->Blob()[DPAUXParamField::HpdEnable] = 1;
        std::vector<std::pair<uint64_t, uint32_t>> timed{{1000 * kUs, DpAuxEventWord(DpAuxHpdEdge, 0, 1)}};
        for (auto w : fast(2000, {0x90, 0x00, 0x00, 0x00}))
            timed.push_back(w);
        timed.push_back({3000000 * kUs, DpAuxEventWord(DpAuxHpdEdge | DpAuxHpdHigh)});
        f.capture(timed);
        ASSERT_EQ(f.rows(), 3);
        EXPECT_EQ(f.cell(0, DPAUXCell::Command), QStringLiteral("Hot Unplug Event"));
        EXPECT_EQ(f.row(0).time, qint64(1000 * kUs));
        EXPECT_EQ(f.cell(1, DPAUXCell::Command), QStringLiteral("Native Read (9)"));
        EXPECT_EQ(f.cell(2, DPAUXCell::Command), QStringLiteral("Hot Plug/Re-plug Event"));
    }
    {
        Fixture f;
        f.param()->Blob()[DPAUXParamField::HpdEnable] = 1;
        f.param()->Blob()[DPAUXParamField::ShowDetail] = 1;
        std::vector<std::pair<uint64_t, uint32_t>> timed{{1000 * kUs, DpAuxEventWord(DpAuxHpdEdge, 0, 1)}};
        // Twenty reads of 16 capability bytes within the low phase: many hundred description rows.
        std::vector<uint8_t> reply{0x00, 0x14, 0x1E, 0xC4, 0x81, 0x01, 0x15, 0x01, 0x82, 0x02, 0, 0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 20; ++k) {
            for (auto w : fast(1010 + 50 * uint64_t(k), {0x90, 0x00, 0x00, 0x0F}))
                timed.push_back(w);
            for (auto w : fast(1020 + 50 * uint64_t(k), reply))
                timed.push_back(w);
        }
        timed.push_back({2500 * kUs, DpAuxEventWord(DpAuxHpdEdge | DpAuxHpdHigh)});
        f.capture(timed);
        ASSERT_GT(f.rows(), 600);
        EXPECT_EQ(f.cell(0, DPAUXCell::Command), QStringLiteral("IRQ_HPD Event(1.5ms)"));
        for (qint64 r = 1; r < f.rows(); ++r)
            ASSERT_LE(f.row(r - 1).time, f.row(r).time) << r;
    }
}

// A transaction of more than 256 bytes starts its buffer again; 48 bytes of
// 00h/F5h filler give no row but still turn the pairing.
TEST(DpAuxDecoder, OversizedTransactionsAndFiller)
{
    Fixture f;
    std::vector<uint8_t> big(300, 0x11);
    big[0] = 0x80;
    std::vector<uint8_t> filler(48, 0xF5);
    f.captureItems({txn(DpAuxItem::Request, 100, big), txn(DpAuxItem::Request, 100 + 2500 + 500, filler),
                    txn(DpAuxItem::Request, 3000 + 390 + 300, {0x00, 0x01})});
    const QStringList rows = f.transactionRows();
    ASSERT_EQ(rows.size(), 2);
    // 300 bytes: the 257th is dropped, the last 43 are kept from the start.
    EXPECT_EQ(f.row(0).cells[DPAUXCell::Raw].toByteArray().size(), 5 + 1 + 43);
    EXPECT_TRUE(rows[1].startsWith(QLatin1String("Reply|"))) << rows[1].toStdString();
}

// The demonstration capture: the transaction rows are the script's
// transactions in order, the statistics count them, EDID, DPCD and sideband
// rows follow their transactions, HPD rows sit at their times.
TEST(DpAuxDecoder, DemonstrationCaptureRowsEqualTheScript)
{
    Fixture f;
    f.param()->Blob()[DPAUXParamField::ShowDetail] = 1;
    f.param()->Blob()[DPAUXParamField::HpdEnable] = 1;
    // DP 1.4, 8b/10b.
    quint8 *v = f.param()->VersionBlock();
    PASetLE<quint32>(v, DpVersionField::ChoiceSet, 1);
    PASetLE<quint32>(v, DpVersionField::DpIndex, 6);
    const std::vector<DpAuxItem> script = DpAuxScript(0, 7);
    f.captureItems(script, 333);

    // Transactions, in order; a request without a reply stays one.
    QStringList want;
    int requests = 0, replies = 0;
    for (const DpAuxItem &it : script)
        if (it.kind == DpAuxItem::Request || it.kind == DpAuxItem::Reply) {
            QString data;
            const int from = it.kind == DpAuxItem::Request && (it.bytes[0] & 0x80) ? 4 : 1;
            for (size_t i = size_t(from); i < it.bytes.size(); ++i)
                data += QStringLiteral("%1 ").arg(it.bytes[i], 2, 16, QLatin1Char('0')).toUpper();
            want << (it.kind == DpAuxItem::Request ? QStringLiteral("Request") : QStringLiteral("Reply")) + QLatin1Char('|') + data;
            (it.kind == DpAuxItem::Request ? requests : replies) += 1;
        }
    QStringList got;
    for (qint64 r = 0; r < f.rows(); ++r)
        if (!f.cell(r, DPAUXCell::Sync).isEmpty())
            got << f.cell(r, DPAUXCell::Sync) + QLatin1Char('|') + f.cell(r, DPAUXCell::Data);
    EXPECT_EQ(got, want);

    // Rows in time order.
    for (qint64 r = 1; r < f.rows(); ++r)
        ASSERT_LE(f.row(r - 1).time, f.row(r).time) << r;

    // HPD and wake rows.
    QStringList events;
    for (qint64 r = 0; r < f.rows(); ++r) {
        const QString c = f.cell(r, DPAUXCell::Command);
        if (c.contains(QLatin1String("HPD")) || c.contains(QLatin1String("plug"), Qt::CaseInsensitive) ||
            c.contains(QLatin1String("WAKE")))
            events << c;
    }
    EXPECT_EQ(events, (QStringList{QStringLiteral("IRQ_HPD Event(300us)"), QStringLiteral("AUX_PHY_WAKE Signal"),
                                   QStringLiteral("AUX_PHY_WAKE_ACK Signal"), QStringLiteral("Hot Unplug Event"),
                                   QStringLiteral("Hot Plug/Re-plug Event"), QStringLiteral("Hot Unplug Event"),
                                   QStringLiteral("Hot Plug/Re-plug Event")}));

    // The DPCD description of the first read: DPCD_REV 1.4.
    bool rev = false;
    for (qint64 r = 0; r < f.rows() && !rev; ++r)
        rev = f.cell(r, DPAUXCell::Description) == QStringLiteral("00000h DPCD_REV") &&
              f.cell(r + 1, DPAUXCell::Description).trimmed() == QStringLiteral("[7:0]Revision Number: 14h") &&
              f.cell(r + 1, DPAUXCell::Description2) == QStringLiteral("DPCD r1.4");
    EXPECT_TRUE(rev);

    // EDID rows: block 0 right after the reply that completes byte 127, block 1 after byte 255.
    int manufacturer = -1, ctaTag = -1, edidReplies = 0, lastEdidReply = -1, lastRead = -1;
    for (qint64 r = 0; r < f.rows(); ++r) {
        if (f.cell(r, DPAUXCell::Command).startsWith(QLatin1String("MOT I2C Read")))
            lastRead = int(r);
        if (f.cell(r, DPAUXCell::Sync) == QStringLiteral("Reply") && lastRead >= 0 &&
            f.cell(r, DPAUXCell::Data).size() == 48) {
            lastRead = -1;
            ++edidReplies;
            if (edidReplies == 8 || edidReplies == 16)
                lastEdidReply = int(r);
        }
        if (f.cell(r, DPAUXCell::Description) == QStringLiteral("ID Manufacturer Name")) {
            manufacturer = int(r);
            EXPECT_EQ(f.cell(r, DPAUXCell::Description2), QStringLiteral("PLC"));
            EXPECT_EQ(f.cell(r, DPAUXCell::Address), QStringLiteral("0x08"));
            EXPECT_EQ(edidReplies, 8);
        }
        if (f.cell(r, DPAUXCell::Description) == QStringLiteral("Block 1, CTA-861 Extension Block")) {
            ctaTag = int(r);
            EXPECT_EQ(edidReplies, 16);
            EXPECT_EQ(lastEdidReply, int(r) - 1);
        }
    }
    EXPECT_GT(manufacturer, 0);
    EXPECT_GT(ctaTag, manufacturer);

    // Sideband: the DOWN_REQ, the DOWN_REP over two chunks, the UP_REQ checks.
    QMap<QString, QStringList> sb;
    for (qint64 r = 0; r < f.rows(); ++r)
        if (f.row(r).cells.Layout() == DpAuxCompactRow() && (f.row(r).cells.Fields() & DpAuxKindMask) == RowText &&
            f.cell(r, DPAUXCell::Address).isEmpty())
            sb[f.cell(r, DPAUXCell::Description)] << f.cell(r, DPAUXCell::Description2) + QStringLiteral("/") +
                                                        QString::number(f.row(r).flags);
    EXPECT_TRUE(sb[QStringLiteral("= Request_Identifier")].contains(QStringLiteral("REMOTE_DPCD_READ (20h)/2")))
        << sb[QStringLiteral("= Request_Identifier")].join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(sb[QStringLiteral("DPCD_Address")].contains(QStringLiteral("00000/2")));
    EXPECT_TRUE(sb[QStringLiteral("= Request_Identifier")].contains(QStringLiteral("LINK_ADDRESS (1)/4")));
    EXPECT_TRUE(sb[QStringLiteral("Peer_Device_Type")].contains(QStringLiteral("3 (SST_SINK)/4")))
        << sb[QStringLiteral("Peer_Device_Type")].join(QLatin1Char(',')).toStdString();
    // The LINK_ADDRESS ports: the second chunk continues the first port's fields.
    EXPECT_TRUE(sb[QStringLiteral("Port_Number[1]")].contains(QStringLiteral("1/4")))
        << sb.keys().join(QLatin1Char(',')).toStdString();
    const QStringList headerCrc = sb[QStringLiteral("Sideband_MSG_Header_CRC")];
    EXPECT_EQ(headerCrc.filter(QStringLiteral("(OK)/9")).size(), 3) << headerCrc.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(headerCrc.filter(QStringLiteral("ERROR: expected")).size(), 1);
    EXPECT_TRUE(headerCrc.filter(QStringLiteral("ERROR: expected")).value(0).endsWith(QLatin1String("/0")));
    const QStringList dataCrc = sb[QStringLiteral("Sideband_MSG_Data_CRC")];
    EXPECT_EQ(dataCrc.filter(QStringLiteral("(OK)/9")).size(), 3) << dataCrc.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(dataCrc.filter(QStringLiteral("ERROR: expected")).size(), 1);
    EXPECT_TRUE(sb[QStringLiteral("Sideband_MSG_Packet_Length")].contains(QStringLiteral("48 (OK: at most 48)/9")));

    // Statistics: the tree counts the rows.
    PTC_STAT_LIST tree = f.stat()->Tree();
    ASSERT_EQ(tree.size(), 11);
    int treeRequests = 0;
    for (int i = 0; i < 8; ++i)
        treeRequests += tree[i].v2;
    treeRequests += tree[10].v2;
    EXPECT_EQ(treeRequests, requests);
    EXPECT_EQ(tree[8].v2 + tree[9].v2, replies);
    // Every row a node names is a row of that kind.
    for (int i = 0; i < 10; ++i)
        for (qint32 r : tree[i].rows.toVector()) {
            const QString sync = f.cell(r, DPAUXCell::Sync);
            EXPECT_EQ(sync, i >= 8 ? QStringLiteral("Reply") : QStringLiteral("Request")) << i << " " << r;
        }
    const PTC_STAT *reads = nullptr;
    for (const PTC_STAT &c : *tree[1].subList)
        if (QLatin1String(c.name) == QLatin1String("00000h"))
            reads = &c;
    ASSERT_NE(reads, nullptr);
    EXPECT_EQ(reads->v2, 2);
    // The navigator shows the eleven kinds side by side, none under another.
    EXPECT_EQ(testsupport::statTreeShape(tree).count(QLatin1Char('(')), 0) << testsupport::statTreeShape(tree).toStdString();
    FreeStatTree(tree);
}

// An EDID read again gives its rows again, the same rows.
TEST(DpAuxDecoder, EdidReadTwiceGivesItsRowsTwice)
{
    Fixture f;
    std::vector<DpAuxItem> items = DpAuxScript(0, 2);
    for (const DpAuxItem &it : DpAuxScript(kDpAuxCyclePs, 2))
        items.push_back(it);
    f.captureItems(items);
    QStringList first, second;
    int copies = 0;
    for (qint64 r = 0; r < f.rows(); ++r) {
        if (f.cell(r, DPAUXCell::Description) == QStringLiteral("Header"))
            ++copies;
        if (f.row(r).cells.Layout() == DpAuxCompactRow() && (f.row(r).cells.Fields() & DpAuxKindMask) == RowText &&
            copies > 0)
            (copies == 1 ? first : second) << f.cell(r, 2) + f.cell(r, 5) + f.cell(r, 6);
    }
    EXPECT_EQ(copies, 2);
    EXPECT_GT(first.size(), 100);
    EXPECT_EQ(first, second);
}

// The words cut into blocks of any size give the same rows.
TEST(DpAuxDecoder, BlockSizeDoesNotChangeTheRows)
{
    const std::vector<DpAuxItem> script = DpAuxScript(0, 3);
    QStringList first;
    for (size_t block : {size_t(1 << 16), size_t(7), size_t(1)}) {
        Fixture f;
        f.param()->Blob()[DPAUXParamField::ShowDetail] = 1;
        f.param()->Blob()[DPAUXParamField::HpdEnable] = 1;
        f.captureItems(script, block);
        QStringList rows;
        for (qint64 r = 0; r < f.rows(); ++r)
            rows << QString::number(f.row(r).time) + f.cell(r, 1) + f.cell(r, 4) + f.cell(r, 5) + f.cell(r, 6);
        if (first.isEmpty())
            first = rows;
        else
            EXPECT_EQ(rows, first) << block;
    }
    EXPECT_GT(first.size(), 500);
}

// The demonstration traffic with odd words in it (any event word, time words
// without ticks and with lost data, fillers) and runs of bytes longer than a
// transaction holds, in blocks cut anywhere: the module's walk and the
// generic walker word by word give the same rows, statistics and trace
// samples, at the default settings and with the detail rows and HPD on.
TEST(DpAuxDecoder, BlockWalkAgreesWithTheWordByWordWalker)
{
    sim::PaStreamConfig config;
    config.seed = 5;
    config.sampleRate = 50000000;
    std::vector<uint32_t> demo;
    makeDpAuxWordSource(config)->produce(3 * kDpAuxCyclePs, demo);
    std::mt19937 rng(21);
    const std::vector<quint32> words = testsupport::WithOddWords(demo, rng, 60, [&rng](unsigned k, std::vector<quint32> &out) {
        if (k != 4)
            return;
        // A transaction of 300 bytes, one time word before each.
        out.push_back(0xC0000001u);
        out.push_back(DpAuxEventWord(DpAuxStart | DpAuxValid | DpAuxHpdHigh, 0x90));
        for (int i = 0; i < 300; ++i) {
            out.push_back(0xC0000000u | (1 + rng() % 400));
            out.push_back(DpAuxEventWord(DpAuxValid | DpAuxHpdHigh, quint8(rng())));
        }
        out.push_back(0xC0000010u);
        out.push_back(DpAuxEventWord(DpAuxEnd | DpAuxHpdHigh));
    });
    for (const bool detail : {false, true}) {
        SCOPED_TRACE(detail);
        testsupport::ExpectSameCaptureInAnyBlocks<cPADP_AUX_FWData>(
            DPAUXProtocolId, words, rng, 400, 50000000, [detail](cProtocolParam &p) {
                p.Blob()[DPAUXParamField::ShowDetail] = detail;
                p.Blob()[DPAUXParamField::HpdEnable] = detail;
            });
    }
}

// The EDID tracker on reads of the two blocks in any order: aligned, across
// the blocks' border, overlapping and wrapping past the last offset. A block
// is handed out at the reply that brings the last of its 128 bytes first
// seen, with the bytes as read.
TEST(DpAuxEdidTracker, BlockCompletesWithItsLastUnseenByte)
{
    std::vector<quint8> edid(256);
    for (int i = 0; i < 256; ++i)
        edid[size_t(i)] = quint8(i * 7 + 3);
    const quint8 header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(header, header + 8, edid.begin());
    // Reads as (offset, length).
    const std::vector<std::vector<std::pair<int, int>>> plans = {
        {{0, 128}, {128, 128}},
        {{0, 20}, {20, 20}, {40, 100}, {140, 116}},            // across the border
        {{0, 100}, {50, 60}, {100, 40}, {130, 126}, {120, 10}},  // overlapping
        {{240, 32}, {16, 100}, {110, 130}},                  // wrapping past 255
    };
    for (size_t k = 0; k < plans.size(); ++k) {
        SCOPED_TRACE(k);
        DpAuxEdidTracker t;
        bool seen[256] = {};
        int left[2] = {128, 128};
        for (const auto &[offset, length] : plans[k]) {
            const quint8 at = quint8(offset);
            t.request(0x50, 4, &at, 1);   // the offset written, MOT set
            t.reply(0, nullptr, 0);
            std::vector<quint8> data;
            bool done[2] = {false, false};
            for (int i = 0; i < length; ++i) {
                const int p = (offset + i) & 0xFF;
                data.push_back(edid[size_t(p)]);
                if (!seen[p]) {
                    seen[p] = true;
                    done[p / 128] = --left[p / 128] == 0;
                }
            }
            t.request(0x50, 5, nullptr, 0);   // a read, MOT set
            const int flags = t.reply(0, data.data(), int(data.size()));
            EXPECT_EQ(flags, done[0] ? 1 : 0) << offset;
            EXPECT_EQ(t.queue().size(), done[1] ? 1u : 0u) << offset;
        }
        const DpAuxEdidTracker::Buffer &b = t.buffer(0);
        for (int block = 0; block < 2; ++block) {
            ASSERT_TRUE(b.present[block]) << block;
            EXPECT_TRUE(std::equal(b.blocks[block], b.blocks[block] + 128, edid.begin() + 128 * block)) << block;
        }
    }
}

// With the detail option off no description or sideband rows appear; EDID rows still do.
TEST(DpAuxDecoder, DetailOptionOff)
{
    Fixture f;
    f.captureItems(DpAuxScript(0, 1));
    int dpcd = 0, edid = 0;
    for (qint64 r = 0; r < f.rows(); ++r) {
        const quint64 kind = f.row(r).cells.Fields() & DpAuxKindMask;
        dpcd += kind == RowDpcdLine;
        edid += kind == RowText && !f.cell(r, DPAUXCell::Address).isEmpty();
        EXPECT_FALSE(f.cell(r, DPAUXCell::Description).contains(QLatin1String("Sideband"))) << r;
    }
    EXPECT_EQ(dpcd, 0);
    EXPECT_GT(edid, 30);
}

// The detail of an access says what its description rows say: they were
// made with what the capture knew at that access (the channel coding a write
// to 00108h chose, the margining control register written before a status
// read), which a decoding of the access alone does not know.
TEST(DpAuxDetail, ShowsWhatTheRowsShow)
{
    Fixture f;
    f.param()->Blob()[DPAUXParamField::ShowDetail] = 1;
    PASetLE<quint32>(f.param()->VersionBlock(), DpVersionField::DpIndex, 8);   // DisplayPort 2.x
    using K = DpAuxItem::Kind;
    f.captureItems({
        txn(K::Request, 100, {0x80, 0x01, 0x08, 0x00, 0x02}), txn(K::Reply, 300, {0x00}),   // 00108h = 02h: 128b/132b
        txn(K::Request, 500, {0x90, 0x00, 0x01, 0x00}), txn(K::Reply, 700, {0x00, 0x1E}),   // read 00001h
        txn(K::Request, 900, {0x80, 0x23, 0x08, 0x00, 0x01}), txn(K::Reply, 1100, {0x00}), // 02308h = 01h
        txn(K::Request, 1300, {0x90, 0x23, 0x0C, 0x00}), txn(K::Reply, 1500, {0x00, 0x02}), // read 0230Ch
    });
    auto detailOf = [&](qint64 r) {
        const QByteArray raw = f.row(r).cells[DPAUXCell::Raw].toByteArray();
        return DpAuxDetailText(&f.ctx, &f.store, r, raw.mid(6));
    };
    auto replyRow = [&](int k) {
        int seen = 0;
        for (qint64 r = 0; r < f.rows(); ++r)
            if (f.cell(r, DPAUXCell::Sync) == QLatin1String("Reply") && seen++ == k)
                return r;
        return qint64(-1);
    };
    const qint64 rate = replyRow(1), status = replyRow(3);
    ASSERT_GE(rate, 0);
    ASSERT_GE(status, 0);
    auto rowsText = [&](qint64 r) {
        QString t;
        for (qint64 k = r + 1; k < f.rows() && f.cell(k, DPAUXCell::Sync).isEmpty(); ++k)
            t += f.cell(k, DPAUXCell::Description) + QLatin1Char('|');
        return t;
    };
    EXPECT_TRUE(rowsText(rate).contains(QStringLiteral("00001h MAX_LINK_RATE"))) << rowsText(rate).toStdString();
    const QString d1 = detailOf(rate);
    EXPECT_TRUE(d1.contains(QStringLiteral("00001h MAX_LINK_RATE"))) << d1.toStdString();
    EXPECT_FALSE(d1.contains(QStringLiteral("8b10b_MAX_LINK_RATE"))) << d1.toStdString();
    // The margining status reads by the control register written before it.
    const QString d2 = detailOf(status);
    EXPECT_TRUE(d2.contains(QStringLiteral("Test completed without error(s). (2)"))) << d2.toStdString();
    // Asked on a description row, the detail is its access's.
    EXPECT_EQ(DpAuxDetailText(&f.ctx, &f.store, rate + 1, f.row(rate).cells[DPAUXCell::Raw].toByteArray().mid(6)), d1);
}

// The value-text tables of the sideband syntax: the peer device types of
// CONNECTION_STATUS_NOTIFY and the NAK reasons of the NACK reply, each with
// its number of texts; fields without a table have none.
TEST(DpAuxSidebandSyntax, ValueTextTables)
{
    auto field = [](const SidebandMsgSyntax *m, const char *name) -> const SidebandFieldSyntax * {
        for (const SidebandFieldSyntax *f = m ? m->fields : nullptr; f && f->bits >= 1; ++f)
            if (QLatin1String(f->name) == QLatin1String(name))
                return f;
        return nullptr;
    };
    const SidebandFieldSyntax *peer =
        field(SidebandFindMessage(SidebandRequests(), 0x02, false), "Peer_Device_Type");
    const SidebandFieldSyntax *nak = field(SidebandFindMessage(SidebandReplies(), 0xFF, false), "Reason_For_NAK");
    const SidebandFieldSyntax *data = field(SidebandFindMessage(SidebandReplies(), 0xFF, false), "NAK_Data");
    ASSERT_TRUE(peer && nak && data);
    EXPECT_EQ(DpSidebandValueCount(peer->texts), 8);
    EXPECT_EQ(DpSidebandValueCount(nak->texts), 16);
    EXPECT_EQ(data->texts, nullptr);
    EXPECT_EQ(DpSidebandValueCount(nullptr), 0);
    struct Case {
        int value;
        const char *text;
    } cases[] = {{0, ""},           {1, "WRITE_FAILURE"}, {2, "INVALID_RAD"}, {3, "CRC_FAILURE"},
                 {4, "BAD_PARAM"},  {5, "DEFER"},         {6, "LINK_FAILURE"}, {7, "NO_RESOURCES"},
                 {8, "DPCD_FAIL"},  {9, "I2C_NAK"},       {10, "ALLOCATE_FAIL"}, {11, ""},
                 {15, ""}};
    for (const Case &c : cases)
        EXPECT_STREQ(nak->texts[c.value], c.text) << c.value;
    EXPECT_STREQ(peer->texts[3], "SST_SINK");
}

// The holding list against a plain sorted list that inserts a late row
// before the rows of its time and later ones: rows appended in time order
// and late, taken from the front in between, wrapping round the ring and
// held past its first size (the ring then grows with its rows wrapped);
// each row keeps its own bytes through the moves.
TEST(DpAuxHoldingList, KeepsTimeOrderThroughWrapAndGrowth)
{
    using Ring = cPADP_AUX_FWData::PendingRing;
    Ring ring;
    std::vector<std::pair<qint64, int>> model;   // (time, id)
    quint32 x = 12345;
    auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return int(x >> 16);
    };
    qint64 now = 0;
    int id = 0;
    auto append = [&](qint64 t) {
        cPADP_AUX_FWData::Pending &p = ring.append();
        p.time = t;
        p.statA = id;
        p.bytes.assign(size_t(id % 7 + 1), quint8(id));
        ring.settleBack();
        if (model.empty() || model.back().first <= t)
            model.push_back({t, id});
        else
            model.insert(std::lower_bound(model.begin(), model.end(), t,
                                          [](const std::pair<qint64, int> &m, qint64 v) { return m.first < v; }),
                         {t, id});
        ++id;
    };
    auto check = [&](const char *when) {
        ASSERT_EQ(ring.size(), model.size()) << when;
        for (size_t i = 0; i < model.size(); ++i) {
            cPADP_AUX_FWData::Pending &p = ring.at(i);
            ASSERT_EQ(p.time, model[i].first) << when << " " << i;
            ASSERT_EQ(p.statA, model[i].second) << when << " " << i;
            ASSERT_EQ(p.bytes, std::vector<quint8>(size_t(p.statA % 7 + 1), quint8(p.statA))) << when << " " << i;
        }
    };
    // Steady state: about 500 rows held, the ring wraps many times.
    for (int k = 0; k < 5000; ++k) {
        now += next() % 3;
        append(next() % 16 == 0 ? now - next() % 50 : now);
        while (ring.size() > 500) {
            ring.popFront();
            model.erase(model.begin());
        }
    }
    check("wrapped");
    // Held rows beyond the ring's size: it grows twice with its head inside.
    for (int k = 0; k < 3000; ++k) {
        now += 1;
        append(k % 100 == 0 ? now - 40 : now);
    }
    check("grown");
    EXPECT_GE(ring.size(), size_t(3000));
    while (!ring.empty()) {
        ring.popFront();
        model.erase(model.begin());
    }
    check("emptied");
    // Equal times: a late row goes before the rows of its own time.
    append(10);
    append(20);
    append(20);
    append(30);
    const int late = id;
    append(20);
    append(30);
    check("equal");
    EXPECT_EQ(ring.at(1).statA, late);
}

namespace {

// A page's DP AUX module with HPD on, its rows read from the row store.
struct StatFixture : ModuleContext<cDP_AUXParam> {
    StatFixture() : ModuleContext(DPAUXProtocolId) { param()->Blob()[DPAUXParamField::HpdEnable] = 1; }
};

// The demonstration script's words, `cycles` cycles of it.
std::vector<quint32> scriptWords(int cycles, uint64_t sampleRate)
{
    const std::vector<uint32_t> words =
        dpauxtest::ClockedWords(dpauxtest::TimedWords(dpauxtest::ScriptCycles(cycles, 5)), sampleRate, true);
    return std::vector<quint32>(words.begin(), words.end());
}

// The statistics tree the rows from `from` on give: every request and reply
// row counted under its kind's item and the child of its address, I2C entry
// or reply value (the whole first byte of a reply to an I2C request).
PTC_STAT_LIST treeOfRows(const PARowStore &store, qint64 from)
{
    using pa::modules::common::MakeStatItem;
    static const char *const tops[11] = {"Native Aux Write", "Native Aux Read", "I2C Write", "I2C Read",
                                         "Write_Status_Update_Request", "MOT I2C Write", "MOT I2C Read",
                                         "MOT Write_Status_Update_Request", "Native Aux Reply", "I2C Reply", "Unknown"};
    PTC_STAT_LIST t;
    for (int i = 0; i < 11; ++i)
        t.append(MakeStatItem(i == 10 ? 1 : 0, tops[i], 0, 0, 0));
    auto count = [&t](int top, qint32 key, const QByteArray &name, qint32 row) {
        PTC_STAT &item = t[top];
        if (!item.subList)
            item.subList = new PTC_STAT_LIST;
        int i = 0;
        while (i < item.subList->size() && item.subList->at(i).v1 != key)
            ++i;
        if (i == item.subList->size())
            item.subList->append(MakeStatItem(item.id, name.constData(), key, 0, 0));
        for (PTC_STAT *s : {&item, &(*item.subList)[i]}) {
            s->v2 += 1;
            s->v3 = -1;
            if (s->rows.isEmpty() || s->rows.last() != row)
                s->rows.append(row);
        }
    };
    bool afterI2c = false;
    bool counted = false;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord &rec = *store.At(quint64(r));
        const quint64 f = rec.cells.Fields();
        const quint64 kind = f & DpAuxKindMask;
        if (rec.cells.Layout() != DpAuxCompactRow() || kind > RowReply)
            continue;
        const int code = int((f >> DpAuxCodeShift) & 0x3F);
        const int n = int((f >> DpAuxCountShift) & 0x1FF);
        const QByteArray raw = rec.cells[DPAUXCell::Raw].toByteArray();
        const quint8 b0 = quint8(raw.at(1)), b1 = quint8(raw.at(2)), b2 = quint8(raw.at(3));
        const bool reply = kind == RowReply;
        const bool i2c = reply ? afterI2c : kind == RowI2cRequest;
        if (!reply)
            afterI2c = i2c;
        if (r < from)
            continue;
        counted = true;
        const qint32 row = qint32(r);
        if (kind == RowNativeRequest) {
            const int address = ((b0 & 0xF) << 16) | (n >= 2 ? b1 << 8 : 0) | (n >= 3 ? b2 : 0);
            if (code == CmdNativeWrite || code == CmdNativeRead)
                count(code == CmdNativeWrite ? 0 : 1, address,
                      QByteArray::number(address, 16).toUpper().rightJustified(5, '0') + 'h', row);
            else
                count(10, address, "Native Aux Unknown", row);
        } else if (kind == RowI2cRequest) {
            if (code < CmdNativeWrite)
                count(code + 2, code, kAuxRequestNames[code], row);
            else
                count(10, 8, "I2C Unknown", row);
        } else if (!i2c) {
            count(8, (b0 >> 4) & 3, kAuxNativeReplyNames[(b0 >> 4) & 3], row);
        } else {
            const int nat = (b0 >> 4) & 3;
            count(9, b0, nat ? kAuxNativeReplyNames[nat] : kAuxI2cReplyNames[b0 >> 6], row);
        }
    }
    if (!counted && from > 0) {
        FreeStatTree(t);   // the page emptied the tree and nothing counted since
        t.clear();
    }
    return t;
}

int countedRows(const PTC_STAT_LIST &tree)
{
    int n = 0;
    for (const PTC_STAT &top : tree)
        n += top.v2;
    return n;
}

void expectSameTree(const PTC_STAT_LIST &a, const PTC_STAT_LIST &b, const std::string &where)
{
    ASSERT_EQ(a.size(), b.size()) << where;
    for (int i = 0; i < a.size(); ++i) {
        const PTC_STAT &x = a.at(i), &y = b.at(i);
        const std::string at = where + "/" + x.name;
        EXPECT_STREQ(x.name, y.name) << at;
        EXPECT_EQ(x.id, y.id) << at;
        EXPECT_EQ(x.childCount, y.childCount) << at;
        EXPECT_EQ(x.v1, y.v1) << at;
        EXPECT_EQ(x.v2, y.v2) << at;
        EXPECT_EQ(x.v3, y.v3) << at;
        EXPECT_EQ(x.rows.toVector(), y.rows.toVector()) << at;
        ASSERT_EQ(x.subList != nullptr, y.subList != nullptr) << at;
        if (x.subList)
            expectSameTree(*x.subList, *y.subList, at);
    }
}

} // namespace

TEST(DpAuxStat, TreeAsItsRowsGiveWheneverItIsRead)
{
    // More requests and replies than the notes' room holds in one block.
    const std::vector<quint32> all = scriptWords(360, 50000000);
    testsupport::ReadStatisticsAtAnyMoment<StatFixture>(
        all, {size_t(257), size_t(5003), size_t(100003)}, 34000,
        [](StatFixture &f, qint64 firstRow, const std::string &where) {
            PTC_STAT_LIST want = treeOfRows(f.store, firstRow);
            if (firstRow == 0) {
                EXPECT_GT(countedRows(want), 16384) << where;   // the room filled on the capture thread
            }
            expectSameTree(f.tree(), want, where);
            FreeStatTree(want);
        });

    // Emptied by the page with notes not counted yet, the rest in one block
    // that fills the room: the notes of before the reset count nothing.
    StatFixture reset;
    const size_t half = all.size() / 2;
    PAFeed(&reset.ctx, all.data(), qint32(half * 4), 3);
    const qint64 rowsBefore = reset.store.Count();
    reset.ctx.statResetRequest = 1;
    reset.tree();
    PAFeed(&reset.ctx, all.data() + half, qint32((all.size() - half) * 4), 2);
    PAFeed(&reset.ctx, nullptr, 0, 0);
    PTC_STAT_LIST want = treeOfRows(reset.store, rowsBefore);
    ASSERT_GT(countedRows(want), 16384);
    expectSameTree(reset.tree(), want, "reset, then one block");
    FreeStatTree(want);
}
