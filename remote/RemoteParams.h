#pragma once
// The parameters of remote commands as the handlers read them: words,
// numbers with units, times, cursor names, the options of the report and
// table saves, and the protocol-analyzer settings document a client loads.
// Everything here reads text a client sent and trusts none of it; nothing
// touches a page (the handlers apply what these give).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// The parameter is the word, in any case.
bool remoteWordIs(const QString &text, const char *word);
// A decimal integer (blanks around it allowed).
bool remoteReadInt(const QString &text, int &value);
// A number with an optional K, M or G and an optional "Hz" or "S/S" ("100M",
// "2.5 kHz", "1e6"), rounded; false for anything else or beyond +-10^12.
bool remoteParseNumber(const QString &text, qint64 &value);
// "SEARCH" 0, "TRIGGER" 1, "STAT" or "STATISTICS" 2, "BOOKMARK" 3, else -1.
int remoteParseCategory(const QString &text);
// A time with its unit ("10us", "2.5 ms"; ps, ns, us, ms, s): picoseconds,
// clamped to the count's range; `unitGiven` tells whether a unit ended it.
qint64 remoteParseTime(const QString &text, bool &unitGiven);
// "CursorX" (any case): the letter's code ('A' .. 'Z'), else -1.
int remoteParseCursorLetter(const QString &text);
// "C", "c" or "CursorC" (any case): the cursor's index (C is 2), else -1.
int remoteCursorIndex(const QString &text);
// A time in picoseconds (no unit: picoseconds), cut towards zero.
bool remoteReadTimePs(const QString &text, qint64 &ps);

// The options of a protocol-analyzer table save after its file name:
// "-SAVEALL", "-SAVESPLIT n", "-SAVERANGE r0 r1 c0 c1" (any of the four),
// "-ADVRPT", "-SPLITDUR". Rows are kept inside the table's `rows`.
struct RemoteTableSave {
    QString fileName;
    bool csv = false;
    bool advanced = false;
    bool splitDuration = false;
    bool split = false;
    int linesPerFile = 0;
    bool rowRange = false;
    int rowFrom = 0, rowTo = -1;
    bool columnRange = false;
    int columnFrom = 0, columnTo = -1;
};
RemoteTableSave remoteTableSaveOptions(const QStringList &para, int rows, int columns);

// The options of a logic-analyzer report save after its file name:
// "-BEGIN x", "-END x" (a row, or with `cursors` a cursor "CursorX"),
// "-DURATION t" (with `cursors`, a time with its unit), "-NOTS", "-USESEC",
// "-NOHEADER". Without `cursors` a range end that is no number sets the
// begin row to 0 (the measurement report).
struct RemoteReportSave {
    bool range = false;
    bool beginIsCursor = false, endIsCursor = false;
    qint32 begin = 0, end = 0;   // rows, or the cursors' letter codes
    bool duration = false;
    qint64 durationPs = 0;
    bool timestamps = true, seconds = false, header = true;
};
RemoteReportSave remoteReportSaveOptions(const QStringList &para, int rows, bool cursors);

// A protocol-analyzer settings document ("*PA:SETTING:JSON:LOAD"): a JSON
// object with "importSchema": "PA Setting" (any case), "protocol" (a name or
// a number) and optionally "settings" (only "channels", which cannot be
// imported) and "filter" (cannot be imported).
struct RemotePaSettings {
    bool accepted = false;   // a JSON object of that schema
    quint32 code = 0;        // once accepted: 0 or the answer's error code
    QString protocol;        // the protocol asked for, trimmed
    bool channels = false;   // channel settings were given
};
RemotePaSettings remoteReadPaSettings(const QByteArray &content);
// The document the settings save writes for a protocol's name.
QByteArray remotePaSettingsText(const QString &protocolName);
// The protocol a document names among `names` (any case), else by its number
// (decimal, 0x hex or 0 octal) through `indexOfId`; -1 for none.
int remotePaSettingsProtocol(const QString &wanted, const QStringList &names,
                             const std::function<int(qint32)> &indexOfId);
