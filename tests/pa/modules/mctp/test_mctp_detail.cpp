// The MCTP detail pages on the demonstration buses: message pages with and
// without the collapsed grid and its link, packet pages (SOM 0, PEC
// verdicts, binding fields), transfer text pages (ENTDAA, IBI, CCC errors),
// the links the module refuses, the I3C text writers, and every page of a
// capture checked as well-formed HTML by python3's html.parser.

#include "pa/framework/PADetailText.h"
#include "pa/modules/mctp/MctpDetail.h"
#include "pa/modules/mctp/MctpI3cText.h"
#include "pa/modules/mctp/MctpModule.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/MctpWords.h"
#include "support/TestEnv.h"
#include "tests/pa/modules/mctp/MctpTestPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace pa::modules::mctp;
using mctptest::Page;
namespace M = MctpMessageCell;

namespace {

// Runs one generated demonstration cycle through the MCTP decoder and hands out the detail pages
// of its rows. The constructor makes the bus words, captures them into the page, and keeps the
// script of the same cycle so that tests can compare a page with the bytes that were sent. Rows
// are looked up by content, so no test depends on a row's position. Expansion state lives in this
// capture's decoder, which means a new Capture starts with its grids collapsed. The handmade rows
// further down go through RowsPage instead.
struct Capture {
    explicit Capture(bool i3c) : page(i3c ? MctpOverI3cId : MctpOverI2cId)
    {
        // The SMBus page is told its endpoint addresses before the capture is decoded; setting the
        // bits after page.capture would be too late for the rows it builds. The I3C page gets
        // none.
        if (!i3c)
            for (int a : {simpa::kMctpBmc.address, simpa::kMctpEndpoints[0].address, simpa::kMctpEndpoints[1].address})
                page.param()->SetEndpointBit(a, true);
        sim::PaStreamConfig config;
        // The same seed feeds the word source and the cycle script. With different seeds the bytes
        // in cycle.transfers would no longer be the bytes on the bus, and the lookups by content
        // would fail.
        config.seed = 11;
        config.sampleRate = 10000000;
        sim::TrafficScenario scenario(config.seed);
        config.scenario = &scenario;
        cycle = i3c ? simpa::MctpI3cCycle(config.seed, 0) : simpa::MctpSmbusCycle(config.seed, scenario.params(), 0);
        auto source = i3c ? simpa::makeMctpI3cWordSource(config) : simpa::makeMctpSmbusWordSource(config);
        std::vector<uint32_t> words;
        // Asks for words up to the end of the first cycle: its start offset plus its duration.
        // Leaving out the offset would cut off the tail of the cycle.
        source->produce(simpa::kMctpFirstCyclePs + cycle.durationPs, words);
        mctptest::Bus bus;
        bus.words.assign(words.begin(), words.end());
        page.capture(bus);
    }
    QString packetPage(qint64 r)
    {
        QString out;
        EXPECT_TRUE(BuildMctpDetail(&page.ctx, &page.packets, r, out)) << r;
        return out;
    }
    QString messagePage(qint64 r)
    {
        QString out;
        EXPECT_TRUE(BuildMctpDetail(&page.ctx, &page.messages, r, out)) << r;
        return out;
    }
    // The message row whose type byte and body start with the bytes.
    qint64 messageRow(const QByteArray &start)
    {
        for (qint64 r = 0; r < page.messageRows(); ++r)
            if (page.message(r, M::Raw).toByteArray().mid(6).startsWith(start))
                return r;
        ADD_FAILURE() << "no message " << start.toHex().toStdString();
        return -1;
    }
    // The packet row whose transfer bytes (from the address byte) start with the bytes.
    qint64 packetRow(const std::function<bool(const QByteArray &)> &match)
    {
        for (qint64 r = 0; r < page.rows(); ++r) {
            const QByteArray raw = page.raw(r);
            const int n = quint8(raw[1]);
            if (match(raw.mid(11, n)))
                return r;
        }
        ADD_FAILURE() << "no such packet row";
        return -1;
    }

    Page page;
    // What the script says was sent. Expected bytes and PEC verdicts come from here, independent
    // of what the decoder reported.
    simpa::MctpDemoCycle cycle;
};

QByteArray Bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int v : b)
        a.append(char(v));
    return a;
}

// The labels of the bit table's rows, in order.
QStringList GridLabels(const QString &html)
{
    QStringList out;
    // Matches the grey label cell by its complete style text, so field names and values in other
    // cells are not picked up. Changing that style in the page writer makes this return an empty
    // list, and the grid comparisons then fail.
    const QRegularExpression label(QStringLiteral("<td rowspan='2' width='64' align='center' style='background:#E8E8E8;'><b>([^<]*)</b>"));
    for (auto it = label.globalMatch(html); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QStringList Labels(std::initializer_list<const char *> l)
{
    QStringList out;
    for (const char *s : l)
        out << QString::fromUtf8(s);
    return out;
}

// The complete heading element, not just the words, so that its absence can be checked without
// tripping over similar text elsewhere in the page.
const QString kRawDataDiv = QStringLiteral(
    "<div style='color:#1B4F72;font-weight:bold;margin-top:8px;font-family:Tahoma,Arial,sans-serif;'>Raw Data</div>");

} // namespace

TEST(MctpDetail, MessageGridCollapsesAboveTenRowsAndTheLinkExpandsIt)
{
    Capture c(false);
    // Get MCTP Version Support with one entry: +0, eight body rows, PEC.
    const qint64 ten = c.messageRow(Bytes({0x00, 0x01, 0x04, 0x00, 0x01}));
    QString html = c.messagePage(ten);
    EXPECT_EQ(GridLabels(html), Labels({"+0", "+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8", "PEC"}));
    EXPECT_FALSE(html.contains(QLatin1String("mctp:toggle")));
    EXPECT_FALSE(html.contains(kRawDataDiv));

    // The same with a byte more: eleven rows.
    const qint64 eleven = c.messageRow(Bytes({0x00, 0x03, 0x04, 0x00, 0x01}));
    html = c.messagePage(eleven);
    // Collapsing keeps +0 to +7, puts one "..." row in place of the hidden ones, and keeps the
    // last body row and the PEC. Here that hides just +8, hence "1 more rows" below.
    EXPECT_EQ(GridLabels(html), Labels({"+0", "+1", "+2", "+3", "+4", "+5", "+6", "+7", "...", "+9", "PEC"}));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>… 1 more rows … (展開全部 to see all)</b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("background:#FEF9E7;")));
    const QString link = QStringLiteral("<a href=\"mctp:toggle?row=%1\" style=\"color:#1F618D;font-weight:bold;\">").arg(eleven);
    EXPECT_TRUE(html.contains(link + QStringLiteral("[ -- 展開全部 -- ]</a>")));
    EXPECT_FALSE(html.contains(kRawDataDiv));
    // The list form holds every row even when the grid is collapsed.
    EXPECT_TRUE(html.contains(QStringLiteral("Payload = <b>1 bytes</b>")));

    // Clicking the link flips the row's state in the decoder but does not redraw anything here, so
    // the page has to be built again to see the change.
    ASSERT_TRUE(PALinkClicked(&c.page.ctx, nullptr, QStringLiteral("mctp:toggle?row=%1").arg(eleven)));
    html = c.messagePage(eleven);
    EXPECT_EQ(GridLabels(html), Labels({"+0", "+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8", "+9", "PEC"}));
    EXPECT_TRUE(html.contains(kRawDataDiv));
    EXPECT_TRUE(html.contains(link + QStringLiteral("[ -- 收合 -- ]</a>")));
    // The whole message record, 16 bytes a line.
    EXPECT_TRUE(html.contains(QStringLiteral("00 03 04 00 01 F1 F3 F1 00 3C")));

    ASSERT_TRUE(PALinkClicked(&c.page.ctx, nullptr, QStringLiteral("mctp:toggle?row=%1").arg(eleven)));
    // The size alone does not tell the two forms apart: collapsed, the "..." row stands for one
    // hidden row, so both forms have 11 labels. The check for "..." on the next line shows that
    // the second click collapsed the grid again.
    EXPECT_EQ(GridLabels(c.messagePage(eleven)).size(), 11);
    EXPECT_TRUE(c.messagePage(eleven).contains(QLatin1String("...")));

    // An expanded short message shows its raw data too, and still no link.
    ASSERT_TRUE(PALinkClicked(&c.page.ctx, nullptr, QStringLiteral("mctp:toggle?row=%1").arg(ten)));
    html = c.messagePage(ten);
    EXPECT_TRUE(html.contains(kRawDataDiv));
    EXPECT_FALSE(html.contains(QLatin1String("mctp:toggle")));
}

TEST(MctpDetail, OnlyTheModulesToggleLinkIsFollowed)
{
    Capture c(false);
    // Each entry breaks one part of the accepted form: a row that is not a plain number, is empty,
    // negative or absent, another action, another scheme or letter case, or an extra parameter n
    // that is not a number.
    const char *refused[] = {
        "mctp:toggle?row=abc", "mctp:toggle?row=1x", "mctp:toggle?row=", "mctp:toggle?n=2", "mctp:toggle",
        "mctp:other?row=3", "http://example.com/?row=3", "file:///etc/passwd", "MCTP:toggle?row=3",
        "mctp:toggle?row=3&n=x", "mctp:toggle?row=-1", "javascript:alert(1)",
    };
    for (const char *l : refused) {
        EXPECT_FALSE(PALinkClicked(&c.page.ctx, nullptr, QString::fromLatin1(l))) << l;
    }
    // A refused link must also leave no trace, so the expansion state of each message row is
    // checked, not just the return value.
    for (qint64 r = 0; r < c.page.messageRows(); ++r)
        EXPECT_FALSE(c.page.decoder()->RowExpanded(r)) << r;
    // The same address with a numeric n is followed, which shows that the entry with n=x was
    // refused for its value and not for having a second parameter.
    EXPECT_TRUE(PALinkClicked(&c.page.ctx, nullptr, QStringLiteral("mctp:toggle?row=3&n=1")));
    EXPECT_TRUE(c.page.decoder()->RowExpanded(3));
}

TEST(MctpDetail, MessagePecAndHeading)
{
    Capture c(false);
    // The Get Message Type Support response whose last packet's PEC is wrong.
    const qint64 bad = c.messageRow(Bytes({0x00, 0x02, 0x05, 0x00, 0x06}));
    const QString html = c.messagePage(bad);
    const QString rx = HexByte(unsigned(c.page.message(bad, M::RxPec).toInt())),
                  calc = HexByte(unsigned(c.page.message(bad, M::CalcPec).toInt()));
    // If both bytes were equal, the "exp" text and the red PEC row expected below would make no
    // sense, so the test stops here.
    ASSERT_NE(rx, calc);
    EXPECT_TRUE(html.contains(QStringLiteral("PEC = <b>%1h (exp %2h, BAD)</b>").arg(rx, calc))) << qPrintable(html);
    // The size in the heading leaves out the type byte: a message that is just a type byte reads
    // "0 bytes", as MessagePageCases shows.
    EXPECT_TRUE(html.contains(QStringLiteral("<b>MCTP Control</b> &nbsp;&middot;&nbsp; MsgType 00h &nbsp;&middot;&nbsp; 10 bytes")));
    EXPECT_TRUE(html.contains(QStringLiteral("background:#FADBD8; font-size:8pt;'><b>PEC</b>")));

    const qint64 good = c.messageRow(Bytes({0x00, 0x01, 0x04, 0x00, 0x01}));
    const QString ok = c.messagePage(good);
    EXPECT_TRUE(ok.contains(QStringLiteral("PEC = <b>%1h</b>").arg(HexByte(unsigned(c.page.message(good, M::RxPec).toInt())))));
    EXPECT_TRUE(ok.contains(QStringLiteral("background:#D5F5E3; font-size:8pt;'><b>PEC</b>")));
    EXPECT_TRUE(ok.contains(QStringLiteral("MsgType: MCTP Control (00h)")));

    // A message that lost its first packet has no type byte: its first body byte reads as one.
    for (qint64 r = 0; r < c.page.messageRows(); ++r) {
        if (!c.page.message(r, M::MsgType).toString().startsWith(QLatin1String("Unknown")))
            continue;
        const QString lone = c.messagePage(r);
        EXPECT_TRUE(lone.contains(QStringLiteral("MsgType 44h"))) << qPrintable(lone);
        EXPECT_TRUE(lone.contains(QStringLiteral(">D0</b>")));
    }
}

TEST(MctpDetail, PacketPages)
{
    Capture c(false);
    // A packet without SOM: body cells numbered from D0 right after the transport header.
    const qint64 noSom = c.packetRow([](const QByteArray &b) { return b.size() > 8 && b[1] == 0x0F && !(quint8(b[7]) & 0x80); });
    QString html = c.packetPage(noSom);
    QStringList labels = GridLabels(html);
    ASSERT_GE(labels.size(), 10);
    // The address, command code, byte count, source address and four transport header bytes fill
    // +0 to +7. With no type row in between, +8 is already body byte D0.
    EXPECT_EQ(labels.mid(0, 9), Labels({"+0", "+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8"}));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Msg Body D0</b>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>Msg Type</b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("0F (MCTP)")));
    // The type text: I2C_STATIC for an address the address map lists, else Private.
    const int target = quint8(c.page.raw(noSom)[11]) >> 1;
    EXPECT_TRUE(html.startsWith(c.page.decoder()->AddressTables().listed[target] ? QStringLiteral("<b>Type:</b> I2C_STATIC<br><br>")
                                                                              : QStringLiteral("<b>Type:</b> Private<br><br>")));

    // Every MCTP packet's PEC verdict agrees with the script's CRC-8.
    int bad = 0, good = 0;
    for (const auto &t : c.cycle.transfers) {
        if (!t.mctp)
            continue;
        // The whole transfer, address and PEC included, serves as the search key, so the page that
        // is checked belongs to exactly these bytes.
        const QByteArray want(reinterpret_cast<const char *>(t.bytes.data()), int(t.bytes.size()));
        const qint64 r = c.packetRow([&](const QByteArray &b) { return b == want; });
        if (r < 0)
            continue;
        // The PEC covers everything before it, the address byte included, so just the last byte is
        // dropped before the CRC is computed.
        std::vector<uint8_t> body(t.bytes.begin(), t.bytes.end() - 1);
        const uint8_t calc = simpa::MctpSmbusPec(body);
        html = c.packetPage(r);
        if (calc == t.bytes.back()) {
            ++good;
            EXPECT_TRUE(html.contains(QStringLiteral("%1 (OK)</td>").arg(HexByte(calc)))) << r;
        } else {
            ++bad;
            EXPECT_TRUE(html.contains(QStringLiteral("%1 (BAD calc %2h)</td>").arg(HexByte(t.bytes.back()), HexByte(calc)))) << r;
        }
        // The body of a first packet goes to the type's decoder: MCTP Control rows by name.
        if ((t.bytes[7] & 0x80) && t.bytes[8] == 0x00)
            EXPECT_TRUE(html.contains(QStringLiteral("<b>Instance ID</b>"))) << r;
        // A byte count that disagrees names the count expected.
        if (t.bytes[2] + 4 != int(t.bytes.size()))
            EXPECT_TRUE(html.contains(QStringLiteral("%1 (exp %2h)").arg(HexByte(t.bytes[2]), HexByte(unsigned(t.bytes.size() - 4))))) << r;
    }
    // Keeps the loop from passing without having tested both verdicts: the cycle must hold at
    // least one wrong PEC and ten right ones.
    EXPECT_GE(bad, 1);
    EXPECT_GE(good, 10);

    // The plain I2C device: a transfer text page of an I2C write, its
    // acknowledge bits as they are (SMBus has no T-bits).
    const qint64 plain = c.packetRow([](const QByteArray &b) { return !b.isEmpty() && (quint8(b[0]) >> 1) == simpa::kMctpPlainI2cDevice; });
    html = c.packetPage(plain);
    EXPECT_TRUE(html.startsWith(QStringLiteral("<pre>")));
    EXPECT_TRUE(html.contains(QStringLiteral("  Address  : 50h\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>I2C_STATIC</b>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("\n34, ACK\n"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("[Raw Data]")));
}

TEST(MctpDetail, I3cTransferPages)
{
    Capture c(true);
    // The pages are built once, and each check below then finds its page by a text that identifies
    // it, because row numbers would shift whenever the demonstration traffic changes.
    QStringList pages;
    for (qint64 r = 0; r < c.page.rows(); ++r)
        pages << c.packetPage(r);
    // Returns the first page with the text. On a miss it records a failure and returns an empty
    // string, so the checks that follow fail as well instead of reading some other page.
    auto find = [&](const QString &needle) {
        for (const QString &p : pages)
            if (p.contains(needle))
                return p;
        ADD_FAILURE() << "no page with " << needle.toStdString();
        return QString();
    };
    // An ENTDAA round: the device lines, the MCTP endpoint remark, the 8 bytes of the round.
    QString p = find(QStringLiteral("(DCR CCh: an MCTP endpoint - DSP0233)"));
    EXPECT_TRUE(p.contains(QStringLiteral("(046A12340001)")));
    EXPECT_TRUE(p.contains(QStringLiteral("  [7:6]  Device Role                    0      I3C Target\n")));
    EXPECT_TRUE(p.contains(QStringLiteral(" [7:0]:MCTP(CC)\n")));
    // Six bytes of Provisioned ID, then the BCR 27h and the DCR CCh. The ninth byte, which carries
    // the assigned address and its parity, must not appear in the dump, which is what the next
    // line checks. BCR 27h is 0010 0111, so bits 7:6 are 0 and the role reads "I3C Target".
    EXPECT_TRUE(p.contains(QStringLiteral("04 6A 12 34 00 01 27 CC")));
    EXPECT_FALSE(p.contains(QStringLiteral("04 6A 12 34 00 01 27 CC A")));
    // The IBI of an endpoint.
    p = find(QStringLiteral("  MDB      : AEh (MCTP reply ready - DSP0233)\n"));
    EXPECT_TRUE(p.contains(QStringLiteral(">IBI</b>")));
    // GETBCR of the other device: the BCR table of 10h.
    p = find(QStringLiteral("<b>BCR</b> (10h)\n"));
    EXPECT_TRUE(p.contains(QStringLiteral("  [4]    Virtual Target Support         1      Virtual targets present\n")));
    // The broadcast ENEC with a wrong T bit: its bits and the error in red.
    p = find(QStringLiteral("<b>Enable Target Events Command Byte</b> (09h)"));
    EXPECT_TRUE(p.contains(QStringLiteral("  [3]   ENHJ    1      Enable Hot-Join event\n")));
    EXPECT_TRUE(p.contains(QStringLiteral("<span style=\"color:#C80000;\"><b>Errors</b></span>\n")));
    EXPECT_TRUE(p.contains(QStringLiteral("  <span style=\"color:#C80000;\">- TE2</span>\n")));
    EXPECT_TRUE(p.contains(QStringLiteral("  T-bit    : T1\n")));
    // The target lines of an address ENTDAA assigned.
    p = find(QStringLiteral("  Target   : assigned in ENTDAA Round "));
    EXPECT_TRUE(p.contains(QStringLiteral("    DCR    : ")));
    // GETSTATUS without a defining byte: the MSB line and the LSB table.
    p = find(QStringLiteral("<b>MSB</b>\n[15:8]Vendor Reserved: 10\n"));
    EXPECT_TRUE(p.contains(QStringLiteral("  [7:6]  Activity Mode      0      Normal\n")));
}

TEST(MctpDetail, EveryDemoPageIsWellFormedHtml)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    // The number of files kept so far names the next one, so no page overwrites another. The file
    // is closed when the lambda returns, which puts its text on disk before python reads it. A
    // failed ASSERT leaves just the lambda, not the test.
    auto keep = [&](const QString &html) {
        const QString path = dir.filePath(QStringLiteral("page%1.html").arg(files.size()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html.toUtf8());
        files << path;
    };
    bool markup = false;
    for (bool i3c : {false, true}) {
        Capture c(i3c);
        for (qint64 r = 0; r < c.page.rows(); ++r) {
            QString out;
            // Called directly and not through packetPage, because a packet row without a page is
            // no failure in this test; it is simply not written.
            if (BuildMctpDetail(&c.page.ctx, &c.page.packets, r, out))
                keep(out);
        }
        for (qint64 r = 0; r < c.page.messageRows(); ++r) {
            keep(c.messagePage(r));
            // Each message is kept in both forms, collapsed first. The hex dump with the escaped
            // characters is part of the expanded form, so that is the one examined below.
            c.page.decoder()->ToggleExpandedRow(r);
            const QString expanded = c.messagePage(r);
            keep(expanded);
            // The message with "<", ">", "&" and quotes: in the hex dump as character references only.
            if (c.page.message(r, M::Raw).toByteArray().contains("<b>&\"'")) {
                markup = true;
                EXPECT_TRUE(expanded.contains(QStringLiteral("&#60;&#98;&#62;&#38;&#34;&#39;")));
                EXPECT_FALSE(expanded.contains(QStringLiteral("<b>&")));
            }
        }
    }
    // Proves that the demonstration traffic really held the message with markup characters;
    // without it the escaping checks above would never have run.
    EXPECT_TRUE(markup);
    ASSERT_GT(files.size(), 50);
    QProcess py;
    // One process checks all the files, which are passed as arguments. The temporary directory is
    // declared at the top of the test, so it outlives the process.
    py.start(QStringLiteral("/usr/bin/python3"),
             QStringList{QStringLiteral(PC_TEST_SOURCE_DIR "/tests/pa/modules/mctp/check_detail_html.py")} + files);
    // Allows two minutes. The result is also false when python could not be started, so a missing
    // interpreter fails the test here.
    ASSERT_TRUE(py.waitForFinished(120000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardOutput().toStdString() << py.readAllStandardError().toStdString();
}

TEST(MctpDetail, RowsWithoutAPageAndShortRecords)
{
    Capture c(false);
    // A recognisable value, to show that a refused call leaves the caller's string alone. The
    // refusals tried are the row just past the end, a negative row and a null context.
    QString out = QStringLiteral("untouched");
    EXPECT_FALSE(BuildMctpDetail(&c.page.ctx, &c.page.messages, c.page.messageRows(), out));
    EXPECT_FALSE(BuildMctpDetail(&c.page.ctx, &c.page.messages, -1, out));
    EXPECT_FALSE(BuildMctpDetail(nullptr, &c.page.messages, 0, out));
    EXPECT_EQ(out, QStringLiteral("untouched"));
}

namespace {

// Marks each text of the MctpDetail context with a leading "#", so a test can tell whether a text
// was looked up through Qt's translation or returned as it stands.
class LinkTranslator : public QTranslator {
public:
    // A QTranslator that has loaded no file reports itself empty, and installTranslator returns
    // false for such a one. This one has its texts in code, so it says otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string tells Qt that there is no translation here, so texts of other contexts
        // fall back to the next translator or to their source text.
        if (qstrcmp(context, "MctpDetail") != 0)
            return QString();
        return QStringLiteral("#") + QString::fromUtf8(source);
    }
};

} // namespace

TEST(MctpDetail, LinkTextsGoThroughTheTranslator)
{
    EXPECT_EQ(MctpExpandLinkText(), QStringLiteral("[ -- 展開全部 -- ]"));
    LinkTranslator t;
    QCoreApplication::installTranslator(&t);
    EXPECT_EQ(MctpExpandLinkText(), QStringLiteral("#[ -- 展開全部 -- ]"));
    EXPECT_EQ(MctpCollapseLinkText(), QStringLiteral("#[ -- 收合 -- ]"));
    // The translator is global to the application; it is taken out so that later tests see the
    // plain link texts again.
    QCoreApplication::removeTranslator(&t);
}

// ---- the I3C text writers ------------------------------------------------------------------------

TEST(MctpI3cText, CccByteCases)
{
    // One call of DecodeCccByte. In these cases state 5 goes with broadcast CCCs (codes below 80h)
    // and state 6 with direct ones.
    struct Step {
        int state, ccc, r, p, byte;
    };
    // The steps of a case are decoded in order into one text, which must contain each string in
    // has and none in hasNot. Example: GETBCR 2Fh is 0010 1111, so bits 5, 3 and 0 read 1, while
    // bit 4 and the role in bits 7:6 read 0.
    struct Case {
        const char *what;
        int definingIn;
        std::vector<Step> steps;
        std::vector<const char *> has;
        std::vector<const char *> hasNot;
    } cases[] = {
        {"GETBCR 2Fh", -1, {{6, 0x8E, 1, 0, 0x2F}},
         {"  [7:6]  Device Role                    0      I3C Target\n",
          "  [5]    Advanced Capabilities          1      Supports v1.1 advanced CCCs\n",
          "  [4]    Virtual Target Support         0      Single target\n",
          "  [3]    Offline Capable                1      May go offline (retains state)\n",
          "  [0]    Max Data Speed Limitation      1      SDR speed limited (see GETMXDS)\n"},
         {}},
        {"GETDCR CCh", -1, {{6, 0x8F, 1, 0, 0xCC}}, {"\n<b>DCR</b>(CC)\n [7:0]:MCTP(CC)\n"}, {}},
        {"GETDCR 10h", -1, {{6, 0x8F, 1, 0, 0x10}}, {"\n<b>DCR</b>(10)\n"}, {"[7:0]"}},
        {"GETSTATUS after D7h", 0xD7, {{6, 0x90, 1, 0, 0x12}, {6, 0x90, 1, 1, 0x34}},
         {"<b>NASTAT</b>\n[7:0]Current Status: 12\n"}, {"34", "LSB"}},
        {"GETSTATUS without defining byte", -1, {{6, 0x90, 1, 0, 0x00}, {6, 0x90, 1, 1, 0x25}},
         {"<b>MSB</b>\n[15:8]Vendor Reserved: 00\n", "  [5]    Protocol Error     1      Yes (target detected an error)\n",
          "  [3:0]  Pending Interrupt  5h     Interrupt pending\n"},
         {}},
        {"GETCAPS, five bytes", -1,
         {{6, 0x95, 1, 0, 0xFF}, {6, 0x95, 1, 1, 0x00}, {6, 0x95, 1, 2, 0x00}, {6, 0x95, 1, 3, 0x00}, {6, 0x95, 1, 4, 0x77}},
         {"<b>GETCAP1</b>\n[7]HDR Mode 7: 1\n", "<b>GETCAP2</b>", "<b>GETCAP3</b>", "<b>GETCAP4</b>"},
         {"GETCAP5", "77"}},
        {"GETCAPS after TESTPAT", 0x5A, {{6, 0x95, 1, 0, 0xA1}, {6, 0x95, 1, 1, 0xB2}},
         {"<b>TESTPAT</b>\nTESTPAT1: A1\nTESTPAT2: B2\n"}, {}},
        {"DEFTGTS blocks", -1, {{5, 0x08, 0, 5, 0x20}, {5, 0x08, 0, 9, 0x30}},
         {"\n<b>Target or Group Address_0</b>: 20\n", "\n<b>Target or Group Address_1</b>: 30\n"}, {}},
        {"ENTTM", -1, {{5, 0x0B, 0, 0, 0x00}}, {"<b>Test Mode Byte</b>Exit Test Mode(00)\n"}, {}},
        {"ENTTM reserved", -1, {{5, 0x0B, 0, 0, 0x02}}, {"<b>Test Mode Byte</b>MIPI Reserved(02)\n"}, {}},
        {"SETXTIME direct", -1, {{6, 0x98, 1, 0, 0x01}, {6, 0x98, 1, 5, 0x02}},
         {"<b>State</b>: 01\n", "<b>Extra byte 1</b>: 02\n"}, {}},
        {"ENEC on a read part", -1, {{5, 0x00, 1, 0, 0x09}}, {}, {"Enable"}},
    };
    for (const Case &c : cases) {
        QString text;
        // Both are passed by reference and may be changed by a step, so they live as long as the
        // case and start fresh for the next one. For GETSTATUS and GETCAPS the defining byte
        // decides how the data is labelled: D7h gives NASTAT and 5Ah gives TESTPAT.
        int defining = c.definingIn, context = -1;
        // True means that the CCC has a data decoder, not that text was added: the last case
        // expects true and still no "Enable" text.
        for (const Step &s : c.steps)
            EXPECT_TRUE(DecodeCccByte(s.state, s.ccc, s.r, s.p, quint8(s.byte), 0, defining, context, text)) << c.what;
        for (const char *h : c.has)
            EXPECT_TRUE(text.contains(QString::fromUtf8(h))) << c.what << ": " << h << "\n" << text.toStdString();
        for (const char *h : c.hasNot)
            EXPECT_FALSE(text.contains(QString::fromUtf8(h))) << c.what << ": " << h;
    }
    // SETDASA to 7'h01: the segment address byte decides the label.
    QString text;
    int defining = -1, context = -1;
    // The segment address byte 02h is 01h shifted left by one, which selects the 7'h01 label. The
    // data byte 61h is split the same way: 30h in the upper seven bits and 1 in bit 0.
    EXPECT_TRUE(DecodeCccByte(6, 0x87, 1, 0, 0x61, 0x02, defining, context, text));
    EXPECT_EQ(text, QStringLiteral("\n<b>7'h01(Static)</b><b>/1'b1</b>: 30\n"));
    // The defining byte of a GETSTATUS write and the sub-command of RSTACT come back.
    text.clear();
    // Here the defining byte is an output: the call stores D8h for the data bytes that follow.
    // RSTACT below hands its sub-command back through context in the same manner.
    EXPECT_TRUE(DecodeCccByte(6, 0x90, 0, 0, 0xD8, 0, defining, context, text));
    EXPECT_EQ(defining, 0xD8);
    EXPECT_TRUE(DecodeCccByte(5, 0x2A, 0, 0, 0x02, 0, defining, context, text));
    EXPECT_EQ(context, 0x02);
    // CCCs without a data decoder append nothing.
    text.clear();
    for (int code : {0x06, 0x07, 0x99, 0x2D, 0xE0}) {
        EXPECT_FALSE(DecodeCccByte(6, code, 1, 0, 0x11, 0, defining, context, text)) << code;
    }
    EXPECT_TRUE(text.isEmpty());
}

TEST(MctpI3cText, PrivateDataParity)
{
    struct Case {
        int byte, ack;
        bool write, known;
        const char *text;
    } cases[] = {
        {0x01, 0, true, true, "\n01, T0\n"},
        {0x01, 1, true, true, "\n<span style=\"color:#C80000;\">01, T1 (TE2 Error)</span>\n"},
        {0x03, 0, true, true, "\n<span style=\"color:#C80000;\">03, T0 (TE2 Error)</span>\n"},
        {0x03, 0, false, true, "\n03, T0\n"},
        {0x03, 0, true, false, "\n03, T0\n"},
        {0x00, 1, true, true, "\n00, T1\n"},
    };
    for (const Case &c : cases) {
        QString text;
        PrivateDataText(quint8(c.byte), c.ack, c.write, c.known, text);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.byte << " " << c.ack;
    }
}

TEST(MctpI3cText, EntdaaRoundRecordFromTheBitStream)
{
    // The record packed independently: 72 bits, each unit's 8 bits then its T bit.
    const quint8 record[9] = {0x04, 0x6A, 0x12, 0x34, 0x00, 0x01, 0x27, 0xCC, 0xA1};
    // The nine record bytes laid out as one bit stream, highest bit first, since the round is cut
    // into units of nine bits that do not line up with the bytes.
    int bits[72];
    for (int i = 0; i < 72; ++i)
        bits[i] = (record[i / 8] >> (7 - i % 8)) & 1;
    quint8 v[8], t[8];
    // Eight units of nine bits use up the 72 bits, the last index being 9*7+8 = 71. Unit 0 is 04h
    // with the first bit of 6Ah as its T bit. Unit 1 takes the other seven bits of 6Ah and the
    // first of 12h: 1101 0100, or D4h.
    for (int k = 0; k < 8; ++k) {
        int x = 0;
        for (int b = 0; b < 8; ++b)
            x = (x << 1) | bits[9 * k + b];
        v[k] = quint8(x);
        t[k] = quint8(bits[9 * k + 8]);
    }
    quint8 out[9];
    QString text;
    EntdaaRoundText(v, t, out, text);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out), 9), QByteArray(reinterpret_cast<const char *>(record), 9));
    EXPECT_TRUE(text.contains(QStringLiteral("<b>\nProvisioned ID</b>(046A12340001)\n")));
    // Bits 47:33 are the top 15 bits of the ID: 046Ah shifted right by one is 0235h, 565 in
    // decimal.
    EXPECT_TRUE(text.contains(QStringLiteral(" [47:33]MIPI Manufacturer ID: 0x0235 (565)\n")));
    // The ninth byte A1h is 1010 0001: the upper seven bits give address 50h and bit 0 is the
    // parity.
    EXPECT_TRUE(text.contains(QStringLiteral("\n<b>Dynamic Address:</b>50 <b>,Parity:</b>1\n")));
}

TEST(MctpI3cText, HeadingAndDescriptions)
{
    QString text = QStringLiteral("old");
    const QColor colour = I3cHeadingText(6, 0x8E, text);
    // The expected text is built from the colour that was returned, so the test ties the two spans
    // to that colour without fixing its value. Starting from "old" shows that the heading replaces
    // the text instead of appending to it.
    const QString hex = QString::asprintf("%02X%02X%02X", colour.red(), colour.green(), colour.blue());
    EXPECT_EQ(text, QStringLiteral("<span style=\"color:#%1;\"><b>Direct</b></span> - <span style=\"color:#%1;\"><b>GETBCR</b></span>"
                                   "\n===============================\n").arg(hex));
    // With state 18 and code FFh there is no CCC to name, so the heading has no " - " part.
    I3cHeadingText(18, 0xFF, text);
    EXPECT_FALSE(text.contains(QLatin1String(" - ")));
    EXPECT_EQ(CccDescriptionLine(0x06), QStringLiteral("  Reset Dynamic Address Assignment\n"));
    // The direct codes for the activity states start at 82h, so 85h is state 3. A code without a
    // description, such as 07h below, gives an empty line.
    EXPECT_EQ(CccDescriptionLine(0x85), QStringLiteral("  Enter Activity State 3 [Direct] (~10ms latency tolerance)\n"));
    EXPECT_TRUE(CccDescriptionLine(0x07).isEmpty());
}

// ---- rows as a page file could bring them --------------------------------------------------------

namespace {

// A transfer record: values with their symbols and T/ACK flags, the frame
// state, CCC code and restart count, and the endpoint byte (-1: none).
QByteArray TransferRecord(const std::vector<int> &values, const std::string &symbols, const std::vector<int> &flags,
                          int state, int ccc, int restart, int mctp)
{
    const int n = int(values.size()), m = int(flags.size());
    // Eleven fixed bytes, then n values, n symbols and m flags. For three values and three flags
    // that is 20 bytes: values at 11 to 13, symbols at 14 to 16, flags at 17 to 19. The symbols
    // string must have at least n characters, and each count must fit in one byte.
    QByteArray r(11 + 2 * n + m, '\0');
    r[0] = 3;
    r[1] = char(n);
    r[4] = char(m);
    r[5] = 1;
    r[6] = char(restart >> 8);
    r[7] = char(restart & 0xFF);
    r[8] = char(state);
    r[10] = char(ccc);
    for (int i = 0; i < n; ++i) {
        r[11 + i] = char(values[size_t(i)]);
        r[11 + n + i] = symbols[size_t(i)];
    }
    for (int k = 0; k < m; ++k)
        r[11 + 2 * n + k] = char(flags[size_t(k)]);
    // The endpoint byte comes last, so a record without it is one byte shorter and nothing else
    // moves.
    if (mctp >= 0)
        r.append(char(mctp));
    return r;
}

// Builds pages from handmade rows. They go into its own store, while page lends just the context,
// the mode and the decoder, so records that no capture would produce can be tried.
struct RowsPage {
    explicit RowsPage(qint32 id) : page(id) {}
    QString packet(const QByteArray &raw, const QString &summary, bool *built = nullptr)
    {
        PAReportRecord rec;
        // The cell's position depends on the bus type, so it is looked up by mode. The column of
        // one bus would put the bytes in the wrong cell on the other.
        rec.cells[MctpPacketCell(page.mode(), MctpPacketField::Raw)] = raw;
        rec.cells[MctpPacketCell(page.mode(), MctpPacketField::MsgBody)] = summary;
        store.Append(rec);
        QString out;
        const bool ok = BuildMctpDetail(&page.ctx, &store, qint64(store.Count()) - 1, out);
        if (built)
            *built = ok;
        return out;
    }
    // Unlike packet, this expects the page to be built, so refused records have to be tried by
    // calling BuildMctpDetail directly.
    QString message(const QByteArray &record, int rx, int calc, int pecError, int seqError)
    {
        PAReportRecord rec;
        rec.cells[M::Raw] = record;
        rec.cells[M::RxPec] = rx;
        rec.cells[M::CalcPec] = calc;
        rec.cells[M::PecError] = pecError;
        rec.cells[M::SeqError] = seqError;
        store.Append(rec);
        QString out;
        EXPECT_TRUE(BuildMctpDetail(&page.ctx, &store, qint64(store.Count()) - 1, out));
        return out;
    }
    Page page;
    PARowStore store;
};

} // namespace

TEST(MctpDetail, TransferTextPageCases)
{
    RowsPage p(MctpOverI3cId);
    // A broadcast ENEC with data 09h and T bit 0, shared by the first three cases so that just the
    // summary differs between them.
    const QByteArray ccc = TransferRecord({0xFC, 0x00, 0x09}, "257", {0, 1, 0}, 5, 0x00, 0, 0);
    struct Case {
        const char *what;
        QByteArray raw;
        const char *summary;
        std::vector<const char *> has, hasNot;
    } cases[] = {
        {"two errors", ccc, "09  [TE2, , TE5 ]",
         {"<b>Errors</b></span>\n  <span style=\"color:#C80000;\">- TE2</span>\n  <span style=\"color:#C80000;\">- TE5</span>\n"},
         {"- \n", "- </span>"}},
        {"empty brackets", ccc, "09 []", {}, {"Errors"}},
        {"markup in the summary", ccc, "<img src=x>[<b>x</b>&amp;]",
         {"- &lt;b&gt;x&lt;/b&gt;&amp;amp;</span>"}, {"<b>x</b>", "<img"}},
        {"parts that do not fit", TransferRecord({0xFC, 0x00}, "25", {0, 1, 0, 0, 0, 0, 0, 0, 0}, 5, 0x00, 0, 0).left(16), "",
         {"<b>Broadcast</b>\n\n[Insufficient data]\n"}, {"[Raw Data]"}},
        {"no values", TransferRecord({}, "", {}, 7, 0xFF, 0, 0), "", {"[Insufficient data]"}, {}},
        {"IBI with another MDB", TransferRecord({0xA1, 0x12, 0x34}, "277", {0, 0, 0}, 18, 0xFF, 0, 0), "",
         {"  MDB      : 12h\n", "\n34, T0\n"}, {"DSP0233"}},
        {"static I2C data", TransferRecord({0xA0, 0x12, 0x34}, "277", {0, 0, 1}, 2, 0xFF, 0, 0), "",
         {"\n12, ACK\n", "\n34, NACK\n"}, {}},
        {"CCC without a data decoder", TransferRecord({0xFC, 0x2D, 0x44}, "257", {0, 1, 1}, 5, 0x2D, 0, 0), "",
         {"\n44, T1\n", "<b>MLANE</b></span> (CCC 2Dh)\n"}, {}},
        {"activity state CCC", TransferRecord({0xFC, 0x02}, "25", {0, 0}, 5, 0x02, 0, 0), "",
         {"  Enter Activity State 0 (no latency requirement)\n"}, {}},
    };
    for (const Case &c : cases) {
        const QString html = p.packet(c.raw, QString::fromUtf8(c.summary));
        EXPECT_TRUE(html.startsWith(QStringLiteral("<pre>"))) << c.what;
        for (const char *h : c.has)
            EXPECT_TRUE(html.contains(QString::fromUtf8(h))) << c.what << ": " << h << "\n" << html.toStdString();
        for (const char *h : c.hasNot)
            EXPECT_FALSE(html.contains(QString::fromUtf8(h))) << c.what << ": " << h;
    }
    // Records too short for the frame fields have no page.
    for (const char *hex : {"030100000001", "03010000000000000005", "0301000000"}) {
        bool built = true;
        p.packet(QByteArray::fromHex(hex), QString(), &built);
        EXPECT_FALSE(built) << hex;
    }
}

TEST(MctpDetail, SmbusPacketFieldCases)
{
    RowsPage p(MctpOverI2cId);
    // Takes the bytes by value so that a computed PEC can be added at the end. The endpoint byte 1
    // asks for the packet page with its grid, where the text page cases pass 0.
    auto packet = [&](std::vector<int> bytes, bool pec) {
        if (pec) {
            std::vector<quint8> b(bytes.begin(), bytes.end());
            bytes.push_back(MctpPec(b.data(), int(b.size())));
        }
        const std::string sym(bytes.size(), '7');
        return p.packet(TransferRecord(bytes, sym, std::vector<int>(bytes.size(), 0), 7, 0xFF, 0, 1), QString());
    };
    // Command code, byte count, source address bit and header version all wrong.
    QString html = packet({0x20, 0x0E, 0x09, 0x22, 0x02, 0x09, 0x08, 0xC8, 0x00, 0x80, 0x02}, true);
    for (const char *h : {"0E (≠ 0Fh!)", "09 (exp 08h)", "<b>!MCTP(IPMI/IPMB)</b>", "2 (invalid!)", "<b>Rq</b>",
                          "MCTP Control (00)", "<b>Destination EID</b>", "08</td>", " (OK)</td>"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(h))) << h << "\n" << html.toStdString();
    // Right binding fields show their values alone.
    html = packet({0x20, 0x0F, 0x08, 0x21, 0x01, 0x09, 0x08, 0xC8, 0x00, 0x80, 0x02}, true);
    for (const char *h : {"0F (MCTP)", ">08</td>", "<b>MCTP</b>", ">1</td>"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(h))) << h;
    EXPECT_FALSE(html.contains(QStringLiteral("(invalid!)")));
    EXPECT_FALSE(html.contains(QStringLiteral("(exp ")));
    // A type without a body decoder: plain byte rows; a wrong PEC with the computed one.
    html = packet({0x20, 0x0F, 0x08, 0x21, 0x01, 0x09, 0x08, 0xC8, 0x09, 0xAA, 0xBB, 0x00}, false);
    std::vector<quint8> b = {0x20, 0x0F, 0x08, 0x21, 0x01, 0x09, 0x08, 0xC8, 0x09, 0xAA, 0xBB};
    EXPECT_TRUE(html.contains(QStringLiteral("00 (BAD calc %1h)").arg(HexByte(MctpPec(b.data(), int(b.size()))))));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Msg Body D1</b>")));
    EXPECT_EQ(GridLabels(html), Labels({"+0", "+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8", "+9", "+10", "+11"}));
    // Cut after the transport header's flags: no type row, no PEC row.
    html = packet({0x20, 0x0F, 0x08, 0x21, 0x01, 0x09, 0x08, 0xC8}, false);
    EXPECT_EQ(GridLabels(html).last(), QStringLiteral("+7"));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>PEC</b>")));
}

TEST(MctpDetail, MessagePageCases)
{
    RowsPage p(MctpOverI2cId);
    // Only the type byte: the +0 row and the PEC row.
    QString html = p.message(QByteArray::fromHex("030100000000") + QByteArray::fromHex("05"), 0x3C, 0x3C, 1, 1);
    EXPECT_EQ(GridLabels(html), Labels({"+0", "PEC"}));
    EXPECT_TRUE(html.contains(QStringLiteral("PEC = <b>3Ch (exp 3Ch, BAD (earlier pkt))</b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b style=\"color:#C0392B;\">(PktSeq discontinuous)</b><br>")));
    EXPECT_TRUE(html.contains(QStringLiteral("MsgType 05h &nbsp;&middot;&nbsp; 0 bytes")));
    // An SPDM page names the sizes it used.
    const SpdmSizeState s = p.page.decoder()->SpdmSizes();
    EXPECT_TRUE(html.contains(QStringLiteral("(H=%1)").arg(s.h)));
    // A record without the wrapper, a type without a decoder: D rows from +1.
    html = p.message(QByteArray::fromHex("09A0A1"), 0x11, 0x22, 0, 0);
    EXPECT_EQ(GridLabels(html), Labels({"+0", "+1", "+2", "PEC"}));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>D1</b></td></tr><tr><td colspan='8' align='center'>A1</td>")));
    EXPECT_FALSE(html.contains(QStringLiteral("(H=")));
    EXPECT_FALSE(html.contains(QStringLiteral("PktSeq")));
    // An empty record has no page.
    PAReportRecord rec;
    rec.cells[M::Raw] = QByteArray();
    p.store.Append(rec);
    // As with a row out of range, an empty record must leave the caller's text as it was.
    QString out = QStringLiteral("kept");
    EXPECT_FALSE(BuildMctpDetail(&p.page.ctx, &p.store, qint64(p.store.Count()) - 1, out));
    EXPECT_EQ(out, QStringLiteral("kept"));
}
