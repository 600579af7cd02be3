// The 10BASE-T1S row filter (addresses, EtherType, first data bytes, each
// with "Not", and the display-filter expression) on the module's compact rows
// and on rows of plain cells, and the packet detail of a Data cell.

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthPacketHtml.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/t1s/T1SModule.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QStandardItemModel>

#include <cstring>
#include <vector>

using namespace pa::modules::t1s;
namespace FF = T1SFilterField;

namespace {

// One frame in plain values, from which both row forms are built. An address is a number with its
// first byte in bits 40 to 47, so 0x1A2B3C4D5E6F stands for 1A-2B-3C-4D-5E-6F; the filter's blob
// takes addresses in the same form.
struct Frame {
    quint64 dst, src;
    quint16 type;
    QByteArray data;   // the bytes after the type, without the FCS
};

QByteArray ipv4Udp(const quint8 src[4], const quint8 dst[4], quint16 sport, quint16 dport, int payload)
{
    // 20 bytes of IPv4 header and 8 of UDP, zeroed first, so the fields not set below, the
    // checksums among them, stay 0.
    QByteArray b(28 + payload, '\0');
    b[0] = 0x45;
    // The total length covers both headers: a payload of 16 gives 44. The UDP length at offset 24
    // leaves out the IPv4 header and gives 24.
    b[2] = char((28 + payload) >> 8);
    b[3] = char(28 + payload);
    b[8] = 64;
    b[9] = 17;
    std::memcpy(b.data() + 12, src, 4);
    std::memcpy(b.data() + 16, dst, 4);
    b[20] = char(sport >> 8);
    b[21] = char(sport);
    b[22] = char(dport >> 8);
    b[23] = char(dport);
    b[24] = char((8 + payload) >> 8);
    b[25] = char(8 + payload);
    for (int i = 0; i < payload; ++i)
        b[28 + i] = char(i);
    return b;
}

void putMac(quint8 *out, quint64 v)
{
    // Writes the highest of the six bytes first, starting with a shift of 40. Bits above the 48th
    // are dropped.
    for (int i = 0; i < 6; ++i)
        out[i] = quint8(v >> (8 * (5 - i)));
}

QString macText(quint64 v)
{
    QStringList parts;
    for (int i = 5; i >= 0; --i)
        parts << QStringLiteral("%1").arg((v >> (8 * i)) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char('-'));
}

// A frame row as the decoder stores it (four FCS bytes after the data).
PAReportRecord compactRow(const Frame &f, qint64 time)
{
    PAReportRecord r;
    r.time = time;
    // The stored count includes the FCS, so a frame with one data byte has count 5 and a buffer of
    // 12 + 5 = 17 bytes.
    const int count = f.data.size() + 4;
    const quint64 fields = quint64(f.type) | T1SFieldOk | T1SFieldEnded | (quint64(quint32(count)) << T1SFieldCountShift);
    // SetCompact returns the row's own buffer, which is filled in place: destination at 0, source
    // at 6, data at 12 and then the FCS. The writes below must add up to exactly the size asked
    // for here.
    quint8 *bytes = r.cells.SetCompact(T1SCompactRow(), fields, quint32(12 + count));
    putMac(bytes, f.dst);
    putMac(bytes + 6, f.src);
    std::memcpy(bytes + 12, f.data.constData(), size_t(f.data.size()));
    std::memset(bytes + 12 + f.data.size(), 0xA5, 4);
    return r;
}

PAReportRecord beaconRow(qint64 time)
{
    PAReportRecord r;
    r.time = time;
    // A BEACON row has its flag and no bytes, so its address, type and data cells have nothing to
    // read from.
    r.cells.SetCompact(T1SCompactRow(), T1SFieldBeacon, 0);
    return r;
}

// The same frame as a row of plain cells (a capture file's rows).
PAReportRecord plainRow(const Frame &f, qint64 time)
{
    const PAReportRecord c = compactRow(f, time);
    PAReportRecord r;
    r.time = time;
    // Reads each cell out of the compact row and stores it as a value of its own. Both forms then
    // show the same content, and a filter must give the same verdict on either.
    for (int i = 0; i <= T1SCell::Information; ++i)
        r.cells[i] = c.cells[i];
    return r;
}

const quint8 kHostA[4] = {192, 168, 0, 1}, kHostB[4] = {192, 168, 0, 2}, kOther[4] = {10, 0, 0, 7};
constexpr quint64 kMacA = 0x1A2B3C4D5E6Full, kMacB = 0x020000000002ull, kBroadcast = 0xFFFFFFFFFFFFull;

std::vector<Frame> sampleFrames()
{
    // The order matters: the expected lists in the tests below name frames by their index here.
    return {
        {kMacA, kMacB, 0x0800, ipv4Udp(kHostA, kHostB, 30490, 30490, 16)},   // 0
        {kMacB, kMacA, 0x0800, ipv4Udp(kHostB, kHostA, 5000, 30490, 4)},     // 1
        {kBroadcast, kMacB, 0x0806, QByteArray::fromHex("0001080006040001")},  // 2 ARP
        {kMacA, kMacB, 0x0800, ipv4Udp(kOther, kHostA, 53, 53, 0)},           // 3
        {kMacB, kMacA, 0x22F0, QByteArray::fromHex("08")},                    // 4 one data byte
        {kMacB, kMacA, 0x0800, QByteArray::fromHex("0800aa")},                // 5 data begins 08 00
    };
}

struct FilterFixture {
    explicit FilterFixture(bool plain = false)
    {
        EXPECT_EQ(SelectProtocol(&ctx, XBaseT1SProtocolId), 1);
        // The decoder gets pointers to the fixture's lock and store, so both must outlive the open
        // module.
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        qint64 t = 0;
        for (const Frame &f : sampleFrames()) {
            // A BEACON row goes in before each frame, so frame k is row 2k + 1 and the even rows
            // are BEACONs, twelve rows in all.
            PAReportRecord b = beaconRow(t += 1000);
            store.AppendTaking(b);
            PAReportRecord r = plain ? plainRow(f, t += 1000) : compactRow(f, t += 1000);
            store.AppendTaking(r);
        }
    }
    // The destructor's body runs before the members are destroyed, so the module closes while lock
    // and store still exist.
    ~FilterFixture() { CloseModule(&ctx); }
    cXBaseT1SFilter &filter() { return *static_cast<cXBaseT1SFilter *>(ctx.filter); }
    quint8 *blob() { return filter().Blob(); }
    void enable() { PASetLE<qint32>(blob(), FF::Enabled, 1); }
    // The frames (by sample index) and BEACON rows the filter keeps.
    std::vector<int> keptFrames()
    {
        std::vector<quint8> out(size_t(store.Count()));
        PARowPredicates(&ctx, 0, store.Count(), 0, out.data());
        std::vector<int> kept;
        for (qint64 r = 0; r < store.Count(); ++r) {
            // The batch call and the single-row call must agree on each row, so each test that
            // uses keptFrames() checks both paths.
            EXPECT_EQ(out[size_t(r)], PARowPredicate(&ctx, r, 0)) << "row " << r;
            // Odd rows are frames: row 5 is frame 2.
            if (r % 2 == 1 && out[size_t(r)])
                kept.push_back(int(r / 2));
        }
        return kept;
    }
    int keptBeacons()
    {
        int n = 0;
        // The verdict is 0 or 1, so the sum is the number of BEACON rows kept.
        for (qint64 r = 0; r < store.Count(); r += 2)
            n += PARowPredicate(&ctx, r, 0);
        return n;
    }
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

// A table position (row, column) as the page's model gives it.
QModelIndex tableIndex(int row, int column)
{
    // An index is valid only while its model exists, so the model is static and outlives the call.
    static QStandardItemModel model(64, 16);
    return model.index(row, column);
}

// The offsets say where a condition's switch, value and "Not" lie in the filter's blob, so one
// loop can test conditions on different fields.
struct ConditionCase {
    const char *name;
    int on, value, negated;   // blob offsets
    quint64 v;
    bool no;
    std::vector<int> frames;
    int beacons;   // of 6
};

} // namespace

TEST(T1SFilter, ADisabledOrEmptyFilterKeepsEveryRow)
{
    FilterFixture f;
    // A batch of no rows has no verdicts to write (and may come without room for them).
    PARowPredicates(&f.ctx, 0, 0, 0, nullptr);
    f.enable();
    PARowPredicates(&f.ctx, 0, 0, 0, nullptr);
    PASetLE<qint32>(f.blob(), FF::Enabled, 0);
    EXPECT_EQ(f.keptFrames(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    f.blob()[FF::DestinationOn] = 1;   // on, but the filter is not enabled
    PASetLE<quint64>(f.blob(), FF::DestinationValue, 1);
    EXPECT_EQ(f.keptFrames(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    f.blob()[FF::DestinationOn] = 0;
    // Enabled with no condition switched on and no expression, the filter has nothing to judge by
    // and keeps all rows, BEACONs included.
    f.enable();
    EXPECT_EQ(f.keptFrames(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(f.keptBeacons(), 6);
}

TEST(T1SFilter, AddressAndEtherTypeConditionsOnBothRowForms)
{
    const ConditionCase cases[] = {
        {"destination", FF::DestinationOn, FF::DestinationValue, FF::DestinationNot, kMacA, false, {0, 3}, 0},
        {"not destination", FF::DestinationOn, FF::DestinationValue, FF::DestinationNot, kMacA, true, {1, 2, 4, 5}, 6},
        {"source", FF::SourceOn, FF::SourceValue, FF::SourceNot, kMacA, false, {1, 4, 5}, 0},
        {"not source", FF::SourceOn, FF::SourceValue, FF::SourceNot, kMacA, true, {0, 2, 3}, 6},
        {"broadcast", FF::DestinationOn, FF::DestinationValue, FF::DestinationNot, kBroadcast, false, {2}, 0},
        {"wider than an address", FF::DestinationOn, FF::DestinationValue, FF::DestinationNot, 0x11A2B3C4D5E6Full,
         false, {}, 0},
        // An empty address cell reads 0: BEACON rows.
        {"address 0", FF::SourceOn, FF::SourceValue, FF::SourceNot, 0, false, {}, 6},
    };
    // Each case runs on compact rows and on plain cells and must give the same result.
    for (bool plain : {false, true}) {
        for (const ConditionCase &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (plain ? " (plain cells)" : " (compact rows)"));
            FilterFixture f(plain);
            f.enable();
            f.blob()[c.on] = 1;
            // The full 64 bits are compared: 0x11A2B3C4D5E6F has kMacA in its low 48 bits and
            // still matches no row.
            PASetLE<quint64>(f.blob(), c.value, c.v);
            PASetLE<quint32>(f.blob(), c.negated, c.no ? 1 : 0);
            EXPECT_EQ(f.keptFrames(), c.frames);
            // BEACON rows are judged like the rest: with "Not" all six pass, as their empty
            // address is not the value, and without it they pass only for address 0.
            EXPECT_EQ(f.keptBeacons(), c.beacons);
        }
    }
    // The type is compared as a 32-bit value, so 0x10800 does not match 0x0800. A BEACON row has
    // no type and passes only with "Not".
    const struct {
        qint32 type;
        bool no;
        std::vector<int> frames;
        int beacons;
    } types[] = {{0x0800, false, {0, 1, 3, 5}, 0}, {0x0800, true, {2, 4}, 6}, {0x22F0, false, {4}, 0},
                 {0x10800, false, {}, 0}};
    for (bool plain : {false, true}) {
        for (const auto &c : types) {
            SCOPED_TRACE(QStringLiteral("EtherType %1 not %2 plain %3").arg(c.type, 0, 16).arg(c.no).arg(plain)
                             .toStdString());
            FilterFixture f(plain);
            f.enable();
            f.blob()[FF::EtherTypeOn] = 1;
            PASetLE<qint32>(f.blob(), FF::EtherTypeValue, c.type);
            PASetLE<quint32>(f.blob(), FF::EtherTypeNot, c.no);
            EXPECT_EQ(f.keptFrames(), c.frames);
            EXPECT_EQ(f.keptBeacons(), c.beacons);
        }
    }
}

TEST(T1SFilter, DataCondition)
{
    // The values are compared with the first bytes of the frame's data. Frames 0, 1 and 3 have 08
    // 00 as their type, which also stands at the start of the Data cell, and must not match on it.
    const struct {
        const char *name;
        std::vector<qint32> values;
        bool no;
        std::vector<int> frames;
        int beacons;
    } cases[] = {
        {"08 00", {0x08, 0x00}, false, {5}, 0},
        // A frame of one data byte holds too few bytes: hidden, shown with "Not".
        {"not 08 00", {0x08, 0x00}, true, {0, 1, 2, 3, 4}, 6},
        {"08", {0x08}, false, {4, 5}, 0},
        {"45 00 (IPv4 headers)", {0x45, 0x00}, false, {0, 1, 3}, 0},
        {"no values", {}, false, {}, 0},
        {"no values, not", {}, true, {0, 1, 2, 3, 4, 5}, 6},
        {"a value no byte holds", {0x108}, false, {}, 0},
        {"a value no byte holds, not", {0x108}, true, {0, 1, 2, 3, 4, 5}, 6},
    };
    for (bool plain : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (plain ? " (plain cells)" : ""));
            FilterFixture f(plain);
            f.enable();
            f.blob()[FF::DataOn] = 1;
            PASetLE<qint32>(f.blob(), FF::DataCount, qint32(c.values.size()));
            // Each value takes four bytes in the blob, so 0x108 is stored whole and is not cut
            // down to 0x08. An empty list matches no row, and "Not" turns that into all rows.
            for (size_t i = 0; i < c.values.size(); ++i)
                PASetLE<qint32>(f.blob(), FF::DataValues + 4 * int(i), c.values[i]);
            PASetLE<quint32>(f.blob(), FF::DataNot, c.no);
            EXPECT_EQ(f.keptFrames(), c.frames);
            EXPECT_EQ(f.keptBeacons(), c.beacons);
        }
    }
}

TEST(T1SFilter, ExpressionJudgesFramesAndLeavesBeaconRows)
{
    const struct {
        const char *expression;
        std::vector<int> frames;
    } cases[] = {
        {"ip.src == 192.168.0.1", {0}},
        {"udp.port == 30490", {0, 1}},
        {"ip.addr == 192.168.0.0/16 and not arp", {0, 1, 3}},
        {"arp", {2}},
        {"eth.dst == 1a:2b:3c:4d:5e:6f", {0, 3}},
        {"eth.type == 0x22f0", {4}},
    };
    for (bool plain : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.expression) + (plain ? " (plain cells)" : ""));
            FilterFixture f(plain);
            QString error;
            // The text also goes into the blob's expression buffer. When the expression is
            // refused, the error text explains the failed assertion.
            ASSERT_TRUE(f.filter().displayFilter().setExpression(QString::fromLatin1(c.expression),
                                                                f.filter().ExpressionBuffer(), FF::ExpressionSize,
                                                                error))
                << error.toStdString();
            f.enable();
            EXPECT_EQ(f.keptFrames(), c.frames);
            // An expression judges frames only, so the BEACON rows stay whatever it says, unlike
            // with the field conditions.
            EXPECT_EQ(f.keptBeacons(), 6);
        }
    }
}

TEST(T1SFilter, ExpressionAndConditionsTogether)
{
    FilterFixture f;
    QString error;
    ASSERT_TRUE(f.filter().displayFilter().setExpression(QStringLiteral("ip"), f.filter().ExpressionBuffer(),
                                                         FF::ExpressionSize, error));
    f.enable();
    f.blob()[FF::SourceOn] = 1;
    PASetLE<quint64>(f.blob(), FF::SourceValue, kMacB);
    // Both must hold: the source alone keeps frames 0, 2 and 3, and "ip" then drops the ARP frame
    // 2.
    EXPECT_EQ(f.keptFrames(), (std::vector<int>{0, 3}));
    EXPECT_EQ(f.keptBeacons(), 0);   // the source condition hides them
}

TEST(T1SFilter, LoadFilterCompilesTheStoredExpression)
{
    FilterFixture f;
    // A blob stored with an expression: loading it installs the expression.
    std::vector<quint8> stored(XBaseT1SFilterBlobSize, 0);
    // The blob states its own length, which has to match the filter's size for the load to
    // succeed.
    PASetLE<qint32>(stored.data(), FF::Length, XBaseT1SFilterBlobSize);
    PASetLE<qint32>(stored.data(), FF::Enabled, 1);
    const char text[] = "udp.port == 30490";
    // sizeof counts the closing zero, so the stored text is terminated.
    std::memcpy(stored.data() + FF::Expression, text, sizeof text);
    EXPECT_TRUE(PASetFilter(&f.ctx, stored.data(), qint32(stored.size()), 0));
    EXPECT_EQ(f.keptFrames(), (std::vector<int>{0, 1}));
    // A blob of another length is refused: the filter keeps what it had.
    std::vector<quint8> other(200, 0);
    PASetLE<qint32>(other.data(), FF::Length, 200);
    EXPECT_FALSE(PASetFilter(&f.ctx, other.data(), qint32(other.size()), 0));
    EXPECT_EQ(f.keptFrames(), (std::vector<int>{0, 1}));
    // The filter's blob goes out as it was loaded and comes back the same.
    std::vector<quint8> copy(XBaseT1SFilterBlobSize + 16, 0xEE);
    EXPECT_EQ(PAGetFilter(&f.ctx, copy.data(), qint32(copy.size()), 0), XBaseT1SFilterBlobSize);
    EXPECT_EQ(std::memcmp(copy.data(), stored.data(), stored.size()), 0);
    // No blob: cleared, no expression, every row kept.
    EXPECT_TRUE(PASetFilter(&f.ctx, nullptr, 0, 0));
    // Clearing also resets the enabled flag. It is set again so that the check below shows the
    // expression is gone, and not merely that the filter is off.
    f.enable();
    EXPECT_EQ(f.keptFrames(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(f.filter().displayFilter().snapshot(), nullptr);
}

TEST(T1SFilter, ASnapshotKeepsTheExpressionItWasTakenWith)
{
    FilterFixture f;
    SharedDisplayFilter &shared = f.filter().displayFilter();
    QString error;
    ASSERT_TRUE(shared.setExpression(QStringLiteral("arp"), f.filter().ExpressionBuffer(), FF::ExpressionSize, error));
    // A snapshot holds the compiled expression itself. Setting a new one replaces what later
    // snapshots return and leaves this one as it was, so a reader can finish its work with the
    // filter it started with.
    const auto before = shared.snapshot();
    ASSERT_TRUE(shared.setExpression(QStringLiteral("ip"), f.filter().ExpressionBuffer(), FF::ExpressionSize, error));
    DisplayFilterPacket arp;
    arp.typeOrLength = 0x0806;
    arp.payload = QByteArray::fromHex("0001080006040001");
    EXPECT_TRUE(before->matches(arp));
    EXPECT_FALSE(shared.snapshot()->matches(arp));
}

TEST(T1SFrameDetail, DissectionFrameTableAndHexDump)
{
    FilterFixture f;
    const PAReportRecord &row = *f.store.At(1);   // frame 0: IPv4/UDP
    const QByteArray cell = row.cells[T1SCell::Data].toByteArray();
    ASSERT_GT(cell.size(), 6);
    QString html = QStringLiteral("old");
    // The table's column of the Data cell is one past its cell (the time comes first).
    const QModelIndex index = tableIndex(1, T1SCell::Data + 1);
    // 0x08000800 is the type 0x0800 in both halves, as the Data cell carries it twice at its
    // start. The bytes passed leave out those six leading bytes.
    ASSERT_TRUE(PADetail(&f.ctx, &f.store, 0x08000800u, cell.mid(6), index, html));
    EXPECT_NE(html, QStringLiteral("old"));
    // The dissection first, then the frame table, then the dump.
    EthPacketDissector d;
    // Built from the same cells, this gives the exact text that the detail must begin with.
    d.dissect(row.cells[T1SCell::Destination].toString(), row.cells[T1SCell::Source].toString(), 0x0800, cell.mid(6));
    const QString sections = EthPacketHtml(d);
    // Makes sure that the search for "UDP" below finds a place within the dissection.
    ASSERT_TRUE(sections.contains(QStringLiteral("UDP")));
    EXPECT_TRUE(html.startsWith(sections));
    const int dissection = html.indexOf(QStringLiteral("UDP"));
    const int table = html.indexOf(QStringLiteral("<b>10BASE-T1S Frame</b>"));
    const int dump = html.indexOf(QStringLiteral("[Raw Data]"));
    EXPECT_GE(dissection, 0);
    EXPECT_GT(table, dissection);
    EXPECT_GT(dump, table);
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>FCS</td><td>%1</td></tr>")
                                  .arg(row.cells[T1SCell::Fcs].toString().toHtmlEscaped())));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>ESD</td><td>%1</td></tr>").arg(row.cells[T1SCell::Esd].toString())));

    // A cell without bytes (a BEACON row's) leaves the text alone.
    QString untouched = QStringLiteral("kept");
    // The call still succeeds; only the text is left as it was.
    EXPECT_TRUE(PADetail(&f.ctx, &f.store, 0, QByteArray(), tableIndex(0, T1SCell::Data + 1),
                         untouched));
    EXPECT_EQ(untouched, QStringLiteral("kept"));
}
