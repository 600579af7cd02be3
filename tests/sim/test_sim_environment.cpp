// The demonstration driver configured through its environment variables: the
// settings file read at every load and the journal file written as it goes.

#include "core/device/DrvLib.h"
#include "sim/core/SimDriverControl.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString envFile(const char *name)
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("pellucast-simenv-%1-%2").arg(QCoreApplication::applicationPid()).arg(name));
}

// Set before the driver library is first loaded.
const bool g_environment = [] {
    qputenv("PELLUCAST_SIM_SETTINGS", envFile("settings.json").toLocal8Bit());
    qputenv("PELLUCAST_SIM_JOURNAL", envFile("journal.txt").toLocal8Bit());
    QFile::remove(envFile("journal.txt"));
    return true;
}();

TEST(SimEnvironment, SettingsFileIsReadAtEveryLoadAndTheJournalFileGrows)
{
    ASSERT_TRUE(g_environment);
    const QString settings = envFile("settings.json");
    ASSERT_TRUE(testenv::writeFile(settings, R"({"seed": 42, "devices": [{"serial": "ENV1"}]})"));
    ASSERT_TRUE(DrvLib::load());
    EXPECT_EQ(DrvLib::deviceCount(), 1);
    sim::DriverControl ctl;
    EXPECT_EQ(ctl.seed(), 42u);
    DrvLib::unload();

    // A broken file leaves the driver on its defaults: no instrument.
    ASSERT_TRUE(testenv::writeFile(settings, "{\"devices\": ["));
    ASSERT_TRUE(DrvLib::load());
    EXPECT_EQ(DrvLib::deviceCount(), 0);
    EXPECT_EQ(ctl.seed(), 1u);
    DrvLib::unload();

    const QByteArray journal = testenv::readFile(envFile("journal.txt"));
    EXPECT_TRUE(journal.contains("paDevGetModelInfo(0,3,1,0)\n"));
    EXPECT_EQ(journal.count("paInitExt(0)\n"), 2);
    EXPECT_TRUE(journal.endsWith("paClose()\nClose()\n"));

    QFile::remove(settings);
    QFile::remove(envFile("journal.txt"));
}

} // namespace
