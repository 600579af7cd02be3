#pragma once
// The handlers of the remote commands: what the main window runs for a
// command's function index once its preconditions hold.
//
// The families of commands register themselves, as modules do. A family is
// one file app/RemoteCommands_<family>.cpp: its handlers, a table of them
// (function index -> handler) and, in the namespace remote_commands::<family>,
//     void registerCommands();
// which hands the table to addRemoteHandlers(). The build generates
// registerAllRemoteCommands() from the family files (app/CMakeLists.txt);
// the dispatch (WYNMainWindow_dispatch.cpp) calls it before it looks up the
// first handler. Adding a family is adding its file; the keywords and
// function indexes of its commands stand in the command tree
// (remote/RemoteCommandTree.cpp).
//
// A handler returns 0 (done), 1 (done, `answer` is the reply text), 129
// (done, large answer) or an error code, which goes back as result kind 2.

#include "remote/RemoteCodes.h"

#include <QString>
#include <QStringList>

class VirtualSubWindow;
class WYNMainWindow;

struct RemoteCall {
    WYNMainWindow *win;
    VirtualSubWindow *page;     // the current page, or null
    const QStringList &para;    // the command's parameters, in order
    QString &answer;            // the reply text for result 1
};

using RemoteHandler = quint32 (*)(RemoteCall &call);

struct RemoteHandlerEntry {
    quint32 fnpIndex;
    RemoteHandler handler;
};

// Result codes shared by the handlers: remote/RemoteCodes.h.

// A family's table.
struct RemoteHandlerTable {
    const RemoteHandlerEntry *entries;
    int count;
};
template <int N>
constexpr RemoteHandlerTable remoteTable(const RemoteHandlerEntry (&entries)[N])
{
    return {entries, N};
}

// Adds a family's handlers (at start, from its registerCommands()). A
// function index another family registered already keeps that handler;
// false then.
bool addRemoteHandlers(RemoteHandlerTable table);
// Calls every family's registerCommands() once (later calls do nothing).
void registerAllRemoteCommands();

// Reads a JSON document a command names (at most maxBytes, a leading UTF-8
// byte-order mark dropped): 0 and the content, 1010 when the file cannot be
// read, 1016 when it is empty or larger than the bound.
quint32 readRemoteDocument(const QString &path, qint64 maxBytes, QByteArray &content);

// The handler of a function index (null when it has none).
RemoteHandler remoteHandlerFor(quint32 fnpIndex);

// Makes the remote-control manager (KvVISAMonitorDlg) the window that the
// main window's monitor button opens.
void installRemoteMonitor();
