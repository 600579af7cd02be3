// The I3C detail view: golden texts of ENTDAA, HDR-DDR and CCC payload rows
// (compared after a fixed normalisation: line ends and trailing blanks),
// and the checks of its values against the worked examples.
//
// PELLUCAST_WRITE_GOLDEN=1 writes the golden files anew.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/i3c/I3CCcc.h"
#include "pa/modules/i3c/I3CModule.h"
#include "sim/pa/I3CWords.h"
#include "tests/pa/modules/i3c/I3cTestBus.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pa::modules::i3c;
using i3ctest::Bus;
using i3ctest::Page;

namespace {

QString normalise(QString t)
{
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    for (QString &l : lines)
        while (l.endsWith(QLatin1Char(' ')))
            l.chop(1);
    return lines.join(QLatin1Char('\n'));
}

// The text without its markup, for checks of single values.
QString plain(QString html)
{
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return html;
}

void expectGolden(const QString &html, const char *name)
{
    const QString path = QStringLiteral(PC_TEST_SOURCE_DIR "/tests/pa/modules/i3c/golden/%1.html").arg(QLatin1String(name));
    if (qEnvironmentVariableIntValue("PELLUCAST_WRITE_GOLDEN") == 1) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html.toUtf8());
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(normalise(html).toStdString(), normalise(QString::fromUtf8(f.readAll())).toStdString()) << name;
}

Bus entdaa()
{
    static const int v[8] = {0x04, 0x6A, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    Bus b;
    b.start().b(0xFC, 0).w({0x07}).sr().b(0xFD, 0);
    for (int k = 0; k < 8; ++k)
        b.b(v[k], k & 1);
    b.stop();
    // The assigned address read back: its Target lines.
    b.start().b(0xFC, 0).w({0x8E}).sr().b(0x79, 0).b(0x46, 0).stop();
    return b;
}

TEST(I3cDetail, EntdaaRound)
{
    Page page;
    page.capture(entdaa());
    ASSERT_EQ(page.rows(), 4);
    const QString html = page.detail(1);
    expectGolden(html, "entdaa");
    const QString t = plain(html);
    EXPECT_TRUE(t.contains(QStringLiteral("Provisioned ID(043544869563)")));
    EXPECT_TRUE(t.contains(QStringLiteral("[47:33]MIPI Manufacturer ID: 0x021A (538)")));
    EXPECT_TRUE(t.contains(QStringLiteral("[32]ID Type Selector: 1 (Random Value)")));
    EXPECT_TRUE(t.contains(QStringLiteral("[31:16]Part ID: 0x4486 (17542)")));
    EXPECT_TRUE(t.contains(QStringLiteral("[15:12]Instance ID: 0x9 (9)")));
    EXPECT_TRUE(t.contains(QStringLiteral("[11:0]Extra Info: 0x563 (1379)")));
    EXPECT_TRUE(t.contains(QStringLiteral("Dynamic Address:3C ,Parity:1")));
    // No Target lines for the broadcast address; the dump holds the eight record bytes.
    EXPECT_FALSE(t.contains(QStringLiteral("Target   :")));
    EXPECT_TRUE(t.contains(QStringLiteral("04 35 44 86 95 63 C6 69")));
    EXPECT_FALSE(t.contains(QStringLiteral("C6 69 79")));
    // The target's later frame names the round that assigned it.
    const QString reply = plain(page.detail(3));
    EXPECT_TRUE(reply.contains(QStringLiteral("TARGET   : ASSIGNED IN ENTDAA ROUND 1")));
    EXPECT_TRUE(reply.contains(QStringLiteral("PID    : 04 35 44 86 95 63")));
    EXPECT_TRUE(reply.contains(QStringLiteral("BCR    : C6H")));
}

// A plain row with the frame's raw-data cell (as a file would bring it).
void addHdrRow(PARowStore &store, const std::vector<int> &values, const std::vector<int> &preamble,
               const std::vector<int> &parity)
{
    PAReportRecord r;
    const int n = int(values.size());
    const int m = int(std::max(preamble.size(), parity.size()));
    QByteArray cell;
    cell.append(char(3)).append(char(n)).append(char(preamble.size())).append(char(parity.size())).append(char(0));
    cell.append(char(1)).append(char(0)).append(char(1)).append(char(10)).append(char(33)).append(char(0x20));
    static const char syms[] = {'>', '>', '?', '?', 0x40, 0x40};
    for (int v : values)
        cell.append(char(v));
    for (int j = 0; j < n; ++j)
        cell.append(syms[std::min(j, 5)]);
    for (int j = 0; j < m; ++j) {
        const int pre = j < int(preamble.size()) ? preamble[size_t(j)] : 0;
        const int par = j < int(parity.size()) ? parity[size_t(j)] : 0;
        cell.append(char((pre << 2) | (par << 1)));
    }
    r.cells[I3CCell::Raw] = cell;
    store.Append(r);
}

TEST(I3cDetail, HdrDdrWords)
{
    PARowStore store;
    const std::vector<int> values = {0x8A, 0x74, 0x12, 0x34, 0xCA, 0xFF};
    addHdrRow(store, values, {0, 1, 1, 0, 0, 1}, {0, 0, 0, 0, 0, 0});
    addHdrRow(store, values, {0, 1, 1, 0, 0, 1}, {0, 1, 0, 0, 0, 0});
    const QString good = I3cDetailHtml(nullptr, &store, 0, I3CCell::Raw + 1);
    expectGolden(good, "hdr_ddr");
    const QString t = plain(good);
    EXPECT_TRUE(t.contains(QStringLiteral("[15]    R/W           : Read")));
    EXPECT_TRUE(t.contains(QStringLiteral("[14:8]  COMMAND CODE  : 0AH")));
    EXPECT_TRUE(t.contains(QStringLiteral("[7:1]   TARGET ADDRESS: 3AH")));
    EXPECT_TRUE(t.contains(QStringLiteral("[0]     Parity Adjust : 0")));
    EXPECT_TRUE(t.contains(QStringLiteral("RECEIVED : 15H (RAW WORD CA FF)")));
    EXPECT_TRUE(t.contains(QStringLiteral("COMPUTED : 15H\n")));
    EXPECT_FALSE(t.contains(QStringLiteral("MISMATCH")));
    EXPECT_FALSE(t.contains(QStringLiteral("PARITY ERR")));
    const QString bad = I3cDetailHtml(nullptr, &store, 1, I3CCell::Raw + 1);
    expectGolden(bad, "hdr_ddr_parity");
    EXPECT_TRUE(plain(bad).contains(QStringLiteral("WORD #1  : 8A 74    [PARITY ERR]")));
    EXPECT_TRUE(plain(bad).contains(QStringLiteral("  Parity   : 01   (bad)")));
    EXPECT_TRUE(bad.contains(QStringLiteral("color:#C80000")));
}

struct CccCase {
    const char *golden;
    void (*script)(Bus &);
    int row;
    std::vector<const char *> lines;   // texts the markup-free detail must hold
};

TEST(I3cDetail, CccPayloads)
{
    const CccCase cases[] = {
        {"getbcr_46", [](Bus &b) { b.start().b(0xFC, 0).w({0x8E}).sr().b(0x75, 0).b(0x46, 0).stop(); }, 1,
         {"BCR (46H)", "[7:6]  Device Role                    1      I3C Controller-capable",
          "[2]    IBI Payload                    1      IBI carries MDB + data",
          "[1]    IBI Request Capable            1      Target can request IBI",
          "[5]    Advanced Capabilities          0      Basic CCC set only", ", T0"}},
        {"getdcr_64", [](Bus &b) { b.start().b(0xFC, 0).w({0x8F}).sr().b(0x75, 0).b(0x64, 0).stop(); }, 1,
         {"DCR(64)\n [7:0]:Humidit(64)"}},
        {"getdcr_10", [](Bus &b) { b.start().b(0xFC, 0).w({0x8F}).sr().b(0x75, 0).b(0x10, 0).stop(); }, 1,
         {"DCR(10)\n, T0"}},
        {"getcaps", [](Bus &b) { b.start().b(0xFC, 0).w({0x95}).sr().b(0x75, 0).b(0x01, 1).b(0x41, 1).b(0x00, 1)
             .b(0x01, 0).stop(); }, 1,
         {"GETCAP1\n[7]HDR Mode 7: 0", "[0]HDR Mode 0: 1", "[6]HDR-DDR Write Abort: 1",
          "[3:0]I3C 1.x Specification Version: 1", "[0]HDR Mode 0: HDR-DDR CCCs Supported: 1"}},
        {"getmxds", [](Bus &b) { b.start().b(0xFC, 0).w({0x94}).sr().b(0x75, 0).b(0x2A, 1).b(0x52, 0).stop(); }, 1,
         {"maxWr\n[7:4]Maximum Supported Read and Write Frequency: 2", "[3]Defining Byte Support: 1",
          "maxRd\n[6]Write-to-Read Permits Stop Between: 1", "[5:3]Clock to Data Turnaround Time: 2"}},
        {"getstatus", [](Bus &b) { b.start().b(0xFC, 0).w({0x90}).sr().b(0x75, 0).b(0x00, 1).b(0x6A, 0).stop(); }, 1,
         {"MSB\n[15:8]Vendor Reserved: 00", "[7:6]  Activity Mode      1      Activity State 1",
          "[5]    Protocol Error     1      Yes (target detected an error)",
          "[3:0]  Pending Interrupt  ah     Interrupt pending"}},
        {"getstatus_precr", [](Bus &b) { b.start().b(0xFC, 0).w({0x90, 0x91}).sr().b(0x75, 0).b(0x00, 1).b(0x02, 0)
             .stop(); }, 1,
         {"PRECR\n[15:8]Vendor Reserved: 00", "[1]Handoff Delay NACK: 1", "[0]Deep Sleep Detected: 0"}},
        {"enec", [](Bus &b) { b.start().b(0xFC, 0).w({0x00}).b(0x09, 1).stop(); }, 0,
         {"Broadcast - ENEC", "R/W      : Write (0)", "ENEC (CCC 00H)\n  T-bit    : T1",
          "Enable Target Events Command Byte (09H)", "[3]   ENHJ    1      Enable Hot-Join event", ", T1",
          "[Raw Data]"}},
        {"private_te2", [](Bus &b) { b.start().b(0x74, 0).b(0x03, 0).b(0x03, 1).stop(); }, 0,
         {"03, T0 (TE2 Error)", "03, T1\n"}},
        {"rstact", [](Bus &b) { b.start().b(0xFC, 0).w({0x2A, 0x81}).stop(); }, 0,
         {"Return Time to Reset Peripheral(81)"}},
    };
    for (const CccCase &c : cases) {
        SCOPED_TRACE(c.golden);
        Page page;
        Bus bus;
        c.script(bus);
        page.capture(bus);
        ASSERT_GT(page.rows(), c.row);
        const QString html = page.detail(c.row);
        expectGolden(html, c.golden);
        const QString t = plain(html);
        for (const char *line : c.lines)
            EXPECT_TRUE(t.contains(QString::fromLatin1(line))) << line << "\n" << t.toStdString();
    }
}

TEST(I3cDetail, ShortCellRestartExitAndErrors)
{
    PARowStore store;
    PAReportRecord r;
    r.cells[I3CCell::Raw] = QByteArray("\x03\x01\x00\x00", 4);
    store.Append(r);
    EXPECT_EQ(I3cDetailHtml(nullptr, &store, 0, I3CCell::Raw + 1),
              QStringLiteral("<pre><span style=\" font-family:'Courier';\">(no detail data available)\n</span></pre>"));
    // A cell whose counts promise more than it holds reads zeros, never past its end.
    PAReportRecord liar;
    liar.cells[I3CCell::Raw] = QByteArray("\x03\xF0\xF0\xF0\xF0\x01\x00\x00\x07\x20\xFF\x74", 12);
    store.Append(liar);
    const QString t = plain(I3cDetailHtml(nullptr, &store, 1, I3CCell::Raw + 1));
    EXPECT_TRUE(t.contains(QStringLiteral("Private")));

    Page page;
    const int good = simpa::I3cScriptCrc5({0x0574, 0x1234});
    Bus b;
    b.start().b(0xFC, 0).w({0x20});
    b.word(0x0574, 0, 1, pa::modules::common::i3c::I3cDdrParity(0x0574));
    b.b(0xC0 | (good >> 1), 0).b((good & 1) << 1, 1).b(0, 0);
    b.sr().word(0x8A74, 0, 1, 0).b(0xC0, 0).b(0, 1).b(0, 0).stop();
    page.capture(b);
    ASSERT_EQ(page.rows(), 4);
    const QString exitText = page.detail(3);
    expectGolden(exitText, "hdr_exit");
    EXPECT_TRUE(plain(exitText).contains(QStringLiteral("Phase    : HDR Exit pattern + STOP")));
    EXPECT_FALSE(exitText.contains(QStringLiteral("[Raw Data]")));
    EXPECT_TRUE(plain(page.detail(1)).contains(QStringLiteral("Repeated START inside HDR transaction")));
    // The table asks the detail of these rows: their raw-data cell carries the tag 4.
    EXPECT_EQ(page.value(3, I3CCell::Raw).toByteArray(), QByteArray(1, char(4)));
    // The CRC over the command word alone (not 0A): the error block lists it.
    const QString withErrors = plain(page.detail(0));
    EXPECT_TRUE(withErrors.contains(QStringLiteral("Errors\n")) == !page.text(0, I3CCell::Error).isEmpty());
}

} // namespace

namespace {

// HDR-TSP words carry no parity bits in the cell: they are shown without
// the HDR-DDR parity and CRC-5 verdicts.
TEST(I3cDetail, TernaryWordsWithoutDdrChecks)
{
    Page page;
    Bus b;
    b.start().b(0xFC, 0).w({0x21});
    b.b(0x8A, 0).b(0x74, 0).b(1, 1);
    b.b(0x12, 0).b(0x34, 0).b(0, 1);
    b.b(0xC5, 0).b(0x00, 0).b(1, 0);
    b.stop();
    page.capture(b);
    ASSERT_EQ(page.rows(), 2);
    EXPECT_EQ(page.text(0, I3CCell::Type), "HDR-TSP");
    EXPECT_EQ(page.text(0, I3CCell::Error), "");
    const QString t = plain(page.detail(0));
    EXPECT_TRUE(t.contains(QStringLiteral("WORD #1  : 8A 74"))) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("PARITY ERR")));
    EXPECT_FALSE(t.contains(QStringLiteral("MISMATCH")));
    EXPECT_FALSE(t.contains(QStringLiteral("Parity   :")));
}

} // namespace
