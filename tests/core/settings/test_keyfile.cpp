/*
 * Runs the key file class against real files in a temporary folder and compares whole file
 * contents, result codes and output values. An entry is a key in square brackets, a line end, and
 * a value closed by a semicolon. Two tables drive the write cases and the integer reads: each row
 * puts its bytes on disk, opens a new cKeyFile on that path, makes its calls and checks the
 * outcome. The remaining tests cover clamping, strings, byte lists and the states a file can be
 * in: missing, read-only or impossible to create. Reads give 0 for a key that was found and 1
 * otherwise.
 */
#include "core/settings/cKeyFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

using testenv::readFile;
using testenv::writeFile;

namespace {

// A byte literal with embedded zero bytes, taken whole.
template <size_t N>
QByteArray bytes(const char (&s)[N])
{
    // N counts the literal's closing zero, so N - 1 is the content. The explicit length matters:
    // from a bare pointer QByteArray would stop at the first zero byte.
    return QByteArray(s, int(N - 1));
}

// Google Test builds a new fixture object for each test, so no test sees files left by another.
class KeyFileTest : public ::testing::Test {
protected:
    // Only builds the path; nothing is created on disk here.
    QString file(const QString &name = QStringLiteral("t.kvr")) const { return dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir dir;
};

// ---- writes: byte-exact content before and after ---------------------------

struct WriteCase {
    const char *name;
    QByteArray before;
    // Runs on an already opened file. Its return value is not looked at, only the bytes it leaves.
    std::function<void(cKeyFile &)> write;
    // The whole file, so damage to neighbouring entries shows up as well.
    QByteArray after;
};

// The file is read back while the cKeyFile still lives, so a write has to be on disk when the call
// returns.
TEST_F(KeyFileTest, WritesProduceExactBytes)
{
    // A replaced entry reaches from its key up to the next bracketed key or the end of the file,
    // which is why stray text after the old value goes with it. A new key is appended at the end.
    const WriteCase cases[] = {
        {"append to empty file", "",
         [](cKeyFile &k) { k.writeInt(QStringLiteral("Memory Percent"), 50); },
         "[Memory Percent]\r\n50;\r\n"},
        {"append keeps earlier entries", "[A]\r\n1;\r\n",
         [](cKeyFile &k) { k.writeInt(QStringLiteral("B"), -7); },
         "[A]\r\n1;\r\n[B]\r\n-7;\r\n"},
        {"replace in the middle keeps place and order", "[A]\r\n1;\r\n[B]\r\n2;\r\n[C]\r\n3;\r\n",
         [](cKeyFile &k) { k.writeString(QStringLiteral("B"), QStringLiteral("two words")); },
         "[A]\r\n1;\r\n[B]\r\ntwo words;\r\n[C]\r\n3;\r\n"},
        {"replacing the last entry drops stray text", "[A]\r\n1;\r\n[B]\r\n2;\r\nstray junk\r\n",
         [](cKeyFile &k) { k.writeInt(QStringLiteral("B"), 9); },
         "[A]\r\n1;\r\n[B]\r\n9;\r\n"},
        {"stray text between entries is dropped with the entry", "[A]\r\n1;\r\nxx\r\n[B]\r\n2;\r\n",
         [](cKeyFile &k) { k.writeInt(QStringLiteral("A"), 5); },
         "[A]\r\n5;\r\n[B]\r\n2;\r\n"},
        {"only the first of two equal keys is replaced", "[A]\r\n1;\r\n[A]\r\n2;\r\n",
         [](cKeyFile &k) { k.writeInt(QStringLiteral("A"), 3); },
         "[A]\r\n3;\r\n[A]\r\n2;\r\n"},
        {"prefix key is a different key", "[MDI_SN 10]\r\n4;\r\n",
         [](cKeyFile &k) { k.writeInt(QStringLiteral("MDI_SN 1"), 8); },
         "[MDI_SN 10]\r\n4;\r\n[MDI_SN 1]\r\n8;\r\n"},
        {"keys are case-sensitive", "[language]\r\n1;\r\n",
         [](cKeyFile &k) { k.writeInt(QStringLiteral("Language"), 2); },
         "[language]\r\n1;\r\n[Language]\r\n2;\r\n"},
        {"string with [ is refused", "[A]\r\nold;\r\n",
         [](cKeyFile &k) { k.writeString(QStringLiteral("A"), QStringLiteral("a[b")); },
         "[A]\r\nold;\r\n"},
        {"unsigned written in full", "",
         [](cKeyFile &k) { k.writeUInt(QStringLiteral("U"), 4294967295u); },
         "[U]\r\n4294967295;\r\n"},
        {"int64 written in full", "",
         [](cKeyFile &k) { k.writeInt64(QStringLiteral("L"), -9000000000LL); },
         "[L]\r\n-9000000000;\r\n"},
        {"utf-8 string", "",
         [](cKeyFile &k) { k.writeString(QStringLiteral("P"), QStringLiteral("/tmp/d\u00e9j\u00e0 \u00b5V")); },
         QByteArray("[P]\r\n/tmp/d\xc3\xa9j\xc3\xa0 \xc2\xb5V;\r\n")},
        {"list of 20 bytes: one full line, then the rest", "",
         [](cKeyFile &k) {
             // Each byte is written as two hex places, padded with a blank, plus a blank: 13
             // becomes " d ". After 16 bytes comes a line end, so 20 bytes give lines of 16 and 4.
             quint8 b[20];
             // The largest value is 19 * 13 = 247 (f7), so nothing wraps.
             for (int i = 0; i < 20; ++i)
                 b[i] = quint8(i * 13);
             k.writeList(QStringLiteral("L"), b, 20);
         },
         "[L]\r\n 0  d 1a 27 34 41 4e 5b 68 75 82 8f 9c a9 b6 c3 \r\nd0 dd ea f7 ;\r\n"},
        {"list of 16 bytes has no empty line", "",
         [](cKeyFile &k) {
             // The other fourteen elements are zero. Sixteen bytes fill the line exactly, and the
             // line end is written only when more bytes follow.
             quint8 b[16] = {0x0a, 0xff};
             k.writeList(QStringLiteral("L"), b, 16);
         },
         "[L]\r\n a ff  0  0  0  0  0  0  0  0  0  0  0  0  0  0 ;\r\n"},
        {"empty list", "[X]\r\n1;\r\n",
         [](cKeyFile &k) { k.writeList(QStringLiteral("L"), nullptr, 0); },
         "[X]\r\n1;\r\n[L];\r\n"},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fatal check, since the comparison below means nothing without the starting content. It
        // ends the whole test, not just this row.
        ASSERT_TRUE(writeFile(file(), c.before));
        cKeyFile k;
        ASSERT_EQ(0, k.open(file()));
        c.write(k);
        EXPECT_EQ(c.after, readFile(file()));
    }
}

// Writing needs an existing file, unlike reading, which makes a missing one.
TEST_F(KeyFileTest, WriteNeverCreatesAFile)
{
    cKeyFile k;
    ASSERT_EQ(0, k.open(file()));
    // open() has just created the file, so it must be removed again to reach the missing state.
    k.remove();
    EXPECT_FALSE(QFileInfo::exists(file()));
    EXPECT_FALSE(k.writeInt(QStringLiteral("A"), 1));
    // With three bytes handed over, the failure result 1 differs from the count 3 a full write
    // would give.
    EXPECT_EQ(1, k.writeList(QStringLiteral("L"), "abc", 3));
    EXPECT_FALSE(QFileInfo::exists(file()));
}

TEST_F(KeyFileTest, RewriteLeavesNoTemporaryFilesBehind)
{
    ASSERT_TRUE(writeFile(file(), "[A]\r\n1;\r\n"));
    cKeyFile k;
    ASSERT_EQ(0, k.open(file()));
    for (int i = 0; i < 5; ++i)
        k.writeInt(QStringLiteral("A"), i);
    // Hidden files are listed too, so a leftover whose name starts with a dot would also fail
    // this.
    EXPECT_EQ(QStringList{QStringLiteral("t.kvr")}, QDir(dir.path()).entryList(QDir::Files | QDir::Hidden));
    EXPECT_EQ(QByteArray("[A]\r\n4;\r\n"), readFile(file()));
}

// ---- reads ------------------------------------------------------------------

struct IntReadCase {
    const char *name;
    QByteArray content;
    const char *key;
    // 0 when the key is there, even if its value is no number; 1 when the default was used.
    int expectedResult;
    // 64 bits wide, so that one row serves both readInt and readInt64.
    qint64 expectedValue;
};

TEST_F(KeyFileTest, IntegerReads)
{
    // The number starts after the line ends behind the key, skips blanks and stops at the first
    // character that does not belong to it: "  12abc" gives 12.
    const IntReadCase cases[] = {
        {"plain", "[A]\r\n42;\r\n", "A", 0, 42},
        {"negative", "[A]\r\n-42;\r\n", "A", 0, -42},
        {"several empty lines before the value", "[A]\r\n\r\n\r\n7;\r\n", "A", 0, 7},
        {"mixed CR and LF", "[A]\n\r\r\n7;", "A", 0, 7},
        {"leading blanks, trailing junk", "[A]\r\n  12abc;\r\n", "A", 0, 12},
        {"not a number reads 0 and counts as found", "[A]\r\nhello;\r\n", "A", 0, 0},
        {"no semicolon runs to the end", "[A]\r\n99", "A", 0, 99},
        {"absent key gives the default", "[B]\r\n1;\r\n", "A", 1, -5},
        {"prefix key not confused", "[MDI_SN 10]\r\n10;\r\n[MDI_SN 1]\r\n1;\r\n", "MDI_SN 1", 0, 1},
        {"case-sensitive", "[language]\r\n3;\r\n", "Language", 1, -5},
        {"first of two entries", "[A]\r\n1;\r\n[A]\r\n2;\r\n", "A", 0, 1},
        {"value after a zero byte still read", bytes("[X]\r\n\0;\r\n[A]\r\n5;\r\n"), "A", 0, 5},
    };
    for (const IntReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(file(), c.content));
        cKeyFile k;
        ASSERT_EQ(0, k.open(file()));
        // 123 is neither the default nor an expected value, so a read that leaves its output alone
        // is noticed.
        int v = 123;
        EXPECT_EQ(c.expectedResult, k.readInt(QString::fromUtf8(c.key), v, -5));
        EXPECT_EQ(c.expectedValue, v);
        qint64 v64 = 123;
        EXPECT_EQ(c.expectedResult, k.readInt64(QString::fromUtf8(c.key), v64, -5));
        EXPECT_EQ(c.expectedValue, v64);
    }
}

TEST_F(KeyFileTest, WideValues)
{
    ASSERT_TRUE(writeFile(file(), "[U]\r\n2147483647;\r\n[V]\r\n4294967295;\r\n[L]\r\n-9000000000;\r\n"));
    cKeyFile k;
    ASSERT_EQ(0, k.open(file()));
    quint32 u = 0;
    EXPECT_EQ(0, k.readUInt(QStringLiteral("U"), u, 0));
    EXPECT_EQ(2147483647u, u);
    // The unsigned read uses the signed 32-bit parse.
    EXPECT_EQ(0, k.readUInt(QStringLiteral("V"), u, 0));
    // 4294967295 exceeds the signed 32-bit range and is clamped to its upper end.
    EXPECT_EQ(2147483647u, u);
    qint64 l = 0;
    EXPECT_EQ(0, k.readInt64(QStringLiteral("L"), l, 0));
    EXPECT_EQ(-9000000000LL, l);
    int i = 0;
    EXPECT_EQ(0, k.readInt(QStringLiteral("L"), i, 0));
    // Clamped, not cut to the low 32 bits, which would give -410065408.
    EXPECT_EQ(std::numeric_limits<int>::min(), i);
}

TEST_F(KeyFileTest, StringReads)
{
    ASSERT_TRUE(writeFile(file(), bytes("[A]\r\n  blanks kept;\r\n[B]\r\nup;to;\r\n[U]\r\n\xc2\xb5s;\r\n"
                                        "[Z]\r\n\0[C]\r\nhidden;\r\n")));
    cKeyFile k;
    ASSERT_EQ(0, k.open(file()));
    QString s;
    EXPECT_EQ(0, k.readString(QStringLiteral("A"), s, QString()));
    // Blanks before the text belong to the value here, while the integer reads skip them.
    EXPECT_EQ(QStringLiteral("  blanks kept"), s);
    EXPECT_EQ(0, k.readString(QStringLiteral("B"), s, QString()));
    // The value ends at the first semicolon, so "to" is lost.
    EXPECT_EQ(QStringLiteral("up"), s);
    EXPECT_EQ(0, k.readString(QStringLiteral("U"), s, QString()));
    EXPECT_EQ(QStringLiteral("\u00b5s"), s);
    // readString sees the file only up to its first zero byte.
    EXPECT_EQ(1, k.readString(QStringLiteral("C"), s, QStringLiteral("dflt")));
    EXPECT_EQ(QStringLiteral("dflt"), s);
}

TEST_F(KeyFileTest, ByteListRoundTripAndShortEntries)
{
    cKeyFile k;
    ASSERT_EQ(0, k.open(file()));
    quint8 in[37];
    // 255 - 36 * 7 = 3, so the values stay in range. 37 bytes spread over lines of 16, 16 and 5.
    for (int i = 0; i < 37; ++i)
        in[i] = quint8(255 - i * 7);
    ASSERT_EQ(37, k.writeList(QStringLiteral("L"), in, 37));
    quint8 out[37] = {};
    EXPECT_EQ(0, k.readBytes(QStringLiteral("L"), out, 37));
    EXPECT_EQ(0, memcmp(in, out, 37));

    k.writeList(QStringLiteral("E"), nullptr, 0);
    quint8 four[4] = {9, 9, 9, 9};
    // The key exists but holds no bytes: the read succeeds and fills the missing ones with zero.
    EXPECT_EQ(0, k.readBytes(QStringLiteral("E"), four, 4));
    EXPECT_EQ(QByteArray(4, '\0'), QByteArray(reinterpret_cast<char *>(four), 4));

    quint8 untouched[2] = {7, 7};
    // An absent key leaves the buffer alone; there is no default to put in it.
    EXPECT_EQ(1, k.readBytes(QStringLiteral("missing"), untouched, 2));
    EXPECT_EQ(7, untouched[0]);
}

TEST_F(KeyFileTest, MissingFileInExistingFolderIsCreatedByARead)
{
    cKeyFile k;
    ASSERT_EQ(0, k.open(file()));
    k.remove();
    int v = 0;
    // The result is that of an absent key, default included, and the read leaves an empty file
    // behind.
    EXPECT_EQ(1, k.readInt(QStringLiteral("A"), v, 17));
    EXPECT_EQ(17, v);
    EXPECT_TRUE(QFileInfo::exists(file()));
    EXPECT_TRUE(readFile(file()).isEmpty());
}

TEST_F(KeyFileTest, UnopenableFileLeavesOutputUntouched)
{
    // A plain file where the folder should be: nothing can be created below it.
    ASSERT_TRUE(writeFile(file(QStringLiteral("plain")), "x"));
    cKeyFile k;
    ASSERT_EQ(1, k.open(file(QStringLiteral("plain/sub/t.kvr"))));
    int v = 55;
    // The same result 1 as for an absent key, but the default is not stored, so a caller must give
    // its variable a value beforehand.
    EXPECT_EQ(1, k.readInt(QStringLiteral("A"), v, 1));
    EXPECT_EQ(55, v);
    QString s = QStringLiteral("keep");
    EXPECT_EQ(1, k.readString(QStringLiteral("A"), s, QStringLiteral("d")));
    EXPECT_EQ(QStringLiteral("keep"), s);
}

TEST_F(KeyFileTest, OpenCreatesMissingFoldersAndEmptyFile)
{
    const QString path = dir.path() + QStringLiteral("/a/b/c/Settings.kvr");
    cKeyFile k;
    EXPECT_EQ(0, k.open(path));
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(0, QFileInfo(path).size());
    EXPECT_EQ(path, k.path());
    // An existing file is left as it is.
    ASSERT_TRUE(writeFile(path, "[A]\r\n1;\r\n"));
    // Opening again must not empty the file, although open() creates one when it is missing.
    EXPECT_EQ(0, k.open(path));
    EXPECT_EQ(QByteArray("[A]\r\n1;\r\n"), readFile(path));
}

TEST_F(KeyFileTest, ReadOnlyFileStillReads)
{
    ASSERT_TRUE(writeFile(file(), "[A]\r\n3;\r\n"));
    QFile::setPermissions(file(), QFile::ReadOwner);
    cKeyFile k;
    // open() has to succeed without the right to write.
    ASSERT_EQ(0, k.open(file()));
    int v = 0;
    EXPECT_EQ(0, k.readInt(QStringLiteral("A"), v, 0));
    EXPECT_EQ(3, v);
    // Write permission comes back before the fixture deletes its folder, because some platforms
    // refuse to delete a read-only file.
    QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace
