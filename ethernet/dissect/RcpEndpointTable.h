#pragma once
// The RCP endpoint list "RcpEndpoints.json": which endpoint type (GPIO, SPI,
// I2C ...) sits on which byte bus id of an RC server, so that an RCP payload
// can be read. One table for the whole process, cached from the file and
// checked again at most every 2 s; learning of endpoints from captured EP0
// register reads and their merge into the file.
//
// The file is read only from the folder set by setRcpEndpointsFolder (the
// program's data folder, set through setEthernetDataFolder), never from the
// current directory or the program's folder.
//
// Threads: every function may be called from any thread. The table's mutex
// guards the entries and every read or write of the file; a lookup on an
// unchanged table takes no lock (each thread keeps a copy of the entries
// tagged with the table's generation). A learner belongs to one thread.
//
// File format: {"endpoints": [{"node": "00-1B-21-0A-4C-5D", "bus_id": 5,
// "type": "GPIO", "name": "..."}, ...]}; "node" empty or absent = any server;
// "bus_id" a number or a text ("0x10" hex, "010" octal, else decimal), 0-2047.
// A file of more than 4 MiB, or nested deeper than 32 levels, is refused
// with a line in the system log (EthDataFiles.h).

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

struct RcpMessage;

struct RcpEndpointEntry {
    QString node;    // normalizedMacText of the file's node; empty = any server
    qint32 busId = 0;
    QString type;    // trimmed, upper case
    QString name;
};

// One endpoint found in the EP0 registers of a server.
struct RcpLearnedEndpoint {
    QString node;
    qint32 busId = 0;
    qint32 endpointIndex = 0;
    qint32 typeCode = 0;
    QString typeName;
    QString vendorText;
    qint32 row = 0;
};

// The state of one learning run.
struct RcpEndpointLearner {
    QHash<QString, qint32> pendingReads;                  // "server|client|txn" -> start register
    QMap<QString, QMap<qint32, quint8>> registerImages;   // server -> register -> value
    QMap<QString, qint32> firstRow;
    QMap<QString, qint32> lastRow;
};

// Sets the folder of the file; the next lookup checks for it at once.
void setRcpEndpointsFolder(const QString &folder);
// True when an entry matches (node = the server's MAC text in any notation);
// then type and name are replaced, else both are left as they were.
bool lookupRcpEndpointType(const QString &node, quint16 busId, QString &type, QString &name);
// The entries read now (for tests and the settings dialog); checks as a lookup does.
QList<RcpEndpointEntry> rcpEndpointEntries();

QString normalizedMacText(const QString &text);
QString dashedMacText(const QString &text);
QString rcpEndpointTypeName(int code);

void rcpCollectEp0Read(RcpEndpointLearner &learner, const QString &destination, const QString &source,
                       const RcpMessage &message, int row);
QList<RcpLearnedEndpoint> rcpDecodeEp0Endpoints(const RcpEndpointLearner &learner);
// Merges the learned endpoints into the file: the number added, 0 when none
// was added (the file is then not touched), -1 when the file cannot be
// written, or when it exists but is not a JSON object that can be read or is
// past the bounds of EthDataFiles.h (it is then left as it was, and the
// reason goes to the system log). Writes through a temporary file and a
// rename.
int rcpSaveLearnedEndpoints(const QList<RcpLearnedEndpoint> &learned, QString *path = nullptr,
                            QList<bool> *added = nullptr);

// The steps of the file's reading and merging on its bytes (no file, no
// lock). rcpParseEndpoints: the entries of a list, in file order; false,
// with the reason, when the bytes are past the bounds or no JSON object.
// rcpMergeLearnedEndpoints: `file` null for a missing file; the merged file
// in `out` and the number added as rcpSaveLearnedEndpoints counts them (-1
// with the reason for bytes that are not a list to merge into); every other
// key of the file is kept and the whole is written indented.
bool rcpParseEndpoints(const QByteArray &bytes, QList<RcpEndpointEntry> &entries, QString *problem = nullptr);
int rcpMergeLearnedEndpoints(const QByteArray *file, const QList<RcpLearnedEndpoint> &learned, QByteArray &out,
                             QList<bool> *added = nullptr, QString *problem = nullptr);

// Replaces the file at `path` with `bytes` under the table's mutex, through
// a temporary file and a rename (a failed write leaves the old file); the
// table reads its file again at the next lookup. False when it cannot be
// written.
bool rcpWriteEndpointFile(const QString &path, const QByteArray &bytes);

// The monotonic clock (milliseconds) of the data-file checks of the
// Ethernet tables; tests set their own. Null restores the steady clock.
void setEthernetTablesClock(qint64 (*nowMs)());
qint64 ethernetTablesNowMs();
