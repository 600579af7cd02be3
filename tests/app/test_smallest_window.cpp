// The window made as small as it goes, with a protocol-analyzer and a
// logic-analyzer page open, in the program's style and the desktop's font:
// it fits a 1024 x 600 screen, every page is laid out at its own minimum at
// least (nothing squeezed under the status bar or over another dock), and the
// ribbon keeps its buttons whole, its search box usable, and scrolls to the
// buttons the window has no room for.

#include "app/WYNMainWindow.h"
#include "la/report/ui/LaReportPane.h"
#include "la/window/ui/LaSubWindow.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "page/ribbon/RibbonRowScroller.h"
#include "support/PaPageFixture.h"
#include "support/PageTestTools.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QHeaderView>
#include <QStatusBar>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

void settle()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// The scroller of the ribbon page on show.
RibbonRowScroller *shownRibbonRow(VirtualSubWindow *page)
{
    auto *ribbon = page->findChild<LaToolBar *>();
    auto *tabs = ribbon ? ribbon->findChild<QTabWidget *>(QStringLiteral("tabWidget")) : nullptr;
    return tabs && tabs->currentWidget() ? tabs->currentWidget()->findChild<RibbonRowScroller *>() : nullptr;
}

// What is wrong with the page as the window lays it out ("" when nothing).
std::string pageFaults(VirtualSubWindow *page)
{
    std::string out;
    const QSize need = page->minimumSizeHint();
    if (page->width() < need.width() || page->height() < need.height())
        out += "page " + std::to_string(page->width()) + "x" + std::to_string(page->height()) + " for its minimum "
               + std::to_string(need.width()) + "x" + std::to_string(need.height()) + "; ";
    if (QStatusBar *bar = page->findChild<QStatusBar *>())
        if (!page->rect().contains(QRect(bar->mapTo(page, QPoint()), bar->size())))
            out += "the status bar is cut off; ";
    RibbonRowScroller *scroller = shownRibbonRow(page);
    if (!scroller)
        return out + "no ribbon row; ";
    QWidget *row = scroller->row();
    QList<QWidget *> shown;
    for (QWidget *w : row->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(row) || w->objectName().startsWith(QLatin1String("qt_")) ||
            w->parentWidget()->inherits("QComboBox") || w->parentWidget()->inherits("QLineEdit") ||
            w->parentWidget()->inherits("QToolButton") || w->inherits("QFrame") && !w->inherits("QLabel"))
            continue;
        shown << w;
        if (qobject_cast<QToolButton *>(w) && w->width() < w->sizeHint().width())
            out += w->objectName().toStdString() + " " + std::to_string(w->width()) + " wide for its caption's "
                   + std::to_string(w->sizeHint().width()) + "; ";
    }
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            if (shown[i]->isAncestorOf(shown[j]) || shown[j]->isAncestorOf(shown[i]))
                continue;
            const QRect a(shown[i]->mapTo(row, QPoint()), shown[i]->size());
            const QRect b(shown[j]->mapTo(row, QPoint()), shown[j]->size());
            if ((a & b).width() > 1 && (a & b).height() > 1)
                out += shown[i]->objectName().toStdString() + " covers " + shown[j]->objectName().toStdString() + "; ";
        }
    return out;
}

class SmallestWindow : public PaPageTestBase {
protected:
    void SetUp() override
    {
        m_look.reset(new DesktopLook);
        ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}", Sized | WithLaPages));
        win->OnStartupBuild();
    }
    void TearDown() override
    {
        PaPageTestBase::TearDown();
        m_look.reset();
    }
    // Asks for a tiny window: it keeps its minimum.
    void shrink()
    {
        win->resize(200, 150);
        settle();
        win->resize(200, 150);
        settle();
    }
    std::unique_ptr<DesktopLook> m_look;
};

TEST_F(SmallestWindow, FitsASmallScreenWithEveryPageAndTheRibbonWhole)
{
    PASubWindow *pa = openFromStartPage(0);
    ASSERT_TRUE(pa);
    LaSubWindow *la = openLaPageFromTheStrip(1);
    ASSERT_TRUE(la);
    shrink();
    // A window manager's title bar and frame still fit on the screen.
    EXPECT_LE(win->width(), 1010);
    EXPECT_LE(win->height(), 570);
    EXPECT_EQ(pageFaults(la), "") << win->width() << "x" << win->height();

    ASSERT_TRUE(clickTab(0, pa));
    shrink();
    EXPECT_EQ(pageFaults(pa), "") << win->width() << "x" << win->height();
    auto *search = pa->findChild<QLineEdit *>(QStringLiteral("bnPaSearchEdit"));
    ASSERT_TRUE(search);
    EXPECT_GE(search->width(), 120);
    EXPECT_GE(search->width(), search->sizeHint().width());

    // The row has more than the window shows; its arrow brings the last button in.
    RibbonRowScroller *scroller = shownRibbonRow(pa);
    ASSERT_TRUE(scroller);
    ASSERT_TRUE(scroller->overflows()) << "the row fits " << scroller->width() << " pixels";
    auto *right = scroller->findChild<QToolButton *>(scroller->objectName() + QStringLiteral("Right"));
    auto *left = scroller->findChild<QToolButton *>(scroller->objectName() + QStringLiteral("Left"));
    ASSERT_TRUE(right && left);
    EXPECT_TRUE(right->isVisible());
    EXPECT_FALSE(left->isVisible());
    for (int i = 0; i < 40 && right->isVisible(); ++i)
        right->click();
    EXPECT_FALSE(right->isVisible());
    EXPECT_TRUE(left->isVisible());
    auto *last = pa->findChild<QToolButton *>(QStringLiteral("bnStackDSO2"));
    ASSERT_TRUE(last && last->isVisible());
    const QRect seen(last->mapTo(scroller->viewport(), QPoint()), last->size());
    EXPECT_TRUE(scroller->viewport()->rect().contains(seen));

    // The ribbon still wishes for its whole row: the window sizes itself
    // for pages by that wish.
    EXPECT_GE(pa->findChild<LaToolBar *>()->sizeHint().width(), scroller->row()->sizeHint().width());
    // Wide again: the whole row shows, without arrows.
    win->resize(1400, 1000);
    settle();
    ASSERT_TRUE(waitUntil([&] { return !scroller->overflows(); }, 5000)) << scroller->width();
    EXPECT_FALSE(right->isVisible());
    EXPECT_FALSE(left->isVisible());
    EXPECT_EQ(pageFaults(pa), "");
}

// At the smallest window the logic-analyzer page's report pane still shows
// its table with its header and several rows, whichever report is on (the
// table had a few pixels under the zoom window and the report buttons).
TEST_F(SmallestWindow, TheLaReportTableKeepsSeveralRows)
{
    LaSubWindow *la = openLaPageFromTheStrip(0);
    ASSERT_TRUE(la);
    shrink();
    ASSERT_LE(win->height(), 570);
    const auto rowsShown = [](QTableView *v) {
        const int row = v->verticalHeader()->defaultSectionSize();
        return row > 0 ? v->viewport()->height() / row : 0;
    };
    for (const char *button : {"tbTransReport", "tbMeasRpt"}) {
        auto *b = la->findChild<QToolButton *>(QLatin1String(button));
        ASSERT_TRUE(b) << button;
        b->click();
        settle();
        QTableView *shown = nullptr;
        for (QTableView *v : la->findChildren<QTableView *>())
            if (v->isVisible() && la->reports() && v->parentWidget() == la->findChild<QWidget *>(QStringLiteral("verticalLayoutWidget")))
                shown = v;
        ASSERT_TRUE(shown) << button;
        EXPECT_GE(rowsShown(shown), 3) << button << ": " << shown->objectName().toStdString() << " "
                                       << shown->height() << " pixels high in a window of " << win->height();
        EXPECT_TRUE(shown->horizontalHeader()->isVisible());
    }
}

} // namespace
