#include "app/cStartupThread.h"

#include "app/WYNMainWindow.h"

#include <QThread>

void cStartupThread::process()
{
    const int firstWait = WYNMainWindow::startupFirstWaitMs();
    if (firstWait > 0)
        QThread::msleep(static_cast<unsigned long>(firstWait));
    // The GUI thread waits in the splash's loop meanwhile, so the device
    // manager's fields are this thread's until sig_OnStartupBuild.
    const QStringList texts = m_main->chooseStartupDevices();
    for (const QString &text : texts)
        emit sig_ShowStartupText(text);
    emit sig_OnStartupBuild();
    while (!m_main->isStartupDone())
        QThread::msleep(10);
    emit finished();
    QThread::currentThread()->quit();
}
