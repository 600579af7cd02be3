// The Ethernet body decoder: addresses, up to two VLAN tags, the EtherType
// and the payload size row by row, bodies cut inside each field, and the
// frames of the demonstration bus and of this table read by tshark's eth.*,
// vlan.* and ieee8021ad.* fields.

#include "pa/modules/mctp/MctpEthernet.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/MctpWords.h"
#include "tests/pa/modules/mctp/MctpGridText.h"
#include "tests/pa/modules/mctp/MctpPcapOutside.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pa::modules::mctp;
using mctptest::decodeExact;
using mctptest::gridLines;

namespace {

// The expected rows show how labels count with these two arguments: body byte 0 is printed as +1,
// so a label is the byte index plus one. The cut test below calls decodeExact itself, to pass 6 as
// a third argument.
FieldGrid ethernet(const QByteArray &body) { return decodeExact(DecodeEthernetBody, body); }

// Destination first, then source, as on the wire. The twelve bytes all differ, so a swapped or
// shifted address byte changes an expected line.
const QByteArray kAddresses = QByteArray::fromHex("0A1B2C3D4E5F" "021122334455");

// An untagged IPv4 frame of 60 bytes.
QByteArray ipv4Frame()
{
    // The IPv4 total length 002Eh is 46, which is the 60-byte frame less the 14-byte Ethernet
    // header. Change the frame size and this field has to follow.
    QByteArray f = kAddresses + QByteArray::fromHex("0800" "4500002E00010000401100000A0000010A000002");
    // UDP header: its length 001Ah is 26, that is these 8 bytes and the 18 fill bytes added next.
    f += QByteArray::fromHex("30390035001A0000");
    // 14 + 20 + 8 = 42 bytes are in place here, so 18 are added. Headers longer than 60 bytes
    // would make this count negative.
    f += QByteArray(60 - f.size(), '\x5A');
    return f;
}

// 802.1ad (PCP 5, DEI 1, VID 100) then 802.1Q (PCP 3, DEI 0, VID 291), IPv4.
QByteArray doubleTagged()
{
    // B064h splits into PCP 101b = 5, DEI 1 and VID 064h = 100; 6123h into PCP 011b = 3, DEI 0 and
    // VID 123h = 291. The IPv4 total length 001Ch is 28: a 20-byte header and the 8 bytes of 01h.
    // The whole frame is 12 + 8 + 2 + 28 = 50 bytes.
    return kAddresses + QByteArray::fromHex("88A8B064" "81006123" "0800" "4500001C00020000401100000A0000010A000002") +
           QByteArray(8, '\x01');
}

} // namespace

TEST(MctpEthernet, Ipv4FrameRowByRow)
{
    // The row of the high EtherType byte carries the decoded word and its name, the low byte's row
    // only its hex. The payload is one row holding a size, 60 - 14 = 46, and not one row per byte.
    const QStringList want = {
        "+1 Destination Address[47:40]=0A", "+2 Destination Address[39:32]=1B", "+3 Destination Address[31:24]=2C",
        "+4 Destination Address[23:16]=3D", "+5 Destination Address[15:8]=4E",  "+6 Destination Address[7:0]=5F",
        "+7 Source Address[47:40]=02",      "+8 Source Address[39:32]=11",      "+9 Source Address[31:24]=22",
        "+10 Source Address[23:16]=33",     "+11 Source Address[15:8]=44",      "+12 Source Address[7:0]=55",
        "+13 Ethertype[15:8]=08  (=0800h IPv4)", "+14 Ethertype[7:0]=00",       "+15 Ethernet Payload=46 bytes",
    };
    const FieldGrid grid = ethernet(ipv4Frame());
    EXPECT_EQ(gridLines(grid), want);
    for (const FieldGridRow &row : grid)
        for (const FieldTextRow &c : row.cells)
            EXPECT_EQ(c.colour, kColourData);
    // Whole-byte cells: the list shows the offset alone.
    EXPECT_EQ(mctptest::listPositions(grid).mid(12), QStringList({"13", "14", "15"}));
}

TEST(MctpEthernet, TagsEtherTypesAndCuts)
{
    // One body and the rows it must give after the addresses, which the test above checks byte by
    // byte.
    struct Case {
        const char *what;
        QByteArray body;
        QStringList rows;   // from byte 12 on (label +13 and above)
    };
    // A word at byte 12 or 16 opens a tag if it is 88A8h or 8100h; otherwise it is the EtherType.
    // After two tags the word at byte 20 is the EtherType whatever its value, so in the three-tag
    // case 0003 88CC 0000 counts as 6 payload bytes. The text in parentheses needs both bytes of
    // its word: a lone 88h could still become 88A8h or 88CCh, so it is shown as a bare EtherType
    // byte.
    const Case cases[] = {
        {"14 bytes: no payload row", kAddresses + QByteArray::fromHex("86DD"),
         {"+13 Ethertype[15:8]=86  (=86DDh IPv6)", "+14 Ethertype[7:0]=DD"}},
        {"802.1ad then 802.1Q, EtherType at byte 20", doubleTagged(),
         {"+13 L2 Tag TPID[15:8]=88  (=88A8h 802.1ad)", "+14 L2 Tag TPID[7:0]=A8",
          "+15 L2 Tag TCI[15:8]=B0  (PCP 5, DEI 1, VID 100)", "+16 L2 Tag TCI[7:0]=64",
          "+17 L2 Tag TPID[15:8]=81  (=8100h 802.1Q)", "+18 L2 Tag TPID[7:0]=00",
          "+19 L2 Tag TCI[15:8]=61  (PCP 3, DEI 0, VID 291)", "+20 L2 Tag TCI[7:0]=23",
          "+21 Ethertype[15:8]=08  (=0800h IPv4)", "+22 Ethertype[7:0]=00", "+23 Ethernet Payload=28 bytes"}},
        {"three tags: the third TPID is the EtherType",
         kAddresses + QByteArray::fromHex("88A80001" "81000002" "81000003" "88CC" "0000"),
         {"+13 L2 Tag TPID[15:8]=88  (=88A8h 802.1ad)", "+14 L2 Tag TPID[7:0]=A8",
          "+15 L2 Tag TCI[15:8]=00  (PCP 0, DEI 0, VID 1)", "+16 L2 Tag TCI[7:0]=01",
          "+17 L2 Tag TPID[15:8]=81  (=8100h 802.1Q)", "+18 L2 Tag TPID[7:0]=00",
          "+19 L2 Tag TCI[15:8]=00  (PCP 0, DEI 0, VID 2)", "+20 L2 Tag TCI[7:0]=02",
          "+21 Ethertype[15:8]=81  (=8100h VLAN)", "+22 Ethertype[7:0]=00", "+23 Ethernet Payload=6 bytes"}},
        {"cut after the TCI's first byte", kAddresses + QByteArray::fromHex("8100E0"),
         {"+13 L2 Tag TPID[15:8]=81  (=8100h 802.1Q)", "+14 L2 Tag TPID[7:0]=00", "+15 L2 Tag TCI[15:8]=E0"}},
        {"cut after the TPID", kAddresses + QByteArray::fromHex("88A8"),
         {"+13 L2 Tag TPID[15:8]=88  (=88A8h 802.1ad)", "+14 L2 Tag TPID[7:0]=A8"}},
        {"cut inside the first type byte pair", kAddresses + QByteArray::fromHex("88"), {"+13 Ethertype[15:8]=88"}},
        {"cut after a tag and one EtherType byte", kAddresses + QByteArray::fromHex("8100FFFF" "08"),
         {"+13 L2 Tag TPID[15:8]=81  (=8100h 802.1Q)", "+14 L2 Tag TPID[7:0]=00",
          "+15 L2 Tag TCI[15:8]=FF  (PCP 7, DEI 1, VID 4095)", "+16 L2 Tag TCI[7:0]=FF", "+17 Ethertype[15:8]=08"}},
        {"an 802.3 length is shown without a name", kAddresses + QByteArray::fromHex("002E" "AAAA03"),
         {"+13 Ethertype[15:8]=00  (=002Eh)", "+14 Ethertype[7:0]=2E", "+15 Ethernet Payload=3 bytes"}},
        {"named types", kAddresses + QByteArray::fromHex("88F7" "00"),
         {"+13 Ethertype[15:8]=88  (=88F7h PTP)", "+14 Ethertype[7:0]=F7", "+15 Ethernet Payload=1 bytes"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mctptest::linesFrom(gridLines(ethernet(c.body)), 13), c.rows);
    }
    // The shortest bodies: one byte already gives a row, an empty body gives none.
    EXPECT_EQ(gridLines(ethernet(QByteArray::fromHex("FF"))), QStringList({"+1 Destination Address[47:40]=FF"}));
    EXPECT_TRUE(ethernet(QByteArray()).isEmpty());
    // The lookup names 8100h and 88A8h VLAN and QinQ, while the tag rows above print 802.1Q and
    // 802.1ad. Unknown codes give an empty string; 88F8h, one above PTP, shows that a near miss
    // gets no name.
    const std::pair<int, const char *> names[] = {{0x0800, "IPv4"}, {0x0806, "ARP"}, {0x8100, "VLAN"},
                                                  {0x86DD, "IPv6"}, {0x8809, "LACP/Slow"}, {0x880B, "PPP"},
                                                  {0x88A8, "QinQ"}, {0x88CC, "LLDP"}, {0x88F7, "PTP"},
                                                  {0x88F8, ""}, {0x0000, ""}};
    for (const auto &n : names)
        EXPECT_EQ(MctpEtherTypeName(n.first), QString::fromLatin1(n.second)) << std::hex << n.first;
}

TEST(MctpEthernet, EveryCutStaysWithinTheBody)
{
    // The upper bound is inclusive, so the uncut frame is tried too: 51 lengths of the tagged
    // frame and 61 of the plain one.
    for (const QByteArray &whole : {doubleTagged(), ipv4Frame()})
        for (int n = 0; n <= whole.size(); ++n) {
            // The same base, 6, goes to the decoder and to the label check below; the two have to
            // change together.
            const FieldGrid g = decodeExact(DecodeEthernetBody, whole.left(n), 6);
            EXPECT_TRUE(mctptest::labelsWithin(g, 6, n)) << n;
            // Only the empty body may give an empty grid; a single byte must already produce a
            // row.
            EXPECT_EQ(g.isEmpty(), n == 0);
        }
}

namespace {

// What the decoder's rows say of a frame, in tshark's notation.
struct Decoded {
    QString dst, src;
    // One entry per tag in frame order, in decimal after the TPID, such as "0x88a8 5 1 100".
    QStringList tags;   // "TPID pcp dei vid"
    QString etherType;  // "0x0800"
    // Stays 0 if the grid has no payload row, which is the case when the frame ends with its
    // EtherType.
    int payload = 0;
};

// Reads the displayed text back into values, so the comparison with tshark covers what a user
// sees. Only the high-byte rows of TPID, TCI and EtherType are matched, because they hold the
// decoded word; the low-byte rows fall through. A change to the row names or to the text in
// parentheses must be repeated here.
Decoded fromRows(const FieldGrid &grid)
{
    Decoded d;
    QStringList dst, src;
    // Carried from a TPID row to the TCI row that follows it, where the tag entry is put together.
    QString tpid;
    static const QRegularExpression tci(QStringLiteral("\\(PCP (\\d+), DEI (\\d+), VID (\\d+)\\)"));
    // Matches with or without a name after the word: "(=0800h IPv4)" and "(=002Eh)" both give four
    // digits.
    static const QRegularExpression word(QStringLiteral("\\(=([0-9A-F]{4})h"));
    for (const FieldGridRow &row : grid) {
        const FieldTextRow &c = row.cells.at(0);
        // Address rows come highest byte first, so appending keeps wire order and the joins below
        // give "0a:1b:2c:3d:4e:5f".
        if (c.name.startsWith(QLatin1String("Destination Address")))
            dst << c.value.toLower();
        else if (c.name.startsWith(QLatin1String("Source Address")))
            src << c.value.toLower();
        else if (c.name == QLatin1String("L2 Tag TPID[15:8]"))
            tpid = QStringLiteral("0x") + word.match(c.value).captured(1).toLower();
        else if (c.name == QLatin1String("L2 Tag TCI[15:8]")) {
            const auto m = tci.match(c.value);
            d.tags << QStringLiteral("%1 %2 %3 %4").arg(tpid, m.captured(1), m.captured(2), m.captured(3));
        } else if (c.name == QLatin1String("Ethertype[15:8]"))
            d.etherType = QStringLiteral("0x") + word.match(c.value).captured(1).toLower();
        else if (c.name == QLatin1String("Ethernet Payload"))
            d.payload = c.value.section(QLatin1Char(' '), 0, 0).toInt();
    }
    d.dst = dst.join(QLatin1Char(':'));
    d.src = src.join(QLatin1Char(':'));
    return d;
}

} // namespace

TEST(MctpEthernet, FramesAgreeWithTshark)
{
    if (!QFile::exists(mctptest::kTshark))
        GTEST_SKIP() << "tshark is not installed";
    // Besides the two frames above: a lone 802.1ad tag (A001h: PCP 5, VID 1), a lone 802.1Q tag
    // (2002h: PCP 1, VID 2), and three tags, one more than the decoder follows.
    std::vector<QByteArray> frames = {ipv4Frame(), doubleTagged(),
                                      kAddresses + QByteArray::fromHex("88A8A001" "0806") + QByteArray(28, '\0'),
                                      kAddresses + QByteArray::fromHex("81002002" "86DD") + QByteArray(40, '\0'),
                                      kAddresses + QByteArray::fromHex("88A80001" "81000002" "81000003" "88CC") +
                                          QByteArray(10, '\x02')};
    // Every whole Ethernet message of the demonstration bus's first cycles
    // (those cut inside their header are the cases above).
    size_t demo = 0;
    for (uint64_t k = 0; k < 4; ++k)
        for (const simpa::MctpDemoMessage &m : simpa::MctpSmbusCycle(7, sim::ScenarioParams(), k).messages)
            if (m.type == 0x03 && m.body.size() >= 24) {
                // QByteArray copies the bytes here, so the frame does not depend on the message,
                // which is gone after the loop.
                frames.emplace_back(reinterpret_cast<const char *>(m.body.data()), int(m.body.size()));
                ++demo;
            }
    // Without this check a bus that sent no such messages would leave only the hand-made frames,
    // and the test would still pass.
    ASSERT_GE(demo, 2u);
    mctptest::FrameRows rows;
    for (const QByteArray &f : frames)
        rows.add(f);
    QString error;
    // The order of these names fixes the indices of f below: 0 protocols, 1 to 3 the Ethernet
    // header, 4 to 7 the 802.1ad tag, 8 to 11 the 802.1Q tag, 12 the length.
    const QStringList lines = mctptest::tsharkFields(
        rows,
        {"frame.protocols", "eth.dst", "eth.src", "eth.type", "ieee8021ad.priority", "ieee8021ad.dei", "ieee8021ad.id",
         "ieee8021ah.etype", "vlan.priority", "vlan.dei", "vlan.id", "vlan.etype", "frame.len"},
        &error);
    ASSERT_EQ(lines.size(), int(frames.size())) << error.toStdString();
    bool sawBothTags = false;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        // Empty parts are kept, so an untagged frame still splits into 13 columns.
        const QStringList f = lines[int(i)].split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 13) << lines[int(i)].toStdString();
        const Decoded d = fromRows(ethernet(frames[i]));
        EXPECT_EQ(d.dst, f[1]);
        EXPECT_EQ(d.src, f[2]);
        // tshark's tags in frame order, with the TPID each was found under.
        QStringList types = {f[3]};
        QStringList tags;
        // A field that occurs several times arrives as one comma-separated column, hence a list
        // per field.
        const QStringList ad[4] = {f[4].split(','), f[5].split(','), f[6].split(','), f[7].split(',')};
        const QStringList q[4] = {f[8].split(','), f[9].split(','), f[10].split(','), f[11].split(',')};
        int nAd = 0, nQ = 0;
        // The columns are grouped by tag kind, so only the protocol list tells the order. For the
        // double-tagged frame types starts as 88A8h; the ieee8021ad step adds tag "0x88a8 5 1 100"
        // and type 8100h, the vlan step adds "0x8100 3 0 291" and 0800h.
        for (const QString &p : f[0].split(QLatin1Char(':'))) {
            if (p == QLatin1String("ieee8021ad")) {
                tags << QStringLiteral("%1 %2 %3 %4").arg(types.last(), ad[0][nAd], ad[1][nAd], ad[2][nAd]);
                types << ad[3].value(nAd);
                ++nAd;
            } else if (p == QLatin1String("vlan")) {
                tags << QStringLiteral("%1 %2 %3 %4").arg(types.last(), q[0][nQ], q[1][nQ], q[2][nQ]);
                types << q[3].value(nQ);
                ++nQ;
            }
        }
        // The decoder follows two tags at most; a third TPID is its EtherType.
        const int shown = std::min(2, int(tags.size()));
        EXPECT_EQ(d.tags, tags.mid(0, shown));
        EXPECT_EQ(d.etherType, types.value(shown));
        EXPECT_EQ(d.payload, f[12].toInt() - 14 - 4 * shown);
        sawBothTags = sawBothTags || (nAd == 1 && nQ >= 1);
    }
    // At least one frame must have been read by tshark as an 802.1ad tag with 802.1Q inside;
    // otherwise the ordering logic above was not exercised.
    EXPECT_TRUE(sawBothTags);
}
