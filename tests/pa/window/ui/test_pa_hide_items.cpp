// The "Hide Items" dock of a protocol-analyzer page at the window's default
// size: the module's condition panel sits in a scroller, and its buttons
// (Add Condition, Delete Select) show without a search for them.

#include "pa/modules/i3c/I3CModule.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/window/ui/PASubWindow.h"
#include "support/PaPageFixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDockWidget>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

void settle()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

class PaHideItems : public PaPageTestBase {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}")); }
    void TearDown() override { closeWindow(); }
};

TEST_F(PaHideItems, TheConditionButtonsShowAtTheDefaultWindowSize)
{
    // Protocols whose panels hold a condition list with buttons under it.
    const qint32 protocols[] = {pa::modules::mctp::MctpOverI2cId, pa::modules::mctp::MctpOverI3cId, pa::modules::i3c::I3CProtocolId};
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    for (qint32 id : protocols) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(pickProtocol(page, id));
        win->resize(1280, 800);
        auto *dock = page->findChild<QDockWidget *>(QStringLiteral("filterWidget"));
        ASSERT_TRUE(dock);
        dock->show();
        dock->raise();
        settle();
        auto *area = page->findChild<QScrollArea *>(QStringLiteral("saFilterWidget"));
        ASSERT_TRUE(area && area->widget());
        auto *add = area->widget()->findChild<QAbstractButton *>(QStringLiteral("bnAddCondition"));
        ASSERT_TRUE(add);
        ASSERT_TRUE(add->isVisibleTo(area->widget()));
        const QRect seen(add->mapTo(area->viewport(), QPoint()), add->size());
        EXPECT_TRUE(area->viewport()->rect().contains(seen))
            << "button at " << seen.y() << ".." << seen.bottom() << " in a view of " << area->viewport()->height()
            << " (panel " << area->widget()->height() << ", scroll " << area->verticalScrollBar()->maximum() << ")";
    }
}

} // namespace
