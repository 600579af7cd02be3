#pragma once
// The surroundings of a whole-program test of the protocol-analyzer page: the
// demonstration driver loaded with the test's settings, a main window with the
// protocol-analyzer page kinds, a page opened through the start page, its
// protocol picked in the selection dialog and a capture run from the ribbon.

#include "app/WYNMainWindow.h"
#include "sim/core/SimDriverControl.h"
#include "support/PageTestTools.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"

#include <gtest/gtest.h>

#include <QList>

#include <functional>
#include <memory>
#include <string>

class LaSubWindow;
class PAProtocolDlg;
class VirtualSubWindow;
class PASubWindow;
class QMdiSubWindow;

class PaPageFixture {
public:
    enum WindowFlag {
        Sized = 1,         // the window at 1400 x 1000
        WithLaPages = 2,   // the logic-analyzer page kinds too (a converted capture opens as one)
    };

protected:
    // Loads the demonstration driver with `settingsJson` and shows a main window.
    void startWindow(const std::string &settingsJson, int flags = Sized);
    // Closes the window and puts the test page kinds and the driver's settings back.
    void closeWindow();

    // The window's pages in the order they were opened.
    QList<QMdiSubWindow *> pages() const;
    // Presses the start page's protocol-analyzer button: the page it opened
    // (after `settleMs` more milliseconds of events), or nullptr.
    PASubWindow *openFromStartPage(int settleMs = 50);
    // Presses the ribbon's protocol button and answers the selection dialog:
    // protocol `id` selected, `adjust` given the dialog (with its setting
    // panel), then its OK. False when no dialog came up.
    bool pickProtocol(PASubWindow *page, quint32 id, const std::function<void(PAProtocolDlg *)> &adjust = {});
    // Runs a capture from the ribbon until the table holds more than `rows`
    // rows (at most `ms` milliseconds), then stops it and waits for the end.
    bool captureRows(PASubWindow *page, qint64 rows, int ms = 30000);
    // Clicks the page's tab in the window's tab bar and waits for the page to
    // be the active one on screen (the window built with OnStartupBuild).
    bool clickTab(int index, VirtualSubWindow *page);
    // A logic-analyzer page from the new-page strip beside the tabs, once it
    // is the active page on screen, as page `index` (nullptr when it did not come).
    LaSubWindow *openLaPageFromTheStrip(int index = 1);

    testenv::ScopedTestFolder folder;
    std::unique_ptr<PageTestSurroundings> surroundings{new PageTestSurroundings};
    sim::DriverControl ctl;
    std::unique_ptr<WYNMainWindow> win;
};

// The fixture as a test (TEST_F) and as a parameterised test (TEST_P).
class PaPageTestBase : public ::testing::Test, public PaPageFixture {
protected:
    void TearDown() override { closeWindow(); }
};

template <class Param> class PaPageTestWithParam : public ::testing::TestWithParam<Param>, public PaPageFixture {
protected:
    void TearDown() override { closeWindow(); }
};
