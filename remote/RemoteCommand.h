#pragma once
// Remote command lines: the split of a line into its header path and its
// parameters, the walk over the command tree that turns the path into a
// function index, and the records a command and its result travel in.

#include <QByteArray>
#include <QString>
#include <QStringList>

// One entry of the command tree, in table order (a depth-first listing).
struct RemoteCommandNode {
    qint32 iLevel;              // depth in the tree, 0 for a root keyword
    const char *szKeyword;      // compared without regard to case
    const char *szAltKeyword;   // a second form, tried after szKeyword; may be null
    quint32 uiAttrib;           // RemoteAttribHidden, RemoteAttribRegExp
    quint32 uiPrecondition;     // bits gathered along the matched path
    quint32 uiFnpIndex;         // function index; 1 for a branch
    qint32 iReserved = 0;       // always 0
};

constexpr quint32 RemoteAttribHidden = 0x20000000u;
constexpr quint32 RemoteAttribRegExp = 0x40000000u;

// Kinds of host, as bit values.
enum RemoteHostType : quint32 {
    RemoteHostLocal = 2,
    RemoteHostTcp = 4,
    RemoteHostRpc = 8,
};

// Result kinds of an answer.
enum RemoteResultKind : quint32 {
    RemoteResultDone = 0,
    RemoteResultText = 1,
    RemoteResultError = 2,
    RemoteResultLargeData = 129,
};

// What one command line becomes (the arguments of KvVISA::receivedCommand).
struct RemoteCommand {
    quint32 uiJobId = 0;
    quint32 uiFnpIndex = 0;
    quint32 uiFlag = 0;
    QStringList iaPara;
    QStringList iaRegExpStr;
};

// The request in progress and the last result stored.
struct RemoteResult {
    qint64 i64Time = 0;
    quint32 uiJobId = 0;
    QString strCommand;
    quint32 uiCmdResult = RemoteResultError;
    quint32 uiStatus = 0;
    QByteArray baResponse;
};

// Splits a command line at its first blank: the header (upper case, split at
// every colon, empty parts kept, so there is always at least one part) and
// the parameters (blank-separated, double quotes group and are removed).
void parseRemoteCommand(const QString &line, QStringList *header, QStringList *parameters);

// Walks the table for the header parts. Returns the function index of the
// entry matching the whole path, 0 when none does; *flag gets the OR of the
// precondition bits of every entry matched, *regExpMatches the parts matched
// by regular-expression keywords.
quint32 lookupRemoteCommand(const QStringList &header, const RemoteCommandNode *table, int count, quint32 *flag,
                            QStringList *regExpMatches);

// Both steps for one line.
RemoteCommand makeRemoteCommand(const QString &line, const RemoteCommandNode *table, int count);
