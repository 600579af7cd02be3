/*
 * Checks a buffer that gathers appended bytes, writes them to its own temporary file in blocks,
 * and maps that file for reading. The order is append, then append with a null pointer and size 0
 * to flush and add one zero byte, then map. The buffer follows its current file name, so remove,
 * map and later writes act on whichever file it last pointed at.
 */
#include "core/storage/cTempFileBuffer.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <vector>

TEST(TempFileBuffer, CreatesItsFileEmptyAndDeletesItOnDestruction)
{
    QString path;
    {
        cTempFileBuffer buf(65536);
        path = buf.fileName();
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(QFileInfo(path).size(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(TempFileBuffer, TwoBuffersUseDistinctFiles)
{
    cTempFileBuffer a(4096), b(4096);
    EXPECT_NE(a.fileName(), b.fileName());
}

TEST(TempFileBuffer, WritesInBlocksAndEndsWithZero)
{
    cTempFileBuffer buf(65536);
    const char one = 'z';
    // Exactly 65536 bytes still wait; the 65537th exceeds the block and sends everything out.
    for (int i = 0; i < 65537; ++i)
        buf.append(&one, 1);
    // The first write happens as soon as more than a block waits.
    EXPECT_EQ(QFileInfo(buf.fileName()).size(), 65537);
    EXPECT_EQ(buf.waitingBytes(), 0);
    for (int i = 65537; i < 100000; ++i)
        buf.append(&one, 1);
    EXPECT_EQ(buf.waitingBytes(), 100000 - 65537);
    // Writes the 34,463 waiting bytes and the closing zero, giving 100,001.
    buf.append(nullptr, 0);
    EXPECT_EQ(QFileInfo(buf.fileName()).size(), 100001);
    const char *p = buf.map(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(buf.mappedSize(), 100001);
    EXPECT_EQ(p[99999], 'z');
    EXPECT_EQ(p[100000], 0);
}

TEST(TempFileBuffer, MapSizesFollowTheDivisor)
{
    // Divisors 0 and 1 both map the whole file with its end byte, 81 for 80 bytes. With no data,
    // only the end byte is there: divisor 1 maps 1 byte, and divisor 4 leaves nothing, so map
    // returns null.
    struct Case {
        int bytes, divisor;
        qint64 mapped;
    } cases[] = {{80, 4, 20}, {80, 2, 40}, {80, 0, 81}, {80, 1, 81}, {0, 1, 1}, {0, 4, 0}};
    for (const Case &c : cases) {
        cTempFileBuffer buf(65536);
        std::vector<char> bytes(size_t(c.bytes), 'a');
        // For 0 bytes, data() of the empty vector may be null, which makes this an ending call
        // too. The expected size of 1 requires the end byte to be written once.
        buf.append(bytes.data(), c.bytes);
        buf.append(nullptr, 0);
        const char *p = buf.map(c.divisor);
        EXPECT_EQ(buf.mappedSize(), c.mapped) << c.bytes << "/" << c.divisor;
        EXPECT_EQ(p != nullptr, c.mapped > 0);
    }
}

TEST(TempFileBuffer, EmptyAppendChangesNothing)
{
    cTempFileBuffer buf(16);
    const char data[4] = {1, 2, 3, 4};
    buf.append(data, 4);
    // Size 0 with a real pointer is not the end signal; that takes a null pointer.
    buf.append(data, 0);
    EXPECT_EQ(buf.waitingBytes(), 4);
    EXPECT_EQ(QFileInfo(buf.fileName()).size(), 0);
}

TEST(TempFileBuffer, LargeAppendIsSplitIntoBlockSizedWrites)
{
    cTempFileBuffer buf(1000);
    std::vector<char> bytes(10000);
    // The step of 13 gives neighbouring 1000-byte blocks different contents, as they start at 0
    // and 200 modulo 256, so swapped blocks would show in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13);
    buf.append(bytes.data(), qint64(bytes.size()));
    buf.append(nullptr, 0);
    const char *p = buf.map(1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(buf.mappedSize(), 10001);
    EXPECT_EQ(std::memcmp(p, bytes.data(), bytes.size()), 0);
}

TEST(TempFileBuffer, MapFilePointsAtAnotherFile)
{
    testenv::ScopedTestFolder folder;
    const QString other = folder.file("result.bin");
    ASSERT_TRUE(testenv::writeFile(other, QByteArray("decoded")));
    cTempFileBuffer buf(4096);
    const QString own = buf.fileName();
    const char *p = buf.mapFile(1, other);
    ASSERT_NE(p, nullptr);
    // All 7 bytes are mapped as they are; mapping a foreign file adds no end byte.
    EXPECT_EQ(QByteArray(p, int(buf.mappedSize())), QByteArray("decoded"));
    EXPECT_TRUE(buf.remove());
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo::exists(own));
    // The buffer now refers to the other file and no longer deletes its own, so the test does it.
    QFile::remove(own);
}

TEST(TempFileBuffer, RemoveThenWriteAgainRecreatesTheFile)
{
    cTempFileBuffer buf(8);
    // Ten bytes exceed the block of 8 and are written at once, so remove has real content to
    // discard.
    buf.append("0123456789", 10);
    EXPECT_TRUE(buf.remove());
    EXPECT_FALSE(QFileInfo::exists(buf.fileName()));
    buf.append("abc", 3);
    buf.append(nullptr, 0);
    const char *p = buf.map(1);
    ASSERT_NE(p, nullptr);
    // Length 4 takes in the literal's terminating zero, which matches the end byte after abc.
    EXPECT_EQ(QByteArray(p, int(buf.mappedSize())), QByteArray("abc", 4));
}

TEST(TempFileBuffer, UnwritableFileLosesBytesAndRefusesToMap)
{
    testenv::ScopedTestFolder folder;
    cTempFileBuffer buf(16);
    // Point the buffer at a path that cannot be opened for writing.
    buf.mapFile(1, folder.file("no/such/folder/x.tmp"));
    std::vector<char> bytes(10000, 'q'); // more than the buffer holds
    buf.append(bytes.data(), qint64(bytes.size())); // must not spin
    EXPECT_TRUE(buf.lostData());
    buf.append(nullptr, 0);
    // Once bytes are lost, ending the data does not make the file mappable.
    EXPECT_EQ(buf.map(1), nullptr);
}
