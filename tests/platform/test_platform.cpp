#include "platform/Platform.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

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
