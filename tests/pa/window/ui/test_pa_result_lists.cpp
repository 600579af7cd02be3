// The protocol-analyzer page's navigator save button and the Bookmark List's
// toolbar in the whole main window (demonstration instrument): the button
// sits on the navigator and writes the statistics tree through the real save
// dialog; the toolbar shows every picture and keeps its controls whole at a
// full-HD window and at the smallest window the program allows.
// PELLUCAST_TEST_SHOTS=<folder> keeps pictures of the windows looked at.

#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "app/StartPage.h"
#include "core/device/DrvLib.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/ui/cRecordList.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "sim/core/SimDriverControl.h"
#include "support/PaPageFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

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
