// The decoder catalogue: the plug-in folder scanned with its name cache.

#include "la/decode/DecoderCatalog.h"

#include "core/settings/EnvSetting.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

class Catalog : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = QDir::current().absoluteFilePath(
            QStringLiteral("decoders-") + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        QDir().mkpath(folder);
        const QString from = QCoreApplication::applicationDirPath() + QStringLiteral("/plugin/x64/");
        for (const char *f : {"Uart.so", "I2c.so", "Spi.so"})
            ASSERT_TRUE(QFile::copy(from + f, folder + "/" + f));
        DecoderCatalog::setPluginFolderForTest(folder);
        QFile::remove(EnvSetting::workingDirectory() + QStringLiteral("DecodeEnv.kvr"));
    }
    void TearDown() override { DecoderCatalog::setPluginFolderForTest(QString()); }

    QString folder;
};

} // namespace

TEST_F(Catalog, ListsDecodersByDisplayNameAndLoadsOnlyStaleLibraries)
{
    const int loads0 = DecoderCatalog::libraryLoads();
    DecoderCatalog catalog;
    EXPECT_EQ(DecoderCatalog::displayNames(), QStringList({"I2C", "SPI", "UART (RS232)"}));
    EXPECT_EQ(DecoderCatalog::pluginNames(), QStringList({"I2C", "SPI", "UART"}));
    EXPECT_EQ(DecoderCatalog::libraryPaths().value(2), folder + "/Uart.so");
    EXPECT_EQ(DecoderCatalog::libraryLoads() - loads0, 6);   // name and display name of each
    EXPECT_TRUE(QFile::exists(EnvSetting::workingDirectory() + QStringLiteral("DecodeEnv.kvr")));

    // A second scan reads the names from the cache.
    const int loads1 = DecoderCatalog::libraryLoads();
    catalog.scan();
    EXPECT_EQ(DecoderCatalog::libraryLoads(), loads1);
    EXPECT_EQ(DecoderCatalog::pluginNames().size(), 3);

    // A library replaced by a file of the same size and time keeps its cached names.
    QFile spi(folder + "/Spi.so");
    const qint64 size = spi.size();
    const QDateTime modified = QFileInfo(spi).lastModified();
    ASSERT_TRUE(spi.open(QIODevice::ReadWrite));
    spi.write(QByteArray(int(size), 'x'));
    spi.setFileTime(modified, QFileDevice::FileModificationTime);
    spi.close();
    catalog.scan();
    EXPECT_EQ(DecoderCatalog::libraryLoads(), loads1);
    EXPECT_EQ(DecoderCatalog::pluginNames(), QStringList({"I2C", "SPI", "UART"}));

    // A changed time makes the entry stale: the file is no library now and drops out.
    QFile spi2(folder + "/Spi.so");
    ASSERT_TRUE(spi2.open(QIODevice::ReadWrite));
    spi2.setFileTime(modified.addSecs(10), QFileDevice::FileModificationTime);
    spi2.close();
    catalog.scan();
    EXPECT_EQ(DecoderCatalog::pluginNames(), QStringList({"I2C", "UART"}));
    EXPECT_GT(DecoderCatalog::libraryLoads(), loads1);
}

TEST_F(Catalog, LookupsQuickSetAndDuplicates)
{
    ASSERT_TRUE(QFile::copy(folder + "/Uart.so", folder + "/Uart2.so"));
    ASSERT_TRUE(QFile::link(folder + "/I2c.so", folder + "/Linked.so"));
    DecoderCatalog catalog;
    // The link is not scanned; the two UART libraries share one display name and
    // both rows name the first of them.
    EXPECT_EQ(DecoderCatalog::displayNames(), QStringList({"I2C", "SPI", "UART (RS232)", "UART (RS232)"}));
    const QStringList paths = DecoderCatalog::libraryPaths();
    EXPECT_EQ(paths[2], paths[3]);

    EXPECT_EQ(DecoderCatalog::indexOf(QStringLiteral("spi")), 1);
    EXPECT_EQ(DecoderCatalog::indexOf(QStringLiteral("uart (rs232)")), 2);
    EXPECT_EQ(DecoderCatalog::indexOf(QStringLiteral("CAN")), -1);
    EXPECT_TRUE(DecoderCatalog::libraryPath(QStringLiteral("spi")).isEmpty());
    EXPECT_EQ(DecoderCatalog::libraryPath(QStringLiteral("SPI")), folder + "/Spi.so");
    EXPECT_EQ(DecoderCatalog::displayName(QStringLiteral("uart")), QStringLiteral("UART (RS232)"));
    EXPECT_EQ(DecoderCatalog::pluginInfoField(folder + "/Spi.so"), 4);

    LaDecoderQuickSetInfo q;
    ASSERT_TRUE(DecoderCatalog::quickSetInfo(QStringLiteral("UART"), &q));
    EXPECT_EQ(q.inputCount, 1u);
    EXPECT_EQ(q.sampleRate, 10000000u);
    ASSERT_TRUE(DecoderCatalog::quickSetInfo(QStringLiteral("I2C"), &q));   // no QuickSet export: the input count
    EXPECT_EQ(q.inputCount, 2u);
    EXPECT_EQ(q.secondFigure, 1600u);
    ASSERT_TRUE(DecoderCatalog::quickSetInfo(QStringLiteral("sdio"), &q));
    EXPECT_EQ(q.inputCount, 6u);
    EXPECT_EQ(q.secondFigure, 800u);
    EXPECT_FALSE(DecoderCatalog::quickSetInfo(QStringLiteral("CAN"), &q));
}

TEST_F(Catalog, OnlyTheProgramsOwnFolderIsScanned)
{
    // A plug-in folder below the current directory is never looked at.
    DecoderCatalog::setPluginFolderForTest(QString());
    QDir().mkpath(QStringLiteral("plugin/x64"));
    ASSERT_TRUE(QFile::copy(folder + "/Uart.so", QStringLiteral("plugin/x64/Other.so")));
    DecoderCatalog catalog;
    EXPECT_EQ(DecoderCatalog::pluginFolder(), QCoreApplication::applicationDirPath() + QStringLiteral("/plugin/x64"));
    for (const QString &p : DecoderCatalog::libraryPaths())
        EXPECT_TRUE(p.startsWith(QCoreApplication::applicationDirPath())) << p.toStdString();
    EXPECT_EQ(DecoderCatalog::pluginNames(), QStringList({"I2C", "SPI", "UART"}));
}
