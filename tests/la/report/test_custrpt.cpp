/*
 * Checks that decoded text blocks and sampled signals merge into one comma-separated report
 * ordered by time. Page holds the labels, the sample store and the decoder blocks, and hands them
 * to buildCustomReport or LaCustRptThread through a source made of pointers and callbacks. The
 * result is a single byte block, which lines() cuts into rows for exact comparison. Two tests
 * drive the decoder cursor directly, and one follows a report through the thread, the model and a
 * saved CSV to an outside reader. A Page must outlive its sources, since they point into it.
 */
#include "la/report/LaCustRpt.h"
#include "la/report/LaCustRptThread.h"
#include "la/report/LaCustomizeRptHandler.h"

#include "ReportFixtures.h"
#include "la/decode/LaDecodeReport.h"
#include "la/waveform/LaWaveformRecords.h"
#include "support/TestEnv.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using reporttest::Store;

namespace {

LaCustRptColumn column(const char *label, const char *decoder, const char *field, bool signal)
{
    return LaCustomizeRptHandler::makeColumn(QString::fromUtf8(label), QString::fromLatin1(decoder),
                                             QString::fromLatin1(field), signal, 0);
}

// A page of two decoder rows (UART on ch0, SPI on ch1) and a bus BUS on ch2..3.
struct Page {
    CHINFO l[4];
    Store s;
    // Decoder text keyed by index into l. The decode callback returns a pointer into these bytes,
    // so an entry must not change while a build is running.
    std::map<int, QByteArray> blocks;
    Page()
    {
        // Must come before the setters, as zeroing later would wipe what they stored.
        std::memset(static_cast<void *>(l), 0, sizeof(l));
        const qint32 c0[] = {0}, c1[] = {1}, bus[] = {2, 3};
        l[0].setName("U1");
        l[0].iLabelType = kLaRowProtocol;
        l[0].setChannels(c0, 1);
        std::strcpy(l[0].szDecodeName, "UART");
        l[1].setName("S1");
        l[1].iLabelType = kLaRowProtocol;
        l[1].setChannels(c1, 1);
        std::strcpy(l[1].szDecodeName, "SPI");
        l[2].setName("BUS");
        l[2].iLabelType = kLaRowBus;
        l[2].setChannels(bus, 2);
        l[2].iValueType = 3;   // binary
        l[3].setName("BIG");
        l[3].iLabelType = kLaRowBus;
    }
    ~Page()
    {
        for (auto &x : l)
            x.clear();
    }
    LaCustRptSource source()
    {
        LaCustRptSource src;
        src.store = &s.w;
        src.labels = l;
        src.labelCount = 4;
        // Gives UART a second name. A column may then ask for either "UART" or "Async Serial";
        // other decoders get an empty name.
        src.displayName = [](const QString &p) { return p == "UART" ? QStringLiteral("Async Serial") : QString(); };
        src.decode = [this](int row) {
            LaCustRptSource::Decoded d;
            // A row without a block returns before prepared is set, which is how a test leaves a
            // decoder without data.
            auto it = blocks.find(row);
            if (it == blocks.end())
                return d;
            d.prepared = true;
            d.data = it->second.constData();
            d.periodPs = 1000;
            // Widths start at the first field after Time: Data and MOSI take 80, MISO takes 90.
            d.widths = {80, 90, 70};
            return d;
        };
        return src;
    }
};

QList<QByteArray> lines(const QByteArray &block)
{
    QByteArray b = block;
    // The closing zero byte goes first; otherwise it would remain after the last line feed and
    // count as an extra line. Lines keep their '\r', so the expected strings end in it.
    if (b.endsWith('\0'))
        b.chop(1);
    QList<QByteArray> out = b.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace

TEST(LaCustRpt, TwoDecodersMergeByTime)
{
    Page p;
    p.s.add(0, 0);
    // The text is 23 characters long, so a length of 24 takes in the literal's own zero byte and
    // the block ends in two of them.
    p.blocks[0] = QByteArray("Time,Data\r\n10,A\r\n20,B\r\n", 24) + '\0';
    p.blocks[1] = QByteArray("Time,MOSI,MISO\r\n15,x,y\r\n20,z,w\r\n") + '\0';
    QList<LaCustRptColumn> cols{column("U1", "UART", "Data", false), column("S1", "SPI", "MOSI", false),
                                column("S1", "SPI", "MISO", false)};
    const LaCustRptResult r = buildCustomReport(cols, p.source(), nullptr, nullptr);
    const QList<QByteArray> ls = lines(r.block);
    ASSERT_EQ(ls.size(), 4);
    EXPECT_TRUE(ls[0].endsWith("||Clock,U1^:Data,S1^:MOSI,S1^:MISO\r"));
    // The prefix has one two-character colour pair per report column, Clock included: four
    // columns, four pairs. A decoder with no row at this time leaves a single space.
    EXPECT_EQ(ls[1], "|@F7F7F7F7|@10,A, , \r");
    EXPECT_EQ(ls[2], "|@F7F7F7F7|@15, ,x,y\r");
    EXPECT_EQ(ls[3], "|@F7F7F7F7|@20,B,z,w\r");   // both rows at 20 in one report row
    EXPECT_EQ(r.periodPs, 1000);
    EXPECT_EQ(r.widths, (QList<int>{80, 80, 90}));
}

TEST(LaCustRpt, SignalColumnsSampleAtEveryChange)
{
    Page p;
    // Times are in ps and the decoder period is 1000, so 12000 becomes index 12. Value 4 sets ch2,
    // the bus's first channel, which prints as the rightmost digit: "01".
    p.s.add({{0, 0}, {12000, 4}, {30000, 12}});   // BUS: 00 at 0, 01 at 12, 11 at 30 (sample indexes)
    p.blocks[0] = QByteArray("Time,Data\r\n10,A\r\n20,B\r\n") + '\0';
    QList<LaCustRptColumn> cols{column("U1", "Async Serial", "Data", false), column("BUS", "", "BUS", true)};
    const LaCustRptResult r = buildCustomReport(cols, p.source(), nullptr, nullptr);
    const QList<QByteArray> ls = lines(r.block);
    ASSERT_EQ(ls.size(), 6);
    EXPECT_EQ(ls[1], "|@F7F7F7|@0, ,00\r");
    // A decoded cell appears just at its own time, while the bus keeps its last value: still 00 at
    // 10, and 01 at 20.
    EXPECT_EQ(ls[2], "|@F7F7F7|@10,A,00\r");
    EXPECT_EQ(ls[3], "|@F7F7F7|@12, ,01\r");
    EXPECT_EQ(ls[4], "|@F7F7F7|@20,B,01\r");
    EXPECT_EQ(ls[5], "|@F7F7F7|@30, ,11\r");
    // Only signal columns: the header alone.
    QList<LaCustRptColumn> only{column("BUS", "", "BUS", true)};
    EXPECT_EQ(lines(buildCustomReport(only, p.source(), nullptr, nullptr).block).size(), 1);
}

TEST(LaCustRpt, DecoderCellsTextsAndColours)
{
    LaCustRptDecoderCursor c;
    // Colour table: entry 0 red text on white, entry 1 green; then header and rows.
    const QByteArray block = QByteArray("||0000FFFFFFFF00FF00000000||Time,A,B\r\n"
                                        "|@01XX|@5,\"a\\,b\",\\\\\r\n"
                                        "|@0X|@6,\"q\"\r\n") + '\0';
    // No length is passed, so the zero byte marks the end of the text. The cursor then stands on
    // the first data row without an advance().
    c.attach(block.constData());
    EXPECT_EQ(c.headerNames(), (QStringList{"||0000FFFFFFFF00FF00000000||Time", "A", "B"}));
    // Colours are written blue, green, red: "0000FF" has its last byte full and reads as red.
    EXPECT_EQ(c.colourTable()[0], QColor(255, 0, 0));
    EXPECT_EQ(c.colourTable()[1], QColor(255, 255, 255));
    EXPECT_EQ(c.colourTable()[2], QColor(0, 255, 0));
    EXPECT_EQ(c.rowTime(), 5);
    EXPECT_EQ(c.cellText(1), "\"a,b\"");   // unescaped, quoted for its comma
    EXPECT_EQ(c.cellText(2), "\\");        // exactly two backslashes: one
    EXPECT_EQ(c.cellText(3), "");          // fewer fields
    QColor fg, bg;
    EXPECT_TRUE(c.currentCellColours(0, &fg, &bg));
    EXPECT_EQ(fg, QColor(255, 0, 0));
    EXPECT_FALSE(c.currentCellColours(1, &fg, &bg));   // "XX": none
    c.advance();
    EXPECT_EQ(c.rowTime(), 6);
    EXPECT_FALSE(c.currentCellColours(0, &fg, &bg));   // "0X"
    c.advance();
    EXPECT_TRUE(c.atEnd());
}

TEST(LaCustRpt, PaletteIsPairedAndUnknownColumnsStayBlank)
{
    Page p;
    p.s.add(0, 0);
    // One extra colour (19 in all): "FFFFFF" pads the table.
    p.blocks[0] = QByteArray("||123456FFFFFF||Time,Data\r\n|@0000|@10,A\r\n") + '\0';
    // Three ways to miss: an unknown field, an unknown label, and a decoder that differs from the
    // SPI set on S1. All keep their header and a blank cell.
    QList<LaCustRptColumn> cols{column("U1", "UART", "Data", false), column("U1", "UART", "Nope", false),
                                column("GONE", "UART", "Data", false), column("S1", "I2C", "MOSI", false)};
    const LaCustRptResult r = buildCustomReport(cols, p.source(), nullptr, nullptr);
    const QList<QByteArray> ls = lines(r.block);
    ASSERT_EQ(ls.size(), 2);
    const QByteArray head = ls[0];
    EXPECT_TRUE(head.startsWith("||3099FF"));
    EXPECT_TRUE(head.contains("FF0000123456FFFFFF||Clock"));   // 18 defaults + the new colour, then the pad
    EXPECT_TRUE(head.endsWith(",U1^:Data,U1^:Nope,GONE^:Data,S1^:MOSI\r"));
    EXPECT_EQ(ls[1], "|@F7IIF7F7F7|@10,A, , , \r");   // palette entry 18 (the new colour) on itself
    // The unknown field on a known row gets 100; the last two columns add no width.
    EXPECT_EQ(r.widths, (QList<int>{80, 100}));
}

TEST(LaCustRpt, StoppedBuildGivesNothingAndTheCsvReadsBack)
{
    Page p;
    p.s.add({{0, 0}, {12000, 4}});
    p.blocks[0] = QByteArray("Time,Data\r\n10,\"x\\,y\"\r\n20,B\r\n") + '\0';
    QList<LaCustRptColumn> cols{column("U1", "UART", "Data", false), column("BUS", "", "BUS", true)};
    // Set before the build starts, so even a small report must come back empty.
    std::atomic<bool> stop{true};
    EXPECT_TRUE(buildCustomReport(cols, p.source(), &stop, nullptr).block.isEmpty());

    LaCustRptThread t(cols, p.source());
    bool ready = false;
    // Without a context object the lambda runs directly in the emitting thread, so no event loop
    // is needed. The plain bool is read after wait() has returned.
    QObject::connect(&t, &LaCustRptThread::sig_CustReportReady, [&] { ready = true; });
    t.start();
    ASSERT_TRUE(t.wait(10000));
    EXPECT_TRUE(ready);
    LaDecodeReport model;
    QByteArray holder;
    ASSERT_TRUE(t.applyTo(&model, &holder, 0));
    // Rows at 0 and 12 come from the bus, 10 and 20 from the decoder.
    ASSERT_EQ(model.rowCount(), 4);
    RptSaveSetting o;
    o.u64Options = 0;
    const QString path = testenv::rootFolder() + "/cust.csv";
    ASSERT_TRUE(LaDecodeReport::saveCsv(&model, path, o, nullptr));
    // A standard CSV reader gets the header and one record per row, the
    // decoded text with its comma in one field.
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c", "import csv,sys\n"
                    "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='latin-1')))\n"
                    "print(len(rows)); print('|'.join(r[0]+'/'+r[1] for r in rows[1:]))",
              path});
    ASSERT_TRUE(py.waitForFinished(20000));
    const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).split('\n');
    ASSERT_GE(out.size(), 2) << py.readAllStandardError().constData();
    // Four rows plus the header.
    EXPECT_EQ(out[0], "5");
    // The first two CSV fields are Data and BUS, with no time before them. Plain cells are written
    // as ="..."; the text holding a comma arrives as bare x,y.
    EXPECT_EQ(out[1], "=\" \"/=\"00\"|x,y/=\"00\"|=\" \"/=\"01\"|=\"B\"/=\"01\"");
}

TEST(LaCustRpt, RowTimesOfAnyLengthAreRead)
{
    // A decoder row time longer than 64 bits: read without overflow, never
    // negative (the row cursor uses -1 for "not read yet").
    const QByteArray block = QByteArray("Time,A\r\n99999999999999999999999,x\r\n-5,y\r\n") + '\0';
    LaCustRptDecoderCursor c;
    c.attach(block.constData());
    EXPECT_GE(c.rowTime(), 0);
    c.advance();
    EXPECT_GE(c.rowTime(), 0);
    // A row with a negative time still yields its cells.
    EXPECT_EQ(c.cellText(1), "y");
}
