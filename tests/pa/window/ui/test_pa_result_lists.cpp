// The protocol-analyzer page's navigator save button and the Bookmark List's
// toolbar in the whole main window (demonstration instrument): the button
// sits on the navigator and writes the statistics tree through the real save
// dialog; the toolbar shows every picture and keeps its controls whole at a
// full-HD window and at the smallest window the program allows. The result
// lists and the waveform pane stay as they were when the user goes to a
// logic-analyzer page and back through the page tabs, and so does the record
// table (its chosen row, selected, and its scroll position).
// PELLUCAST_TEST_SHOTS=<folder> keeps pictures of the windows looked at.

#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "app/StartPage.h"
#include "core/device/DrvLib.h"
#include "la/window/ui/LaSubWindow.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/ui/PARecordTableView.h"
#include "pa/framework/ui/cRecordList.h"
#include "pa/modules/uart/UARTModule.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "sim/core/SimDriverControl.h"
#include "widgets/NewPageWidget.h"
#include "support/PaPageFixture.h"

#include <QApplication>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class PaResultListsTest : public PaPageTestBase {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}"));
        page = openFromStartPage(0);
        ASSERT_TRUE(page);
    }

    PASubWindow *page = nullptr;
};

// A protocol-analyzer page and a logic-analyzer page side by side.
class PaPageSwitchTest : public PaPageTestBase {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}", Sized | WithLaPages));
        // The program's start-up: among others the page switch on a tab change.
        win->OnStartupBuild();
    }

    // The titles of the page's result windows that are on screen, by kind.
    static std::string shownLists(PASubWindow *pa)
    {
        QStringList shown;
        for (int kind = 0; kind < 4; ++kind) {
            cRecordList *list = pa->resultList(kind);
            if (list && list->isVisible() && list->width() > 20 && list->height() > 20)
                shown << list->windowTitle();
        }
        return shown.join(QLatin1String(", ")).toStdString();
    }
};

} // namespace

TEST_F(PaResultListsTest, TheNavigatorsSaveButtonWritesTheStatisticsTree)
{
    ASSERT_TRUE(captureRows(page, 40));
    page->UpdateStatistics();
    QTreeWidget *tree = page->navigatorTree();
    ASSERT_GT(tree->topLevelItemCount(), 0);
    // The button sits over the tree's lower right corner.
    QToolButton *save = page->navigatorSaveButton();
    ASSERT_TRUE(save);
    EXPECT_EQ(save->parentWidget(), tree);
    EXPECT_FALSE(save->icon().pixmap(16, 16).isNull());
    win->showNormal();
    win->resize(1920, 1080);
    tree->window()->activateWindow();
    page->findChild<QDockWidget *>(QStringLiteral("navigatorWidget"))->raise();
    QTest::qWait(50);
    keepShot(tree->window(), QStringLiteral("navigator"));
    ASSERT_TRUE(save->isVisible());
    EXPECT_TRUE(tree->rect().contains(save->geometry()));
    EXPECT_GT(save->geometry().center().x(), tree->width() / 2);
    EXPECT_GT(save->geometry().center().y(), tree->height() / 2);
    // It covers no row and no column title (the "Bytes" column ran under it).
    EXPECT_FALSE(save->geometry().intersects(tree->viewport()->geometry()));
    EXPECT_FALSE(save->geometry().intersects(tree->header()->geometry()));

    // Pressed: the save dialog, answered with a file name.
    const QString name = QDir::currentPath() + QStringLiteral("/navigator.csv");
    bool sawDialog = false;
    QTimer::singleShot(100, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        sawDialog = true;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Save CSV file"));
        EXPECT_EQ(dlg->nameFilters(), QStringList{QStringLiteral("Comma Seperated Values (*.csv)")});
        // Typed into the name box and confirmed, as a user does.
        auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    save->click();
    EXPECT_TRUE(sawDialog);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const PTC_STAT_LIST *list = page->session()->statistics(0);
    ASSERT_TRUE(list);
    ASSERT_EQ(lines.size(), list->size());
    // The root first, its items one level down.
    EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8(list->at(0).name)));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral(" ,")));

    // A cancelled dialog writes nothing.
    file.close();
    QFile::remove(name);
    QTimer::singleShot(100, [&] {
        if (auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
            QTest::keyClick(dlg, Qt::Key_Escape);
    });
    save->click();
    EXPECT_FALSE(QFile::exists(name));
}

TEST_F(PaResultListsTest, TheBookmarkListsToolbarShowsItsPicturesAndKeepsItsControlsWhole)
{
    ASSERT_TRUE(captureRows(page, 40));
    page->showResultWindows(PAResultKind::Bookmark, true);
    cRecordList *list = page->resultList(PAResultKind::Bookmark);
    ASSERT_TRUE(list);
    list->raise();
    cRecordListToolbar *bar = list->toolbar();
    ASSERT_TRUE(bar);
    // Every button of the toolbar has its picture.
    const QList<QToolButton *> buttons = bar->findChildren<QToolButton *>();
    ASSERT_GE(buttons.size(), 9);
    for (QToolButton *b : buttons)
        EXPECT_FALSE(b->icon().pixmap(16, 16).isNull()) << b->objectName().toStdString();

    const QSize smallest = win->minimumSizeHint().expandedTo(win->minimumSize());
    const struct {
        const char *name;
        QSize size;
    } sizes[] = {{"bookmark-list-1920x1080", QSize(1920, 1080)}, {"bookmark-list-smallest", smallest}};
    for (const auto &s : sizes) {
        win->showNormal();
        win->resize(s.size);
        QTest::qWait(200);
        list->raise();
        QTest::qWait(100);
        ASSERT_TRUE(list->isVisible()) << s.name;
        keepShot(list->window(), QString::fromLatin1(s.name));
        // The controls sit side by side from the left: the title takes the
        // room of its pictures, no more (no gap before the buttons).
        QWidget *title = bar->findChild<QWidget *>(QStringLiteral("m_Title"));
        ASSERT_TRUE(title);
        EXPECT_LE(title->width(), title->sizeHint().width()) << s.name;
        // Each control shown lies whole inside the list's window and has the
        // room it asks for.
        const QRect shown = list->rect();
        for (QWidget *w : bar->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(bar) || w->parentWidget() == nullptr)
                continue;
            const QRect at(w->mapTo(list, QPoint(0, 0)), w->size());
            EXPECT_TRUE(shown.contains(at)) << s.name << " " << w->objectName().toStdString() << " at "
                                            << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
                                            << " in " << shown.width() << "x" << shown.height();
            if (qobject_cast<QToolButton *>(w) || qobject_cast<QLabel *>(w))
                EXPECT_GE(w->width(), w->minimumSizeHint().width()) << s.name << " " << w->objectName().toStdString();
            // A number box shows its number whole.
            if (auto *edit = qobject_cast<QLineEdit *>(w))
                EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 8)
                    << s.name << " " << edit->objectName().toStdString();
        }
    }
}

// Right after Stop, before any input or later repaint, the table shows the
// store's final rows: the packet counts of the status bar, the page and the
// ribbon, the view's rows and row bar, and the last row on screen (the
// stop's message row, in follow mode) with its number in the row header.
// The pixels on screen are compared with a fresh painting of the view: where
// the window system scrolls pixels (QT_QPA_PLATFORM=xcb) the view used to
// show a row and its number missing above the last one until the next
// repaint; the offscreen platform repaints a scrolled area whole.
TEST_F(PaResultListsTest, RightAfterStopTheCountsAndRowNumbersAreTheStoresFinalCount)
{
    const struct {
        const char *what;
        quint32 id;
    } cases[] = {{"I2C", 100}, {"UART", quint32(pa::modules::uart::UARTProtocolId)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(pickProtocol(page, c.id));
        ASSERT_TRUE(captureRows(page, 300));
        QTest::qWait(50);
        const qint64 n = page->model()->LockedRowCount();
        PARecordTableView *view = page->recordView(0);
        ASSERT_TRUE(view && view->isVisible());
        // The status bar counts the packets (the message rows and error rows aside).
        EXPECT_EQ(page->packetText().section(QLatin1Char(' '), 1, 1).toLongLong(), page->RecordCount())
            << page->packetText().toStdString();
        auto *shown = page->findChild<QLabel *>(QStringLiteral("packetCountLabel"));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text().toStdString(), QStringLiteral("/ %1").arg(n).toStdString());
        EXPECT_EQ(page->ribbon()->packetCount(), n);
        EXPECT_EQ(page->proxy(0)->rowCount(), n);
        EXPECT_EQ(view->totalRows(), n);
        EXPECT_EQ(view->recordScrollBar()->value(), view->recordScrollBar()->maximum()) << "the bar is at the end";
        // The lowest row on screen: the last one, numbered n in the header.
        QHeaderView *header = view->verticalHeader();
        int y = view->viewport()->height() - 1;
        while (y > 0 && !view->indexAt(QPoint(4, y)).isValid())
            --y;
        const QModelIndex last = view->indexAt(QPoint(4, y));
        ASSERT_TRUE(last.isValid());
        EXPECT_EQ(view->displayRowOf(last), n - 1);
        const int section = header->logicalIndexAt(y);
        EXPECT_EQ(section, last.row()) << "the header stands where the rows stand";
        EXPECT_EQ(header->model()->headerData(section, Qt::Vertical).toLongLong(), n);
        QStringList texts;
        for (int col = 0; col < last.model()->columnCount(); ++col)
            texts << last.sibling(last.row(), col).data().toString();
        EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QLatin1String("Capture Stopped"))) << texts.join(QLatin1Char('|')).toStdString();
        // What the screen shows of the view is what the view paints now. The
        // paints already asked for are made first: on a busy machine the
        // event loop may not have got to them within the wait above (a late
        // repaint of the rows in view, e.g. the searches' refresh after the
        // stop); a view whose pixels moved without one asked stays caught.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
        {
            const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
            const QImage onScreen = view->screen()
                                        ->grabWindow(view->window()->winId(), at.x(), at.y(), view->width(), view->height())
                                        .toImage()
                                        .convertToFormat(QImage::Format_RGB32);
            const QImage painted = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(onScreen.size(), painted.size());
            // The rows and their numbers (inside the view's frame).
            const QRect rows = view->verticalHeader()->geometry().united(view->viewport()->geometry());
            EXPECT_TRUE(onScreen.copy(rows) == painted.copy(rows)) << "the screen shows rows the view no longer holds";
        }
        keepShot(win.get(), QStringLiteral("after-stop-%1").arg(QLatin1String(c.what)));

    }
}

// Another protocol chosen in the protocol dialog starts the page without the
// old rows, and without the old search: no search text in the page's box or
// the ribbon's, no "found" message, no hits in the Search List, also after the
// new protocol's first capture.
TEST_F(PaResultListsTest, AnotherProtocolClearsTheSearchWithTheRows)
{
    ASSERT_TRUE(captureRows(page, 200));   // the page's first protocol: I2C
    auto *box = page->findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    auto *message = page->findChild<QLabel *>(QStringLiteral("searchMessage"));
    ASSERT_TRUE(box && message);
    QTest::keyClicks(box, QStringLiteral("Wr"));
    ASSERT_TRUE(waitUntil([&] { return page->search()->GetFoundCount() > 0 && !page->search()->IsSearching(); }, 20000));
    page->UpdateStatusBar();
    ASSERT_TRUE(message->text().contains(QLatin1String("found"))) << message->text().toStdString();
    cRecordList *hits = page->resultList(PAResultKind::Search);
    ASSERT_TRUE(hits);
    ASSERT_GT(hits->RowCount(), 0);

    const auto searchFaults = [&] {
        std::string faults;
        page->UpdateStatusBar();
        if (!box->text().isEmpty())
            faults += "the search box reads \"" + box->text().toStdString() + "\"; ";
        if (!page->ribbon()->searchText().isEmpty())
            faults += "the ribbon's search box reads \"" + page->ribbon()->searchText().toStdString() + "\"; ";
        if (!message->text().isEmpty())
            faults += "the message reads \"" + message->text().toStdString() + "\"; ";
        if (page->search()->GetFoundCount() != 0)
            faults += std::to_string(page->search()->GetFoundCount()) + " hits; ";
        if (page->resultList(PAResultKind::Search)->RowCount() > 0)
            faults += "the Search List lists " + std::to_string(page->resultList(PAResultKind::Search)->RowCount()) + " rows; ";
        return faults;
    };
    ASSERT_TRUE(pickProtocol(page, quint32(pa::modules::uart::UARTProtocolId)));
    QTest::qWait(300);
    EXPECT_EQ(page->model()->LockedRowCount(), 0) << "the old rows went";
    EXPECT_EQ(searchFaults(), "") << "after the protocol change";
    keepShot(win.get(), QStringLiteral("protocol-changed"));
    ASSERT_TRUE(captureRows(page, 100));
    QTest::qWait(300);
    EXPECT_EQ(searchFaults(), "") << "after the new protocol's capture";
}

TEST_F(PaPageSwitchTest, TheResultListsAndTheWaveformPaneComeBackAsTheyWereAfterALogicAnalyzerPage)
{
    PASubWindow *pa = openFromStartPage();
    ASSERT_TRUE(pa);
    ASSERT_TRUE(pickProtocol(pa, quint32(pa::modules::uart::UARTProtocolId)));
    ASSERT_TRUE(captureRows(pa, 20));
    QTest::qWait(200);
    auto *wave = pa->findChild<QDockWidget *>(QStringLiteral("waveWidget"));
    ASSERT_TRUE(wave);
    const std::string lists = shownLists(pa);
    ASSERT_EQ(lists, "Search List, Trigger List, Statistics List, Bookmark List");
    ASSERT_EQ(pa->includeWaveformMode(), 0);
    EXPECT_FALSE(wave->isVisible());

    LaSubWindow *la = openLaPageFromTheStrip();
    ASSERT_TRUE(la);

    // Each way: with the waveform pane off, then on (the ribbon's waveform choice).
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode ? "with the waveform pane" : "without the waveform pane");
        ASSERT_TRUE(clickTab(0, pa));
        EXPECT_EQ(shownLists(pa), lists);
        EXPECT_EQ(wave->isVisible(), mode != 0);
        EXPECT_EQ(pa->includeWaveformMode(), mode);
        // The Window menu's Report List entry says what is shown.
        QMenu *menu = pa->ribbon()->windowMenu();
        ASSERT_TRUE(menu && !menu->actions().isEmpty());
        EXPECT_TRUE(menu->actions().first()->isChecked());
        if (mode == 0) {
            pa->ribbon()->setIncludeWaveformMode(1, true, true);
            ASSERT_TRUE(waitUntil([&] { return wave->isVisible(); }, 5000));
            EXPECT_EQ(shownLists(pa), lists) << "the pane joins the lists";
        }
        // Over to the logic-analyzer page: the protocol page's rows go out to its swap file.
        ASSERT_TRUE(clickTab(1, la));
        EXPECT_EQ(win->pageArea()->activeSubWindow(), pages().value(1));
        EXPECT_FALSE(pa->isPageActive());
    }
    ASSERT_TRUE(clickTab(0, pa));
    EXPECT_EQ(shownLists(pa), lists);
    EXPECT_TRUE(wave->isVisible());

    // Lists closed through Window > Report List stay closed.
    QAction *reportList = pa->ribbon()->windowMenu()->actions().first();
    reportList->trigger();
    ASSERT_FALSE(reportList->isChecked());
    EXPECT_EQ(shownLists(pa), "");
    ASSERT_TRUE(clickTab(1, la));
    ASSERT_TRUE(clickTab(0, pa));
    EXPECT_EQ(shownLists(pa), "");
    EXPECT_FALSE(reportList->isChecked());
    EXPECT_TRUE(wave->isVisible());
}

TEST_F(PaPageSwitchTest, TheRecordTableComesBackAtTheRowTheUserChoseAfterALogicAnalyzerPage)
{
    PASubWindow *pa = openFromStartPage();
    ASSERT_TRUE(pa);
    ASSERT_TRUE(pickProtocol(pa, quint32(pa::modules::uart::UARTProtocolId)));
    ASSERT_TRUE(captureRows(pa, 800));
    QTest::qWait(200);
    PARecordTableView *view = pa->recordView(0);
    ASSERT_TRUE(view && view->isVisible());
    auto *lineBox = pa->findChild<QLineEdit *>(QStringLiteral("bnPaLine"));
    ASSERT_TRUE(lineBox);
    const auto wheel = [&](int notches) {
        const QPoint at = view->viewport()->rect().center();
        for (int i = 0; i < qAbs(notches); ++i) {
            QWheelEvent e(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, notches < 0 ? -120 : 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &e);
        }
    };
    // Far down the table by the wheel, then a row in the middle of the view clicked.
    wheel(-150);
    const auto middle = [&] { return QPoint(view->columnWidth(0) / 2, view->viewport()->height() / 2); };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, middle());
    QTest::qWait(50);

    LaSubWindow *la = openLaPageFromTheStrip();
    ASSERT_TRUE(la);

    // Twice: the first time the rows go out to the swap file, the second
    // time (nothing changed) they are only dropped and the file read again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "written out" : "read again");
        ASSERT_TRUE(clickTab(0, pa));
        if (round == 1) {
            // The wheel moves the view, a click chooses another row, a key the one below it.
            wheel(5);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, middle());
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Down);
            QTest::qWait(50);
        }
        const qint64 chosen = view->currentRow();
        const qint64 top = view->topRow();
        ASSERT_GT(top, 300) << "the table was scrolled far down";
        ASSERT_GE(chosen, top);
        const QString typed = lineBox->text();

        ASSERT_TRUE(clickTab(1, la));
        ASSERT_FALSE(pa->isPageActive());
        ASSERT_TRUE(clickTab(0, pa));
        ASSERT_TRUE(pa->isPageActive());
        EXPECT_EQ(view->topRow(), top);
        EXPECT_EQ(view->currentRow(), chosen);
        EXPECT_EQ(lineBox->text(), typed) << "the row box keeps what it showed";
        // The chosen row is the one selected, and it is on screen.
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(view->displayRowOf(selected.first()), chosen);
        // (Its row within the view's height; the time cell is wider than this narrow view.)
        const QRect cell = view->visualRect(view->currentIndex());
        EXPECT_TRUE(cell.top() >= 0 && cell.bottom() < view->viewport()->height() && cell.left() >= 0 &&
                    cell.left() < view->viewport()->width())
            << "the chosen row is off screen";
        EXPECT_EQ(view->recordScrollBar()->value(), int(top)) << "the row bar shows where the view stands";
        if (round == 0)
            ASSERT_TRUE(clickTab(1, la));
    }
}

// Coming back selects the page's protocol again, which makes its filter anew:
// the Hide Items widget works on the new one (before, it wrote into the one
// that was freed) and shows the filter last applied.
TEST_F(PaPageSwitchTest, TheHideItemsFilterWorksAndStaysAfterALogicAnalyzerPage)
{
    PASubWindow *pa = openFromStartPage();   // the page's first protocol: I2C
    ASSERT_TRUE(pa);
    ASSERT_TRUE(captureRows(pa, 300));
    QTest::qWait(200);
    const int all = pa->proxy(0)->rowCount();
    LaSubWindow *la = openLaPageFromTheStrip();
    ASSERT_TRUE(la);
    ASSERT_TRUE(clickTab(0, pa));
    ASSERT_EQ(pa->proxy(0)->rowCount(), all);

    // The reads hidden through the widget and its Apply button.
    auto *apply = pa->findChild<QPushButton *>(QStringLiteral("m_FilterApply"));
    auto *reads = pa->findChild<QCheckBox *>(QStringLiteral("m_CK_Read"));
    ASSERT_TRUE(apply && reads);
    ASSERT_FALSE(reads->isChecked());
    reads->click();
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pa->proxy(0)->rowCount() != all; }, 20000)) << "the filter hid no row";
    QTest::qWait(500);
    const int shown = pa->proxy(0)->rowCount();
    EXPECT_GT(shown, 0) << "only the reads go";

    // Once more away and back: the rows stay filtered, the new widget shows the filter.
    ASSERT_TRUE(clickTab(1, la));
    ASSERT_TRUE(clickTab(0, pa));
    EXPECT_TRUE(waitUntil([&] { return pa->proxy(0)->rowCount() == shown; }, 20000)) << pa->proxy(0)->rowCount() << " rows shown";
    reads = pa->findChild<QCheckBox *>(QStringLiteral("m_CK_Read"));
    ASSERT_TRUE(reads);
    EXPECT_TRUE(reads->isChecked());
}

// What the user typed into the search box, its hits and the capture's time
// text stay when the page comes back from a logic-analyzer page (its swap
// copy holds the rows only), and the search coming back leaves the table on
// the row the user chose, far below its first hit.
TEST_F(PaPageSwitchTest, TheSearchAndTheCaptureTimeStayAfterALogicAnalyzerPage)
{
    PASubWindow *pa = openFromStartPage();
    ASSERT_TRUE(pa);
    ASSERT_TRUE(pickProtocol(pa, quint32(pa::modules::uart::UARTProtocolId)));
    // The capture runs until its time text has passed the first second (the
    // demonstration line gives 200 rows in about one).
    pa->ribbon()->button("bnPaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return pa->model()->LockedRowCount() > 200 && !pa->timeText().startsWith(QLatin1String("00:00:00")); },
                          30000))
        << pa->model()->LockedRowCount() << " rows, " << pa->timeText().toStdString();
    pa->ribbon()->button("bnPaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !pa->isCapturing(); }, 20000));
    QTest::qWait(1200);   // the status bar's time text after the stop
    const QString time = pa->timeText();
    ASSERT_FALSE(time.startsWith(QLatin1String("00:00:00"))) << time.toStdString();
    auto *box = pa->findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    ASSERT_TRUE(box);
    QTest::keyClicks(box, QStringLiteral("frame"));
    ASSERT_TRUE(waitUntil([&] { return pa->search()->GetFoundCount() > 0 && !pa->search()->IsSearching(); }, 20000));
    const int hits = pa->search()->GetFoundCount();
    QTest::qWait(100);   // the table goes to the first hit before a row is chosen
    // A row near the end clicked.
    PARecordTableView *view = pa->recordView(0);
    view->scrollToLastRow();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(view->columnWidth(0) / 2, view->viewport()->height() / 2));
    QTest::qWait(50);
    const qint64 chosen = view->currentRow();
    const qint64 top = view->topRow();
    ASSERT_GT(top, 100);
    ASSERT_GE(chosen, top);

    LaSubWindow *la = openLaPageFromTheStrip();
    ASSERT_TRUE(la);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first time back" : "the second time back");
        ASSERT_TRUE(clickTab(0, pa));
        EXPECT_EQ(box->text().toStdString(), "frame");
        EXPECT_TRUE(waitUntil([&] { return pa->search()->GetFoundCount() == hits && !pa->search()->IsSearching(); }, 20000))
            << pa->search()->GetFoundCount() << " hits, " << hits << " before";
        QTest::qWait(300);
        EXPECT_EQ(view->currentRow(), chosen);
        EXPECT_EQ(view->topRow(), top);
        EXPECT_EQ(pa->timeText().toStdString(), time.toStdString());
        ASSERT_TRUE(clickTab(1, la));
    }
}

// The record table keeps its share of a small window when the page comes
// back from a logic-analyzer page (the result lists below it must not take
// the room), each time.
TEST_F(PaPageSwitchTest, TheRecordTableKeepsItsHeightInASmallWindowAfterALogicAnalyzerPage)
{
    PASubWindow *pa = openFromStartPage();
    ASSERT_TRUE(pa);
    // The window the test platform gives a page: 1028 x 596 at most.
    ASSERT_LE(win->height(), 600);
    ASSERT_TRUE(pickProtocol(pa, quint32(pa::modules::uart::UARTProtocolId)));
    ASSERT_TRUE(captureRows(pa, 40));
    QTest::qWait(300);
    PARecordTableView *view = pa->recordView(0);
    ASSERT_TRUE(view && view->isVisible());
    const int height = view->height();
    const std::string lists = shownLists(pa);
    ASSERT_EQ(lists, "Search List, Trigger List, Statistics List, Bookmark List");

    LaSubWindow *la = openLaPageFromTheStrip();
    ASSERT_TRUE(la);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first time back" : "the second time back");
        ASSERT_TRUE(clickTab(0, pa));
        QTest::qWait(300);
        EXPECT_EQ(shownLists(pa), lists);
        EXPECT_NEAR(view->height(), height, 4) << "the table was " << height << " px high";
        ASSERT_TRUE(clickTab(1, la));
    }
}

// The demonstration's UART sends on Tx only: hiding Tx in the Hide Items
// widget leaves no decoded row, and that stays so when the page comes back
// from a logic-analyzer page (the filter is judged again over the rows that
// came back), each time.
TEST_F(PaPageSwitchTest, HidingTheOnlyUartLineStaysAfterALogicAnalyzerPage)
{
    PASubWindow *pa = openFromStartPage();
    ASSERT_TRUE(pa);
    ASSERT_TRUE(pickProtocol(pa, quint32(pa::modules::uart::UARTProtocolId)));
    ASSERT_TRUE(captureRows(pa, 200));
    QTest::qWait(200);
    const int all = pa->proxy(0)->rowCount();
    // Rows with a direction ("Tx"/"Rx") in the status column are decoded rows.
    const auto decodedShown = [&] {
        int n = 0;
        for (int r = 0; r < pa->proxy(0)->rowCount(); ++r)
            n += pa->proxy(0)->index(r, 1).data().toString().trimmed().isEmpty() ? 0 : 1;
        return n;
    };
    ASSERT_GT(decodedShown(), 100);
    auto *channel = pa->findChild<QComboBox *>(QStringLiteral("m_cbFilterCh"));
    auto *apply = pa->findChild<QPushButton *>(QStringLiteral("m_FilterApply"));
    ASSERT_TRUE(channel && apply);
    channel->setCurrentIndex(channel->findText(QStringLiteral("Tx")));
    ASSERT_EQ(channel->currentText().toStdString(), "Tx");
    QTest::mouseClick(apply, Qt::LeftButton);
    // The view takes the pass's rows after the pass has examined them: the
    // rows shown are read once the view holds every row the pass accepted.
    const auto passShown = [&] {
        const auto *proxy = pa->proxy(0);
        return proxy->ExaminedRows() >= all && proxy->rowCount() == proxy->AcceptedRows();
    };
    ASSERT_TRUE(waitUntil([&] { return passShown() && pa->proxy(0)->rowCount() < all; }, 20000));
    QTest::qWait(300);
    const int shown = pa->proxy(0)->rowCount();
    ASSERT_EQ(decodedShown(), 0);

    LaSubWindow *la = openLaPageFromTheStrip();
    ASSERT_TRUE(la);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first time back" : "the second time back");
        ASSERT_TRUE(clickTab(0, pa));
        waitUntil(passShown, 20000);
        QTest::qWait(300);
        EXPECT_EQ(pa->proxy(0)->rowCount(), shown);
        EXPECT_EQ(decodedShown(), 0);
        channel = pa->findChild<QComboBox *>(QStringLiteral("m_cbFilterCh"));
        ASSERT_TRUE(channel);
        EXPECT_EQ(channel->currentText().toStdString(), "Tx") << "the widget shows the filter";
        ASSERT_TRUE(clickTab(1, la));
    }
}

// Ctrl+O asks for a file to open on every page kind, with the focus where a
// user leaves it: in a protocol-analyzer table, in the logic-analyzer page.
TEST_F(PaPageSwitchTest, CtrlOAsksForAFileToOpenOnEveryPageKind)
{
    QStringList asked;
    WynPageOps::setFileDialogHook([&](bool save, const QString &caption, const QString &, const QString &) {
        if (!save)
            asked << caption;
        return QString();
    });
    struct Unhook {
        ~Unhook() { WynPageOps::setFileDialogHook({}); }
    } unhook;
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));

    PASubWindow *pa = openFromStartPage(0);
    ASSERT_TRUE(pa);
    ASSERT_TRUE(captureRows(pa, 20));
    QTableView *table = pa->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(2, 0)).center());
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    table->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == table; }, 2000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus") << " "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "no window")
        << " policy " << int(table->focusPolicy());
    QTest::keyClick(table, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(asked.size(), 1) << "from the protocol-analyzer table";

    LaSubWindow *la = openLaPageFromTheStrip();
    ASSERT_TRUE(la);
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    la->setFocus();
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : la;
    QTest::keyClick(focus, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(asked.size(), 2) << "from the logic-analyzer page (" << focus->metaObject()->className() << ")";
}
