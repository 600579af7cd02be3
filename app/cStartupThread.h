#pragma once
// cStartupThread: the start-up worker. It runs on a thread of its own behind
// the modal splash: waits, reports the instruments found (or demo mode) on the
// splash, asks the main window to build the start-up pages in the GUI thread
// and waits until that is done.

#include <QObject>

class WYNMainWindow;

class cStartupThread : public QObject
{
    Q_OBJECT
public:
    explicit cStartupThread(WYNMainWindow *main) : m_main(main) {}

signals:
    void finished();
    void started();
    void sig_OnStartupBuild();
    void sig_ShowStartupText(const QString &text);

public slots:
    void process();

private:
    WYNMainWindow *m_main;
};
