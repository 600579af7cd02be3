// The page base, the program-wide page tables and the main window's page
// management, with the test page and the demonstration driver.

#include "core/device/DrvLib.h"
#include "app/Entry.h"
#include "core/settings/EnvSetting.h"
#include "core/base/PageTables.h"
#include "page/VirtualSubWindow.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/device/cDeviceManager.h"
#include "sim/core/SimDriverControl.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"
#include "widgets/NewPageWidget.h"
#include "widgets/kVMessageBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The search compares whole entries, so a call has to be spelled with its exact arguments;
// "paClose(" alone would not be found.
bool journalHas(const std::vector<std::string> &j, const std::string &call)
{
    return std::find(j.begin(), j.end(), call) != j.end();
}

// Objects given up with deleteLater go away only when their DeferredDelete event is delivered, and
// processEvents alone does not promise that outside a running event loop. The deletions are
// therefore sent first, and the ordinary events they give rise to run afterwards.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Setting up comes in two steps. SetUp only brings the simulated driver's control to a known
// state; each test then calls start() itself, because the devices have to be described before the
// driver loads. Until then win and ops are null.
class PagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
        ctl.clearSettings();
    }
    void TearDown() override
    {
        // The window goes first, while the surroundings it was made in still exist. The settings
        // are cleared last, so no device list carries over into the next test.
        win.reset();
        surroundings.reset();
        ctl.clearSettings();
    }
    // The order matters: the driver is unloaded, given its new settings and only then loaded, so
    // it comes up with the devices described in json. Without json the cleared settings stay in
    // force and the pages run on the demonstration device.
    void start(const char *json = nullptr)
    {
        DrvLib::unload();
        // The ASSERT macros return without a value on failure, so start() has to stay a void
        // function.
        if (json)
            ASSERT_TRUE(ctl.setSettingsJson(json));
        ASSERT_TRUE(DrvLib::load());
        win = PageTestSurroundings::makeWindow();
        ops = WynPageOps::of(win.get());
    }
    // Creation order keeps the index tied to the order in which pages were added, whichever page
    // is active. value() gives null for an index that does not exist, where at() would not allow
    // it.
    QMdiSubWindow *sub(int i) const { return win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(i); }
    // The cast gives null for a page of another class, so a test can check the result before using
    // it.
    TestPage *page(int i) const { return qobject_cast<TestPage *>(virtualPageOf(sub(i))); }

    // Members are destroyed from the last to the first, so the folder, declared at the top,
    // outlives the window and everything else that may use it.
    testenv::ScopedTestFolder folder;
    std::unique_ptr<PageTestSurroundings> surroundings{new PageTestSurroundings};
    sim::DriverControl ctl;
    std::unique_ptr<WYNMainWindow> win;
    // Borrowed from win by start() and never deleted here; it is of use only while win exists.
    WynPageOps *ops = nullptr;
};

} // namespace

// ---------------------------------------------------------------- tables

TEST(PageTables, TriggerModesProtocolsModelsAndSpeeds)
{
    const QStringList names = triggerModeNames();
    // This has to be an ASSERT, since at(52) below needs all 53 entries to be there.
    ASSERT_EQ(names.size(), 53);
    EXPECT_EQ(names.at(0), QStringLiteral("Free Run"));
    EXPECT_EQ(names.at(8), QStringLiteral("CAN"));
    EXPECT_EQ(names.at(39), QStringLiteral("MII/RMII/GMII/RGMII"));
    EXPECT_EQ(names.at(52), QStringLiteral("LTPI"));

    struct Case {
        int mode;
        QList<qint32> supported;
        bool expected;
    };
    // Modes 0 and 7 need no entry in the list. An entry of -1 admits mode 3 but not mode 17, even
    // with 100 and 101 beside it, so it does not open every mode. Mode 9 wants 100 itself; 101 is
    // not enough. Mode 53 lies one past the last name and has to give false.
    const Case cases[] = {
        {0, {}, true},           {7, {}, true},           {3, {}, false},          {3, {-1}, true},
        {4, {100}, false},       {9, {100}, true},        {9, {101}, false},       {44, {0x11003E8}, true},
        {52, {0x110060E}, true}, {17, {100, 101, -1}, false}, {51, {0x1100578}, false}, {53, {}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isTriggerModeSupported(c.supported, c.mode), c.expected) << "mode " << c.mode;

    EXPECT_EQ(modelTableRows(), 83);
    char name[16];
    EXPECT_TRUE(modelNameByCode(131, name, int(sizeof name)));
    EXPECT_STREQ(name, "PL-2016");
    EXPECT_TRUE(isKnownModelCode(554));
    EXPECT_FALSE(isKnownModelCode(0));
    EXPECT_FALSE(modelNameByCode(999, name, int(sizeof name)));
    // A failed lookup still writes to the buffer: it is emptied, so the "PL-2016" of the earlier
    // call does not linger as if it belonged to code 999.
    EXPECT_STREQ(name, "");
    // Four bytes hold three characters and the closing zero, so "PL-2016" shrinks to "PL-". The
    // call still returns true, which means the result tells that the code is known, not that the
    // name fitted.
    char tiny[4];
    EXPECT_TRUE(modelNameByCode(131, tiny, int(sizeof tiny))); // cut, never past the buffer
    EXPECT_STREQ(tiny, "PL-");

    EXPECT_EQ(usbSpeedName(0), QStringLiteral("Unknown"));
    EXPECT_EQ(usbSpeedName(3), QStringLiteral("USB 3.0"));
    // A code outside the known speeds gets the same name as code 0.
    EXPECT_EQ(usbSpeedName(7), QStringLiteral("Unknown"));
}

// ---------------------------------------------------------------- page base

TEST(PageBase, SwapWritesOnlyChangedDataAndRestoresIt)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    WYNMainWindow win(ServerConfig{});
    // The page is made on the heap so that the test can delete it by hand and then look for its
    // swap file.
    auto *p = new TestPage(&win, 1);
    p->values = {1, 2, 3};
    p->setModified(true);

    // Never deactivated: activation loads nothing.
    EXPECT_FALSE(p->setPageActive(true, 1, false));
    EXPECT_EQ(p->swapLoads, 0);

    EXPECT_TRUE(p->setPageActive(false, 1, false));
    EXPECT_EQ(p->swapWrites, 1);
    EXPECT_TRUE(p->values.isEmpty());
    // The name is kept in a local because the last check needs it after the page is gone.
    const QString swapFile = p->tempFileName();
    EXPECT_TRUE(QFile::exists(swapFile));

    EXPECT_TRUE(p->setPageActive(true, 1, false));
    EXPECT_EQ(p->values, QVector<qint32>({1, 2, 3}));

    // No change since the last swap: the data is dropped, not written again.
    EXPECT_TRUE(p->setPageActive(false, 1, false));
    // The count stays at 1 while the clear and release counters move, which tells a dropped page
    // from a rewritten one.
    EXPECT_EQ(p->swapWrites, 1);
    EXPECT_EQ(p->clears, 1);
    EXPECT_EQ(p->releases, 1);
    // This load depends on the file from the first swap, so reading a swap file back must not
    // remove it or make it stale.
    EXPECT_TRUE(p->setPageActive(true, 1, false));
    EXPECT_EQ(p->values, QVector<qint32>({1, 2, 3}));

    // State only: the flag changes, nothing moves.
    EXPECT_FALSE(p->setPageActive(false, 1, true));
    EXPECT_FALSE(p->isPageActive());
    EXPECT_EQ(p->swapWrites, 1);

    delete p;
    // The page owns its swap file, and its destructor has to take the file along.
    EXPECT_FALSE(QFile::exists(swapFile));
}

TEST(PageBase, AFailedSwapWriteKeepsTheDataInMemory)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    WYNMainWindow win(ServerConfig{});
    // The page is declared after the window it points to, so it is destroyed first.
    TestPage p(&win, 1);
    // A state-only activation just sets the flag. The page then counts as active without any swap
    // file being read, and the deactivation below has something to do.
    p.setPageActive(true, 1, true);
    p.values = {7};
    p.setModified(true);
    p.failSave = true;
    EXPECT_FALSE(p.setPageActive(false, 1, false));
    EXPECT_EQ(p.values, QVector<qint32>({7}));
    // The mark must outlive the failure, or the next deactivation would take the data as already
    // written and drop it.
    EXPECT_TRUE(p.m_swapDirty);
}

// Swapping follows m_swapDirty and not the modified flag, which stays set from the first change
// on. If On_DataChange returned early on a modified page, the second deactivation would drop {2}
// and the last activation would bring back {1}.
TEST(PageBase, AChangeOnAnAlreadyModifiedPageIsSwappedOutAgain)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    WYNMainWindow win(ServerConfig{});
    TestPage p(&win, 1);
    p.setPageActive(true, 1, true);
    p.values = {1};
    p.On_DataChange();
    ASSERT_TRUE(p.setPageActive(false, 1, false));
    ASSERT_TRUE(p.setPageActive(true, 1, false));
    p.values = {2};
    p.On_DataChange(); // the page is still modified from the first change
    EXPECT_TRUE(p.setPageActive(false, 1, false));
    EXPECT_EQ(p.swapWrites, 2);
    EXPECT_TRUE(p.setPageActive(true, 1, false));
    EXPECT_EQ(p.values, QVector<qint32>({2}));
}

TEST(PageBase, AFailedSwapNeverReloadsAnOlderSwapFileOverTheData)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    WYNMainWindow win(ServerConfig{});
    TestPage p(&win, 1);
    p.setPageActive(true, 1, true);
    p.values = {1};
    p.setModified(true);
    ASSERT_TRUE(p.setPageActive(false, 1, false));
    ASSERT_TRUE(p.setPageActive(true, 1, false));
    // From here on the swap file holds {1}, and one load is the baseline for the check after the
    // failed write.
    ASSERT_EQ(p.swapLoads, 1);

    // Newer data that cannot be swapped out stays in memory: the page stays
    // active, so activating it reads nothing back, and the next
    // deactivation tries the write again.
    p.values = {2};
    p.On_DataChange();
    p.failSave = true;
    EXPECT_FALSE(p.setPageActive(false, 1, false));
    EXPECT_TRUE(p.isPageActive());
    p.setPageActive(true, 1, false);
    // A count of 2 would mean that the old file had been read and {1} had replaced the newer {2}.
    EXPECT_EQ(p.swapLoads, 1);
    EXPECT_EQ(p.values, QVector<qint32>({2}));
    // With writing possible again the round trip has to carry {2}, which shows that the failed
    // attempt left the page ready for a retry.
    p.failSave = false;
    EXPECT_TRUE(p.setPageActive(false, 1, false));
    EXPECT_TRUE(p.setPageActive(true, 1, false));
    EXPECT_EQ(p.values, QVector<qint32>({2}));
}

TEST(PageBase, DataChangeNamesAndFlags)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    WYNMainWindow win(ServerConfig{});
    TestPage p(&win, 2);
    EXPECT_TRUE(p.titleDirty());
    // 32 is the value of a slot without a device; the connection tests compare against it.
    EXPECT_EQ(p.deviceSlot(0), 32u);
    EXPECT_EQ(p.accessibleName(), QStringLiteral("VirtualSubWindow"));

    p.setUntitledName(3);
    EXPECT_EQ(p.fileName(), QStringLiteral("untitled3.PLW"));
    EXPECT_TRUE(p.isUntitled());
    // Giving the page a name is not a change of its data, so no swap becomes due.
    EXPECT_FALSE(p.m_swapDirty);

    // Emitting the signal from outside shows that the page connects it to its own handler; one
    // emission sets all three flags.
    emit p.sig_DataChange();
    EXPECT_TRUE(p.isModified());
    EXPECT_TRUE(p.m_swapDirty);
    EXPECT_TRUE(p.m_dataChanged);

    // On a page that is already modified a data change marks the swap again.
    p.m_swapDirty = false;
    p.On_DataChange();
    EXPECT_TRUE(p.m_swapDirty);
    p.m_swapDirty = false;
    p.On_LargeDataChange();
    EXPECT_TRUE(p.m_swapDirty);

    p.setFileName(QStringLiteral("/x/run.PLW"), 4);
    EXPECT_FALSE(p.isUntitled());
    // Taking a file name together with a page number also ends the modified state, as after a save
    // or a load.
    EXPECT_FALSE(p.isModified());
    EXPECT_EQ(p.pageNumber(), 4);

    // The label is a local with a parent. Declared after p, it is destroyed first and leaves its
    // parent's child list, so p does not try to delete it.
    QLabel child(&p);
    // The search climbs from the widget to a page above it. The result is a fixed non-zero number
    // when there is one and 0 when there is none.
    EXPECT_EQ(findVirtualSubWindow(&child), 100000000);
    QLabel alone;
    EXPECT_EQ(findVirtualSubWindow(&alone), 0);
}

TEST(PageBase, ConnectionBadge)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    WYNMainWindow win(ServerConfig{});
    TestPage p(&win, 1);
    QLabel status, serial;
    p.m_statusLabel = &status;
    p.m_serialLabel = &serial;

    // Demonstration device: connected, its name in the serial label, which blinks on each update.
    p.m_demoNames[0] = QStringLiteral("PL-2016");
    p.updateConnectionBadge(true, false, 0);
    EXPECT_EQ(status.text(), QStringLiteral("Connected"));
    EXPECT_EQ(serial.text(), QStringLiteral("Demo mode-PL-2016"));
    const QString first = serial.styleSheet();
    p.updateConnectionBadge(true, false, 0);
    const QString second = serial.styleSheet();
    p.updateConnectionBadge(true, false, 0);
    // Three equal updates are compared pair by pair, because one difference would only prove a
    // single change of style and not a steady alternation. The first and third styles may be the
    // same.
    EXPECT_NE(first, second);
    EXPECT_NE(second, serial.styleSheet());
    // A lost demonstration instrument (USB speed 0) reads "Disconnected".
    p.updateConnectionBadge(false, false, 0);
    EXPECT_EQ(status.text(), QStringLiteral("Disconnected"));
    EXPECT_EQ(serial.text(), QStringLiteral("------"));
    p.updateConnectionBadge(true, false, 0);
    EXPECT_EQ(status.text(), QStringLiteral("Connected"));
    EXPECT_EQ(serial.text(), QStringLiteral("Demo mode-PL-2016"));

    p.m_deviceTexts[0] = QStringLiteral("PL16A0001");
    // The label is put together from two fields: the slot's text gives "SN:PL16A0001" and speed
    // code 2 gives "(USB 2.0)".
    p.m_usbSpeedCode = 2;
    p.updateConnectionBadge(true, true, 0);
    EXPECT_EQ(status.text(), QStringLiteral("Connected"));
    EXPECT_EQ(serial.text(), QStringLiteral("SN:PL16A0001 (USB 2.0)"));
    p.updateConnectionBadge(false, false, 0);
    EXPECT_EQ(status.text(), QStringLiteral("Disconnected"));
    EXPECT_EQ(serial.text(), QStringLiteral("------"));
}

TEST_F(PagesTest, DeviceQueriesWithTheirFallbacks)
{
    // The sizes sit around the upper limit: 100 MiB is 104857600 bytes, 4000 MiB is 4194304000 and
    // still passes whole, and 4001 MiB is cut back to that same value. The last two do not fit a
    // signed 32-bit number.
    start(R"({"devices": [
        {"model": 131, "serial": "A1", "memoryMiB": 100, "pods": 2, "channelsPerPod": 8, "maxRate100MHz": 4},
        {"model": 131, "serial": "A2", "memoryMiB": 4000},
        {"model": 131, "serial": "A3", "memoryMiB": 4001},
        {"model": 271, "serial": "A4"}]})");
    TestPage p(win.get(), 1);
    // Slot and device share the index i here, so slot 2 holds the instrument with 4001 MiB.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(p.connectSlot(i, i, 0, 0));
    EXPECT_EQ(p.deviceMemoryBytes(0), 104857600);
    EXPECT_EQ(p.deviceMemoryBytes(1), 4194304000LL);
    EXPECT_EQ(p.deviceMemoryBytes(2), 4194304000LL);
    EXPECT_EQ(p.podCount(0), 2);
    EXPECT_EQ(p.channelsPerPod(0), 8);
    // The setting counts in steps of 100 MHz, so 4 becomes 400000000.
    EXPECT_EQ(p.maxSampleRate(0), 400000000);
    EXPECT_EQ(p.queryDeviceModel(0), 131);
    EXPECT_EQ(p.queriedModelCode(), 131);
    EXPECT_FALSE(p.queryInfoList(true, 0).isEmpty());
    EXPECT_FALSE(p.isModelGroupA());
    TestPage groupA(win.get(), 1);
    // Slot 0 of a second page takes device 3, model 271. The group follows the page's own
    // connected model, so p with model 131 stays outside group A.
    ASSERT_TRUE(groupA.connectSlot(0, 3, 0, 0));
    EXPECT_TRUE(groupA.isModelGroupA());
    EXPECT_FALSE(groupA.isModelGroupB());

    // No device in the slot: the fixed defaults.
    EXPECT_EQ(p.deviceMemoryBytes(5), 0);
    EXPECT_EQ(p.podCount(5), 1);
    EXPECT_EQ(p.channelsPerPod(5), 16);
    EXPECT_EQ(p.maxSampleRate(5), 200000000);
    // Both start at 0, a value the call must replace, so a range left unwritten would show.
    int maximum = 0, minimum = 0;
    p.channelWidthRange(0, 100000000, maximum, minimum, 5);
    EXPECT_EQ(maximum, 16);
    EXPECT_EQ(minimum, 16);
    p.channelWidthRange(0, 100000000, maximum, minimum, 0);
    EXPECT_EQ(maximum, 16); // 2 pods x 8 channels at the 200 MHz base clock
    EXPECT_EQ(minimum, 16);
}

// ---------------------------------------------------------------- page management

TEST_F(PagesTest, AddSwitchLockAndCloseWithTheDemonstrationDevice)
{
    start();
    ops->onAddLA_triggered();
    ASSERT_EQ(ops->pageCount(), 1);
    TestPage *first = page(0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->deviceSlot(0), 32u);
    // The two kinds of page are told apart by their protocol number: this one for a logic-analyzer
    // page, 100 for the protocol-analyzer page added below.
    EXPECT_EQ(first->protocolId(), 0x110041Au);
    EXPECT_EQ(first->fileName(), QStringLiteral("untitled1.PLW"));
    EXPECT_TRUE(first->isUntitled());
    EXPECT_EQ(first->initCalls, 1);
    EXPECT_TRUE(first->isPageActive());
    EXPECT_FALSE(ops->hasRealDevice());
    EXPECT_TRUE(first->isDemoConnection());
    EXPECT_TRUE(first->checkTimer.isActive());
    EXPECT_TRUE(win->newPageWidget()->addLAButton()->isEnabled());

    first->values = {4, 5, 6};
    // Assigning values does not tell the page anything; this call marks the swap as due, so that
    // adding the next page writes the data out.
    first->On_DataChange();

    ops->onAddPA_triggered();
    ASSERT_EQ(ops->pageCount(), 2);
    TestPage *second = page(1);
    EXPECT_EQ(second->protocolId(), 100u);
    EXPECT_TRUE(second->isPageActive());
    // The first page went out to its temporary file.
    EXPECT_FALSE(first->isPageActive());
    EXPECT_EQ(first->swapWrites, 1);
    EXPECT_TRUE(first->values.isEmpty());

    // Switching back brings it in again; switching to the active page does nothing.
    ops->switchActivePage(sub(0));
    EXPECT_TRUE(first->isPageActive());
    EXPECT_FALSE(second->isPageActive());
    EXPECT_EQ(first->values, QVector<qint32>({4, 5, 6}));
    // Earlier switches have already raised this counter, so it is compared with its present value
    // and not with 0.
    const int detaches = first->detaches;
    ops->switchActivePage(sub(0));
    EXPECT_EQ(first->detaches, detaches);

    // While the second page captures, the others, the tabs and the new-page buttons are locked.
    emit second->sig_CaptureEnable(true);
    EXPECT_FALSE(sub(0)->isEnabled());
    EXPECT_TRUE(sub(1)->isEnabled());
    if (win->tabBar())
        EXPECT_FALSE(win->tabBar()->isEnabled());
    EXPECT_FALSE(win->newPageWidget()->isEnabled());
    // This flag is separate from the signal's locking. It is what makes switchActivePage refuse,
    // whatever the state of the widgets.
    ops->setCaptureRunning(true);
    ops->switchActivePage(sub(1));
    EXPECT_TRUE(first->isPageActive()); // no switch while capturing
    ops->setCaptureRunning(false);
    emit second->sig_CaptureEnable(false);
    EXPECT_TRUE(sub(0)->isEnabled());
    EXPECT_TRUE(win->newPageWidget()->isEnabled());

    // Closing the active page.
    win->pageArea()->setActiveSubWindow(sub(1));
    ops->closeActivePage();
    // A closed page is deleted later, so the count is right only after the pending deletions have
    // run.
    flushDeletes();
    EXPECT_EQ(ops->pageCount(), 1);
}

TEST_F(PagesTest, EveryPageTabIsWholeWhenTheWindowHasRoom)
{
    start();
    win->resize(1600, 900);
    win->show();
    ops->onAddPA_triggered();
    ops->onAddLA_triggered();
    ops->onAddPA_triggered();
    ASSERT_EQ(ops->pageCount(), 3);
    // The strip gets its final geometry while pending layout events are handled, so the rectangles
    // are read only after this.
    QCoreApplication::processEvents();
    QTabBar *tabs = win->tabBar();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    // The strip is sized for the tabs' font: none is cut and no scroll arrow is needed.
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << "tab " << i << " is cut";
    // QTabBar keeps its scroll arrows as child buttons even when they are not needed, so the test
    // asks for their visibility and not for their absence.
    for (QToolButton *arrow : tabs->findChildren<QToolButton *>())
        EXPECT_FALSE(arrow->isVisible());
    EXPECT_EQ(tabs->font().pointSize(), 10);
    EXPECT_FALSE(tabs->tabToolTip(0).isEmpty());
}

TEST_F(PagesTest, PageKindsWithoutFactoryAndThePageLimit)
{
    start();
    TestPage::unregisterFactories();
    ops->onAddPA_triggered();
    ops->onAddLA_triggered();
    EXPECT_EQ(ops->pageCount(), 0);
    // Each attempt reports for itself, so two attempts give two messages and no page.
    ASSERT_EQ(KvBoxResponder::asked().size(), 2);
    EXPECT_TRUE(KvBoxResponder::asked().at(0).text.contains(QStringLiteral("not available")));
    // The factories are registered for the whole program, so they are put back before anything
    // else relies on them.
    TestPage::registerFactories();

    // 31 pages leave room for one more and the 32nd uses it up, so the check turns from true to
    // false at exactly 32.
    for (int i = 0; i < 31; ++i)
        win->addPageWidget(new TestPage(win.get(), 1));
    EXPECT_TRUE(ops->checkPageLimit());
    win->addPageWidget(new TestPage(win.get(), 1));
    // Enabling again starts an empty list, so the two "not available" messages do not count below.
    KvBoxResponder::enable();
    EXPECT_FALSE(ops->checkPageLimit());
    ops->onAddLA_triggered();
    EXPECT_EQ(ops->pageCount(), 32);
    // One message comes from the direct check and one from the refused add.
    EXPECT_EQ(KvBoxResponder::askedTitles(), QStringList({QStringLiteral("Add windows"), QStringLiteral("Add windows")}));
}

TEST_F(PagesTest, ReconnectAfterResumeFindsTheSameInstrument)
{
    start(R"({"devices": [{"model": 131, "serial": "PL16A0001", "usbSpeed": 2}]})");
    ops->onAddLA_triggered();
    ASSERT_EQ(ops->pageCount(), 1);
    TestPage *p = page(0);
    EXPECT_TRUE(ops->hasRealDevice());
    EXPECT_EQ(p->deviceText(0), QStringLiteral("PL16A0001"));
    EXPECT_EQ(p->usbSpeedCode(), 2);
    const quint32 before = p->deviceSlot(0);
    ASSERT_NE(before, 32u);

    // Emptied here so that a "paClose()" found below can only stem from the reconnection.
    ctl.clearJournal();
    EXPECT_TRUE(ops->reconnectAllDevices());
    // The slot only has to be filled; its number may differ after the reload. The serial number is
    // what identifies the instrument.
    EXPECT_NE(p->deviceSlot(0), 32u);
    EXPECT_EQ(p->deviceText(0), QStringLiteral("PL16A0001"));
    EXPECT_TRUE(journalHas(ctl.journal(), "paClose()")); // the driver was reloaded
    EXPECT_EQ(p->m_retryCount, 0);

    // Nothing connected: no driver reload.
    p->disconnectDevice(0);
    ctl.clearJournal();
    // Having nothing to reconnect counts as success.
    EXPECT_TRUE(ops->reconnectAllDevices());
    EXPECT_FALSE(journalHas(ctl.journal(), "paClose()"));
}

TEST_F(PagesTest, AFailedReconnectionBacksOff)
{
    start(R"({"devices": [{"model": 131, "serial": "PL16A0001"}]})");
    TestPage p(win.get(), 1);
    // The page looks for a serial that no instrument has, so every attempt fails although a device
    // is present.
    p.setDeviceText(0, QStringLiteral("OTHER"));
    // The delay doubles with each failure until it reaches 16 and then stays there.
    const int expectedDelays[] = {2, 4, 8, 16, 16};
    for (int delay : expectedDelays) {
        QString text;
        EXPECT_FALSE(p.reconnectDevice(0, p.m_slots[0], text, true, false));
        EXPECT_EQ(p.m_reconnectDelay, delay);
    }
    // Five failures leave the count at 4: it stops rising once the delay has taken its four steps,
    // 2, 4, 8 and 16.
    EXPECT_EQ(p.m_retryCount, 4);
}

namespace {
// A stand-in ribbon toolbar: the page reaches its slots by name.
class FakeRibbon : public QWidget
{
    Q_OBJECT
public:
    bool running = false;
    bool stopEnabled = false;
    int model = 0;
    bool noText = false;
public slots:
    // A slot reached by name is matched at run time by its name and argument types. A changed
    // signature would still compile, but the call would no longer arrive here.
    void setDeviceInfo(bool, int modelCode, bool noIdentification)
    {
        model = modelCode;
        noText = noIdentification;
    }
    void setRunning(bool on) { running = on; }
    void setStopEnabled(bool on) { stopEnabled = on; }
};
} // namespace

TEST_F(PagesTest, DemoWarningThresholdsRibbonAndDeviceCheck)
{
    start();
    ops->onAddLA_triggered();
    TestPage *p = page(0);
    ASSERT_NE(p, nullptr);
    const quint32 slot = p->deviceSlot(0);

    QSignalSpy capture(p, &VirtualSubWindow::sig_CaptureEnable);
    KvBoxResponder::enable();
    p->warnDemoCapture(true, false, 0);
    EXPECT_EQ(KvBoxResponder::askedTitles(), QStringList{QStringLiteral("Demo Mode")});
    p->warnDemoCapture(false, false, 0);
    EXPECT_EQ(KvBoxResponder::asked().size(), 1); // only when a capture starts
    // Both calls emit the signal, the second with false; only the message is limited to the start.
    ASSERT_EQ(capture.count(), 2);
    EXPECT_FALSE(capture.at(1).at(0).toBool());

    ctl.clearJournal();
    p->applyThresholds(1500, true);
    // The slot number is part of each journal entry, and the driver chooses it, so the expected
    // text is built at run time.
    const std::string s = std::to_string(slot);
    // One threshold goes out through two driver calls, followed by a command; leaving out any of
    // the three would fail here.
    EXPECT_TRUE(journalHas(ctl.journal(), "paSetLAThreshold(" + s + ",1500)"));
    EXPECT_TRUE(journalHas(ctl.journal(), "paSetI2CThreshold(" + s + ",1500)"));
    EXPECT_TRUE(journalHas(ctl.journal(), "paSendCmd(" + s + ",1,2048)"));

    FakeRibbon ribbon;
    p->m_ribbon = &ribbon;
    p->refreshToolbarModel(true);
    EXPECT_EQ(ribbon.model, 131);
    EXPECT_TRUE(ribbon.noText);

    // The one-second check: the ribbon follows the current page's busy state;
    // the device check runs on the active page only, and not while it is saved.
    p->busy = true;
    // The timer's handler is called directly, so the test does not wait a second for each step.
    p->on_ChechVMConnect();
    EXPECT_TRUE(ribbon.running);
    EXPECT_FALSE(ribbon.stopEnabled);
    EXPECT_EQ(p->deviceChecks, 1);
    p->setSaving(true);
    p->on_ChechVMConnect();
    EXPECT_EQ(p->deviceChecks, 1);
    p->setSaving(false);
    // A state-only call makes the page inactive without swapping anything, which keeps this step
    // to the one condition being checked.
    p->setPageActive(false, 1, true);
    p->on_ChechVMConnect();
    EXPECT_EQ(p->deviceChecks, 1);
    p->busy = false;
    // The ribbon is a local and ends with this function, while the page lives until TearDown, so
    // the page must not keep pointing to it.
    p->m_ribbon = nullptr;
}

TEST_F(PagesTest, ProtocolAnalyzerPageWithoutProbeIsRemoved)
{
    // The instrument is found, but the only protocol it lists is 987654 and not the page's 100, so
    // the new page cannot run.
    start(R"({"devices": [{"model": 550, "serial": "PA550", "protocols": [987654]}]})");
    KvBoxResponder::enable();
    ops->onAddPA_triggered();
    flushDeletes();
    EXPECT_EQ(ops->pageCount(), 0);
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked().at(0).title, QStringLiteral("LA-pod not detected"));
    EXPECT_EQ(KvBoxResponder::asked().at(0).text,
              QStringLiteral("Please connect the LA-pod in order to run the Protocol Analyzer feature!"));
    // The refusal has to undo the whole attempt: a busy state or a disabled button left behind
    // would block the next page.
    EXPECT_FALSE(ops->isBusy());
    EXPECT_TRUE(win->newPageWidget()->addPAButton()->isEnabled());
}

TEST_F(PagesTest, OscilloscopeOwnerPage)
{
    start();
    TestPage a(win.get(), 1), b(win.get(), 1);
    ops->onDsoStackUpdate(&a, QStringLiteral("DSO1"), 0);
    EXPECT_EQ(ops->dsoOwnerPage(), nullptr); // no channels: no owner
    ops->onDsoStackUpdate(&a, QStringLiteral("DSO1"), 4);
    EXPECT_EQ(ops->dsoOwnerPage(), &a);
    ops->onDsoStackUpdate(&b, QString(), 0); // only the owner gives it up
    EXPECT_EQ(ops->dsoOwnerPage(), &a);
    ops->onDsoStackUpdate(&a, QString(), 0);
    EXPECT_EQ(ops->dsoOwnerPage(), nullptr);
    {
        // The inner block destroys the page while it is still the owner, without a call that gives
        // the role up.
        TestPage gone(win.get(), 1);
        ops->onDsoStackUpdate(&gone, QStringLiteral("DSO2"), 2);
    }
    EXPECT_EQ(ops->dsoOwnerPage(), nullptr); // a weak reference
}

#include "test_pages.moc"
