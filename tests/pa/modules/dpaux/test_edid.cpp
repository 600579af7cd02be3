// The EDID decoding of the DP AUX module against edid-decode: the
// demonstration sink's base and CTA-861 blocks decode to the same fields,
// every VIC's timing matches `edid-decode --vic`, and damaged blocks give
// rows, never reads beyond the blocks.

#include "pa/modules/dpaux/edid/Edid.h"
#include "sim/pa/DpAuxEdid.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace pa::modules::dpaux;

namespace {

// Trims the ends and turns each run of white space into one space, so the tool's indentation and
// column padding don't count in comparisons.
QString normalized(const QString &s) { return s.simplified(); }

// Searches the PATH. The skip itself stays in each test body, since GTEST_SKIP returns only from
// the function it stands in.
bool haveTool() { return !QStandardPaths::findExecutable(QStringLiteral("edid-decode")).isEmpty(); }

// Returns the tool's output as normalised lines. On a timeout or a crash it records a failure and
// returns an empty list, so callers check the size before they index.
QStringList runTool(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral("edid-decode"), args);
    if (!input.isEmpty())
        p.write(input);
    // Closing the channel gives a tool that reads its standard input the end of file; without it
    // such a run could wait until the timeout.
    p.closeWriteChannel();
    // Only the way the process ended is judged, not its exit code.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "edid-decode did not finish";
        return {};
    }
    QStringList lines;
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        lines << normalized(l);
    return lines;
}

// Joins the blocks without gaps, 128 bytes each, so block n begins at byte 128 * n.
QByteArray edidBytes(const std::vector<simpa::DpAuxEdidBlock> &blocks)
{
    QByteArray out;
    for (const auto &b : blocks)
        out.append(reinterpret_cast<const char *>(b.data()), 128);
    return out;
}

// The tool's lines for the blob (given as a file, the tool's plain form).
QStringList toolLines(const QByteArray &edid)
{
    // The directory is removed when this goes out of scope, so the tool has to finish before the
    // function returns, as runTool() makes sure.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edid.bin"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(edid);
    // Closing flushes the buffered bytes; the tool opens the file by its path and must find all of
    // them.
    f.close();
    return runTool({path});
}

// The decoded rows in one flat list, in the decoder's order. Tests lean on that order: they find a
// heading by label and read the rows after it by position. A pointer from find() is good only
// while the list stays unchanged.
struct Rows {
    QList<EdidRow> all;
    // The first row with this label (after normalising); null when none.
    const EdidRow *find(const QString &label, int from = 0) const
    {
        for (int i = from; i < all.size(); ++i)
            if (normalized(all[i].label) == label)
                return &all[i];
        return nullptr;
    }
    int indexOf(const QString &label, int from = 0) const
    {
        // Gives the position rather than the row, for callers that go on to the neighbouring rows;
        // -1 when no label matches.
        for (int i = from; i < all.size(); ++i)
            if (normalized(all[i].label) == label)
                return i;
        return -1;
    }
};

Rows decode(const QByteArray &edid)
{
    EdidImage img;
    // Whole blocks only; a trailing part of a block is not counted.
    const int n = edid.size() / 128;
    // The image takes at most 2048 bytes, which is 16 blocks of 128.
    for (int i = 0; i < edid.size() && i < 2048; ++i)
        img.bytes[i] = quint8(edid[i]);
    img.blockCount = n;
    Rows r;
    QList<EdidRow> group;
    int cursor = 0;
    // The cursor carries the position from one call to the next, and a negative result ends the
    // walk. The limit of 8192 calls keeps a decoder that never reports its end from hanging the
    // test.
    for (int calls = 0; calls < 8192 && EdidNextGroup(img, &group, &cursor) >= 0; ++calls)
        r.all << group;
    return r;
}

// The value after "key: " of the tool's first line starting with the key.
QString toolValue(const QStringList &lines, const QString &key)
{
    // The key must be followed directly by a colon and a space, so a longer key with the same
    // beginning is not taken by mistake. An absent key gives a null string.
    for (const QString &l : lines)
        if (l.startsWith(key + QStringLiteral(": ")))
            return l.mid(key.size() + 2);
    return QString();
}

} // namespace

TEST(EdidOutside, BaseBlockFieldsAgreeWithTheTool)
{
    if (!haveTool())
        GTEST_SKIP() << "edid-decode is not installed (scripts/install-deps)";
    const QByteArray edid = edidBytes({simpa::DpAuxEdidBaseBlock(), simpa::DpAuxEdidCtaBlock()});
    const QStringList tool = toolLines(edid);
    const Rows rows = decode(edid);
    ASSERT_FALSE(tool.isEmpty());
    ASSERT_FALSE(rows.all.isEmpty());

    // Identification.
    EXPECT_EQ(rows.find(QStringLiteral("ID Manufacturer Name"))->value, toolValue(tool, QStringLiteral("Manufacturer")));
    bool ok = false;
    // The row holds hexadecimal digits and one closing character, the tool prints decimal: drop
    // the character, read base 16 and print base 10.
    EXPECT_EQ(QString::number(rows.find(QStringLiteral("ID Product Code"))->value.chopped(1).toInt(&ok, 16)),
              toolValue(tool, QStringLiteral("Model")));
    EXPECT_EQ(QString::number(rows.find(QStringLiteral("ID Serial Number"))->value.chopped(1).toLongLong(&ok, 16)),
              toolValue(tool, QStringLiteral("Serial Number")));
    // The tool puts the week first and the row puts the year first, hence the swapped captures
    // below.
    const QRegularExpression made(QStringLiteral("week (\\d+) of (\\d+)"));
    const auto m1 = made.match(toolValue(tool, QStringLiteral("Made in")));
    ASSERT_TRUE(m1.hasMatch());
    EXPECT_EQ(rows.find(QStringLiteral("Week and Year of Manufacture or Model Year"))->value,
              QStringLiteral("Manufacture Year = %1, Weeks %2").arg(m1.captured(2), m1.captured(1)));
    // Reading the two leading characters as a number drops a leading zero, so 01 and 04 would join
    // to 1.4.
    EXPECT_EQ(QStringLiteral("%1.%2")
                  .arg(rows.find(QStringLiteral("EDID Version Number"))->value.left(2).toInt())
                  .arg(rows.find(QStringLiteral("EDID Revision Number"))->value.left(2).toInt()),
              toolValue(tool, QStringLiteral("EDID Structure Version & Revision")));

    // Basic parameters.
    EXPECT_TRUE(tool.contains(QStringLiteral("Digital display")));
    EXPECT_EQ(rows.find(QStringLiteral("Color Bit Depth"))->value,
              toolValue(tool, QStringLiteral("Bits per primary color channel")) + QStringLiteral(" Bits per Primary Color"));
    EXPECT_TRUE(tool.contains(QStringLiteral("DisplayPort interface")));
    EXPECT_EQ(rows.find(QStringLiteral("Digital Video Interface Standard Supported"))->value,
              QStringLiteral("DisplayPort is supported"));
    const QRegularExpression size(QStringLiteral("(\\d+) cm x (\\d+) cm"));
    const auto ms = size.match(toolValue(tool, QStringLiteral("Maximum image size")));
    ASSERT_TRUE(ms.hasMatch());
    EXPECT_EQ(normalized(rows.find(QStringLiteral("Horizontal and Vertical Screen Size or Aspect Ratio"))->value),
              QStringLiteral("Horizontal Screen Size = %1 cm , Vertical Screen Size = %2 cm").arg(ms.captured(1), ms.captured(2)));
    EXPECT_EQ(rows.find(QStringLiteral("Display Transfer Characteristics (GAMMA)"))->value,
              QStringLiteral("GAMMA = ") + toolValue(tool, QStringLiteral("Gamma")));
    // The same formats in the same order; only the separator differs.
    EXPECT_EQ(rows.find(QStringLiteral("Supported Color Encoding Format"))->value,
              toolValue(tool, QStringLiteral("Supported color formats")).replace(QStringLiteral(", "), QStringLiteral(" & ")));
    EXPECT_TRUE(tool.contains(QStringLiteral("DPMS levels: Off")));
    EXPECT_EQ(rows.find(QStringLiteral("Active Off = Very Low Power"))->value, QStringLiteral("supported"));
    EXPECT_EQ(rows.find(QStringLiteral("Standby Mode"))->value, QStringLiteral("not supported"));

    // Chromaticity, to the tool's four decimals.
    const struct { const char *row, *tool; } colours[] = {
        {"Red_x, Red_y", "Red "}, {"Green_x, Green_y", "Green"}, {"Blue_x, Blue_y", "Blue "}, {"White_x, White_y", "White"}};
    for (const auto &c : colours) {
        const QStringList ours = rows.find(QString::fromLatin1(c.row))->value.split(QStringLiteral(", "));
        QString theirs;
        // The name may be followed by a space before the colon or not, so both forms are accepted.
        // The loop doesn't stop at a match, so the last matching line counts.
        for (const QString &l : tool)
            if (l.startsWith(QString::fromLatin1(c.tool).trimmed() + QStringLiteral(" :")) ||
                l.startsWith(QString::fromLatin1(c.tool).trimmed() + QStringLiteral(":")))
                theirs = l.section(QLatin1Char(':'), 1).trimmed();
        const QStringList t = theirs.split(QStringLiteral(", "));
        // Both sizes are asserted first because the loop below indexes two coordinates on each
        // side.
        ASSERT_EQ(ours.size(), 2) << c.row;
        ASSERT_EQ(t.size(), 2) << c.row;
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(ours[i].toDouble(), t[i].toDouble(), 0.0001) << c.row;
    }

    // Established timings: the supported entries name the tool's modes.
    QStringList ourEstablished, toolEstablished;
    for (const EdidRow &r : rows.all)
        if (r.value == QStringLiteral("supported") && r.label.contains(QStringLiteral(" @ "))) {
            const QString l = normalized(r.label);
            // The first three words, such as 720, x and 400, are joined into 720x400, the form in
            // which the tool writes a mode.
            ourEstablished << l.section(QLatin1Char(' '), 0, 2).remove(QLatin1Char(' '));
        }
    // Standard timings are printed as DMT lines too, so collecting stops after the first three.
    // The lists are compared in order, not as sets.
    for (const QString &l : tool)
        if (l.startsWith(QStringLiteral("DMT 0x")) && toolEstablished.size() < 3)
            toolEstablished << l.section(QLatin1Char(' '), 2, 2);
    EXPECT_EQ(ourEstablished, toolEstablished);

    // Standard timings: width, aspect ratio and rate of each used entry.
    int st = tool.indexOf(QStringLiteral("Standard Timings:"));
    ASSERT_GE(st, 0);
    for (int k = 1; k <= 3; ++k) {
        const QStringList parts = tool[st + k].split(QLatin1Char(' '));   // DMT 0x52: 1920x1080 60.000000 Hz 16:9 ...
        ASSERT_GE(parts.size(), 6);
        // The heading row is followed by the width, the aspect ratio and the rate, in this order;
        // the indexes at + 1 to at + 3 depend on it.
        const int at = rows.indexOf(QStringLiteral("Standard Timing %1").arg(k));
        ASSERT_GE(at, 0);
        EXPECT_EQ(rows.all[at + 1].value, parts[2].section(QLatin1Char('x'), 0, 0));
        // 16:9 from the tool becomes 16 : 9 AR.
        EXPECT_EQ(rows.all[at + 2].value, QString(parts[5]).replace(QLatin1Char(':'), QStringLiteral(" : ")) + QStringLiteral(" AR"));
        // The tool gives the rate with decimals and the row gives whole hertz, so 59.94 would be
        // compared as 60.
        EXPECT_EQ(rows.all[at + 3].value, QStringLiteral("%1 Hz").arg(qRound(parts[3].toDouble())));
    }
    EXPECT_EQ(rows.find(QStringLiteral("Standard Timing 4"))->value, QStringLiteral("Unused"));

    // The first detailed timing: clock, active, porches, sync widths, image size.
    const int dtdLine = tool.indexOf(QRegularExpression(QStringLiteral("^DTD 1:.*")));
    ASSERT_GE(dtdLine, 0);
    // Written for the normalised line, with single spaces. Captures 1 and 2 are the active size, 3
    // the clock, 4 and 5 the image size in millimetres.
    const QRegularExpression head(QStringLiteral("^DTD 1: (\\d+)x(\\d+) \\S+ Hz \\S+ \\S+ kHz (\\S+) MHz \\((\\d+) mm x (\\d+) mm\\)$"));
    const auto mh = head.match(tool[dtdLine]);
    ASSERT_TRUE(mh.hasMatch()) << tool[dtdLine].toStdString();
    // One pattern serves both lines below the heading, horizontal first and vertical second: front
    // porch, sync width, back porch and polarity.
    const QRegularExpression porch(QStringLiteral("^[HV]front (\\d+) [HV]sync (\\d+) [HV]back (\\d+) [HV]pol ([PN])$"));
    const auto mhp = porch.match(tool[dtdLine + 1]), mvp = porch.match(tool[dtdLine + 2]);
    ASSERT_TRUE(mhp.hasMatch() && mvp.hasMatch());
    // find() returns the first row with a label, so these checks read the first detailed timing
    // even if later ones use the same labels.
    EXPECT_EQ(rows.find(QStringLiteral("Pixel clock"))->value, mh.captured(3) + QStringLiteral("MHz"));
    EXPECT_EQ(rows.find(QStringLiteral("Horizontal Addressable Video"))->value, mh.captured(1) + QStringLiteral(" pixels"));
    EXPECT_EQ(rows.find(QStringLiteral("Vertical Addressable Video"))->value, mh.captured(2) + QStringLiteral(" lines"));
    EXPECT_EQ(rows.find(QStringLiteral("Horizontal Front Porch"))->value, mhp.captured(1) + QStringLiteral(" pixels"));
    EXPECT_EQ(rows.find(QStringLiteral("Horizontal Sync Pulse Width"))->value, mhp.captured(2) + QStringLiteral(" pixels"));
    // The row gives the total and the tool its parts: front porch, sync and back porch added up,
    // for instance 88 + 44 + 148 = 280 pixels.
    EXPECT_EQ(rows.find(QStringLiteral("Horizontal Blanking"))->value,
              QString::number(mhp.captured(1).toInt() + mhp.captured(2).toInt() + mhp.captured(3).toInt()) + QStringLiteral(" pixels"));
    EXPECT_EQ(rows.find(QStringLiteral("Vertical Front Porch"))->value, mvp.captured(1) + QStringLiteral(" Lines"));
    EXPECT_EQ(rows.find(QStringLiteral("Vertical Sync Pulse Width"))->value, mvp.captured(2) + QStringLiteral(" Lines"));
    EXPECT_EQ(rows.find(QStringLiteral("Vertical Blanking"))->value,
              QString::number(mvp.captured(1).toInt() + mvp.captured(2).toInt() + mvp.captured(3).toInt()) + QStringLiteral(" lines"));
    EXPECT_EQ(rows.find(QStringLiteral("Horizontal Addressable Video Image Size"))->value, mh.captured(4) + QStringLiteral(" mm"));
    EXPECT_EQ(rows.find(QStringLiteral("Vertical Addressable Video Image Size"))->value, mh.captured(5) + QStringLiteral(" mm"));
    // Positive and Negative both have eight letters, so left(8) compares the polarity alone and
    // ignores any text after it.
    EXPECT_EQ(rows.find(QStringLiteral("Horizontal Sync"))->value.left(8), mhp.captured(4) == QStringLiteral("P") ? QStringLiteral("Positive") : QStringLiteral("Negative"));
    EXPECT_EQ(rows.find(QStringLiteral("Vertical Sync"))->value.left(8), mvp.captured(4) == QStringLiteral("P") ? QStringLiteral("Positive") : QStringLiteral("Negative"));

    // Range limits, name, serial, extension count.
    const QRegularExpression range(QStringLiteral("(\\d+)-(\\d+) Hz V, (\\d+)-(\\d+) kHz H, max dotclock (\\d+) MHz"));
    const auto mr = range.match(toolValue(tool, QStringLiteral("Monitor ranges (Bare Limits)")));
    ASSERT_TRUE(mr.hasMatch());
    // The tool writes minimum-maximum and the row names the maximum first, so the captures are
    // swapped here and in the horizontal rate.
    EXPECT_EQ(rows.find(QStringLiteral("Vertical Rate"))->value, QStringLiteral("Maximum %1Hz, Minimum %2Hz").arg(mr.captured(2), mr.captured(1)));
    EXPECT_EQ(rows.find(QStringLiteral("Horizontal Rate"))->value, QStringLiteral("Maximum %1KHz, Minimum %2KHz").arg(mr.captured(4), mr.captured(3)));
    EXPECT_EQ(rows.find(QStringLiteral("Maximum Pixel Clock"))->value, mr.captured(5) + QStringLiteral("MHz"));
    // The tool puts the text in single quotes, which also shows where it ends; the row has none,
    // so they are added.
    EXPECT_EQ(QStringLiteral("'") + rows.find(QStringLiteral("Product Name"))->value + QStringLiteral("'"),
              toolValue(tool, QStringLiteral("Display Product Name")));
    EXPECT_EQ(QStringLiteral("'") + rows.find(QStringLiteral("Serial Num"))->value + QStringLiteral("'"),
              toolValue(tool, QStringLiteral("Display Product Serial Number")));
    EXPECT_EQ(rows.find(QStringLiteral("Extention Flag"))->value.left(2).toInt(), toolValue(tool, QStringLiteral("Extension blocks")).toInt());
    // Base 16 accepts digits with or without a 0x prefix, so the two notations compare as numbers.
    EXPECT_EQ(rows.find(QStringLiteral("CheckSum"))->value.left(2).toInt(&ok, 16),
              toolValue(tool, QStringLiteral("Checksum")).toInt(&ok, 16));
}

// The CTA-861 rows of the data blocks, read as the tool prints them: a block
// heading, a flag as its name, a field as "name: value".
TEST(EdidOutside, CtaDataBlocksAgreeWithTheTool)
{
    if (!haveTool())
        GTEST_SKIP() << "edid-decode is not installed (scripts/install-deps)";
    const QByteArray edid = edidBytes({simpa::DpAuxEdidBaseBlock(), simpa::DpAuxEdidCtaBlock()});
    const QStringList tool = toolLines(edid);
    const Rows rows = decode(edid);

    const int from = tool.indexOf(QStringLiteral("Video Data Block:"));
    // The search begins at the data blocks, so an earlier heading of the same name in the base
    // block isn't taken as the end.
    const int to = tool.indexOf(QStringLiteral("Detailed Timing Descriptors:"), from);
    ASSERT_GT(from, 0);
    ASSERT_GT(to, from);
    QStringList theirs;
    for (int i = from; i < to; ++i) {
        QString l = tool[i];
        // A heading ends in a colon on the tool's side and not in the rows.
        if (l.endsWith(QLatin1Char(':')))
            l.chop(1);
        theirs << l;
    }

    const int start = rows.indexOf(QStringLiteral("Video Data Block"));
    ASSERT_GT(start, 0);
    QStringList ours;
    // Stops at the first DTD row, which matches the end of the tool's section; the detailed timing
    // is compared separately below.
    for (int i = start; i < rows.all.size() && !rows.all[i].label.startsWith(QStringLiteral("DTD ")); ++i) {
        const EdidRow &r = rows.all[i];
        const QString label = normalized(r.label), value = normalized(r.value);
        // Rows with an offset, without a value or with the value Yes are printed by label alone.
        // EOTF and Descriptor rows keep only their value, and all others become name: value.
        if (!r.offset.isEmpty() || value.isEmpty() || value == QStringLiteral("Yes"))
            ours << label;
        else if (label == QStringLiteral("EOTF") || label == QStringLiteral("Descriptor"))
            ours << value;
        else
            ours << label + QStringLiteral(": ") + value;
    }
    // A minimum length, so that two nearly empty lists can't agree and pass.
    ASSERT_GE(theirs.size(), 30);
    // Joined into one string each, so that a failure shows the differing lines in context.
    EXPECT_EQ(ours.join(QLatin1Char('\n')).toStdString(), theirs.join(QLatin1Char('\n')).toStdString());

    // The CTA block's own detailed timing, numbered after the base block's.
    const int dtd = tool.indexOf(QRegularExpression(QStringLiteral("^DTD 2:.*")));
    ASSERT_GE(dtd, 0);
    const EdidRow *r = rows.find(QStringLiteral("DTD 2"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(QStringLiteral("DTD 2: ") + normalized(r->value), tool[dtd]);
    // The two rows after the summary hold the horizontal and the vertical line, in the tool's
    // order.
    EXPECT_EQ(normalized(rows.all[rows.indexOf(QStringLiteral("DTD 2")) + 1].value), tool[dtd + 1]);
    EXPECT_EQ(normalized(rows.all[rows.indexOf(QStringLiteral("DTD 2")) + 2].value), tool[dtd + 2]);
    // The header flags.
    for (const char *flag : {"Underscans IT Video Formats by default", "Basic audio support", "Supports YCbCr 4:4:4",
                             "Supports YCbCr 4:2:2"}) {
        EXPECT_TRUE(tool.contains(QString::fromLatin1(flag))) << flag;
        EXPECT_EQ(rows.find(QString::fromLatin1(flag))->value, QStringLiteral("Yes")) << flag;
    }
    EXPECT_EQ(rows.find(QStringLiteral("Native DTDs"))->value, toolValue(tool, QStringLiteral("Native detailed modes")));
}

// Every VIC of the format table against the tool's own table: the summary
// line and, for progressive formats, the porches.
TEST(EdidOutside, EveryVicTimingAgreesWithTheTool)
{
    if (!haveTool())
        GTEST_SKIP() << "edid-decode is not installed (scripts/install-deps)";
    // The table has two separate runs of codes, 1 to 127 and 193 to 219, which makes 154 runs of
    // the tool.
    QList<int> vics;
    for (int v = 1; v <= 127; ++v)
        vics << v;
    for (int v = 193; v <= 219; ++v)
        vics << v;
    for (int vic : vics) {
        const QStringList tool = runTool({QStringLiteral("--vic"), QString::number(vic)});
        // Three lines are needed because tool[0] to tool[2] are indexed below.
        ASSERT_GE(tool.size(), 3) << vic;
        EdidTiming t;
        ASSERT_TRUE(CtaVicTiming(vic, t)) << vic;
        const QString ours = QStringLiteral("VIC %1: ").arg(vic) + normalized(QString::fromStdString(EdidDescribeTiming(t, "")));
        EXPECT_EQ(ours, tool[0]) << vic;
        if (!t.interlaced) {
            EXPECT_EQ(QStringLiteral("Hfront %1 Hsync %2 Hback %3 Hpol %4").arg(t.hFront).arg(t.hSync).arg(t.hBack).arg(t.hSyncPositive ? 'P' : 'N'), tool[1]) << vic;
            EXPECT_EQ(QStringLiteral("Vfront %1 Vsync %2 Vback %3 Vpol %4").arg(t.vFront).arg(t.vSync).arg(t.vBack).arg(t.vSyncPositive ? 'P' : 'N'), tool[2]) << vic;
        }
    }
    // Zero, the codes on either side of the two runs (128, 192 and 220) and 255 must be refused.
    EdidTiming none;
    for (int vic : {0, 128, 192, 220, 255})
        EXPECT_FALSE(CtaVicTiming(vic, none)) << vic;
}

// Damage the tool also reports gives a row naming it, and the block is not
// decoded further; a count beyond the blocks is cut at 16.
TEST(EdidDamage, ChecksumHeaderAndCountProblemsGiveRows)
{
    auto base = simpa::DpAuxEdidBaseBlock();
    auto cta = simpa::DpAuxEdidCtaBlock();
    // One flipped bit and no new checksum, so the byte sum of the block no longer comes to 0
    // modulo 256.
    cta[60] ^= 0x01;
    Rows rows = decode(edidBytes({base, cta}));
    bool saw = false;
    // Blocks are numbered from 0, so block 1 is the CTA block.
    for (const EdidRow &r : rows.all)
        saw = saw || r.label.startsWith(QStringLiteral("EDID block 1: checksum error"));
    EXPECT_TRUE(saw);
    EXPECT_EQ(rows.find(QStringLiteral("Video Data Block")), nullptr);
    // Only this cross-check needs the tool; the rest of the test runs without it.
    if (haveTool()) {
        const QStringList tool = toolLines(edidBytes({base, cta}));
        EXPECT_TRUE(tool.filter(QStringLiteral("should be")).size() >= 1);
    }

    // The base block says no extension: block 1 is listed as beyond the count.
    base[126] = 0;
    simpa::DpAuxEdidSetChecksum(base);
    // A new copy, without the bit flipped above.
    cta = simpa::DpAuxEdidCtaBlock();
    rows = decode(edidBytes({base, cta}));
    EXPECT_EQ(rows.find(QStringLiteral("Video Data Block")), nullptr);

    // 16 blocks of noise: rows, no read beyond the image.
    EdidImage img;
    for (int i = 0; i < 2048; ++i)
        img.bytes[i] = (i * 37 + 11) & 0xFF;
    // Claims 40 blocks, 5120 bytes, where the image holds 2048.
    img.blockCount = 40;
    EdidDecode(img);
    EXPECT_FALSE(img.groups.isEmpty());
    // Bounds the output too: at most 64 groups for each of 16 blocks, 1024 in all.
    EXPECT_LE(img.groups.size(), 16 * 64);
}

// A data block whose length runs past the DTD offset is reported, not read past.
TEST(EdidDamage, CtaBlockLengthsBeyondTheDataAreRows)
{
    auto cta = simpa::DpAuxEdidCtaBlock();
    // The low five bits are the length, so FFh claims 31 bytes, 26h to 44h, although the timings
    // begin at 2Ch.
    cta[0x25] = 0xFF;   // the HDR block claiming 31 bytes, past the DTDs at 0x2C
    // Without a correct checksum the block could be turned down for that reason before its lengths
    // are looked at.
    simpa::DpAuxEdidSetChecksum(cta);
    QList<QList<EdidRow>> groups;
    // The sink gathers the rows in groups, so the block can be decoded alone, without a base block
    // or an image.
    cEdidListSink sink(&groups);
    EdidDecodeCtaBlock(cta.data(), 1, sink);
    bool reported = false;
    for (const auto &g : groups)
        for (const EdidRow &r : g)
            reported = reported || r.value == QStringLiteral("runs past the DTD offset - not decoded");
    EXPECT_TRUE(reported);
}
