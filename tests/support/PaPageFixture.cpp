#include "support/PaPageFixture.h"

#include "app/StartPage.h"
#include "core/device/DrvLib.h"
#include "la/window/ui/LaSubWindow.h"
#include "pa/framework/PADataModel.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "widgets/NewPageWidget.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

void PaPageFixture::startWindow(const std::string &settingsJson, int flags)
{
    ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
    ASSERT_TRUE(ctl.setSettingsJson(settingsJson));
    DrvLib::unload();
    ASSERT_TRUE(DrvLib::load());
    registerPaPageFactories();
    if (flags & WithLaPages)
        registerLaPageFactories();
    win = PageTestSurroundings::makeWindow();
    if (flags & Sized)
        win->resize(1400, 1000);
    win->show();
}

void PaPageFixture::closeWindow()
{
    win.reset();
    TestPage::registerFactories();
    surroundings.reset();
    ctl.clearSettings();
}

QList<QMdiSubWindow *> PaPageFixture::pages() const
{
    return win->pageArea()->subWindowList(QMdiArea::CreationOrder);
}

PASubWindow *PaPageFixture::openFromStartPage(int settleMs)
{
    auto *button = win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddPA"));
    EXPECT_NE(button, nullptr);
    if (!button)
        return nullptr;
    button->setVisible(true);
    button->click();
    waitUntil([&] { return qobject_cast<PASubWindow *>(virtualPageOf(pages().value(0))) != nullptr; }, 10000);
    if (settleMs > 0)
        QTest::qWait(settleMs);
    return qobject_cast<PASubWindow *>(virtualPageOf(pages().value(0)));
}

bool PaPageFixture::pickProtocol(PASubWindow *page, quint32 id, const std::function<void(PAProtocolDlg *)> &adjust)
{
    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<PAProtocolDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        sawDialog = true;
        EXPECT_TRUE(dlg->selectProtocol(qint32(id)));
        if (adjust) {
            ASSERT_TRUE(dlg->settingWidget());
            adjust(dlg);
        }
        dlg->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    page->ribbon()->button("bnPaProtocol")->click();
    return sawDialog;
}

bool PaPageFixture::captureRows(PASubWindow *page, qint64 rows, int ms)
{
    page->ribbon()->button("bnPaStart")->click();
    const bool filled = waitUntil([&] { return page->model()->LockedRowCount() > rows; }, ms);
    EXPECT_TRUE(filled) << "rows: " << page->model()->LockedRowCount() << ", wanted more than " << rows;
    page->ribbon()->button("bnPaStop")->click();
    const bool stopped = waitUntil([&] { return !page->isCapturing(); }, 20000);
    EXPECT_TRUE(stopped) << "the capture did not stop";
    return filled && stopped;
}

bool PaPageFixture::clickTab(int index, VirtualSubWindow *page)
{
    QTabBar *tabs = win->tabBar();
    if (!tabs || index >= tabs->count())
        return false;
    // On the part of the tab the bar shows (it scrolls the current tab into view).
    const QRect visible = tabs->tabRect(index).intersected(tabs->rect());
    if (visible.isEmpty())
        return false;
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, visible.center());
    const bool shown =
        waitUntil([&] { return page->isPageActive() && page->isVisible() && !QApplication::activeModalWidget(); }, 20000);
    // The page's own deferred work after a switch (its layout, the refresh event).
    QTest::qWait(300);
    return shown;
}

LaSubWindow *PaPageFixture::openLaPageFromTheStrip(int index)
{
    win->newPageWidget()->addLAButton()->click();
    if (!waitUntil([&] { return pages().size() == index + 1 && !QApplication::activeModalWidget(); }, 20000))
        return nullptr;
    auto *la = qobject_cast<LaSubWindow *>(virtualPageOf(pages().value(index)));
    if (!la || !waitUntil([&] { return la->isPageActive() && la->isVisible(); }, 20000))
        return nullptr;
    QTest::qWait(300);
    return la;
}
