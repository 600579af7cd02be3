#pragma once
// The surroundings of a whole-program test of the logic-analyzer page: the
// demonstration driver loaded with fresh settings, a main window with the
// logic-analyzer page kinds, pages opened through the start page's buttons.

#include "app/WYNMainWindow.h"
#include "sim/core/SimDriverControl.h"
#include "support/PageTestTools.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class LaSubWindow;
class VirtualSubWindow;

class LaPageFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Presses the start page's button and answers the page it opened.
    LaSubWindow *openThrough(const char *buttonName);
    // The same for a page of any kind (the first page of the window).
    VirtualSubWindow *openPageThrough(const char *buttonName);

    testenv::ScopedTestFolder folder;
    std::unique_ptr<PageTestSurroundings> surroundings{new PageTestSurroundings};
    sim::DriverControl ctl;
    std::unique_ptr<WYNMainWindow> win;
};
