// Remote-control monitor settings in "UserEnv_LA.kvr".

#include "app/MonitorSettings.h"
#include "core/settings/cKeyFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Saves and loads the monitor settings through the static MonitorSettings functions, using a raw
// cKeyFile on the same path where a test needs entries the save functions would not write or wants
// to see what they left behind. Each test starts in its own folder, so entries from one do not
// reach the next.
TEST(MonitorSettings, ConfigurationRoundTripAndHostNames)
{
    testenv::ScopedTestFolder folder;
    MonitorSettings::saveVisaServerConfig(4, "192.168.0.7", 5025);
    quint32 host = 0;
    QString ip;
    quint16 port = 0;
    ASSERT_TRUE(MonitorSettings::loadVisaServerConfig(host, ip, port));
    EXPECT_EQ(host, 4u);
    EXPECT_EQ(ip, "192.168.0.7");
    EXPECT_EQ(port, 5025);

    MonitorSettings::saveVisaServerConfig(8, "0.0.0.0", 70000);   // the port is kept in 16 bits
    ASSERT_TRUE(MonitorSettings::loadVisaServerConfig(host, ip, port));
    EXPECT_EQ(host, 8u);
    // Only the low 16 bits survive: 70000 - 65536 = 4464.
    EXPECT_EQ(port, quint16(70000));
}

TEST(MonitorSettings, UnknownHostTypeWritesNothing)
{
    testenv::ScopedTestFolder folder;
    MonitorSettings::saveVisaServerConfig(2, "10.0.0.1", 1);
    // The start values are recognisable, so a failed load that still touched the host would show.
    quint32 host = 77;
    QString ip = "keep";
    quint16 port = 9;
    EXPECT_FALSE(MonitorSettings::loadVisaServerConfig(host, ip, port));
    EXPECT_EQ(host, 77u);
}

TEST(MonitorSettings, LowerCaseHostLeavesTypeButStillHandsOver)
{
    testenv::ScopedTestFolder folder;
    cKeyFile file;
    ASSERT_EQ(file.open(MonitorSettings::filePath()), 0);
    file.writeString("LA_KVVISA_HOST", "tcp");
    file.writeString("LA_KVVISA_IP", "1.2.3.4");
    file.writeUInt("LA_KVVISA_PORT", 80);
    // Starts at 8 because the lower-case "tcp" is not recognised as a host type: the caller's
    // value stays, while address and port are still read and the result is true.
    quint32 host = 8;
    QString ip;
    quint16 port = 0;
    EXPECT_TRUE(MonitorSettings::loadVisaServerConfig(host, ip, port));
    EXPECT_EQ(host, 8u);
    EXPECT_EQ(ip, "1.2.3.4");
}

TEST(MonitorSettings, ShorterCommandListLeavesOldItemsUnread)
{
    testenv::ScopedTestFolder folder;
    MonitorSettings::saveVisaCommandList({"a", "b", "c", "d", "e"});
    // Saving three items lowers the count but does not delete items 4 and 5. Loading stops at the
    // count, so the old "e" stays in the file unseen.
    MonitorSettings::saveVisaCommandList({"x", "y", "z"});
    EXPECT_EQ(MonitorSettings::loadVisaCommandList(), QStringList({"x", "y", "z"}));
    cKeyFile file;
    ASSERT_EQ(file.open(MonitorSettings::filePath()), 0);
    QString item5;
    EXPECT_EQ(file.readString("LA_KVVISA_CMD_ITEM#5", item5, QString()), 0);
    EXPECT_EQ(item5, "e");
}

TEST(MonitorSettings, DamagedCountDoesNotReadForever)
{
    testenv::ScopedTestFolder folder;
    cKeyFile file;
    ASSERT_EQ(file.open(MonitorSettings::filePath()), 0);
    // Only item 1 exists behind this count. The loader must cap its loop, and the test accepts at
    // most 1000 entries.
    file.writeInt("LA_KVVISA_CMD_COUNT", 2000000000);
    file.writeString("LA_KVVISA_CMD_ITEM#1", "first");
    const QStringList commands = MonitorSettings::loadVisaCommandList();
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_EQ(commands.first(), "first");
    EXPECT_LE(commands.size(), 1000);
}

} // namespace
