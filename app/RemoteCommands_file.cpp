// Remote commands for pages and files: open a capture file, save the current
// page in one of three forms, save a picture of the window, add a page
// (optionally on named instruments), switch to a page and close pages. They
// drive the window's own page and file operations.

#include "app/RemoteHandlers.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"

#include "core/device/cDeviceManager.h"
#include "core/logging/cSystemLog.h"
#include "la/files/ui/SaveAsDlg.h"
#include "la/report/ui/LaReportPane.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>

namespace {

// Compares the whole word without regard to case, so "-wavefile" matches "-WAVEFILE" while "-WAVE"
// does not.
bool is(const QString &text, const char *word)
{
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Goes from a page back to its frame by comparing widget pointers; null when no frame holds the
// page. savePage tests the page as well, because a null page would compare equal to the widget of
// a frame that has none.
QMdiSubWindow *subWindowOf(WYNMainWindow *win, VirtualSubWindow *page)
{
    for (QMdiSubWindow *sub : win->pageArea()->subWindowList()) {
        if (sub->widget() == page)
            return sub;
    }
    return nullptr;
}

// Fills the table slots of commands that are recognised but not offered, so the caller gets a
// definite NotSupported.
quint32 notSupported(RemoteCall &)
{
    return RemoteCode::NotSupported;
}

quint32 loadFile(RemoteCall &call)
{
    const QString path = call.para.value(0);
    // value(0) yields an empty string when no parameter was given, so a missing name, a missing
    // file and a directory all end in NoFile before a page is touched.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return RemoteCode::NoFile;
    WynPageOps *ops = WynPageOps::of(call.win);
    const int before = call.win->pageCount();
    // The result comes back through this flag, and it starts false so that a path through openFile
    // that never sets it counts as a failure.
    bool success = false;
    ops->openFile(path, before, &success);
    call.win->on_CheckToolbarEnable();
    // The current page is read after the open, since the open may have changed it; the refresh is
    // posted only when the load succeeded and a page is there.
    if (VirtualSubWindow *page = call.win->currentRemotePage(); success && page)
        page->postRefreshEvent();
    return success ? RemoteCode::Done : RemoteCode::NoHandler;
}

// Reads the options of a save; 0 when they are complete, else the error code.
quint32 readSaveOptions(const QStringList &para, SAVE_AS_OPTION &option)
{
    // -1 means no kind seen yet; 0, 1 and 2 are the values later stored in iType.
    int kind = -1;
    bool noTimeStamps = false, noHeader = false, seconds = false;
    bool startSeen = false, endSeen = false;
    for (int i = 0; i < para.size(); ++i) {
        const QString &p = para.at(i);
        int kindHere = -1;
        if (is(p, "-WAVEFILE"))
            kindHere = 0;
        else if (is(p, "-TRANSTEXT"))
            kindHere = 1;
        else if (is(p, "-SAMPLETEXT"))
            kindHere = 2;
        if (kindHere >= 0) {
            // The first kind wins. In "-WAVEFILE a -TRANSTEXT b" the kind stays 0 and the name
            // stays "a"; the second keyword takes no name, and "b" matches no option and is passed
            // over.
            if (kind < 0) {
                kind = kindHere;
                // The word after the kind is taken as the file name whatever it looks like, and
                // stepping i over it keeps it from being read as an option.
                if (i + 1 < para.size())
                    option.strFileName = para.at(++i);
            }
        } else if (is(p, "-NOTS")) {
            noTimeStamps = true;
        } else if (is(p, "-NOHEADER")) {
            noHeader = true;
        } else if (is(p, "-TIMESEC")) {
            seconds = true;
        } else if (is(p, "-START") || is(p, "-END")) {
            const bool start = is(p, "-START");
            bool &seen = start ? startSeen : endSeen;
            // A repeated -START or -END is skipped, so the first letter stays in force; the letter
            // after the repeat is then visited as a word of its own.
            if (seen)
                continue;
            seen = true;
            // A negative result ends the whole read. The index moves past the letter only once it
            // is accepted, and a range end that is not named keeps the default of SAVE_AS_OPTION.
            const int letter = WYNMainWindow::parseCursorLetter(para.value(i + 1));
            if (letter < 0)
                return RemoteCode::BadOption;
            ++i;
            (start ? option.iRangeStart : option.iRangeEnd) = letter;
        }
    }
    if (kind < 0)
        return RemoteCode::BadOption;
    option.iType = kind;
    option.iOption = 0;
    // Bit 1 is the header, 2 the time stamps, 4 seconds; the first two are on unless switched off.
    // No switches gives 1 | 2 = 3, while -NOHEADER with -TIMESEC gives 0 | 2 | 4 = 6. Kind 0 takes
    // none of these and keeps 0.
    if (kind != 0)
        option.iOption = (noHeader ? 0 : 1) | (noTimeStamps ? 0 : 2) | (seconds ? 4 : 0);
    if (option.strFileName.isEmpty())
        return RemoteCode::NoFile;
    return 0;
}

// Keeps the list newest first without duplicates. A name already present is moved to the front, so
// the length stays the same; a new name on a list of 20 pushes out the last entry first, giving 19
// and then 20 again.
void putRecentCaptureFile(WYNMainWindow *win, const QString &name)
{
    QStringList list;
    win->systemEnv().loadRecentFromSystemEnv(list);
    if (list.contains(name))
        list.removeAll(name);
    else if (list.size() >= 20)
        list.removeLast();
    list.prepend(name);
    win->onUpdateRecentFileList(list);
}

quint32 savePage(RemoteCall &call)
{
    SAVE_AS_OPTION option;
    // A nonzero code is the error answer itself. Options are read before the page is looked at, so
    // a bad command changes nothing.
    if (const quint32 code = readSaveOptions(call.para, option))
        return code;
    VirtualSubWindow *page = call.page;
    QMdiSubWindow *sub = subWindowOf(call.win, page);
    if (!page || !sub)
        return RemoteCode::NoPage;
    WynPageOps *ops = WynPageOps::of(call.win);
    // Everything that can refuse the command has returned by now, so the saving mark set here is
    // reached by the matching reset below on each normal path.
    page->setSaving(true);
    ops->activatePage(sub);
    // The flag encloses just the save, not the activation before it. The outcome is then fetched
    // with saveResult, as the call's own return is not used.
    ops->setRemoteCommandRunning(true);
    ops->saveAsPage(page, sub, option);
    ops->setRemoteCommandRunning(false);
    const bool saved = ops->saveResult();
    // Only kind 0, the form that loadFile's recent list is about, is remembered; the two text
    // forms are not.
    if (saved && option.iType == 0)
        putRecentCaptureFile(call.win, option.strFileName);
    page->setSaving(false);
    return saved ? RemoteCode::Done : 2;
}

quint32 saveImage(RemoteCall &call)
{
    QString name;
    bool waveArea = false;
    // The switch may stand before or after the name. Any other word is the name, and a second one
    // is refused instead of replacing the first.
    for (const QString &p : call.para) {
        if (is(p, "-WAVEAREA")) {
            waveArea = true;
        } else {
            if (!name.isEmpty())
                return RemoteCode::BadOption;
            name = p;
        }
    }
    if (name.isEmpty())
        return RemoteCode::NoFile;
    QPixmap picture;
    if (!waveArea) {
        picture = call.win->grab();
    } else {
        // The cast gives null for no page as well as for another kind of page, so one test covers
        // both.
        auto *la = qobject_cast<LaSubWindow *>(call.page);
        if (!la || !la->waveformArea())
            return RemoteCode::NoPage;   // no page, or no waveform view on this page
        picture = la->waveformArea()->grab();
    }
    // No format is passed, so Qt picks it from the suffix of the name; a suffix it cannot write
    // makes save return false.
    return picture.save(name) ? RemoteCode::Done : RemoteCode::ImageNotSaved;
}

quint32 addPage(RemoteCall &call)
{
    const QStringList &para = call.para;
    if (para.isEmpty())
        return RemoteCode::InvalidParameter;
    WYNMainWindow *win = call.win;
    // The add slots give no result here, so success is judged by the page count: 2 before and 2
    // after means no page was made.
    const int before = win->pageCount();
    if (is(para.first(), "PA")) {
        win->onAddPA_triggered();
        // A page kind that cannot be made here is refused, not reported as added.
        return win->pageCount() > before ? RemoteCode::Done : RemoteCode::NotSupported;
    }
    if (!is(para.first(), "LA"))
        return RemoteCode::BadParameter;
    cDeviceManager *devices = win->deviceManager();
    if (devices) {
        // Plain "LA", and "LA -SN" without a list, rescan with an empty list. With three or more
        // words the rescan happens only when the second is exactly "-SN".
        if (para.size() < 3) {
            QStringList none;
            devices->rescanSerials(none);
        } else if (para.at(1) == QLatin1String("-SN")) {
            // Empty parts are kept, so "A,,B" passes three entries with an empty one in the
            // middle.
            QStringList serials = para.at(2).split(QLatin1Char(','), Qt::KeepEmptyParts);
            if (!devices->rescanSerials(serials))
                return RemoteCode::NoSuchDevice;
        }
    }
    win->onAddLA_triggered();
    // Cleared straight after the add and before the outcome is examined, so the error return below
    // leaves the list cleared too.
    if (devices)
        devices->clearSerialList();
    QString message;
    // Asked before the page count, so a failed check is reported even if a page was added.
    if (devices && devices->takeStackCheckError(&message)) {
        writeSystemLog(3, QStringLiteral("*FILE:ADDPAGE LA -SN: stack connection check failed: %1").arg(message));
        return RemoteCode::StackCheckFailed;
    }
    return win->pageCount() > before ? RemoteCode::Done : RemoteCode::NotSupported;
}

quint32 selectPage(RemoteCall &call)
{
    if (call.para.isEmpty())
        return RemoteCode::InvalidParameter;
    const int number = call.para.first().toInt();   // no number counts as 0
    // Numbers start at 0 and follow creation order, so switching pages does not renumber them;
    // three pages accept 0 to 2.
    const QList<QMdiSubWindow *> pages = call.win->pageArea()->subWindowList(QMdiArea::CreationOrder);
    if (number < 0 || number >= pages.size())
        return RemoteCode::OutOfRange;
    QMdiSubWindow *target = pages.at(number);
    if (target->widget() != call.page)
        WynPageOps::of(call.win)->setActiveSubWindow(target);
    return RemoteCode::Done;
}

quint32 closePages(RemoteCall &call)
{
    if (call.para.isEmpty())
        return RemoteCode::InvalidParameter;
    const QString &which = call.para.first();
    QList<QMdiSubWindow *> targets;
    // When no frame holds the current page the list stays empty, the loops below do nothing and
    // the answer is still Done.
    if (is(which, "-CURRENT")) {
        if (QMdiSubWindow *sub = subWindowOf(call.win, call.page))
            targets << sub;
    } else if (is(which, "-ALL")) {
        targets = call.win->pageArea()->subWindowList();
    } else {
        return RemoteCode::InvalidParameter;
    }
    // A page writing a report keeps it until the file is written: closing it
    // would wait for the whole save with the program frozen. A page whose
    // rows an Ethernet tool reads (a modal export, the report reading them)
    // stays until the tool is done. Nothing is closed then.
    for (QMdiSubWindow *sub : targets) {
        // This loop only checks; closing waits until each target has passed. A page of the other
        // kind gives a null cast and skips that test.
        auto *la = qobject_cast<LaSubWindow *>(sub->widget());
        if (la && la->reports() && la->reports()->isSaving())
            return RemoteCode::Busy;
        auto *pa = qobject_cast<PASubWindow *>(sub->widget());
        if (pa && pa->ethernetToolInUse())
            return RemoteCode::Busy;
    }
    // Closed without the save question (nobody could answer it); a page that
    // stays (it refused: it captures) asks again at its next close.
    QList<QPointer<VirtualSubWindow>> pages;
    for (QMdiSubWindow *sub : targets) {
        if (auto *page = qobject_cast<VirtualSubWindow *>(sub->widget())) {
            page->setModified(false);
            page->setCloseWithoutPrompt(true);
            pages << page;
        }
    }
    for (QMdiSubWindow *sub : targets)
        sub->close();
    // Closing may delete a page. The QPointer then reads null, so the flag is reset only on pages
    // that still exist.
    for (const QPointer<VirtualSubWindow> &page : pages)
        if (page)
            page->setCloseWithoutPrompt(false);
    call.win->on_CheckToolbarEnable();
    return RemoteCode::Done;
}

// Pairs each command code with its handler. A code must keep its number, since the number is what
// selects the handler.
const RemoteHandlerEntry kHandlers[] = {
    {0x1003, loadFile},     {0x1004, notSupported}, {0x1005, notSupported}, {0x1006, notSupported},
    {0x1007, notSupported}, {0x1008, savePage},     {0x100A, closePages},   {0x100B, saveImage},
    {0x100C, selectPage},   {0x1011, addPage},
};

} // namespace

namespace remote_commands::file {
// The handlers have internal linkage, so their commands become reachable only through this call.
void registerCommands()
{
    addRemoteHandlers(remoteTable(kHandlers));
}
} // namespace remote_commands::file
