/*
 * Exercises the platform layer against the running process, real files and Linux devices rather
 * than mocks. Expected values come from the system itself (/proc, rlimits) or from a byte array
 * built beside the file under test. File tests mix QFile with calls on its raw descriptor, so
 * QFile's buffer has to be flushed before the descriptor is used. The limits test changes state of
 * the whole process and must restore it before any check on the reading can return early.
 */
#include "platform/DirectAppend.h"
#include "platform/FileReadAt.h"
#include "platform/Platform.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

TEST(Platform, ProcessIdentityAndLiveness)
{
    EXPECT_GT(platform::processId(), 0);
    EXPECT_TRUE(platform::isProcessAlive(platform::processId()));
    // In POSIX kill(), 0 and negative ids address process groups, so a bare kill(pid, 0) probe
    // could report these as alive.
    EXPECT_FALSE(platform::isProcessAlive(0));
    EXPECT_FALSE(platform::isProcessAlive(-5));
    EXPECT_FALSE(platform::userName().isEmpty());
}

TEST(Platform, MemoryFiguresAreSane)
{
    platform::MemoryStatus st;
    ASSERT_TRUE(platform::memoryStatus(st));
    EXPECT_GT(st.totalPhysical, 0u);
    EXPECT_LE(st.availPhysical, st.totalPhysical);
    EXPECT_LE(st.memoryLoad, 100u);
    EXPECT_GT(platform::processWorkingSet(), 0u);
    EXPECT_GT(platform::freeDiskSpace(testenv::rootFolder()), 0);
}

// A data or address-space limit of the process (ulimit -d, -v) caps the
// available memory at the room it leaves; the limit is set just above what the
// process maps now and put back at once.
TEST(Platform, AvailableMemoryStaysWithinTheProcessLimits)
{
    QFile status(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = status.readAll().split('\n');
    // Returns the number after the key, in KiB, from the one snapshot taken above; a missing key
    // gives 0, which the check on the used figure turns into a failure.
    auto kib = [&](const char *key) {
        for (const QByteArray &line : lines)
            if (line.startsWith(key))
                return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toULongLong();
        return 0ull;
    };
    struct Case {
        int resource;
        const char *usedKey;
    };
    const quint64 room = quint64(96) << 20;
    for (const Case &c : {Case{RLIMIT_DATA, "VmData:"}, Case{RLIMIT_AS, "VmSize:"}}) {
        SCOPED_TRACE(c.usedKey);
        const quint64 used = kib(c.usedKey) << 10;
        ASSERT_GT(used, 0u);
        struct rlimit saved {};
        ASSERT_EQ(getrlimit(c.resource, &saved), 0);
        struct rlimit limited = saved;
        // Only the soft limit moves. The hard limit stays as it was, so an unprivileged process
        // may raise the soft one back afterwards.
        limited.rlim_cur = rlim_t(used + room);
        ASSERT_EQ(setrlimit(c.resource, &limited), 0);
        platform::MemoryStatus st;
        const bool read = platform::memoryStatus(st);
        // Restored before the result is checked: a failing ASSERT returns at once and would leave
        // later tests running under the limit.
        ASSERT_EQ(setrlimit(c.resource, &saved), 0);
        ASSERT_TRUE(read);
        EXPECT_LE(st.availPhysical, room);
        // The lower bound of 48 MiB leaves slack for what the process maps between the snapshot
        // and the reading, while still catching a figure that is far too small.
        EXPECT_GT(st.availPhysical, room / 2);
    }
    platform::MemoryStatus again;
    ASSERT_TRUE(platform::memoryStatus(again));
    // With the limits back, the figure must rise above the 96 MiB room again, so the cap is read
    // anew and not remembered.
    EXPECT_GT(again.availPhysical, room);
}

TEST(Platform, MapsWholeFileOrItsHead)
{
    testenv::ScopedTestFolder folder;
    const QString path = folder.file("map.bin");
    ASSERT_TRUE(testenv::writeFile(path, QByteArray("0123456789")));
    platform::ReadMapping whole;
    ASSERT_TRUE(whole.open(path));
    EXPECT_EQ(whole.size(), 10u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(whole.data()), 10), QByteArray("0123456789"));
    platform::ReadMapping head;
    ASSERT_TRUE(head.open(path, 4));
    EXPECT_EQ(head.size(), 4u);
    platform::ReadMapping missing;
    EXPECT_FALSE(missing.open(folder.file("nope.bin")));
    EXPECT_FALSE(missing.isOpen());
}

TEST(Platform, ReadsAtOffsetsAndWritesFilesThroughToTheDisk)
{
    testenv::ScopedTestFolder folder;
    const QString path = folder.file("at.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write("0123456789"), 10);
    // Moves the ten bytes from QFile's buffer to the descriptor; the sync and the positioned reads
    // below work on the descriptor and would miss them otherwise.
    ASSERT_TRUE(f.flush());
    EXPECT_TRUE(platform::syncFileData(f.handle()));
    EXPECT_FALSE(platform::syncFileData(-1));

    // Dropping the cached copy forgets nothing: the next read comes from the disk.
    const QByteArray name = QFile::encodeName(path);
    EXPECT_TRUE(platform::dropCachedFile(name.constData()));
    EXPECT_FALSE(platform::dropCachedFile(QFile::encodeName(folder.file("missing.bin")).constData()));

    const int h = platform::duplicateFileHandle(f.handle());
    ASSERT_GE(h, 0);
    f.close();   // the duplicate stays usable
    struct Case {
        qint64 offset, n, got;
        const char *bytes;
    };
    // In the ten-byte file, 5 bytes asked at offset 8 give the 2 that remain, and offset 10 gives
    // 0 for end of file, distinct from the -1 of an invalid offset.
    const Case cases[] = {{0, 4, 4, "0123"}, {6, 4, 4, "6789"}, {8, 5, 2, "89"}, {10, 3, 0, ""}, {-1, 2, -1, ""}};
    for (const Case &c : cases) {
        char buf[8] = {};
        EXPECT_EQ(platform::readFileAt(h, c.offset, buf, c.n), c.got) << c.offset;
        if (c.got > 0)
            EXPECT_EQ(QByteArray(buf, int(c.got)), QByteArray(c.bytes)) << c.offset;
    }
    platform::closeFileHandle(h);
    char buf[2];
    EXPECT_EQ(platform::readFileAt(-1, 0, buf, 2), -1);
}

TEST(Platform, DirectAppendingPutsEveryByteInItsPlace)
{
    // Bytes before the appender's start (written through the file), then
    // pieces of many sizes: small ones, ones that end on a boundary, and
    // ones larger than what the appender gathers for one write.
    struct Case {
        const char *name;
        qint64 start;
        std::vector<qint64> pieces;
    };
    // In the odd-start case 13 + 4083 = 4096 lands on the boundary, the next two pieces end at
    // 8192 and 16384, and 7 bytes are left over. The parentheses in the last case matter: they
    // make 3000 pieces of 2999 bytes, where braces would make two pieces.
    const std::vector<Case> cases = {
        {"nothing", 13, {}},
        {"aligned start, small pieces", 0, {1, 2, 3, 4090, 4096, 5000, 1}},
        {"odd start, a piece ending on the boundary", 13, {4083, 4096, 8192, 7}},
        {"start just before a boundary", 4095, {1, 1, 4095}},
        {"pieces larger than a gathered write", 4097, {(9 << 20) + 5, 3, (8 << 20) - 3, 12345}},
        {"many small pieces past a gathered write", 100, std::vector<qint64>(3000, 2999)},
    };
    // A fixed seed repeats the same bytes on every run. The state carries on across pieces and
    // cases, so misplaced or stale data is unlikely to match.
    quint32 x = 12345;
    auto next = [&] {
        x = x * 1103515245u + 12345u;
        return char(x >> 23);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(testenv::rootFolder() + QStringLiteral("/appended.bin"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QByteArray expected;
        for (qint64 i = 0; i < c.start; ++i)
            expected += next();
        ASSERT_EQ(f.write(expected), c.start);
        ASSERT_TRUE(f.flush());
        platform::DirectAppender a(f.handle(), c.start);
        for (qint64 n : c.pieces) {
            QByteArray piece(int(n), Qt::Uninitialized);
            for (char &b : piece)
                b = next();
            expected += piece;
            ASSERT_TRUE(a.append(piece.constData(), n));
        }
        // The result is the end position in the file, start included: the odd-start case gives 13
        // + 16378 = 16391, and the case without pieces gives 13.
        ASSERT_EQ(a.finish(), expected.size());
        // The file goes on where the appended bytes end.
        ASSERT_TRUE(f.seek(expected.size()));
        ASSERT_EQ(f.write("tail", 4), 4);
        expected += "tail";
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray back = f.readAll();
        ASSERT_EQ(back.size(), expected.size());
        // Compared as a bool so that a mismatch does not print megabytes of data.
        EXPECT_TRUE(back == expected);
        f.close();
        f.remove();
    }
}

TEST(Platform, DirectAppendingReportsAFailedWrite)
{
    // No room left on the device: the failure is reported, not swallowed.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full here";
    platform::DirectAppender a(full, 0);
    const QByteArray piece(100000, 'x');
    const bool appended = a.append(piece.constData(), piece.size());
    // The appender may gather bytes before writing, so the error may surface only in finish(),
    // which is called here just when append() succeeded.
    EXPECT_TRUE(!appended || a.finish() < 0);
    EXPECT_FALSE(a.append("y", 1));
    ::close(full);
}
