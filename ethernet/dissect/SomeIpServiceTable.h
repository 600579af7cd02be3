#pragma once
// The SOME/IP service table: service and method names from the user's
// "SomeIpServices.json" in the program's data folder (created there from the
// built-in default when missing), cached for the whole process and checked
// again at most every 2 s. Without a data folder, or without the file in it,
// the built-in default (":/Text/res/SomeIp/SomeIpServices.json") is used: the
// file is never looked for in the current directory or the program folder.
//
// Threads: every function may be called from any thread. The table's mutex
// guards the table and the file checks; a lookup on an unchanged table takes
// no lock (each thread keeps a copy tagged with the table's generation).
//
// File format: {"services": [{"id": "0x1234" | 4660, "name": "...",
// "category": "...", "methods": [{"id": ..., "name": "..."}]}]}; other keys
// are ignored, entries with an id that is not 0..65535 are skipped, a later
// entry with the same id replaces an earlier one. A file of more than 4 MiB,
// or nested deeper than 32 levels, is refused (an empty table) with a line in
// the system log.

#include "ethernet/dissect/EthPacketDissector.h"

#include <QMap>
#include <QString>

struct SomeIpServiceInfo {
    QString name;
    QString category;
    QMap<quint16, QString> methods;
};

class SomeIpServiceTable
{
public:
    // Replaces `services` with the file's contents (empty when it cannot be
    // read or parsed). Parses only; the table's lock is the caller's.
    static QMap<quint16, SomeIpServiceInfo> load(const QString &path);
    // The table of a file's bytes; empty, with the reason in `problem`, for
    // bytes nested deeper than the bound of EthDataFiles.h (bytes that are no
    // JSON give an empty table and no reason, as the file format says).
    static QMap<quint16, SomeIpServiceInfo> parse(const QByteArray &json, QString *problem = nullptr);
    // The id rule of the file: a number 0..65535 (fraction cut) or a text in
    // C notation ("0x1234", "4660", "010").
    static bool parseSomeIpId(const QByteArray &json, quint16 &id);
};

// Sets the folder of the Ethernet data files (SomeIpServices.json,
// RcpEndpoints.json): the RCP folder first, then creates SomeIpServices.json
// there from the built-in default when it is missing (an existing file is
// never overwritten). The next lookups check their files at once.
void setEthernetDataFolder(const QString &folder);

// True when the service is in the table, with the three texts set (the
// method name empty when the method is not listed); false, texts untouched,
// otherwise.
bool lookupSomeIpService(quint16 serviceId, quint16 methodId, QString &name, QString &category, QString &methodName);
bool findSomeIpService(quint16 serviceId, quint16 methodId, QString &name, QString &category, QString &methodName);
// The path the table was read from now (the data-folder file or the built-in resource).
QString someIpServiceTablePath();

// Appends the detail rows of one SOME/IP message to an HTML table; every text
// that comes from the service file or the capture is escaped.
void someIpHtmlRows(QString &html, const SomeIpMessage &message, const QString &titleSuffix);
