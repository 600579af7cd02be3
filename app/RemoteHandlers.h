#pragma once
// The handlers of the remote commands: what the main window runs for a
// command's function index once its preconditions hold. Each family of
// commands lists its handlers in a table of its own (RemoteCommands_*.cpp);
// the dispatch (WYNMainWindow_dispatch.cpp) gathers the tables.
//
// A handler returns 0 (done), 1 (done, `answer` is the reply text), 129
// (done, large answer) or an error code, which goes back as result kind 2.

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

// Result codes shared by the handlers.
namespace RemoteCode {
constexpr quint32 Done = 0;
constexpr quint32 Text = 1;
constexpr quint32 ChannelWidthQuery = 2;
constexpr quint32 NoEntry = 2;               // a query with nothing to answer
constexpr quint32 BadParameter = 13;
constexpr quint32 NoStatisticsParameter = 14;
constexpr quint32 NotSupported = 1000;
constexpr quint32 NoPage = 1002;
constexpr quint32 TooManyPages = 1003;
constexpr quint32 Busy = 1004;
constexpr quint32 NotLaPage = 1005;
constexpr quint32 NotPaPage = 1006;
constexpr quint32 NotDecodeReport = 1007;
constexpr quint32 NotReportKind4 = 1008;
constexpr quint32 BadOption = 1009;
constexpr quint32 NoFile = 1010;
constexpr quint32 CaptureRunning = 1011;
constexpr quint32 CaptureNotRunning = 1012;
constexpr quint32 BadCell = 1013;
constexpr quint32 OutOfRange = 1014;
constexpr quint32 InvalidParameter = 1015;
constexpr quint32 JsonRejected = 1016;
constexpr quint32 ImageNotSaved = 1017;
constexpr quint32 NotTransitionReport = 1018;
constexpr quint32 NotMeasurementReport = 1019;
constexpr quint32 NoSuchLabel = 1020;
constexpr quint32 MixedRange = 1021;
constexpr quint32 NoSuchDevice = 1027;
constexpr quint32 NotInList = 1028;
constexpr quint32 NoFetchList = 1029;
constexpr quint32 EmptyNamePart = 1030;
constexpr quint32 NoSuchColumn = 1031;
constexpr quint32 AlreadySelected = 1032;
constexpr quint32 WholeRowOnly = 1033;
constexpr quint32 NotExerciserPage = 1034;
constexpr quint32 StackCheckFailed = 1043;
constexpr quint32 NoJsonExchange = 9995;
constexpr quint32 NoHandler = 9998;
} // namespace RemoteCode

// The families' tables.
struct RemoteHandlerTable {
    const RemoteHandlerEntry *entries;
    int count;
};
template <int N>
constexpr RemoteHandlerTable remoteTable(const RemoteHandlerEntry (&entries)[N])
{
    return {entries, N};
}
RemoteHandlerTable remoteWindowHandlers();     // identification, status, window
RemoteHandlerTable remoteFileHandlers();       // pages and files
RemoteHandlerTable remoteLaHandlers();         // logic-analyzer page
RemoteHandlerTable remoteLaReportHandlers();   // logic-analyzer page's reports
RemoteHandlerTable remotePaHandlers();         // protocol-analyzer and exerciser pages

// Reads a JSON document a command names (at most maxBytes, a leading UTF-8
// byte-order mark dropped): 0 and the content, 1010 when the file cannot be
// read, 1016 when it is empty or larger than the bound.
quint32 readRemoteDocument(const QString &path, qint64 maxBytes, QByteArray &content);

// The handler of a function index (null when it has none).
RemoteHandler remoteHandlerFor(quint32 fnpIndex);

// Makes the remote-control manager (KvVISAMonitorDlg) the window that the
// main window's monitor button opens.
void installRemoteMonitor();
