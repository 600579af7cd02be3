// Shared main of every test program: a QApplication on the offscreen platform,
// the standard paths in test mode, and a fresh current folder with its own
// "EnvConfig.kvr" (document folder inside that folder).

#include "support/TestEnv.h"

#include "core/base/ModuleRegistry.h"
#include "core/base/UserNotice.h"
#include "widgets/GuiHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace testenv {
void setRootFolder(const QString &folder);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    setNoticeHandler(showNoticeBox); // as the program's entry does
    registerAllModules();

    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    QDir().mkpath(root.path() + QStringLiteral("/Documents"));
    testenv::writeEnvConfig(root.path(), root.path() + QStringLiteral("/Documents"));
    QDir::setCurrent(root.path());
    testenv::setRootFolder(root.path());
    // The demonstration instrument fills a memory capture at once in tests (it
    // would take as long as the recorded traffic lasts). A test that hands the
    // driver settings of its own says so itself when it captures into memory.
    if (qEnvironmentVariableIsEmpty("PELLUCAST_SIM_SETTINGS")) {
        const QString settings = root.path() + QStringLiteral("/sim-settings.json");
        testenv::writeFile(settings, QByteArrayLiteral("{\"laMemoryPaced\": false}\n"));
        qputenv("PELLUCAST_SIM_SETTINGS", settings.toLocal8Bit());
    }

    return RUN_ALL_TESTS();
}
