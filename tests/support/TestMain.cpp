// Shared main of the widget tests (label gui) and the whole-program tests
// (label program): a QApplication on the offscreen platform, the notice
// handler and the modules as the program's entry has them, and a fresh
// current folder with its own "EnvConfig.kvr" (testenv::TestRoot).

#include "support/TestEnv.h"

#include "core/base/ModuleRegistry.h"
#include "core/base/UserNotice.h"
#include "widgets/GuiHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    setNoticeHandler(showNoticeBox); // as the program's entry does
    registerAllModules();
    registerAllModuleWidgets();

    testenv::TestRoot root;
    if (!root.isValid())
        return 2;
    return RUN_ALL_TESTS();
}
