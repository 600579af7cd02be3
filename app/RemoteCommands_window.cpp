// Remote commands that identify the instruments of the current page, report
// whether the program is ready for the next command, and move, size, hide and
// show the main window.

#include "app/RemoteHandlers.h"
#include "app/WYNMainWindow.h"

#include "core/base/PageTables.h"
#include "page/VirtualSubWindow.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>

namespace {

quint32 identify(RemoteCall &call)
{
    VirtualSubWindow *page = call.page;
    if (!page)
        return RemoteCode::NoPage;
    QStringList entries;
    for (int i = 0; i < page->deviceCount(); ++i) {
        const QString serial = page->deviceText(i);
        if (serial.isEmpty()) {
            entries << QStringLiteral("Model: Demo, Serial No.: Demo;");
            continue;
        }
        char name[64] = {};
        modelNameByCode(page->queryDeviceModel(i), name, sizeof name);
        entries << QStringLiteral("Model: %1, Serial No.: %2;").arg(QString::fromLatin1(name), serial);
    }
    call.answer = entries.join(QLatin1Char(' '));
    return RemoteCode::Text;
}

quint32 readyStatus(RemoteCall &call)
{
    bool busy = QApplication::activeModalWidget() != nullptr;
    if (!busy && call.page)
        busy = call.page->isBusy();
    call.answer = busy ? QStringLiteral("0") : QStringLiteral("1");
    return RemoteCode::Text;
}

quint32 windowSizeQuery(RemoteCall &call)
{
    if (!call.page)
        return RemoteCode::NoPage;
    const QSize size = call.win->size();
    call.answer = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    return RemoteCode::Text;
}

quint32 windowSize(RemoteCall &call)
{
    WYNMainWindow *win = call.win;
    if (!call.page)
        return RemoteCode::NoPage;
    if (call.para.isEmpty())
        return RemoteCode::InvalidParameter;
    static const QRegularExpression sizeRe(QStringLiteral("(\\d+)x(\\d+)"));
    QSize wanted;
    for (const QString &p : call.para) {
        if (p.compare(QLatin1String("-MAXIMIZE"), Qt::CaseInsensitive) == 0) {
            if (!win->isFullScreen())
                win->showMaximized();
            return RemoteCode::Done;
        }
        if (p.compare(QLatin1String("-MINIMIZE"), Qt::CaseInsensitive) == 0) {
            if (!win->isMinimized() && !win->isMaximized() && !win->isFullScreen()) {
                win->showNormal();
                win->showMinimized();
            }
            return RemoteCode::Done;
        }
        const QRegularExpressionMatch m = sizeRe.match(p);
        if (m.hasMatch()) {
            bool okW = false, okH = false;
            const int w = m.captured(1).toInt(&okW);
            const int h = m.captured(2).toInt(&okH);
            // Digits beyond what a window can be are no size.
            wanted = (okW && okH) ? QSize(w, h) : QSize();
        }
    }
    if (!wanted.isValid())
        return RemoteCode::InvalidParameter;
    const QPoint centre = win->geometry().center();
    win->setGeometry(centre.x() - wanted.width() / 2, centre.y() - wanted.height() / 2, wanted.width(),
                     wanted.height());
    return RemoteCode::Done;
}

int screenIndexOf(const QWidget *win)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const QPoint centre = win->frameGeometry().center();
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i)->geometry().contains(centre))
            return i;
    }
    return screens.indexOf(QGuiApplication::primaryScreen());
}

quint32 screenQuery(RemoteCall &call)
{
    call.answer = QString::number(screenIndexOf(call.win));
    return RemoteCode::Text;
}

quint32 screenMove(RemoteCall &call)
{
    if (call.para.isEmpty())
        return RemoteCode::InvalidParameter;
    WYNMainWindow *win = call.win;
    const int wanted = call.para.first().toInt();   // no number counts as 0
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (wanted == screenIndexOf(win) || wanted >= screens.size())
        return RemoteCode::Done;
    QScreen *target = wanted < 0 ? QGuiApplication::primaryScreen() : screens.at(wanted);
    if (!target)
        return RemoteCode::Done;
    if (!win->isFullScreen())
        win->showNormal();
    win->move(target->geometry().topLeft());
    if (!win->isFullScreen())
        win->showMaximized();
    return RemoteCode::Done;
}

quint32 hideWindow(RemoteCall &call)
{
    WYNMainWindow *win = call.win;
    QSystemTrayIcon *icon = win->trayIcon();
    if (!icon) {
        icon = new QSystemTrayIcon(QIcon(QStringLiteral(":/icon/res/RYX_AP.png")), win);
        auto *menu = new QMenu(win);
        QAction *show = menu->addAction(WYNMainWindow::tr("Show"));
        QObject::connect(menu, &QMenu::triggered, win, &WYNMainWindow::onSysTrayIconMenuTrigger);
        QObject::connect(icon, &QObject::destroyed, menu, &QObject::deleteLater);
        Q_UNUSED(show);
        icon->setContextMenu(menu);
        win->setTrayIcon(icon);
    }
    icon->show();
    win->hide();
    return RemoteCode::Done;
}

quint32 showWindow(RemoteCall &call)
{
    WYNMainWindow *win = call.win;
    if (win->trayIcon())
        win->setTrayIcon(nullptr);   // deletes the icon
    win->show();
    return RemoteCode::Done;
}

const RemoteHandlerEntry kHandlers[] = {
    {0x1001, identify},        {0x1002, readyStatus}, {0x100D, windowSizeQuery}, {0x100E, windowSize},
    {0x100F, screenQuery},     {0x1010, screenMove},  {0x1012, hideWindow},      {0x1013, showWindow},
};

} // namespace

namespace remote_commands::window {
void registerCommands()
{
    addRemoteHandlers(remoteTable(kHandlers));
}
} // namespace remote_commands::window
