#pragma once
// What the busy dialog's jobs need of the window that runs them (the main
// window implements it): its job signals, the ends of the file, load and
// switch jobs, the reconnection after a resume, the progress of a file job.

#include <QString>

class PAWaitStopDlg;
class QMdiSubWindow;
class VirtualSubWindow;

class WaitJobHost
{
public:
    virtual ~WaitJobHost() = default;
    // Connects the window's job signals (force stop, file start, file name,
    // second message) to the dialog's slots while the job runs; detach undoes it.
    virtual void attachWaitDialog(PAWaitStopDlg *dlg) = 0;
    virtual void detachWaitDialog(PAWaitStopDlg *dlg) = 0;
    virtual void finishFileJob(VirtualSubWindow *page, const QString &text, QMdiSubWindow *okWin) = 0;
    virtual void finishLoadJob(const QString &text, int index) = 0;
    virtual void finishSwitchJob(QMdiSubWindow *win) = 0;
    virtual bool reconnectDevicesOfAllPages() = 0;
    virtual int currentFileJobProgress() const = 0;
    virtual void cancelTemplateLoading() = 0;
};
