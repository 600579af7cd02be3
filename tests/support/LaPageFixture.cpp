#include "support/LaPageFixture.h"

#include "app/StartPage.h"
#include "core/device/DrvLib.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/VirtualSubWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>

void LaPageFixture::SetUp()
{
    ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
    ctl.clearSettings();
    DrvLib::unload();
    ASSERT_TRUE(DrvLib::load());
    win = PageTestSurroundings::makeWindow();
    registerLaPageFactories();
    win->resize(1400, 1000);
    win->show();
}

void LaPageFixture::TearDown()
{
    win.reset();
    TestPage::registerFactories();
    VirtualSubWindow::registerFactory(kLaLivePageKind, {});
    surroundings.reset();
    ctl.clearSettings();
}

VirtualSubWindow *LaPageFixture::openPageThrough(const char *buttonName)
{
    auto *button = win->startPage()->findChild<QToolButton *>(QLatin1String(buttonName));
    if (!button)
        return nullptr;
    button->setVisible(true);
    button->click();
    waitUntil([&] { return virtualPageOf(win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(0)); }, 10000);
    return virtualPageOf(win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(0));
}

LaSubWindow *LaPageFixture::openThrough(const char *buttonName)
{
    return qobject_cast<LaSubWindow *>(openPageThrough(buttonName));
}
