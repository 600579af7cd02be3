// What a protocol-analyzer page shows, read as a user reads it: the
// navigator's item names and column titles, the tables' column titles and the
// time column's texts whole (not cut to "Addres...", "Descriptio" or
// "Address(7b/1"), the clock line of the I2C bus named SCL, and a table that
// starts at its left edge when the page switches to another protocol.

#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/ui/cCommonSetDlg.h"
#include "pa/modules/can/CANModule.h"
#include "pa/modules/i2c/I2CModule.h"
#include "pa/modules/lin/LINModule.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/usbpd/UsbPdModule.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "support/PaPageFixture.h"
#include "support/PageTestTools.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QAbstractItemDelegate>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

class PaShownTexts : public PaPageTestBase {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}")); }
};

int depthOf(const QTreeWidgetItem *item)
{
    int d = 0;
    for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        ++d;
    return d;
}

// The texts of the page that do not fit where they are shown.
QStringList cutTexts(PASubWindow *page)
{
    QStringList cut;
    QTreeWidget *nav = page->navigatorTree();
    const QFontMetrics navFont = nav->fontMetrics();
    for (QTreeWidgetItemIterator it(nav); *it; ++it) {
        const QString text = (*it)->text(0);
        const int needed = nav->indentation() * (depthOf(*it) + (nav->rootIsDecorated() ? 1 : 0)) +
                           navFont.horizontalAdvance(text);
        if (nav->columnWidth(0) < needed)
            cut << QStringLiteral("navigator \"%1\": %2 of %3").arg(text).arg(nav->columnWidth(0)).arg(needed);
    }
    // The navigator's column titles ("Descriptio" was cut).
    for (int c = 0; c < nav->columnCount(); ++c) {
        const QString title = nav->headerItem()->text(c);
        const int needed = nav->header()->fontMetrics().horizontalAdvance(title) + 8;
        if (nav->header()->sectionSize(c) < needed)
            cut << QStringLiteral("navigator title \"%1\": %2 of %3").arg(title).arg(nav->header()->sectionSize(c)).arg(needed);
    }
    QTableView *view = page->tableView();
    QHeaderView *header = view->horizontalHeader();
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
        const int needed = header->fontMetrics().horizontalAdvance(title) + 8;
        if (header->sectionSize(c) < needed)
            cut << QStringLiteral("title \"%1\": %2 of %3").arg(title).arg(header->sectionSize(c)).arg(needed);
    }
    const int rows = qMin(view->model()->rowCount(), 200);
    for (int r = 0; r < rows; ++r) {
        // The room the view's delegate lays the cell out in: the row marks
        // before the time, the time, the style's margins.
        const QModelIndex index = view->model()->index(r, 0);
        const QString time = index.data().toString();
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        option.fontMetrics = view->fontMetrics();
        const int needed = view->itemDelegateForColumn(0) ? view->itemDelegateForColumn(0)->sizeHint(option, index).width()
                                                          : view->itemDelegate()->sizeHint(option, index).width();
        if (view->columnWidth(0) < needed) {
            cut << QStringLiteral("time \"%1\": %2 of %3").arg(time).arg(view->columnWidth(0)).arg(needed);
            break;
        }
    }
    return cut;
}

} // namespace

TEST_F(PaShownTexts, NavigatorNamesColumnTitlesAndTimesShowWholeOnEveryProtocolTried)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_TRUE(page);
    for (qint32 id : {pa::modules::i2c::I2CProtocolId, pa::modules::lin::LINProtocolId,
                      pa::modules::usbpd::UsbPdProtocolId, pa::modules::can::CANProtocolId}) {
        SCOPED_TRACE(id);
        if (page->protocolId() != quint32(id))
            ASSERT_TRUE(pickProtocol(page, quint32(id)));
        ASSERT_TRUE(captureRows(page, 30));
        page->UpdateStatistics();
        QTest::qWait(100);
        ASSERT_GT(page->navigatorTree()->topLevelItemCount(), 0);
        const QStringList cut = cutTexts(page);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(PaShownTexts, AnotherProtocolsTableStartsAtItsLeftEdge)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_TRUE(page);
    ASSERT_TRUE(captureRows(page, 30));
    page->resize(500, page->height());
    QTest::qWait(100);
    QScrollBar *sideways = page->tableView()->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0) << "the test needs a table wider than its pane";
    sideways->setValue(sideways->maximum());
    ASSERT_TRUE(pickProtocol(page, pa::modules::can::CANProtocolId));
    ASSERT_TRUE(captureRows(page, 30));
    EXPECT_EQ(page->tableView()->horizontalScrollBar()->value(), 0);
}

TEST_F(PaShownTexts, TheI2cClockLineIsNamedScl)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_TRUE(page);
    QStringList names;
    ASSERT_TRUE(pickProtocol(page, pa::modules::i2c::I2CProtocolId, [&](PAProtocolDlg *dlg) {
        ASSERT_TRUE(dlg->settingWidget());
        for (QLabel *l : dlg->settingWidget()->findChildren<QLabel *>())
            names << l->text();
    }));
    EXPECT_TRUE(names.filter(QStringLiteral("SCL")).size() > 0) << names.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(names.filter(QStringLiteral("SCK")).isEmpty()) << names.join(QLatin1Char('|')).toStdString();
}

// At the smallest window the record toolbar keeps its controls whole: the
// search box, the field box and the packet box at their widths, nothing
// covered or cut off (the bookmark and packet group goes to a row of its own).
class PaRecordToolbar : public PaPageTestBase {
protected:
    void SetUp() override
    {
        m_look.reset(new DesktopLook);
        ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}"));
    }
    void TearDown() override
    {
        PaPageTestBase::TearDown();
        m_look.reset();
    }
    std::unique_ptr<DesktopLook> m_look;
};

TEST_F(PaRecordToolbar, KeepsItsBoxesWholeAtTheSmallestWindow)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_TRUE(page);
    auto *bar = page->findChild<QWidget *>(QStringLiteral("recordToolBar"));
    ASSERT_TRUE(bar);
    const auto faults = [&] {
        QStringList out;
        QList<QWidget *> shown;
        for (QWidget *w : bar->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(bar) || w->parentWidget()->inherits("QComboBox") ||
                w->parentWidget()->inherits("QLineEdit") || w->objectName().startsWith(QLatin1String("qt_")) ||
                w->objectName().endsWith(QLatin1String("Group")) || w->objectName() == QLatin1String("searchMessage"))
                continue;
            shown << w;
            const QRect r(w->mapTo(bar, QPoint()), w->size());
            if (!bar->rect().contains(r))
                out << w->objectName() + QStringLiteral(" is cut off");
            // The width the form gives it at least, else the one its content needs.
            const int need = w->minimumWidth() > 0 ? w->minimumWidth() : w->minimumSizeHint().width();
            if (w->width() < need)
                out << QStringLiteral("%1 is %2 wide for %3").arg(w->objectName()).arg(w->width()).arg(need);
        }
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j) {
                const QRect a(shown[i]->mapTo(bar, QPoint()), shown[i]->size());
                const QRect b(shown[j]->mapTo(bar, QPoint()), shown[j]->size());
                if ((a & b).width() > 1 && (a & b).height() > 1)
                    out << shown[i]->objectName() + QStringLiteral(" covers ") + shown[j]->objectName();
            }
        return out;
    };
    // The layouts settle in posted events.
    const auto settle = [] {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    };
    settle();
    EXPECT_TRUE(faults().isEmpty()) << faults().join(QLatin1Char('\n')).toStdString();
    win->resize(865, 469);   // the window keeps its own minimum
    ASSERT_TRUE(waitUntil([&] { return win->width() < 1400; }, 5000));
    settle();
    EXPECT_TRUE(faults().isEmpty()) << win->width() << " wide:\n" << faults().join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(bar->findChild<QWidget *>(QStringLiteral("searchEdit"))->width(), 180);
    // Wide again, one row again.
    win->resize(1400, 1000);
    ASSERT_TRUE(waitUntil([&] { return page->width() > 1000; }, 5000));
    const QWidget *group = bar->findChild<QWidget *>(QStringLiteral("recordGroup"));
    const QWidget *searchGroup = bar->findChild<QWidget *>(QStringLiteral("searchGroup"));
    ASSERT_TRUE(group && searchGroup);
    EXPECT_TRUE(waitUntil([&] { return group->y() == searchGroup->y(); }, 5000)) << "one row again";
    settle();
    EXPECT_TRUE(faults().isEmpty()) << faults().join(QLatin1Char('\n')).toStdString();
}

// MCTP over SMBus at the window's default size (1280 x 800), as a desktop
// shows it: the packet and the message table share the page's width with the
// docks, and each shows its first data column beside the time, without a
// sideways scroll.
TEST_F(PaRecordToolbar, BothMctpTablesShowTheirFirstDataColumnAtTheDefaultWindowSize)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_TRUE(page);
    ASSERT_TRUE(pickProtocol(page, pa::modules::mctp::MctpOverI2cId));
    win->resize(1280, 800);
    ASSERT_TRUE(captureRows(page, 40));
    QTest::qWait(200);
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        QTableView *view = page->tableViewOf(t);
        ASSERT_TRUE(view->isVisible());
        int first = 1;
        while (first < view->model()->columnCount() && view->isColumnHidden(first))
            ++first;
        ASSERT_LT(first, view->model()->columnCount());
        const int right = view->columnViewportPosition(first) + view->columnWidth(first);
        EXPECT_LE(right, view->viewport()->width())
            << "time column " << view->columnWidth(0) << ", column \""
            << view->model()->headerData(first, Qt::Horizontal).toString().toStdString() << "\" "
            << view->columnWidth(first) << ", view " << view->viewport()->width();
        EXPECT_EQ(view->horizontalScrollBar()->value(), 0);
    }
}
