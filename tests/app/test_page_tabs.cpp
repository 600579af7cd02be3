// The main window's page tabs with the real pages (demonstration instrument):
// the pages' tabs and the new-page strip beside them. While the window has
// room every tab is shown whole, whatever page was added or chosen last and
// however its title changed.

#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "app/StartPage.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/VirtualSubWindow.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "support/PaPageFixture.h"
#include "widgets/NewPageWidget.h"
#include "widgets/kVMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class PageTabsTest : public PaPageTestBase {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}", Sized | WithLaPages));
        // The program's start-up: among others the page switch on a tab change.
        win->OnStartupBuild();
    }

    // The first page, a logic-analyzer page from the start page, active.
    void openFirstLaPage(LaSubWindow **out)
    {
        auto *button = win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddLA"));
        ASSERT_TRUE(button);
        button->setVisible(true);
        button->click();
        ASSERT_TRUE(waitUntil([&] { return pages().size() == 1 && !QApplication::activeModalWidget(); }, 20000));
        auto *la = qobject_cast<LaSubWindow *>(virtualPageOf(pages().value(0)));
        ASSERT_TRUE(la);
        ASSERT_TRUE(waitForActive(la));
        *out = la;
    }

    // What is wrong with the tab strip ("" when nothing): a tab cut or
    // scrolled out of the bar, scroll arrows, a tab text that is not its
    // page's title, the new-page strip over the tabs or out of the window.
    std::string stripFaults() const
    {
        QTabBar *tabs = win->tabBar();
        if (!tabs)
            return "no tab bar";
        std::string faults;
        const QList<QMdiSubWindow *> subs = win->pageArea()->subWindowList();
        if (tabs->count() != subs.size())
            faults += "tabs " + std::to_string(tabs->count()) + " for " + std::to_string(subs.size()) + " pages; ";
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect r = tabs->tabRect(i);
            if (!tabs->rect().contains(r))
                faults += "tab " + std::to_string(i) + " at " + std::to_string(r.x()) + ".." + std::to_string(r.right()) + " in a bar of "
                          + std::to_string(tabs->width()) + "; ";
            if (i < subs.size() && tabs->tabText(i) != subs.at(i)->windowTitle())
                faults += "tab " + std::to_string(i) + " reads \"" + tabs->tabText(i).toStdString() + "\" for \""
                          + subs.at(i)->windowTitle().toStdString() + "\"; ";
        }
        for (QToolButton *arrow : tabs->findChildren<QToolButton *>()) {
            if (arrow->isVisible())
                faults += "a scroll arrow shows; ";
        }
        QWidget *strip = win->newPageWidget();
        const QRect stripAt(strip->mapTo(win.get(), QPoint(0, 0)), strip->size());
        const QRect lastTab(tabs->mapTo(win.get(), tabs->tabRect(tabs->count() - 1).topLeft()), tabs->tabRect(tabs->count() - 1).size());
        if (!strip->isVisible() || stripAt.left() <= lastTab.right() || !win->rect().contains(stripAt))
            faults += "the new-page strip at " + std::to_string(stripAt.x()) + ".." + std::to_string(stripAt.right())
                      + " beside a last tab ending at " + std::to_string(lastTab.right()) + "; ";
        return faults;
    }

    bool waitForActive(VirtualSubWindow *page)
    {
        const bool shown = waitUntil([&] { return page->isPageActive() && page->isVisible() && !QApplication::activeModalWidget(); },
                                     20000);
        QTest::qWait(300);
        return shown;
    }
};

} // namespace

TEST_F(PageTabsTest, TheTabsOfTwoPagesAreWholeBesideTheNewPageStrip)
{
    PASubWindow *pa = openFromStartPage();
    ASSERT_TRUE(pa);
    QTest::qWait(300);
    EXPECT_EQ(stripFaults(), "") << "one page";

    // A logic-analyzer page from the strip: its tab is the current one, the first stays whole.
    win->newPageWidget()->addLAButton()->click();
    ASSERT_TRUE(waitUntil([&] { return pages().size() == 2 && !QApplication::activeModalWidget(); }, 20000));
    auto *la = qobject_cast<LaSubWindow *>(virtualPageOf(pages().value(1)));
    ASSERT_TRUE(la);
    ASSERT_TRUE(waitForActive(la));
    EXPECT_EQ(stripFaults(), "") << "a logic-analyzer page added";
    QTabBar *tabs = win->tabBar();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->currentIndex(), 1);

    // The first page chosen by its tab, then given rows: its title gains the
    // modified mark, its tab grows.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    ASSERT_TRUE(waitForActive(pa));
    EXPECT_EQ(stripFaults(), "") << "the first page chosen";
    const int before = tabs->tabRect(0).width();
    ASSERT_TRUE(captureRows(pa, 20));
    QTest::qWait(300);
    ASSERT_TRUE(pages().value(0)->windowTitle().endsWith(QLatin1Char('*'))) << pages().value(0)->windowTitle().toStdString();
    EXPECT_GT(tabs->tabRect(0).width(), before);
    EXPECT_EQ(stripFaults(), "") << "the first page's title changed";

    // A third page, a protocol-analyzer one, from the strip.
    win->newPageWidget()->addPAButton()->click();
    ASSERT_TRUE(waitUntil([&] { return pages().size() == 3 && !QApplication::activeModalWidget(); }, 20000));
    auto *third = virtualPageOf(pages().value(2));
    ASSERT_TRUE(third);
    ASSERT_TRUE(waitForActive(third));
    EXPECT_EQ(stripFaults(), "") << "a third page added";
}

// One page whose title grows while the window keeps its size: the modified
// mark from a ribbon setting (no capture, no page added), then a longer name
// from its first save, then a longer title set as the page sets it. Its tab stays whole with its close button, no scroll arrows
// (the strip kept the width of the first, shorter title).
TEST_F(PageTabsTest, TheTabOfOnePageStaysWholeWhenItsTitleGrows)
{
    LaSubWindow *la = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFirstLaPage(&la));
    QMdiSubWindow *sub = pages().value(0);
    QTabBar *tabs = win->tabBar();
    ASSERT_TRUE(sub && tabs);
    QTest::qWait(2500);   // the page's settings checks (one a second) have begun
    ASSERT_EQ(stripFaults(), "") << "a new page";
    const int before = tabs->tabRect(0).width();

    std::function<QAction *(QMenu *)> labelsEntry = [&](QMenu *menu) -> QAction * {
        for (QAction *a : menu->actions()) {
            if (a->text() == QLatin1String("2 Labels"))
                return a;
            if (QAction *inner = a->menu() ? labelsEntry(a->menu()) : nullptr)
                return inner;
        }
        return nullptr;
    };
    QAction *labels = labelsEntry(la->ribbon()->zoomWindowMenu());
    ASSERT_TRUE(labels);
    la->ribbon()->on_ZoomWndMenuSelected(labels);
    ASSERT_TRUE(waitUntil([&] { return tabs->tabText(0).endsWith(QLatin1Char('*')); }, 5000))
        << tabs->tabText(0).toStdString();
    QTest::qWait(100);
    EXPECT_GT(tabs->tabRect(0).width(), before);
    EXPECT_EQ(stripFaults(), "") << "the modified mark";

    WynPageOps *ops = WynPageOps::of(win.get());
    const QString file = folder.file(QStringLiteral("a-page-with-a-rather-long-file-name.PLW"));
    WynPageOps::setFileDialogHook([&](bool, const QString &, const QString &, const QString &) { return file; });
    struct Reset {
        ~Reset() { WynPageOps::setFileDialogHook({}); }
    } reset;
    ASSERT_TRUE(ops->onSave_triggered(sub));   // an untitled page: saved under the name the dialog gives
    ASSERT_TRUE(waitUntil([&] { return sub->windowTitle().contains(QStringLiteral("a-page-with")); }, 20000))
        << sub->windowTitle().toStdString();
    QTest::qWait(100);
    EXPECT_EQ(stripFaults(), "") << "named by its first save";
    // A title set as the page sets it (its mark, its name), longer again.
    sub->setWindowTitle(sub->windowTitle() + QStringLiteral(" - and longer still*"));
    QTest::qWait(100);
    EXPECT_EQ(stripFaults(), "") << "a longer title";
}

// The modified mark ('*' in the tab and the page's window title) follows the
// page's state from whichever change made it modified: the protocol chosen in
// the protocol dialog, a capture, a bookmark. A save takes it off, and it
// stays off (the page's device check a second later must not make the saved
// page modified again); closing the window asks to save a marked page only.
TEST_F(PageTabsTest, TheModifiedMarkComesWithEveryChangeAndGoesWithTheSave)
{
    PASubWindow *pa = openFromStartPage();
    ASSERT_TRUE(pa);
    ASSERT_TRUE(waitForActive(pa));
    QMdiSubWindow *sub = pages().value(0);
    QTabBar *tabs = win->tabBar();
    ASSERT_TRUE(sub && tabs);
    WynPageOps *ops = WynPageOps::of(win.get());
    QStringList fileAnswers;
    WynPageOps::setFileDialogHook([&](bool, const QString &, const QString &, const QString &) {
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    });
    struct Reset {
        ~Reset()
        {
            WynPageOps::setFileDialogHook({});
            KvBoxResponder::disable();
        }
    } reset;
    // "" when the page's flag, its window title and its tab agree on `marked`.
    auto markFaults = [&](bool marked) {
        std::string faults;
        if (pa->isModified() != marked)
            faults += std::string("the page is ") + (marked ? "not " : "") + "modified; ";
        const QString title = sub->windowTitle();
        if (title.endsWith(QLatin1Char('*')) != marked)
            faults += "window title \"" + title.toStdString() + "\"; ";
        if (tabs->tabText(0).endsWith(QLatin1Char('*')) != marked)
            faults += "tab \"" + tabs->tabText(0).toStdString() + "\"; ";
        return faults;
    };
    auto save = [&] {
        fileAnswers << folder.file(QStringLiteral("marked.PLW"));
        KvBoxResponder::enable({0});   // Yes to writing over the page's file
        return ops->onSave_triggered(sub);
    };
    ASSERT_EQ(markFaults(false), "") << "a new page";

    struct Change {
        const char *what;
        std::function<void()> make;
    };
    const std::vector<Change> changes = {
        {"the protocol chosen in the dialog", [&] { ASSERT_TRUE(pickProtocol(pa, 102)); }},
        {"a capture", [&] { ASSERT_TRUE(captureRows(pa, 20)); }},
        {"a bookmark",
         [&] {
             pa->onGotoRec(3);
             pa->findChild<QToolButton *>(QStringLiteral("bnBookmark"))->click();
             ASSERT_EQ(pa->bookmarks().size(), 1);
         }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_NO_FATAL_FAILURE(change.make());
        QTest::qWait(100);
        EXPECT_EQ(markFaults(true), "");
        ASSERT_TRUE(save());
        EXPECT_EQ(markFaults(false), "") << "saved";
        // The device check runs each second.
        QTest::qWait(2500);
        EXPECT_EQ(markFaults(false), "") << "a while after the save";
    }

    // Away to a logic-analyzer page and back: the rows come back from the
    // page's swap copy, which changes nothing.
    win->newPageWidget()->addLAButton()->click();
    ASSERT_TRUE(waitUntil([&] { return pages().size() == 2 && !QApplication::activeModalWidget(); }, 20000));
    ASSERT_TRUE(waitForActive(virtualPageOf(pages().value(1))));
    EXPECT_FALSE(pa->isPageActive());
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    ASSERT_TRUE(waitForActive(pa));
    QTest::qWait(2500);
    EXPECT_EQ(markFaults(false), "") << "after a page swap";
    // The logic-analyzer page closed again (a question about it answered No).
    KvBoxResponder::enable({1});
    pages().value(1)->close();
    ASSERT_TRUE(waitUntil([&] { return pages().size() == 1; }, 10000));
    ASSERT_TRUE(waitForActive(pa));

    // Closing the window asks only about a page with changes.
    KvBoxResponder::enable({2});   // Cancel
    EXPECT_TRUE(ops->onSaveAll_triggered(true));
    EXPECT_TRUE(KvBoxResponder::askedTitles().isEmpty()) << "a saved page";
    ASSERT_TRUE(pickProtocol(pa, 101));
    EXPECT_EQ(markFaults(true), "");
    ops->onSaveAll_triggered(true);
    EXPECT_EQ(KvBoxResponder::askedTitles(), QStringList{QStringLiteral("Pellucast")}) << "a changed page";
}

// A logic-analyzer page that is only looked at stays unmodified: the first
// page, from the start page, left for a protocol-analyzer page from the
// strip (whose tab bar takes height from it) and chosen again by its tab,
// twice. Its flag, its window title and its tab stay without the mark across
// the page's settings checks (one a second); a page setting changed on the
// ribbon still marks it.
TEST_F(PageTabsTest, ALogicAnalyzerPageThatIsOnlyVisitedStaysUnmodified)
{
    LaSubWindow *la = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFirstLaPage(&la));
    QMdiSubWindow *sub = pages().value(0);
    QTabBar *tabs = win->tabBar();
    ASSERT_TRUE(sub && tabs);
    auto markFaults = [&](bool marked) {
        std::string faults;
        if (la->isModified() != marked)
            faults += std::string("the page is ") + (marked ? "not " : "") + "modified; ";
        if (sub->windowTitle().endsWith(QLatin1Char('*')) != marked)
            faults += "window title \"" + sub->windowTitle().toStdString() + "\"; ";
        if (tabs->count() > 0 && tabs->tabText(0).endsWith(QLatin1Char('*')) != marked)
            faults += "tab \"" + tabs->tabText(0).toStdString() + "\"; ";
        return faults;
    };
    QTest::qWait(2500);
    ASSERT_EQ(markFaults(false), "") << "a new page";
    win->newPageWidget()->addPAButton()->click();
    ASSERT_TRUE(waitUntil([&] { return pages().size() == 2 && !QApplication::activeModalWidget(); }, 20000));
    VirtualSubWindow *pa = virtualPageOf(pages().value(1));
    ASSERT_TRUE(pa);
    ASSERT_TRUE(waitForActive(pa));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first visit" : "the second visit");
        QTest::qWait(1500);
        EXPECT_EQ(markFaults(false), "") << "while the other page is shown";
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
        ASSERT_TRUE(waitForActive(la));
        QTest::qWait(2500);
        EXPECT_EQ(markFaults(false), "");
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
        ASSERT_TRUE(waitForActive(pa));
    }
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    ASSERT_TRUE(waitForActive(la));
    // A zoom-window choice on the ribbon is a change: marked at the next check.
    std::function<QAction *(QMenu *)> labelsEntry = [&](QMenu *menu) -> QAction * {
        for (QAction *a : menu->actions()) {
            if (a->text() == QLatin1String("2 Labels"))
                return a;
            if (QAction *inner = a->menu() ? labelsEntry(a->menu()) : nullptr)
                return inner;
        }
        return nullptr;
    };
    LaToolBar *bar = la->ribbon();
    QAction *labels = labelsEntry(bar->zoomWindowMenu());
    ASSERT_TRUE(labels);
    bar->on_ZoomWndMenuSelected(labels);
    EXPECT_TRUE(waitUntil([&] { return markFaults(true).empty(); }, 2500)) << markFaults(true);
}

// The window made as small as it goes and large again (a user dragging its
// corner, a window manager restoring it): the logic-analyzer page only shows
// less or more of itself and stays unmodified, so leaving the program asks
// nothing about it.
TEST_F(PageTabsTest, ALogicAnalyzerPageStaysUnmodifiedWhenTheWindowShrinksAndGrows)
{
    LaSubWindow *la = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFirstLaPage(&la));
    QTest::qWait(2500);
    ASSERT_FALSE(la->isModified()) << "a new page";
    win->showNormal();
    const QSize large = win->size();
    for (const QSize &size : {win->minimumSizeHint().expandedTo(win->minimumSize()), QSize(865, 469), large}) {
        win->resize(size);
        QTest::qWait(2500);
        EXPECT_FALSE(la->isModified()) << "at " << win->width() << "x" << win->height();
    }
}
