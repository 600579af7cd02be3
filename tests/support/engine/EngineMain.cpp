// Shared main of the engine tests (label engine): a QCoreApplication (no
// widgets, no platform plug-in; a QGuiApplication on the offscreen platform
// with PC_TEST_GUI_APPLICATION, for engines that make pixmaps), the modules registered when the test links
// them (PC_TEST_REGISTER_MODULES), and a fresh current folder with its own
// "EnvConfig.kvr" (testenv::TestRoot). Boxes asked for by the engines go to
// the system log, as nothing installs a notice handler.

#include "support/TestEnv.h"

#ifdef PC_TEST_REGISTER_MODULES
#include "core/base/ModuleRegistry.h"
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef PC_TEST_GUI_APPLICATION
#include <QGuiApplication>
#else
#include <QCoreApplication>
#endif

int main(int argc, char **argv)
{
    ::testing::InitGoogleMock(&argc, argv);
#ifdef PC_TEST_GUI_APPLICATION
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
#ifdef PC_TEST_REGISTER_MODULES
    registerAllModules();
#endif
    testenv::TestRoot root;
    if (!root.isValid())
        return 2;
    return RUN_ALL_TESTS();
}
