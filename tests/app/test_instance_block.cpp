// The instance block after a primary that ended without cleaning up (killed):
// for a short while after the kill the system still counts the dead process's
// attachment, so the block with its primary entry outlives the process.

#include "app/KvApplication.h"

#include <QCoreApplication>
#include <QSharedMemory>
#include <QUuid>

#include <cstring>
#include <gtest/gtest.h>

namespace {

// A block as a primary left it: still attached (here by the test), the
// primary recorded with the process id `pid`.
void writeBlock(QSharedMemory &memory, qint64 pid)
{
    ASSERT_TRUE(memory.create(int(sizeof(InstancesInfo)))) << memory.errorString().toStdString();
    ASSERT_TRUE(memory.lock());
    InstancesInfo info;
    std::memset(&info, 0, sizeof info);
    info.primary = true;
    info.primaryPid = pid;
    info.secondary = 2;
    info.checksum = SingleInstanceBlock::checksumOf(info);
    std::memcpy(memory.data(), &info, sizeof info);
    memory.unlock();
}

} // namespace

TEST(InstanceBlockAfterKill, ADeadPrimaryStillAttachedLeavesThePrimaryFree)
{
    const QString name = QStringLiteral("pellucast-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QSharedMemory lingering(name);
    writeBlock(lingering, 999999999);   // above any process id the system hands out
    SingleInstanceBlock next(name);
    QString error;
    ASSERT_TRUE(next.registerInstance(true, &error)) << error.toStdString();
    EXPECT_TRUE(next.isPrimary());
    EXPECT_EQ(next.instanceId(), 0u);
    const InstancesInfo info = next.snapshot();
    EXPECT_EQ(info.primaryPid, QCoreApplication::applicationPid());
    EXPECT_EQ(info.checksum, SingleInstanceBlock::checksumOf(info));
}

TEST(InstanceBlockAfterKill, ALivePrimaryKeepsItsPlace)
{
    const QString name = QStringLiteral("pellucast-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QSharedMemory primary(name);
    writeBlock(primary, QCoreApplication::applicationPid());   // this process is alive
    SingleInstanceBlock next(name);
    QString error;
    ASSERT_TRUE(next.registerInstance(true, &error)) << error.toStdString();
    EXPECT_FALSE(next.isPrimary());
    EXPECT_EQ(next.instanceId(), 3u);
}
