#pragma once
// PageOperations: the main window's page management and file operations, one
// object per window (owned by it). The window hands each job to its object;
// an operation that answers "not taken" (the defaults here: false, or no
// value) leaves the window's own behaviour: a new-page button says the page
// kind is not available, Open opens a capture file into a plain page, Save
// writes a page back to its own file, and so on. The program's object is
// WynPageOps (installed by the entry, app/Entry.h); tests install their own.

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QMdiSubWindow;
class VirtualSubWindow;

class PageOperations
{
public:
    virtual ~PageOperations() = default;

    virtual bool addPage(int /*kind*/) { return false; }                    // new-page buttons, start page
    virtual bool openFile(const QString & /*path*/) { return false; }       // start page, recent files, Open
    virtual bool openDialog() { return false; }                              // Open: the file dialog, then open
    virtual bool resumeLast() { return false; }                              // "Load Last Setting"
    virtual std::optional<bool> saveAll(bool /*close*/) { return {}; }       // the close's save prompt
    virtual std::optional<bool> saveLastEnvironment() { return {}; }         // the page saved for the next start
    virtual std::optional<bool> reconnectAll() { return {}; }                // after a resume
    virtual bool activate(QMdiSubWindow * /*sub*/) { return false; }         // page switch
    virtual bool cancelLoading() { return false; }                           // Cancel while a file loads
    virtual std::optional<bool> save(QMdiSubWindow * /*sub*/) { return {}; } // Save of one page
    virtual bool saveAs() { return false; }                                  // Save As of the current page
    // The page Save and the automatic save act on, also while the page area names no active page.
    virtual QMdiSubWindow *currentPage() { return nullptr; }
    virtual std::optional<bool> autoSave(QMdiSubWindow * /*sub*/) { return {}; } // automatic save of one page
    virtual bool closePage() { return false; }                               // Close of the current page
    virtual std::optional<bool> acceptDrop() { return {}; }                  // whether a drag of files is taken
    virtual bool busy() { return false; }   // a page being made or a file job running (the close is refused)
    virtual bool dropFiles(const QList<QUrl> & /*urls*/) { return false; }   // files dropped on the window
    // Bodies of the busy dialog's jobs (run on its worker thread).
    virtual bool saveJob(VirtualSubWindow * /*page*/, const QString & /*name*/, QMdiSubWindow * /*sub*/) { return false; }
    virtual bool loadJob(const QString & /*path*/, int /*index*/) { return false; }
    virtual bool switchJob(QMdiSubWindow * /*sub*/) { return false; }
};
