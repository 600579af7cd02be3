/*
 * Checks the helper functions for formatting, parsing, paths, settings folders, files, message
 * boxes and device codes, mostly through tables whose rows hold an input and the exact result. The
 * file tests work in temporary folders, so their order does not matter to them. Tests that can
 * open a message box install a responder that answers in the user's place and records what it saw
 * in globals, and they take it off again before they compare the records. Those globals are
 * shared, so a test has to reset or overwrite what it reads.
 */
#include "core/base/Helpers.h"
#include "core/settings/SettingsPaths.h"
#include "widgets/GuiHelpers.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>

using testenv::readFile;
using testenv::writeFile;

// Readable QString values in failure messages.
static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// ---- formatting -----------------------------------------------------------------

struct FormatCase {
    const char *what;
    // Wrapping the call lets functions with different parameters share one table. It runs in the
    // loop, not while the table is being built.
    std::function<QString()> format;
    const char *expected;
};

TEST(Helpers, FormattingTable)
{
    // The carry rows sit where rounding reaches the next whole number: 1999.999 is 1.999999K,
    // rounds to 2.00 and is shown as "2Kbps", while 1500 keeps its zero in "1.50Kbps". Times
    // differ: 2999.9999 ps gives "3.000ns", and trimming still leaves one zero, "3.0ns". The gray
    // rows follow from x ^ (x >> 1): 2 ^ 1 is 3, and the top bit alone gives C followed by zeros.
    // The bit width sets the padding, so 12 bits make three hex digits, "0AB".
    const FormatCase cases[] = {
        {"freq below 0.1", [] { return formatFrequency(0.05, 2); }, "< 0.1Hz"},
        {"freq negative", [] { return formatFrequency(-5, 2); }, "< 0.1Hz"},
        {"freq whole", [] { return formatFrequency(1000, 0); }, "1KHz"},
        {"freq integer keeps no decimals", [] { return formatFrequency(12000, 2); }, "12KHz"},
        {"freq stays in last unit", [] { return formatFrequency(2.5005e12, 1); }, "2500.5GHz"},
        {"freq fraction rounding exactly to the unit carries", [] { return formatFrequency(1.95, 1); }, "2Hz"},
        {"bitrate two decimals", [] { return formatBitRate(1050000, 2); }, "1.05Mbps"},
        {"bitrate trailing zero kept", [] { return formatBitRate(1500, 2); }, "1.50Kbps"},
        {"bitrate carry", [] { return formatBitRate(1999.999, 2); }, "2Kbps"},
        {"bitrate below", [] { return formatBitRate(0, 2); }, "< 0.1bps"},
        {"huge rate stays whole", [] { return formatFrequency(1e30, 2); }, "1000000000000000000000GHz"},
        {"huge time", [] { return formatTimePs(-1e25, 3, true); }, "-10000000000000s"},
        {"current rounded to step", [] { return formatCurrent(1499, 10); }, "1.5mA"},
        {"current below half a step", [] { return formatCurrent(4, 10); }, "0uA"},
        {"current last unit", [] { return formatCurrent(5e12, 0); }, "5000kA"},
        {"voltage negative rounded away from zero", [] { return formatVoltage(-1499, 10); }, "-1.5mV"},
        {"voltage whole", [] { return formatVoltage(2000000, 0); }, "2V"},
        {"voltage three decimals at most", [] { return formatVoltage(1234.5678, 0); }, "1.235mV"},
        {"time", [] { return formatTimePs(1500, 3, false); }, "1.500ns"},
        {"time trimmed", [] { return formatTimePs(1500, 3, true); }, "1.5ns"},
        {"time negative carry at precision 0", [] { return formatTimePs(-1999.6, 0, false); }, "-2.0ns"},
        {"time whole", [] { return formatTimePs(5000, 3, true); }, "5ns"},
        {"time carry", [] { return formatTimePs(2999.9999, 3, false); }, "3.000ns"},
        {"time carry trimmed keeps one digit", [] { return formatTimePs(2999.9999, 3, true); }, "3.0ns"},
        {"time us", [] { return formatTimePs(1250000, 3, false); }, "1.250us"},
        {"time us trimmed", [] { return formatTimePs(1250000, 3, true); }, "1.25us"},
        {"time zero", [] { return formatTimePs(0, 3, false); }, "0ps"},
        {"time last unit", [] { return formatTimePs(5e15, 2, false); }, "5000s"},
        {"time2 space", [] { return formatTimePs2(1500, 2, false); }, "1.50 ns"},
        {"time2 precision capped at 9", [] { return formatTimePs2(1234.5, 12, false); }, "1.234500000 ns"},
        {"ps integer", [] { return formatPsInteger(1500, true); }, "1500 ps"},
        {"ps integer bare", [] { return formatPsInteger(-3, false); }, "-3"},
        {"ps as seconds", [] { return formatPsAsSeconds(1500, false); }, "0.000000001500"},
        {"ps as seconds unit", [] { return formatPsAsSeconds(1500, true); }, "0.000000001500 S"},
        {"MB whole", [] { return formatBytesAsMB(262144000); }, "250MB"},
        {"MB fraction", [] { return formatBytesAsMB(1572864); }, "1.5MB"},
        {"percent 1", [] { return formatPercent(1); }, "100.0%"},
        {"percent 0", [] { return formatPercent(0); }, "0.0%"},
        {"percent half", [] { return formatPercent(0.5); }, "50.0%"},
        {"percent small keeps a digit", [] { return formatPercent(0.00001); }, "0.001%"},
        {"gray hex", [] { return formatValueByRadix(1, 2, 0, 8); }, "03"},
        {"gray top bit", [] { return formatValueByRadix(1, 0x8000000000000000ULL, 0, 64); }, "C000000000000000"},
        {"hex padded upper", [] { return formatValueByRadix(0, 0xAB, 0, 12); }, "0AB"},
        {"decimal", [] { return formatValueByRadix(0, 255, 1, 8); }, "255"},
        {"octal", [] { return formatValueByRadix(0, 8, 2, 8); }, "10"},
        {"binary padded", [] { return formatValueByRadix(0, 5, 3, 4); }, "0101"},
        {"ascii control", [] { return formatValueByRadix(0, 10, 4, 8); }, "<LF>"},
        {"ascii NUL", [] { return formatValueByRadix(0, 0, 4, 8); }, "<NUL>"},
        {"ascii ESC", [] { return formatValueByRadix(0, 27, 4, 8); }, "<ESC>"},
        {"ascii space", [] { return formatValueByRadix(0, 32, 4, 8); }, "<Space>"},
        {"ascii letter", [] { return formatValueByRadix(0, 65, 4, 8); }, "'A'"},
        {"ascii DEL", [] { return formatValueByRadix(0, 127, 4, 8); }, "<DEL>"},
        {"ascii high", [] { return formatValueByRadix(0, 200, 4, 8); }, "<c8h>"},
        {"unknown radix", [] { return formatValueByRadix(0, 1, 5, 8); }, ""},
        {"logic channel", [] { return dsoChannelName(4095); }, "4095"},
        {"ext dso first", [] { return dsoChannelName(4096); }, "EXT DSO CH1"},
        {"ext dso last", [] { return dsoChannelName(8191); }, "EXT DSO CH4096"},
        {"dso", [] { return dsoChannelName2(8192); }, "DSO CH0"},
    };
    // The row's label is added to the message, since one assertion serves the whole table and its
    // line number would not tell which row failed.
    for (const FormatCase &c : cases)
        EXPECT_EQ(QString::fromUtf8(c.expected), c.format()) << c.what;
}

TEST(Helpers, ScaleUnitOnCallersValue)
{
    // The function changes its argument and returns the matching unit. Two divisions by 1000 lead
    // from uA to A, 1234567 to 1234 to 1, and the remainders are lost.
    qint64 v = 1234567;
    EXPECT_EQ(QStringLiteral("A"), scaleCurrentUnit(v));
    EXPECT_EQ(1, v);
    // The size without its sign decides: -999 is still below 1000, so it stays in microvolts.
    v = -999;
    EXPECT_EQ(QStringLiteral("uV"), scaleVoltageUnit(v));
    EXPECT_EQ(-999, v);
    // Three steps reach kV, the last unit, so the value stops at -5000 although it could be
    // divided once more.
    v = -5000000000000LL;
    EXPECT_EQ(QStringLiteral("kV"), scaleVoltageUnit(v));
    EXPECT_EQ(-5000, v);
}

// ---- parsing ----------------------------------------------------------------------

TEST(Helpers, NumberAndSizeParsingTable)
{
    // The same text goes through two parsers. The bit count is 0 unless the text has both a
    // multiplier and a b or B: "100B" gives 0 bits, "10Kb" 10000 and "10KB" eight times that. For
    // "1.5KB" the plain number is 1500, but the bit count is 8000, which is 1 x 1000 x 8.
    const struct {
        const char *text;
        qint64 multiplied;
        qint64 bits;
    } cases[] = {
        {"2.5k", 2500, 0},         {"1 ms", 1000000, 0},     {"19.2K", 19200, 0},
        {"115.2K", 115200, 0},     {"1.50M", 1500000, 0},    {"33.30K", 33300, 0},
        {"1G", 1000000000, 0},     {"abc", 0, 0},            {"9600", 9600, 0},
        {"10Kb", 10000, 10000},    {"10KB", 10000, 80000},   {"1.5KB", 1500, 8000},
        {"100B", 100, 0},          {"100", 100, 0},          {"2Mb", 2000000, 2000000},
        {"1GB", 1000000000, 8000000000LL},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(c.multiplied, parseNumberWithMultiplier(text)) << c.text;
        EXPECT_EQ(c.bits, parseSizeInBits(text)) << c.text;
    }
}

TEST(Helpers, TimeParsingTable)
{
    // Results are in picoseconds, so "10 ms" is 10 x 1e9 = 1e10, and a bare "7" is taken as 7 ps.
    // Units match in either case, and spaces around the number do not matter. Both encodings of
    // the micro prefix, the micro sign and the Greek letter, must work.
    const struct {
        const char *text;
        bool ok;
        double ps;
    } cases[] = {
        {"10 ms", true, 1e10},   {"3NS", true, 3000},         {"7", true, 7},
        {"1.5 s", true, 1.5e12}, {"  2.5   us ", true, 2.5e6}, {"10\xc2\xb5s", true, 1e7},
        {"10\xce\xbcs", true, 1e7}, {"abc", false, -1},       {"ms", false, -1},
        {"", false, -1},
    };
    for (const auto &c : cases) {
        // Starting from -1 shows that a failed parse leaves the caller's variable untouched: the
        // failing rows expect -1 afterwards.
        double v = -1;
        EXPECT_EQ(c.ok, parseTimeToPs(QString::fromUtf8(c.text), v)) << c.text;
        EXPECT_DOUBLE_EQ(c.ps, v) << c.text;
    }
}

TEST(Helpers, UnitsParsingIsExactAboutMicro)
{
    // Voltage in microvolts, units deliberately listed with the short one first.
    const QStringList units{QStringLiteral("V"), QStringLiteral("mV"), QStringLiteral("uV"), QStringLiteral("kV")};
    // Each factor belongs to the unit at the same place in the list above, so the two must be
    // changed together. "V" is also the ending of the other three units; if it were simply
    // accepted first, "100 mV" would leave "100 m" as its number.
    const QList<double> factors{1e6, 1e3, 1, 1e9};
    const struct {
        const char *text;
        Qt::CaseSensitivity cs;
        bool ok;
        double microvolts;
    } cases[] = {
        {"100\xc2\xb5V", Qt::CaseSensitive, true, 100},   // micro sign
        {"100\xce\xbcV", Qt::CaseSensitive, true, 100},   // Greek mu
        {"100uV", Qt::CaseSensitive, true, 100},
        {"100 mV", Qt::CaseSensitive, true, 100000},
        {"2 V", Qt::CaseSensitive, true, 2e6},
        {"1.5kV", Qt::CaseSensitive, true, 1.5e9},
        {"5", Qt::CaseSensitive, true, 5},
        {"100MV", Qt::CaseSensitive, false, -1},
        {"100MV", Qt::CaseInsensitive, true, 100000},
    };
    // "100MV" shows what the case flag does: with exact case no unit fits and v stays -1, without
    // it the text matches mV and gives 100 x 1000 = 100000.
    for (const auto &c : cases) {
        double v = -1;
        EXPECT_EQ(c.ok, parseWithUnits(QString::fromUtf8(c.text), v, units, factors, c.cs)) << c.text;
        EXPECT_DOUBLE_EQ(c.microvolts, v) << c.text;
    }
}

TEST(Helpers, IndexOfAnyChar)
{
    // The last argument is the place where the search starts, and the result still counts from the
    // start of the text: from 2 the comma at 1 is passed over and the semicolon at 3 is found. A
    // start at the text's length or below zero finds nothing.
    EXPECT_EQ(1, indexOfAnyChar(QStringLiteral("a,b;c"), ",;", 0));
    EXPECT_EQ(3, indexOfAnyChar(QStringLiteral("a,b;c"), ",;", 2));
    EXPECT_EQ(-1, indexOfAnyChar(QStringLiteral("a,b;c"), ",;", 5));
    EXPECT_EQ(-1, indexOfAnyChar(QStringLiteral("a,b;c"), ",;", -1));
    EXPECT_EQ(-1, indexOfAnyChar(QStringLiteral("abc"), ",;", 0));
}

// ---- paths ------------------------------------------------------------------------

TEST(Helpers, PathTable)
{
    // Cleaning turns backslashes into slashes, resolves "." and ".." and keeps a slash at the end.
    // The file name is what follows the last slash, so "a/c/" has none, and the folder keeps its
    // slash. A path without a slash is returned whole as both file and folder, so the folder
    // result is not proof that the path names a folder.
    const struct {
        const char *path;
        const char *clean, *file, *folder;
    } cases[] = {
        {"a\\b\\..\\c\\", "a/c/", "", "a/c/"},
        {"/x//y/./z", "/x/y/z", "z", "/x/y/"},
        {"C:\\dir\\SystemEnv.kvr", "C:/dir/SystemEnv.kvr", "SystemEnv.kvr", "C:/dir/"},
        {"/", "/", "", "/"},
        {"file.txt", "file.txt", "file.txt", "file.txt"},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        const QString p = QString::fromUtf8(c.path);
        EXPECT_EQ(QString::fromUtf8(c.clean), toNativeCleanPath(p)) << c.path;
        EXPECT_EQ(QString::fromUtf8(c.file), fileNameOfPath(p)) << c.path;
        EXPECT_EQ(QString::fromUtf8(c.folder), folderOfPath(p)) << c.path;
    }
}

TEST(Helpers, ElidePathAndText)
{
    // The limit does not include the three dots: "C:/.../c/file.txt" has 17 characters, 14 of them
    // from the path. The start of the path is kept and the rest is filled from its end by whole
    // folders.
    EXPECT_EQ(QStringLiteral("C:/.../c/file.txt"), elidePath(QStringLiteral("C:\\a\\b\\c\\file.txt"), 14));
    // With 6 characters not even the file name fits, so after "C:/" the last three characters of
    // the name are shown.
    EXPECT_EQ(QStringLiteral("C:/...txt"), elidePath(QStringLiteral("C:\\a\\b\\c\\file.txt"), 6));
    EXPECT_EQ(QStringLiteral("/.../b/c/file.txt"), elidePath(QStringLiteral("/a/b/c/file.txt"), 14));
    // A path within the limit gets no dots but is still cleaned.
    EXPECT_EQ(QStringLiteral("/a/b/file.txt"), elidePath(QStringLiteral("/a//b/./file.txt"), 40));
    EXPECT_EQ(QStringLiteral("abc..."), elideText(QStringLiteral("abcdef"), 3));
    EXPECT_EQ(QStringLiteral("abc"), elideText(QStringLiteral("abc"), 3));
}

TEST(Helpers, ParentDirExists)
{
    QTemporaryDir dir;
    // Only the folder has to exist, not the file itself.
    EXPECT_TRUE(parentDirExists(dir.path() + QStringLiteral("/new.kvr")));
    EXPECT_FALSE(parentDirExists(dir.path() + QStringLiteral("/missing/new.kvr")));
    // A bare file name is refused; it is not looked up in the current folder.
    EXPECT_FALSE(parentDirExists(QStringLiteral("nofolder.kvr")));
}

// ---- document folder and system log -----------------------------------------------

int g_boxes = 0;
QString g_lastBoxTitle;
// Answers a message box in the user's place, so that the test does not wait for a click, and
// counts the boxes.
int countingResponder(QMessageBox *box)
{
    ++g_boxes;
    g_lastBoxTitle = box->windowTitle();
    return QMessageBox::Ok;
}

TEST(Helpers, DocumentFolderFromEnvConfigWithoutTrailingSeparators)
{
    testenv::ScopedTestFolder folder;
    const QString wanted = folder.file(QStringLiteral("My Docs"));
    // The folder is written with a mixed tail of slashes and a backslash, and the helper has to
    // return it without any of them. The settings paths below add their own separator.
    testenv::writeEnvConfig(folder.path(), wanted + QStringLiteral("//\\"));
    EXPECT_EQ(wanted, getDocumentFolder());
    EXPECT_TRUE(QFileInfo(wanted).isDir()); // created when missing
    EXPECT_EQ(wanted + QStringLiteral("/Tavik/WYN/"), settingsFolder());
    EXPECT_EQ(wanted + QStringLiteral("/Tavik/WYN/EnvSettings.kvr"), settingsFilePath(QStringLiteral("EnvSettings.kvr")));
}

TEST(Helpers, UnreachableDocumentFolderWarnsOncePerRunAndFallsBack)
{
    testenv::ScopedTestFolder folder;
    // "plain" is a file, so no folder can be made beneath it. This makes the document folder
    // unreachable without relying on access rights.
    ASSERT_TRUE(writeFile(folder.file(QStringLiteral("plain")), "x"));
    testenv::writeEnvConfig(folder.path(), folder.file(QStringLiteral("plain/sub")));
    setMessageBoxResponder(countingResponder);
    // The warning is shown once per run, and an earlier test in the same process may already have
    // used it up. Without this reset the count of 1 below would depend on which tests ran before.
    resetDocumentFolderWarning();
    g_boxes = 0;
    const QString documents = toNativeCleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(documents, getDocumentFolder());
    // The second call must return the same fallback without opening another box.
    EXPECT_EQ(documents, getDocumentFolder());
    setMessageBoxResponder(nullptr);
    EXPECT_EQ(1, g_boxes);
    EXPECT_EQ(QStringLiteral("Config File Read Failed!"), g_lastBoxTitle);
}

TEST(Helpers, SystemLogFilePath)
{
    {
        testenv::ScopedTestFolder folder(true);
        // The log is given some content first, because asking for its path also empties the file,
        // as the check after the call shows.
        ASSERT_TRUE(writeFile(folder.systemLogFile(), "old lines\r\n"));
        EXPECT_EQ(folder.systemLogFile(), systemLogFilePath());
        EXPECT_TRUE(readFile(folder.systemLogFile()).isEmpty());
    }
    {
        testenv::ScopedTestFolder folder;
        EXPECT_TRUE(systemLogFilePath().isEmpty()); // no key
        testenv::writeEnvConfig(folder.path(), folder.documentFolder(), folder.file(QStringLiteral("nodir/sys.log")));
        EXPECT_TRUE(systemLogFilePath().isEmpty());
        // A missing log folder turns the log off and is not created, unlike a missing document
        // folder, which is.
        EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("nodir"))));
        QFile::remove(folder.file(QStringLiteral("EnvConfig.kvr")));
        EXPECT_TRUE(systemLogFilePath().isEmpty()); // no file
    }
}

// ---- files --------------------------------------------------------------------------

void makeTree(const QString &root)
{
    // The folders have to be there before the files are written, since the results of writeFile
    // are not checked here.
    QDir().mkpath(root + QStringLiteral("/sub/deeper"));
    writeFile(root + QStringLiteral("/a.tmp"), "a");
    writeFile(root + QStringLiteral("/sub/b.tmp"), "b");
    writeFile(root + QStringLiteral("/sub/deeper/c.tmp"), "c");
}

TEST(Helpers, RemoveFolderContentsWithAndWithoutSeparator)
{
    // The path is given with and without its last separator; both forms must empty the folder and
    // leave the folder itself in place.
    for (const QString &suffix : {QString(), QStringLiteral("/")}) {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/Temp");
        makeTree(root);
        EXPECT_TRUE(removeFolderContents(root + suffix));
        EXPECT_TRUE(QFileInfo(root).isDir());
        // The filter includes hidden and system entries, as a plain isEmpty check would pass over
        // a leftover of that kind.
        EXPECT_TRUE(QDir(root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    }
}

TEST(Helpers, RemoveFolderContentsKeepsHiddenAndNeverFollowsLinks)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Temp");
    makeTree(root);
    writeFile(root + QStringLiteral("/sub/.hidden"), "h");
    const QString outside = dir.path() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    writeFile(outside + QStringLiteral("/precious"), "p");
    // The link leads out of the folder being emptied. A removal that went through it would delete
    // "precious", so the link itself has to go and its target has to stay.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/link")));

    // One kept file makes the result false but does not stop the work: the checks below find a.tmp
    // and sub/deeper gone. False therefore means "not empty", not "nothing removed".
    EXPECT_FALSE(removeFolderContents(root)); // "sub" still holds its hidden file
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/sub/.hidden")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a.tmp")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/sub/deeper")));
    // isSymLink asks about the link itself, whereas exists would follow it to its target.
    EXPECT_FALSE(QFileInfo(root + QStringLiteral("/link")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/precious")));
}

TEST(Helpers, RemoveFolderContentsOfAnEmptyPathRemovesNothing)
{
    // The current folder holds files too: an empty path must reach neither it
    // nor the root folder.
    testenv::ScopedTestFolder folder;
    ASSERT_TRUE(writeFile(folder.file(QStringLiteral("keep.tmp")), "k"));
    EXPECT_FALSE(removeFolderContents(QString()));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("keep.tmp"))));
    // "/etc" stands for the contents of the root folder, so this check needs a Unix-like system.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc")));
}

TEST(Helpers, CanWriteInFolder)
{
    QTemporaryDir dir;
    EXPECT_TRUE(canWriteInFolder(dir.path() + QStringLiteral("/")));
    // The answer is found by really writing: a file named Test.kvr is created in the folder and is
    // still there afterwards.
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/Test.kvr")));
    EXPECT_FALSE(canWriteInFolder(dir.path() + QStringLiteral("/missing/")));
}

TEST(Helpers, Utf8Validation)
{
    // The bad sequences lie just outside the rules that the good ones keep. The one cut short, for
    // example, is the valid three-byte row without its last byte.
    const struct {
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {QByteArray(), true},
        {QByteArray("plain ascii"), true},
        {QByteArray("\xc2\xb5"), true},
        {QByteArray("\xe4\xb8\xad"), true},
        {QByteArray("\xf0\x9f\x98\x80"), true},
        {QByteArray("\xc0\x80"), false},         // overlong
        {QByteArray("\xed\xa0\x80"), false},     // surrogate
        {QByteArray("\xf4\x90\x80\x80"), false}, // above U+10FFFF
        {QByteArray("\xf0\x80\x80\x80"), false}, // overlong four bytes
        {QByteArray("\xe4\xb8"), false},         // cut short
        {QByteArray("\x80"), false},
    };
    // The bytes are shown as hex, since a broken sequence could not be read in the message.
    for (const auto &c : cases)
        EXPECT_EQ(c.valid, isValidUtf8(c.bytes.constData(), c.bytes.size())) << c.bytes.toHex().constData();
}

TEST(Helpers, FopenUtf8)
{
    QTemporaryDir dir;
    // The accented letters take two bytes each in UTF-8, so the file is found again under its
    // QString name only if fopenUtf8 reads the bytes as UTF-8.
    const QByteArray path = (dir.path() + QStringLiteral("/d\u00e9j\u00e0.txt")).toUtf8();
    FILE *f = fopenUtf8(path.constData(), "wb");
    ASSERT_NE(nullptr, f);
    fputs("x", f);
    // Closing writes out the buffered byte; reading the file before that could find it empty.
    fclose(f);
    EXPECT_EQ(QByteArray("x"), readFile(QString::fromUtf8(path)));
    EXPECT_EQ(nullptr, fopenUtf8((dir.path() + QStringLiteral("/no/x")).toUtf8().constData(), "rb"));
}

// ---- widgets and devices -----------------------------------------------------------

QMessageBox::StandardButton g_answer;
QStringList g_buttonTexts;
// Examines the question while the box exists and returns the answer the test has chosen. The title
// and button texts are copied to globals, so the test needs no pointer to the box after the call.
int answeringResponder(QMessageBox *box)
{
    g_lastBoxTitle = box->windowTitle();
    g_buttonTexts.clear();
    for (QAbstractButton *b : box->buttons())
        g_buttonTexts << b->text();
    EXPECT_EQ(QStringLiteral("The record has been modified.\n\nDo you want to save your changes?"), box->text());
    EXPECT_EQ(box->button(QMessageBox::Save), box->defaultButton());
    EXPECT_EQ(QStringLiteral("Arial"), box->font().family());
    return g_answer;
}

TEST(Helpers, AskSaveModifiedRecordGoesThroughTheResponder)
{
    setMessageBoxResponder(answeringResponder);
    g_answer = QMessageBox::Discard;
    EXPECT_EQ(QMessageBox::Discard, askSaveModifiedRecord());
    // The responder is global, so it is taken off at once; otherwise a box opened by a later test
    // would run into the expectations of this question.
    setMessageBoxResponder(nullptr);
    EXPECT_EQ(QStringLiteral("Protocol Analyzer"), g_lastBoxTitle);
    // The order of a dialog's buttons depends on the platform, so the texts are sorted before they
    // are compared.
    g_buttonTexts.sort();
    EXPECT_EQ((QStringList{QStringLiteral("Cancel"), QStringLiteral("Discard"), QStringLiteral("Save")}), g_buttonTexts);
}

TEST(Helpers, FindMainWindowAndClearLayout)
{
    QWidget main;
    // The widget is a plain QWidget, so the accessible name is what marks it as the main window.
    // "lonely" has no such name and no parent, and the search ends with null.
    main.setAccessibleName(QStringLiteral("WYNMainWindow"));
    auto *child = new QWidget(&main);
    auto *grandChild = new QWidget(child);
    EXPECT_EQ(&main, findMainWindow(grandChild));
    EXPECT_EQ(&main, findMainWindow(&main));
    QWidget lonely;
    EXPECT_EQ(nullptr, findMainWindow(&lonely));

    auto *layout = new QVBoxLayout(child);
    // A QPointer becomes null when its object is destroyed. The labels belong to "child", not to
    // the layout, so taking them out of the layout would not delete them. No events are processed
    // before the checks, so clearLayout has to delete them directly, those in the nested layout
    // included.
    QPointer<QLabel> direct = new QLabel(QStringLiteral("a"), child);
    layout->addWidget(direct);
    auto *inner = new QHBoxLayout;
    QPointer<QLabel> nested = new QLabel(QStringLiteral("b"), child);
    inner->addWidget(nested);
    layout->addLayout(inner);
    clearLayout(layout);
    EXPECT_EQ(0, layout->count());
    EXPECT_TRUE(direct.isNull());
    EXPECT_TRUE(nested.isNull());

    // This relies on the layout having just been emptied, since every item in it is taken for a
    // drive row. The number of drives depends on the machine, and with none the loop checks
    // nothing.
    fillDriveList(layout, child, QFont(QStringLiteral("Arial"), 9)); // lists this machine's disks
    for (int i = 0; i < layout->count(); ++i) {
        auto *row = layout->itemAt(i)->layout();
        ASSERT_NE(nullptr, row);
        auto *label = qobject_cast<QLabel *>(row->itemAt(0)->widget());
        auto *size = qobject_cast<QLabel *>(row->itemAt(1)->widget());
        ASSERT_TRUE(label && size);
        EXPECT_TRUE(label->text().startsWith(QStringLiteral("Disk ")));
        EXPECT_TRUE(size->text().endsWith(QStringLiteral(" GB")));
    }
}

TEST(Helpers, DeviceModelTables)
{
    // The two answers are independent: 304 is not a known model but has family 3, while 554 is
    // known and has family -1, which means none. The pairs 143/144 and 600/601 mark where a family
    // ends.
    const struct {
        int code;
        bool known;
        int family;
    } cases[] = {
        {121, false, 0}, {143, false, 0}, {144, false, -1}, {200, true, 1},  {202, false, 1},
        {228, false, -1}, {303, true, 3}, {304, false, 3},  {306, false, -1}, {443, true, 4},
        {554, true, -1},  {553, false, 4}, {600, false, 11}, {601, false, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.known, isKnownDeviceModel(c.code)) << c.code;
        EXPECT_EQ(c.family, deviceFamilyOfModel(c.code)) << c.code;
    }
}

} // namespace
