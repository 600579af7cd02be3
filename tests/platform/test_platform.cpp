#include "platform/FileReadAt.h"
#include "platform/Platform.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/resource.h>

TEST(Platform, ProcessIdentityAndLiveness)
{
    EXPECT_GT(platform::processId(), 0);
    EXPECT_TRUE(platform::isProcessAlive(platform::processId()));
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
        limited.rlim_cur = rlim_t(used + room);
        ASSERT_EQ(setrlimit(c.resource, &limited), 0);
        platform::MemoryStatus st;
        const bool read = platform::memoryStatus(st);
        ASSERT_EQ(setrlimit(c.resource, &saved), 0);
        ASSERT_TRUE(read);
        EXPECT_LE(st.availPhysical, room);
        EXPECT_GT(st.availPhysical, room / 2);
    }
    platform::MemoryStatus again;
    ASSERT_TRUE(platform::memoryStatus(again));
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
